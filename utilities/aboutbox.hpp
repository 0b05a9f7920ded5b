#pragma once
// The form AboutBox.

#include "ui/application.hpp"

namespace utilities {

// Makes AboutBox known to the application by its name.
void add_aboutbox(ui::Application& app);

}  // namespace utilities
