#pragma once
// The form Chpform.

#include "password/stored_password.hpp"
#include "platform/services.hpp"
#include "ui/application.hpp"

namespace password {

// Makes Chpform known to the application by its name.
void add_chpform(ui::Application& app, platform::Services& services, password::StoredPassword& stored);

}  // namespace password
