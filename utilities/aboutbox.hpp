#pragma once
// The form AboutBox.

#include <string_view>

#include "ui/application.hpp"

namespace utilities {

// Its controls, named as in its design.
enum class AboutBoxControl { Command1, Label1, Label2, Label3, Label4, Label5 };

// Makes AboutBox known to the application, by the name in its design.
void add_aboutbox(ui::Application& app);

}  // namespace utilities
