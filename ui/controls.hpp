#pragma once
// The controls of a form; each owns its run-time state and handlers.

#include <functional>
#include <string>
#include <vector>

#include "ui/design.hpp"
#include "ui/event.hpp"
#include "ui/screen.hpp"
#include "ui/terminal.hpp"

namespace ui {

class Form;

class Control {
 public:
  Control(Form& form, const ControlDesign& design);
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // Accessors.
  int id() const noexcept { return design_.id; }
  std::string_view name() const noexcept { return design_.name; }
  Kind kind() const noexcept { return design_.kind; }
  Form& form() const noexcept { return form_; }
  int left() const noexcept { return left_; }
  int top() const noexcept { return top_; }
  int width() const noexcept { return width_; }
  int height() const noexcept { return height_; }
  bool visible() const noexcept { return visible_; }
  bool enabled() const noexcept { return enabled_; }
  int tab_index() const noexcept { return design_.tab_index; }
  const std::string& caption() const noexcept { return caption_; }
  Color back() const noexcept { return back_; }
  // True when this kind of control can hold the focus at all.
  virtual bool takes_focus() const { return false; }
  // True when the control draws a box around its inside.
  virtual bool framed() const { return false; }
  // The control's inside, relative to its corner: within the box when framed.
  Rect inner() const;
  // The cells the control covers on the screen.
  Rect place() const;
  // True when Tab may stop here now.
  virtual bool is_tab_stop() const { return takes_focus() && tab_stop_ && visible_ && enabled_; }

  // Mutators.
  void set_caption(std::string caption);
  void set_visible(bool visible);
  void set_enabled(bool enabled);
  void move(int left, int top);
  // Gives this control the focus; a hidden or disabled one is a fatal error.
  void set_focus();

  // Event handlers the form module wires.
  std::function<void()> on_click;
  std::function<void()> on_got_focus;
  std::function<void()> on_change;
  std::function<void(int& key_ascii)> on_key_press;
  std::function<void()> on_timer;

  // The toolkit's side: drawing and default input handling.
  virtual void draw(Screen& screen, int x, int y, bool focused) const = 0;
  // The cursor while focused, relative to the control's corner.
  virtual Cursor cursor() const { return {}; }
  // Default handling of a key the control has (after KeyPress for characters).
  virtual void key(const Event&) {}
  // Default handling of an accepted character code (KeyPress did not cancel it).
  virtual void character(int) {}
  // A mouse press at a cell relative to the control's corner.
  virtual void press(int, int) {}

 protected:
  void raise(const std::function<void()>& handler) {
    if (handler) handler();
  }
  Style style() const;
  // Tells the application the screen is out of date.
  void changed() const;

  Form& form_;
  const ControlDesign& design_;
  std::string caption_;
  int left_, top_, width_, height_;
  bool visible_, enabled_, tab_stop_;
  Color back_;
};

class Label final : public Control {
 public:
  static constexpr Kind kind_of = Kind::Label;
  using Control::Control;
  bool framed() const override { return design_.bordered && height_ >= 3; }
  void draw(Screen& screen, int x, int y, bool focused) const override;
};

class Frame final : public Control {
 public:
  static constexpr Kind kind_of = Kind::Frame;
  using Control::Control;
  void draw(Screen& screen, int x, int y, bool focused) const override;
};

class CommandButton final : public Control {
 public:
  static constexpr Kind kind_of = Kind::CommandButton;
  using Control::Control;
  bool framed() const override { return height_ >= 3; }
  bool takes_focus() const override { return true; }
  void draw(Screen& screen, int x, int y, bool focused) const override;
  Cursor cursor() const override;
  void character(int code) override;
  void press(int, int) override;
};

class ListBox final : public Control {
 public:
  static constexpr Kind kind_of = Kind::ListBox;
  using Control::Control;
  bool framed() const override { return height_ >= 3; }
  bool takes_focus() const override { return true; }

  int list_count() const noexcept { return static_cast<int>(rows_.size()); }
  const std::string& list(int row) const;
  // The highlighted row, -1 when none.
  int list_index() const noexcept { return index_; }
  // The highlighted row's text, "" when none.
  std::string text() const;
  // Appends a row; raises nothing.
  void add_item(std::string row);
  // Removes every row.
  void clear();
  // Highlights a row (-1 for none), raising Click when the highlight moves;
  // a row past the last is a fatal error.
  void set_list_index(int row);

  void draw(Screen& screen, int x, int y, bool focused) const override;
  Cursor cursor() const override;
  void key(const Event& event) override;
  void press(int x, int y) override;

 private:
  int visible_rows() const;
  void scroll_to_index();
  void check_row(int row, int first) const;

  std::vector<std::string> rows_;
  int index_ = -1;
  int first_ = 0;  // first row shown
};

// A password field never leaves its text in memory it gives back.
class TextBox final : public Control {
 public:
  static constexpr Kind kind_of = Kind::TextBox;
  TextBox(Form& form, const ControlDesign& design);
  bool framed() const override { return design_.bordered && height_ >= 3; }
  ~TextBox() override;
  bool takes_focus() const override { return true; }

  const std::string& text() const noexcept { return text_; }
  // Replaces the text (caret to the start), raising Change when it differs.
  void set_text(std::string text);
  int sel_start() const noexcept { return sel_start_; }
  int sel_length() const noexcept { return sel_length_; }
  // Moves the caret (clamped to the text) and clears the selection.
  void set_sel_start(int start);
  // Selects from the caret on (clamped to the text).
  void set_sel_length(int length);
  // Selects the whole text.
  void select_all();
  bool password() const noexcept { return design_.password; }
  // Empties the field and overwrites every byte its text held; raises nothing.
  void wipe();

  void draw(Screen& screen, int x, int y, bool focused) const override;
  Cursor cursor() const override;
  void key(const Event& event) override;
  void character(int code) override;
  void press(int x, int y) override;

 private:
  int inner_width() const;
  void replace_selection(std::string_view bytes);
  // Makes text the field's text; a password field's old text is wiped.
  void store(std::string&& text);
  void keep_caret_visible();

  std::string text_;
  int sel_start_ = 0;
  int sel_length_ = 0;
  int scroll_ = 0;
};

class CheckBox final : public Control {
 public:
  static constexpr Kind kind_of = Kind::CheckBox;
  CheckBox(Form& form, const ControlDesign& design);
  bool takes_focus() const override { return true; }

  int value() const noexcept { return value_; }
  // Sets 0 or 1, raising Click when it changes.
  void set_value(int value);

  void draw(Screen& screen, int x, int y, bool focused) const override;
  Cursor cursor() const override;
  void character(int code) override;
  void press(int, int) override;

 private:
  int value_;
};

// Option buttons of one form form one group: exactly one is selected.
class OptionButton final : public Control {
 public:
  static constexpr Kind kind_of = Kind::OptionButton;
  OptionButton(Form& form, const ControlDesign& design);
  bool takes_focus() const override { return true; }
  // Only the selected button of the group is a tab stop.
  bool is_tab_stop() const override { return value_ && visible_ && enabled_; }

  bool value() const noexcept { return value_; }
  // Selects this button and clears the others, raising Click when it changes.
  void select();

  void draw(Screen& screen, int x, int y, bool focused) const override;
  Cursor cursor() const override;
  void key(const Event& event) override;
  void character(int code) override;
  void press(int, int) override;

 private:
  bool value_;
};

// Timer intervals run in ticks of the 18.2 Hz clock.
class Timer final : public Control {
 public:
  static constexpr Kind kind_of = Kind::Timer;
  static constexpr double tick_ms = 1000.0 / 18.2;

  Timer(Form& form, const ControlDesign& design);

  int interval() const noexcept { return interval_; }
  void set_interval(int ms);
  // The interval rounded to whole ticks, at least one.
  double period_ms() const;
  // True for a timer that, while its interval is set, is due whenever the
  // clock's second changes: it drives a display of that clock.
  bool each_second() const noexcept { return each_second_; }
  void draw(Screen&, int, int, bool) const override {}

 private:
  int interval_;
  bool each_second_;
};

}  // namespace ui
