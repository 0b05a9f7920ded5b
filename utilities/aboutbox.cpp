#include "utilities/aboutbox.hpp"

namespace utilities {

void add_aboutbox(ui::Application&, platform::Services&, password::StoredPassword&) {}

}  // namespace utilities
