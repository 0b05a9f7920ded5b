#include "editors/titlebox.hpp"

namespace editors {

void add_titlebox(ui::Application&, platform::Services&, password::StoredPassword&) {}

}  // namespace editors
