#include "ui/controls.hpp"

#include <algorithm>
#include <string>

#include "platform/error.hpp"
#include "platform/secret.hpp"
#include "ui/form.hpp"
#include "ui/palette.hpp"

namespace ui {

namespace {

// Width 10 and length 4 give 3. A text longer than the width gives 0, so it starts at the left
// edge. The cast keeps the subtraction signed.
int centred_x(int width, std::size_t length) { return std::max(0, (width - static_cast<int>(length)) / 2); }

}  // namespace

// Control

Control::Control(Form& form, const ControlDesign& design)
    : form_(form),
      design_(design),
      caption_(design.caption),
      left_(design.left),
      top_(design.top),
      width_(design.width),
      height_(design.height),
      visible_(design.visible),
      enabled_(design.enabled),
      tab_stop_(design.tab_stop),
      back_(design.back) {}

// A framed control of 20 by 3 has an inside of 18 by 1 at (1, 1). A framed control under three
// cells wide gets a width of zero or less, which callers must allow for.
Rect Control::inner() const { return framed() ? Rect{1, 1, width_ - 2, height_ - 2} : Rect{0, 0, width_, height_}; }

Rect Control::place() const { return {form_.origin_x() + left_, form_.origin_y() + top_, width_, height_}; }

void Control::changed() const { form_.app().invalidate(place()); }

void Control::set_caption(std::string caption) {
  if (caption == caption_) return;
  caption_ = std::move(caption);
  changed();
}

void Control::set_visible(bool visible) {
  visible_ = visible;
  changed();
}

void Control::set_enabled(bool enabled) {
  enabled_ = enabled;
  changed();
}

// place() is computed from left_ and top_, so the old cells must be invalidated before these
// change and the new ones after.
void Control::move(int left, int top) {
  changed();  // where it was
  left_ = left;
  top_ = top;
  changed();
}

void Control::set_focus() { form_.set_focus(*this); }

// The foreground comes from the form and the background from the control itself.
Style Control::style() const { return enabled_ ? Style{form_.design().fore, back_} : palette::disabled(back_); }

// Label

void Label::draw(Screen& screen, int x, int y, bool) const {
  const Style s = style();
  screen.fill({x, y, width_, height_}, s);
  if (framed()) {
    screen.box({x, y, width_, height_}, Border::Single, s);
  } else if (design_.bordered) {
    screen.rule(x, y, width_, s);  // a bordered label one or two rows high is a rule
  }
  const Rect in = inner();
  if (in.width <= 0 || caption_.empty()) return;
  // With 20 cells and a caption of 8 the offset is 6, which leaves a limit of 14 cells up to the
  // right edge.
  const int offset = design_.align == Align::Centre ? centred_x(in.width, caption_.size()) : 0;
  screen.text(x + in.left + offset, y + in.top, caption_, s, in.width - offset);
}

// Frame

void Frame::draw(Screen& screen, int x, int y, bool) const {
  const Style s = style();
  screen.fill({x, y, width_, height_}, s);
  screen.box({x, y, width_, height_}, Border::Single, s);
  // The caption overwrites the top border from the third cell and leaves two cells at the right: a
  // width of 20 allows 16. The max keeps the limit from going negative in a narrow frame.
  if (!caption_.empty()) screen.text(x + 2, y, caption_, s, std::max(0, width_ - 4));
}

// CommandButton

void CommandButton::draw(Screen& screen, int x, int y, bool focused) const {
  const Style s = style();
  screen.fill({x, y, width_, height_}, s);
  if (framed()) screen.box({x, y, width_, height_}, focused ? Border::Double : Border::Single, s);
  const Cursor at = cursor();
  // The limit needs no correction for centring: a caption that fits ends inside the box, and a
  // longer one starts at offset 0.
  screen.text(x + at.x, y + at.y, caption_, focused ? palette::highlight : s, inner().width);
}

// The caption's first cell.
Cursor CommandButton::cursor() const {
  const Rect in = inner();
  return {in.left + centred_x(in.width, caption_.size()), in.top, false};
}

void CommandButton::character(int code) {
  if (code == ' ') raise(on_click);
}

void CommandButton::press(int, int) { raise(on_click); }

// ListBox

// A row that is not there (past the last, or before the first) is a fault of the form.
void ListBox::check_row(int row, int first) const {
  if (row >= first && row < list_count()) return;
  throw platform::ProgramFault(
      "row " + std::to_string(row) + " of " + std::string(name()) + ", which has " + std::to_string(list_count()),
      platform::ErrorCode::invalid_property_value);
}

const std::string& ListBox::list(int row) const {
  check_row(row, 0);
  return rows_[static_cast<std::size_t>(row)];
}

std::string ListBox::text() const { return index_ < 0 ? std::string() : rows_[static_cast<std::size_t>(index_)]; }

void ListBox::add_item(std::string row) {
  rows_.push_back(std::move(row));
  changed();
}

void ListBox::clear() {
  rows_.clear();
  index_ = -1;
  first_ = 0;
  changed();
}

void ListBox::set_list_index(int row) {
  check_row(row, -1);
  // Choosing the highlighted row again raises no Click, whether it comes from a press, a key at
  // either end of the list or program code.
  if (row == index_) return;
  index_ = row;
  scroll_to_index();
  changed();
  raise(on_click);
}

// At least one, so that paging still moves in a box with no room inside.
int ListBox::visible_rows() const { return std::max(1, inner().height); }

// Scrolls no further than needed. With 5 rows shown from row 0, highlighting row 7 makes row 3 the
// first, so 7 is the last one shown.
void ListBox::scroll_to_index() {
  if (index_ < 0) return;
  const int shown = visible_rows();
  if (index_ < first_) first_ = index_;
  if (index_ >= first_ + shown) first_ = index_ - shown + 1;
}

void ListBox::draw(Screen& screen, int x, int y, bool focused) const {
  const Style s = style();
  screen.fill({x, y, width_, height_}, s);
  if (framed()) screen.box({x, y, width_, height_}, focused ? Border::Double : Border::Single, s);
  const Rect in = inner();
  const int inner_x = x + in.left;
  const int inner_y = y + in.top;
  const int room = in.width;
  const int shown = visible_rows();
  for (int i = 0; i < shown && first_ + i < list_count(); ++i) {
    const int row = first_ + i;
    const Style rs = row == index_ ? palette::highlight : s;
    if (row == index_) screen.fill({inner_x, inner_y + i, room, 1}, rs);
    screen.text(inner_x, inner_y + i, rows_[static_cast<std::size_t>(row)], rs, room);
  }
  // The arrows replace cells of the right border, so they appear only when there is a box, and
  // only on the side where rows are hidden.
  if (framed() && first_ > 0) screen.put(x + width_ - 1, y + 1, glyph::arrow_up, s);
  if (framed() && first_ + shown < list_count()) screen.put(x + width_ - 1, y + height_ - 2, glyph::arrow_down, s);
}

Cursor ListBox::cursor() const {
  const Rect in = inner();
  // With nothing highlighted the cursor rests on the first row inside.
  const int row = index_ < 0 ? 0 : index_ - first_;
  return {in.left, in.top + row, false};
}

void ListBox::key(const Event& event) {
  if (rows_.empty()) return;
  const int last = list_count() - 1;
  const int page = visible_rows();
  // index_ may be -1 here. Up, Down and PageUp then land on row 0, while PageDown counts from row
  // 0, so a page of 5 leads to row 5 if the list is that long.
  int row = index_;
  switch (event.key) {
    case Key::Up: row = index_ <= 0 ? 0 : index_ - 1; break;
    case Key::Down: row = std::min(last, index_ + 1); break;
    case Key::Home: row = 0; break;
    case Key::End: row = last; break;
    case Key::PageUp: row = std::max(0, index_ - page); break;
    case Key::PageDown: row = std::min(last, std::max(0, index_) + page); break;
    default: return;
  }
  set_list_index(row);
}

void ListBox::press(int, int y) {
  const int top = inner().top;
  const int row = first_ + y - top;
  // Ignores presses on the borders and on blank space below the last row. In a framed list with
  // first_ at 3, a press at y 2 means row 4.
  if (y < top || row < 0 || row >= list_count() || row >= first_ + visible_rows()) return;
  set_list_index(row);
}

// TextBox

TextBox::TextBox(Form& form, const ControlDesign& design) : Control(form, design), text_(design.caption) {}

TextBox::~TextBox() {
  if (password()) platform::wipe(text_);
}

void TextBox::set_text(std::string text) {
  // Caret, selection and scroll are reset even when the text turns out to be the same; only Change
  // depends on a difference.
  sel_start_ = 0;
  sel_length_ = 0;
  scroll_ = 0;
  changed();
  if (text == text_) {
    // The parameter is this function's own copy of the password, so it is wiped before it is
    // released.
    if (password()) platform::wipe(text);
    return;
  }
  store(std::move(text));
  raise(on_change);
}

void TextBox::wipe() {
  platform::wipe(text_);
  sel_start_ = 0;
  sel_length_ = 0;
  scroll_ = 0;
  changed();
}

void TextBox::store(std::string&& text) {
  // A plain field has nothing to hide, so an ordinary move is enough.
  if (!password()) {
    text_ = std::move(text);
    return;
  }
  // Swapped, not moved: a short text would be copied and stay behind in the
  // string it came from. What comes back is the old text, wiped at once.
  text_.swap(text);
  platform::wipe(text);
}

void TextBox::set_sel_start(int start) {
  // The size itself is a valid position, the one after the last byte: "abc" allows 0 to 3.
  sel_start_ = std::clamp(start, 0, static_cast<int>(text_.size()));
  sel_length_ = 0;
  keep_caret_visible();
}

void TextBox::set_sel_length(int length) {
  // Keeps the end of the selection within the text, which replace_selection relies on. From
  // position 2 in 5 bytes, a length of 9 becomes 3.
  sel_length_ = std::clamp(length, 0, static_cast<int>(text_.size()) - sel_start_);
  keep_caret_visible();
}

void TextBox::select_all() {
  sel_start_ = 0;
  sel_length_ = static_cast<int>(text_.size());
  keep_caret_visible();
}

int TextBox::inner_width() const { return std::max(1, inner().width); }

void TextBox::keep_caret_visible() {
  changed();
  // The caret sits at the end of the selection. With 10 cells inside, room is 9, so a caret at 12
  // moves scroll_ from 0 to 3 and lands in the last cell.
  const int caret = sel_start_ + sel_length_;
  const int room = inner_width() - 1;  // a cell for the caret past the end
  if (caret < scroll_) scroll_ = caret;
  if (caret > scroll_ + room) scroll_ = caret - room;
  scroll_ = std::max(0, scroll_);
}

// Typing and deleting both end here: an empty selection inserts, and empty bytes delete. In
// "hello" with 3 bytes selected from 1, "a" gives "hao" with the caret at 2.
void TextBox::replace_selection(std::string_view bytes) {
  const auto start = static_cast<std::size_t>(sel_start_);
  const auto length = static_cast<std::size_t>(sel_length_);
  if (password()) {
    // Built apart and at its final size, so no growth leaves a copy behind.
    std::string next;
    next.reserve(text_.size() - length + bytes.size());
    next.append(text_, 0, start).append(bytes).append(text_, start + length);
    store(std::move(next));
  } else {
    text_.replace(start, length, bytes);
  }
  sel_start_ += static_cast<int>(bytes.size());
  sel_length_ = 0;
  keep_caret_visible();
  raise(on_change);
}

void TextBox::draw(Screen& screen, int x, int y, bool focused) const {
  const Style s = style();
  screen.fill({x, y, width_, height_}, s);
  if (framed()) screen.box({x, y, width_, height_}, Border::Single, s);
  const int inner_x = x + inner().left;
  const int row = y + inner().top;
  const int room = inner_width();
  for (int i = 0; i < room && scroll_ + i < static_cast<int>(text_.size()); ++i) {
    const int at = scroll_ + i;
    // The selection is kept without the focus but is highlighted only while the field has it.
    const bool selected = focused && at >= sel_start_ && at < sel_start_ + sel_length_;
    const auto byte =
        design_.password ? std::uint8_t{'*'} : static_cast<std::uint8_t>(text_[static_cast<std::size_t>(at)]);
    screen.put(inner_x + i, row, byte, selected ? palette::highlight : s);
  }
}

Cursor TextBox::cursor() const { return {inner().left + sel_start_ + sel_length_ - scroll_, inner().top, true}; }

void TextBox::key(const Event& event) {
  const int length = static_cast<int>(text_.size());
  switch (event.key) {
    // With a selection, Left and Right only collapse it to its start or end. Otherwise they step
    // one byte, and set_sel_start clamps at the ends of the text.
    case Key::Left: set_sel_start(sel_length_ > 0 ? sel_start_ : sel_start_ - 1); break;
    case Key::Right: set_sel_start(sel_length_ > 0 ? sel_start_ + sel_length_ : sel_start_ + 1); break;
    case Key::Home: set_sel_start(0); break;
    case Key::End: set_sel_start(length); break;
    case Key::Delete:
      // With nothing selected, the byte after the caret is selected first, so one path serves both
      // cases. At the end of the text nothing happens and no Change is raised.
      if (sel_length_ == 0 && sel_start_ < length) sel_length_ = 1;
      if (sel_length_ > 0) replace_selection({});
      break;
    default: break;
  }
}

void TextBox::character(int code) {
  if (code == ascii::backspace) {
    // Mirrors Delete: the byte before the caret becomes the selection. At the start of the text
    // there is nothing to remove.
    if (sel_length_ == 0 && sel_start_ > 0) {
      --sel_start_;
      sel_length_ = 1;
    }
    if (sel_length_ > 0) replace_selection({});
    return;
  }
  // Other control characters, such as Tab or Enter, never enter the text.
  if (code < 32 || code > 255 || code == ascii::del) return;
  const char byte = static_cast<char>(code);
  replace_selection(std::string_view(&byte, 1));
}

// With scroll_ at 3 and a box, a press at x 4 puts the caret at 6. Presses on the border or past
// the text are clamped.
void TextBox::press(int x, int) { set_sel_start(scroll_ + x - inner().left); }

// CheckBox

CheckBox::CheckBox(Form& form, const ControlDesign& design) : Control(form, design), value_(design.value ? 1 : 0) {}

void CheckBox::set_value(int value) {
  // Any nonzero value counts as 1, which lets the input handlers toggle with 1 - value_.
  value = value ? 1 : 0;
  if (value == value_) return;
  value_ = value;
  changed();
  raise(on_click);
}

void CheckBox::draw(Screen& screen, int x, int y, bool focused) const {
  const Style s = style();
  screen.fill({x, y, width_, height_}, s);
  screen.text(x, y, value_ ? "[X]" : "[ ]", s, width_);
  // The mark takes three cells and a blank follows, so the caption starts at the fifth.
  if (width_ > 4) screen.text(x + 4, y, caption_, focused ? palette::highlight : s, width_ - 4);
}

Cursor CheckBox::cursor() const { return {1, 0, false}; }

void CheckBox::character(int code) {
  if (code == ' ') set_value(1 - value_);
}

void CheckBox::press(int, int) { set_value(1 - value_); }

// OptionButton

OptionButton::OptionButton(Form& form, const ControlDesign& design)
    : Control(form, design), value_(design.value != 0) {}

void OptionButton::select() {
  if (value_) return;
  // The others are cleared before Click is raised, so a handler finds just this button selected.
  // The buttons that lose the selection raise nothing.
  for (OptionButton* other : form_.option_group())
    if (other->value_) {
      other->value_ = false;
      other->changed();
    }
  value_ = true;
  changed();
  raise(on_click);
}

void OptionButton::draw(Screen& screen, int x, int y, bool focused) const {
  const Style s = style();
  screen.fill({x, y, width_, height_}, s);
  screen.text(x, y, "( )", s, width_);
  if (value_) screen.put(x + 1, y, glyph::bullet, s);
  if (width_ > 4) screen.text(x + 4, y, caption_, focused ? palette::highlight : s, width_ - 4);
}

Cursor OptionButton::cursor() const { return {1, 0, false}; }

void OptionButton::key(const Event& event) {
  int step = 0;
  if (event.key == Key::Up || event.key == Key::Left) step = -1;
  if (event.key == Key::Down || event.key == Key::Right) step = 1;
  if (step == 0) return;
  std::vector<OptionButton*> group;
  // Arrow keys pass over buttons that are hidden or disabled, since the focus cannot go to them.
  for (OptionButton* option : form_.option_group())
    if (option->visible() && option->enabled()) group.push_back(option);
  const auto here = std::find(group.begin(), group.end(), this);
  // Happens when this button is itself hidden or disabled; it also keeps n from being 0 in the
  // remainder below.
  if (here == group.end()) return;
  const auto n = static_cast<long>(group.size());
  // Adding n keeps the left side from going negative, so the ends wrap: Up on the first of three
  // gives (0 - 1 + 3) % 3 = 2, the last.
  OptionButton* next = group[static_cast<std::size_t>(((here - group.begin()) + step + n) % n)];
  next->select();
  next->set_focus();
}

void OptionButton::character(int code) {
  if (code == ' ') select();
}

void OptionButton::press(int, int) { select(); }

// Timer

Timer::Timer(Form& form, const ControlDesign& design)
    : Control(form, design), interval_(design.interval_ms), each_second_(design.each_second) {}

// A negative interval becomes 0, for which period_ms returns 0.
void Timer::set_interval(int ms) { interval_ = std::max(0, ms); }

double Timer::period_ms() const {
  if (interval_ <= 0) return 0;
  // Adding 0.5 and cutting off the fraction rounds to the nearest tick of about 54.9 ms. An
  // interval of 100 is 1.82 ticks, so 2 ticks or about 109.9 ms; 10 would round to 0 and is raised
  // to one tick.
  const double ticks = std::max(1.0, static_cast<double>(static_cast<long>(interval_ / tick_ms + 0.5)));
  return ticks * tick_ms;
}

}  // namespace ui
