/*
 * Defines add_chpform with an empty body; calling it registers nothing.
 */
#include "password/chpform.hpp"

namespace password {

void add_chpform(ui::Application&, platform::Services&, password::StoredPassword&) {}

}  // namespace password
