/*
 * Defines an add_passform overload with an empty body, registering no form.
 */
#include "password/passform.hpp"

namespace password {

void add_passform(ui::Application&, platform::Services&, password::StoredPassword&) {}

}  // namespace password
