#pragma once
// The form Titlebox.

#include "platform/services.hpp"
#include "ui/application.hpp"

namespace editors {

// Makes Titlebox known to the application by its name.
void add_titlebox(ui::Application& app, platform::Services& services);

}  // namespace editors
