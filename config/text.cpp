/*
 * trimmed returns the view between the first and last non-blank characters, empty if there are
 * none; trim copies it.
 */
#include "config/text.hpp"

namespace config {

std::string trim(std::string_view text) { return std::string(trimmed(text)); }

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace config
