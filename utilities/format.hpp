#pragma once
// The form Format.

#include <string_view>

#include "platform/services.hpp"
#include "ui/application.hpp"

namespace utilities {

// Its controls, named as in its design.
enum class FormatControl {
  Label1,
  Text1,
  Check1,
  Command1,
  Command2,
  Label2,
  Label3,
  Option1,
  Option2,
  Option3,
  Option4
};

// Makes Format known to the application, by the name in its design.
void add_format(ui::Application& app, platform::Services& services);

}  // namespace utilities
