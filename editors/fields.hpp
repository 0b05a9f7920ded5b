#pragma once
// What the two editors' forms share: the text field rule and the way out.

#include <string_view>

#include "ui/application.hpp"

namespace editors {

// Refuses a typed double quote with a beep (menu.cfg cannot store one); true when refused.
inline bool refuse_quote(ui::Application& app, int& key) {
  if (key != '"') return false;
  key = 0;
  app.beep();
  return true;
}

// Puts an editor away and brings back a freshly loaded main screen.
inline void close_to_main_screen(ui::Application& app, std::string_view editor) {
  app.unload(editor);
  app.show(app.start_form());
}

}  // namespace editors
