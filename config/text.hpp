#pragma once
// Text helpers shared by the screens.

#include <string>
#include <string_view>

namespace config {

// Removes leading and trailing blanks (code 32 only).
std::string trim(std::string_view text);
// The same part of the text, without a copy.
std::string_view trimmed(std::string_view text);

}  // namespace config
