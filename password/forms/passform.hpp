#pragma once
// The form PassForm.

#include <string_view>

#include "password/stored_password.hpp"
#include "platform/services.hpp"
#include "ui/application.hpp"

namespace password {

// Its controls, named as in its design.
enum class PassFormControl { Text1, Command1, Command2 };

// Makes PassForm known to the application, by the name in its design; each
// check it makes is logged.
void add_passform(ui::Application& app, platform::Services& services, StoredPassword& stored);

}  // namespace password
