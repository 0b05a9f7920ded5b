#pragma once
// The form Chpform.

#include <string_view>

#include "password/stored_password.hpp"
#include "platform/services.hpp"
#include "ui/application.hpp"

namespace password {

// Its controls, named as in its design.
enum class ChpformControl { Text1, Label1, Text2, Label2, Command1, Command2, Text3, Label3 };

// Makes Chpform known to the application, by the name in its design.
void add_chpform(ui::Application& app, platform::Services& services, password::StoredPassword& stored);

}  // namespace password
