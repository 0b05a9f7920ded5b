/*
 * Defines add_form1 with an empty body: calling it registers no form.
 */
#include "main/form1.hpp"

namespace mainscreen {

void add_form1(ui::Application&, platform::Services&, password::StoredPassword&) {}

}  // namespace mainscreen
