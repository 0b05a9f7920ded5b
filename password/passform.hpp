#pragma once
// The form PassForm.

#include "password/stored_password.hpp"
#include "platform/services.hpp"
#include "ui/application.hpp"

namespace password {

// Makes PassForm known to the application by its name.
void add_passform(ui::Application& app, platform::Services& services, password::StoredPassword& stored);

}  // namespace password
