#include "editors/editbox.hpp"

namespace editors {

void add_editbox(ui::Application&, platform::Services&, password::StoredPassword&) {}

}  // namespace editors
