#pragma once
// The form PassForm.

#include "password/stored_password.hpp"
#include "ui/application.hpp"

namespace password {

// Makes PassForm known to the application by its name.
void add_passform(ui::Application& app, StoredPassword& stored);

}  // namespace password
