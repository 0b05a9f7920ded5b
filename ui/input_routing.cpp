// Where keys and clicks go: the open menu, the menu bar, the focused control,
// the form under the pointer.

#include <algorithm>

#include "ui/application.hpp"
#include "ui/cp850.hpp"

namespace ui {

namespace {

// The Alt+letter a terminal that sets the eighth bit for Alt (xterm's
// default) sends as this character, lower-cased, or 0: U+00E1 to U+00FA are
// Alt+a to Alt+z, U+00C1 to U+00DA the same with Shift or Caps Lock.
char eight_bit_alt_letter(std::uint8_t byte) {
  const char32_t u = cp850::to_unicode(byte);
  if (u >= 0xE1 && u <= 0xFA) return static_cast<char>(u - 0x80);
  if (u >= 0xC1 && u <= 0xDA) return static_cast<char>(u - 0x80 + ('a' - 'A'));
  return 0;
}

// The key as typed, or its Alt+letter where it cannot be text: no text field
// has the focus, or a menu is open.
Event as_typed(const Event& event, const Form& form) {
  if (event.key != Key::Char || event.alt) return event;
  const Control* focused = form.focused();
  if (!form.menu_bar().is_open() && focused != nullptr && focused->kind() == Kind::TextBox) return event;
  if (const char letter = eight_bit_alt_letter(event.ch)) return Event::alt_letter(letter);
  return event;
}

}  // namespace

void Application::dispatch(const Event& event) {
  // Input moves state that no setter sees (a list's scroll, an open menu).
  invalidate();
  // Ctrl-L, on any form and over a message box: everything again, on a cleared terminal.
  if (event.kind == Event::Kind::Key && event.key == Key::Char && event.ch == ascii::ctrl_l) {
    terminal_.repaint();
    return;
  }
  switch (event.kind) {
    case Event::Kind::Signal: throw SystemExit{128 + event.signal_number, event.signal_number};
    case Event::Kind::Resize: resize(event.width, event.height); break;
    case Event::Kind::Refused: beep(); break;
    case Event::Kind::Click:
    case Event::Kind::Key:
      // While a message box is open only it takes keys and clicks.
      if (too_small()) {
        dispatch_while_too_small(event);
      } else if (!messages_.empty()) {
        if (messages_.back()->box.dismissed_by(event)) messages_.back()->dismissed = true;
      } else if (event.kind == Event::Kind::Click) {
        dispatch_click(event.x, event.y);
      } else {
        dispatch_key(event);
      }
      break;
  }
  for (const auto& [name, form] : loaded_) form->mend_focus();
  note_input_form();
}

void Application::dispatch_key(const Event& typed) {
  Form* form = active();
  if (form == nullptr) return;
  const Event event = as_typed(typed, *form);
  MenuBar& bar = form->menu_bar();
  if (bar.is_open()) {
    if (MenuItem* chosen = bar.key(event)) {
      bar.close();
      if (chosen->on_click) chosen->on_click();
    }
    return;
  }
  if (event.alt) {
    bar.open_by_accelerator(static_cast<char>(event.ch));
    return;
  }
  if (event.key == Key::F10) {
    bar.open_first();
    return;
  }
  if (MenuItem* item = bar.shortcut_item(event.key)) {
    if (item->on_click) item->on_click();
    return;
  }
  if (MenuItem* item = bar.disabled_shortcut_item(event.key)) {
    if (item->on_refused) item->on_refused();
    return;
  }
  if (event.key == Key::Tab || event.key == Key::BackTab) {
    form->tab(event.key == Key::Tab ? 1 : -1);
    return;
  }
  Control* control = form->focused();
  if (control == nullptr) return;
  int code = -1;
  switch (event.key) {
    case Key::Char: code = event.ch; break;
    case Key::Enter: code = ascii::enter; break;
    case Key::Escape: code = ascii::escape; break;
    case Key::Backspace: code = ascii::backspace; break;
    default: break;
  }
  if (code < 0) {
    control->key(event);
    return;
  }
  if (control->on_key_press) control->on_key_press(code);
  // A handler that moved the focus or put the form away has taken the key.
  if (code != 0 && form->focused() == control && form->visible()) control->character(code);
}

void Application::dispatch_click(int x, int y) {
  Form* target = nullptr;
  for (auto it = z_order_.rbegin(); it != z_order_.rend(); ++it)
    if ((*it)->outer().contains(x, y)) {
      target = *it;
      break;
    }
  Form* current = active();
  if (current != nullptr && current->menu_bar().is_open() && current != target) {
    current->menu_bar().close();
    return;
  }
  if (target == nullptr) return;
  if (exclusive_ != nullptr && target != exclusive_) {
    beep();
    return;
  }
  if (target != z_order_.back()) {
    std::erase(z_order_, target);
    z_order_.push_back(target);
  }
  if (target->is_control_box(x, y)) {
    unload(target->name());
    return;
  }
  MenuBar& bar = target->menu_bar();
  if (!bar.empty()) {
    bool inside = false;
    MenuItem* chosen = bar.press(x - target->origin_x(), y - target->menu_row(), inside);
    if (chosen != nullptr) {
      bar.close();
      if (chosen->on_click) chosen->on_click();
      return;
    }
    if (inside) return;
  }
  Control* control = target->control_at(x, y);
  if (control == nullptr) return;
  if (control->takes_focus()) target->set_focus(*control);
  control->press(x - target->origin_x() - control->left(), y - target->origin_y() - control->top());
}

void Application::dispatch_while_too_small(const Event& event) {
  // Nothing the user cannot see is pressed or typed into; a shortcut (F3 to
  // end) names what it does without the screen.
  if (!messages_.empty() || event.kind != Event::Kind::Key || event.alt) return;
  Form* form = active();
  if (form == nullptr) return;
  if (MenuItem* item = form->menu_bar().shortcut_item(event.key)) {
    form->menu_bar().close();
    if (item->on_click) item->on_click();
  } else if (MenuItem* refused = form->menu_bar().disabled_shortcut_item(event.key)) {
    if (refused->on_refused) refused->on_refused();
  }
}

}  // namespace ui
