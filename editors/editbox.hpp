#pragma once
// The form Editbox.

#include "platform/services.hpp"
#include "ui/application.hpp"

namespace editors {

// Makes Editbox known to the application by its name.
void add_editbox(ui::Application& app, platform::Services& services);

}  // namespace editors
