#include "utilities/format.hpp"

namespace utilities {

void add_format(ui::Application&, platform::Services&, password::StoredPassword&) {}

}  // namespace utilities
