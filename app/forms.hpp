#pragma once
// Every form of the system, registered by name.

#include <string>

#include "mainscreen/launch.hpp"
#include "mainscreen/lockdown.hpp"
#include "password/stored_password.hpp"
#include "platform/services.hpp"
#include "ui/application.hpp"

namespace app {

// Makes every form known to the application; the main screen keeps to the
// lock-down, and a launch writes its script to launch_script_path.
void add_all_forms(ui::Application& application, platform::Services& services, password::StoredPassword& stored,
                   const mainscreen::Lockdown& lockdown = {},
                   std::string launch_script_path = mainscreen::launch_file_name);

}  // namespace app
