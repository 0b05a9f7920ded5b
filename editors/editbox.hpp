#pragma once
// The form Editbox.

#include <string_view>

#include "platform/services.hpp"
#include "ui/application.hpp"

namespace editors {

// Its controls, named as in its design.
enum class EditboxControl {
  Label1,
  Label10,
  Label11,
  Frame3,
  Label2,
  Label3,
  SelectMenu,
  Label4,
  Frame4,
  Frame5,
  Command5,
  Command6,
  Command4,
  Command7,
  Text1,
  Text2,
  Text3,
  Text4
};

// Makes Editbox known to the application, by the name in its design.
void add_editbox(ui::Application& app, platform::Services& services);

}  // namespace editors
