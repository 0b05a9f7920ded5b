#pragma once
// A form: built from its design at Load, destroyed at Unload.

#include <memory>
#include <string>
#include <vector>

#include "platform/error.hpp"
#include "ui/controls.hpp"
#include "ui/design.hpp"
#include "ui/host.hpp"
#include "ui/menu_bar.hpp"
#include "ui/terminal.hpp"

namespace ui {

class Form {
 public:
  Form(Host& host, const FormDesign& design);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // Accessors.
  std::string_view name() const noexcept { return design_.name; }
  const FormDesign& design() const noexcept { return design_; }
  // The application that holds the form, as far as a form may use it.
  Host& app() const noexcept { return host_; }
  const std::string& caption() const noexcept { return caption_; }
  int left() const noexcept { return left_; }
  int top() const noexcept { return top_; }
  int width() const noexcept { return design_.width; }
  int height() const noexcept { return design_.height; }
  bool visible() const noexcept { return visible_; }

  template <class E>
  Control& control(E id) {
    return control_by_id(ui::id(id));
  }
  template <class E>
  Label& label(E id) {
    return as<Label>(id);
  }
  template <class E>
  CommandButton& button(E id) {
    return as<CommandButton>(id);
  }
  template <class E>
  ListBox& list_box(E id) {
    return as<ListBox>(id);
  }
  template <class E>
  TextBox& text_box(E id) {
    return as<TextBox>(id);
  }
  template <class E>
  CheckBox& check_box(E id) {
    return as<CheckBox>(id);
  }
  template <class E>
  OptionButton& option(E id) {
    return as<OptionButton>(id);
  }
  template <class E>
  Timer& timer(E id) {
    return as<Timer>(id);
  }
  template <class E>
  MenuItem& menu(E id) {
    return menu_by_id(ui::id(id));
  }

  // The control that has the focus, if any.
  Control* focused() const noexcept { return focused_; }
  const std::vector<std::unique_ptr<Control>>& controls() const noexcept { return controls_; }
  MenuBar& menu_bar() noexcept { return menu_bar_; }
  const MenuBar& menu_bar() const noexcept { return menu_bar_; }

  // Mutators.
  void set_caption(std::string caption);
  void move(int left, int top);
  // Centres the form on the screen (top first, then left, truncating); the
  // form is centred again by the same rule when the screen is resized.
  void centre();
  // Gives a control the focus, raising its GotFocus; a hidden or disabled
  // control is a fatal error. Focus to the control that has it does nothing.
  void set_focus(Control& control);

  // The form's Load and Unload events.
  virtual void on_load() {}
  virtual void on_unload() {}

  // The toolkit's side.
  Rect outer() const { return {left_, top_, design_.width, design_.height}; }
  // The screen cell of a control's (0, 0).
  int origin_x() const;
  int origin_y() const;
  // The screen row of the menu bar (meaningful when there is one).
  int menu_row() const { return top_ + (design_.border == Border::None ? 0 : 1); }
  bool centred() const noexcept { return centred_; }
  void set_visible(bool visible);
  // Moves the focus along the tab order (+1 or -1).
  void tab(int step);
  // Puts the focus on the first tab stop, raising its GotFocus.
  void focus_first();
  // Moves the focus off a control that can no longer hold it.
  void mend_focus();
  // Wipes the text of every password field (the form no longer takes input).
  void wipe_passwords();
  void draw(Screen& screen) const;
  // The cursor for the focused control, in screen cells.
  Cursor cursor() const;
  // The topmost control under a screen cell that takes a press.
  Control* control_at(int x, int y) const;
  // True when a screen cell is the control box.
  bool is_control_box(int x, int y) const;
  // Option buttons of this form (one group).
  std::vector<OptionButton*> option_group() const;

 private:
  Control& control_by_id(int id) const;
  MenuItem& menu_by_id(int id);
  // The control as its own kind; asking for another kind is a fault of the program.
  template <class T, class E>
  T& as(E id) {
    Control& found = control_by_id(ui::id(id));
    if (found.kind() != T::kind_of)
      throw platform::ProgramFault(std::string(found.name()) + " of " + std::string(name()) +
                                   " is not of the kind asked for");
    return static_cast<T&>(found);
  }
  std::vector<Control*> tab_stops() const;

  Host& host_;
  const FormDesign& design_;
  std::vector<std::unique_ptr<Control>> controls_;
  MenuBar menu_bar_;
  std::string caption_;
  int left_;
  int top_;
  bool visible_ = false;
  bool centred_ = false;
  Control* focused_ = nullptr;
};

}  // namespace ui
