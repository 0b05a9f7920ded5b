#pragma once
// The form Form1.

#include "password/stored_password.hpp"
#include "platform/services.hpp"
#include "ui/application.hpp"

namespace mainscreen {

// Makes Form1 known to the application by its name.
void add_form1(ui::Application& app, platform::Services& services, password::StoredPassword& stored);

}  // namespace mainscreen
