#pragma once
// Every form of the system, registered by name.

#include "password/stored_password.hpp"
#include "platform/services.hpp"
#include "ui/application.hpp"

namespace app {

// Makes every form known to the application.
void add_all_forms(ui::Application& application, platform::Services& services, password::StoredPassword& stored);

}  // namespace app
