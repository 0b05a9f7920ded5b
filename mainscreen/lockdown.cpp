/*
 * Walks the list item by item and sets flags in the caller's object as it goes, so items ahead of
 * an unknown one stay applied.
 */
#include "mainscreen/lockdown.hpp"

namespace mainscreen {

std::optional<std::string> add_disabled(Lockdown& lockdown, std::string_view list) {
  for (;;) {
    const std::size_t comma = list.find(',');
    // Without a comma this takes the whole rest; "shell," therefore ends in an empty, unknown
    // item.
    const std::string_view item = list.substr(0, comma);
    if (item == "shell") {
      lockdown.shell = true;
    } else if (item == "editors") {
      lockdown.editors = true;
    } else if (item == "password") {
      lockdown.password = true;
    } else if (item == "format") {
      lockdown.format = true;
    } else if (item == "all") {
      lockdown = {.shell = true, .editors = true, .password = true, .format = true};
    } else {
      return std::string(item);
    }
    if (comma == std::string_view::npos) return std::nullopt;
    list.remove_prefix(comma + 1);
  }
}

}  // namespace mainscreen
