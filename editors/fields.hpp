#pragma once
// What the two editors' forms share: the text fields' keys and the way out.

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/event_log.hpp"
#include "ui/form.hpp"
#include "ui/host.hpp"

namespace editors {

// Refuses a typed double quote with a beep (menu.cfg cannot store one); true when refused.
inline bool refuse_quote(ui::Host& app, int& key) {
  if (key != '"') return false;
  key = 0;
  app.beep();
  return true;
}

// The two ways out of an editor's fields.
struct FieldExits {
  std::function<void()> save;
  std::function<void()> cancel;
};

// Wires an editor's text fields, listed in the order Enter walks them: a
// field selects its whole text when it gets the focus; in a field a typed
// double quote is refused, Esc gives the edit up, and Enter moves to the next
// field or, in the last, saves.
template <class Id, std::size_t count>
void wire_text_fields(ui::Form& form, const std::array<Id, count>& fields, const FieldExits& exits) {
  for (std::size_t i = 0; i < count; ++i) {
    ui::TextBox& field = form.text_box(fields[i]);
    field.on_got_focus = [&field] { field.select_all(); };
    field.on_key_press = [&form, fields, i, exits](int& key) {
      if (refuse_quote(form.app(), key)) return;
      if (key == ui::ascii::escape) {
        exits.cancel();
      } else if (key == ui::ascii::enter) {
        if (i + 1 < count) {
          form.text_box(fields[i + 1]).set_focus();
        } else {
          exits.save();
        }
      }
    };
  }
}

// Logs an editor's save with its fields; a file found damaged and written
// whole from the editor's copy says so.
inline void log_save(platform::EventLog& log, bool found_damaged, std::vector<platform::LogField> fields) {
  if (found_damaged) fields.push_back({"whole", "the file was found damaged"});
  log.log(platform::LogFacility::User, "save", fields);
}

// Puts an editor away and brings back a freshly loaded main screen.
inline void close_to_main_screen(ui::Host& app, std::string_view editor) {
  app.unload(editor);
  app.show(app.start_form());
}

}  // namespace editors
