#pragma once
// What an administrator turned off for a session: the main screen shows
// those commands disabled, and their shortcuts do nothing.

#include <optional>
#include <string>
#include <string_view>

namespace mainscreen {

struct Lockdown {
  bool shell = false;     // "Shell to DOS" and F4
  bool editors = false;   // "Add/Edit Entry" and "Edit Title Box"
  bool password = false;  // "Change Password"
  bool format = false;    // "Format Disk"

  bool operator==(const Lockdown&) const = default;
};

// Adds the items of a comma-separated list (shell, editors, password,
// format, all) to a lock-down; returns the first item it does not know
// (an empty one too), or nothing when every item was taken.
std::optional<std::string> add_disabled(Lockdown& lockdown, std::string_view list);

}  // namespace mainscreen
