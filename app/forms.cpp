/*
 * Registers the forms with the application, one call to each form's own module. The same stored
 * password object is handed to Form1, passform and chpform.
 */
#include "app/forms.hpp"

#include <utility>

#include "editors/editbox.hpp"
#include "editors/titlebox.hpp"
#include "mainscreen/form1.hpp"
#include "password/forms/chpform.hpp"
#include "password/forms/passform.hpp"
#include "utilities/aboutbox.hpp"
#include "utilities/format.hpp"

namespace app {

void add_all_forms(ui::Application& application, platform::Services& services, password::StoredPassword& stored,
                   const mainscreen::Lockdown& lockdown, std::string launch_script_path) {
  // The path is moved from here, so no later call may use launch_script_path.
  mainscreen::add_form1(application, services, stored, lockdown, std::move(launch_script_path));
  editors::add_editbox(application, services);
  editors::add_titlebox(application, services);
  password::add_passform(application, services, stored);
  password::add_chpform(application, services, stored);
  utilities::add_format(application, services);
  utilities::add_aboutbox(application);
}

}  // namespace app
