#pragma once
// The form AboutBox.

#include "password/stored_password.hpp"
#include "platform/services.hpp"
#include "ui/application.hpp"

namespace utilities {

// Makes AboutBox known to the application by its name.
void add_aboutbox(ui::Application& app, platform::Services& services, password::StoredPassword& stored);

}  // namespace utilities
