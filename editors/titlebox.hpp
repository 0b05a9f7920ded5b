#pragma once
// The form Titlebox.

#include <string_view>

#include "platform/services.hpp"
#include "ui/application.hpp"

namespace editors {

// Its controls, named as in its design.
enum class TitleboxControl {
  Text1,
  Text2,
  Text3,
  Text4,
  Text5,
  Label1,
  Label2,
  Label3,
  Label4,
  Label5,
  Command1,
  Command2
};

// Makes Titlebox known to the application, by the name in its design.
void add_titlebox(ui::Application& app, platform::Services& services);

}  // namespace editors
