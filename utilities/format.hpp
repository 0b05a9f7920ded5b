#pragma once
// The form Format.

#include "platform/services.hpp"
#include "ui/application.hpp"

namespace utilities {

// Makes Format known to the application by its name.
void add_format(ui::Application& app, platform::Services& services);

}  // namespace utilities
