#pragma once
// The environment of the menu's programs while the shell is turned off.

#include <optional>
#include <span>
#include <string_view>

namespace loop {

struct EnvironmentSetting {
  std::string_view name;
  std::optional<std::string_view> value;  // nothing: removed from the environment
};

// What turns off the escapes to a shell of the common pagers and of the
// programs that start one: SHELL first, then each pager's own switch.
std::span<const EnvironmentSetting> lockdown_environment();

}  // namespace loop
