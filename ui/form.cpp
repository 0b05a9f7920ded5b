/*
 * Builds a form's controls from its design rows, moves the focus among them, draws them and finds
 * the one under a click. The form owns the controls, and focused_ points at one of them or is
 * null. Control positions count from an origin inside the border and below the menu bar, while
 * drawing, the cursor and clicks work in screen cells. Changes to the form's state only tell the
 * host that the screen is out of date; draw() later paints from that state.
 */
#include "ui/form.hpp"

#include <algorithm>
#include <string>

#include "platform/error.hpp"

namespace ui {

namespace {

// The class made here has to agree with the kind, because the form later casts controls on the
// strength of kind() alone.
std::unique_ptr<Control> make_control(Form& form, const ControlDesign& design) {
  switch (design.kind) {
    case Kind::Label: return std::make_unique<Label>(form, design);
    case Kind::Frame: return std::make_unique<Frame>(form, design);
    case Kind::CommandButton: return std::make_unique<CommandButton>(form, design);
    case Kind::ListBox: return std::make_unique<ListBox>(form, design);
    case Kind::TextBox: return std::make_unique<TextBox>(form, design);
    case Kind::CheckBox: return std::make_unique<CheckBox>(form, design);
    case Kind::OptionButton: return std::make_unique<OptionButton>(form, design);
    case Kind::Timer: return std::make_unique<Timer>(form, design);
  }
  return std::make_unique<Label>(form, design);
}

}  // namespace

// The design is kept by reference, so it must outlive the form. The controls are made in the body,
// when the other members are already initialised, since each receives a reference to this form.
Form::Form(Host& host, const FormDesign& design)
    : host_(host),
      design_(design),
      menu_bar_(design.menu, &host),
      caption_(design.caption),
      left_(design.left),
      top_(design.top) {
  controls_.reserve(design.controls.size());
  for (const ControlDesign& row : design.controls) controls_.push_back(make_control(*this, row));
}

Form::~Form() = default;

// An unknown id throws, so callers never have a null to test for.
Control& Form::control_by_id(int id) const {
  for (const auto& control : controls_)
    if (control->id() == id) return *control;
  throw platform::ProgramFault("no control " + std::to_string(id) + " in " + std::string(name()));
}

MenuItem& Form::menu_by_id(int id) {
  if (MenuItem* item = menu_bar_.find(id)) return *item;
  throw platform::ProgramFault("no menu item " + std::to_string(id) + " in " + std::string(name()));
}

void Form::set_caption(std::string caption) {
  caption_ = std::move(caption);
  host_.invalidate();
}

void Form::set_visible(bool visible) {
  visible_ = visible;
  host_.invalidate();
}

void Form::move(int left, int top) {
  left_ = left;
  top_ = top;
  // An explicit position ends the centring that centre() asked for.
  centred_ = false;
  host_.invalidate();
}

// Integer division drops a half cell: 31 screen rows and a form of 12 give top 9. A form larger
// than the screen gets a negative offset.
void Form::centre() {
  const Size screen = host_.screen_size();
  top_ = (screen.height - design_.height) / 2;
  left_ = (screen.width - design_.width) / 2;
  centred_ = true;
  host_.invalidate();
}

// The test of the control comes before the comparison with focused_, so even the control that has
// the focus throws once it is hidden or disabled.
void Form::set_focus(Control& control) {
  if (!control.takes_focus() || !control.visible() || !control.enabled()) {
    const char* why = !control.takes_focus() ? "which cannot hold it"
                      : !control.visible()   ? "which is hidden"
                                             : "which is disabled";
    throw platform::ProgramFault("focus to " + std::string(control.name()) + " of " + std::string(name()) + ", " + why);
  }
  if (focused_ == &control) return;
  focused_ = &control;
  host_.invalidate();
  // Raised last, when focused_ is already set, so a handler may move the focus again and its
  // choice stands.
  if (control.on_got_focus) control.on_got_focus();
}

int Form::origin_x() const { return left_ + (design_.border == Border::None ? 0 : 1); }

// The border and the menu bar take one row each: with top 2 and both present, control row 0 is
// screen row 4.
int Form::origin_y() const { return top_ + (design_.border == Border::None ? 0 : 1) + (menu_bar_.empty() ? 0 : 1); }

std::vector<Control*> Form::tab_stops() const {
  std::vector<Control*> stops;
  for (const auto& control : controls_)
    if (control->is_tab_stop()) stops.push_back(control.get());
  // The stable sort keeps the design's order among controls with equal tab indexes.
  std::stable_sort(stops.begin(), stops.end(),
                   [](const Control* a, const Control* b) { return a->tab_index() < b->tab_index(); });
  return stops;
}

void Form::tab(int step) {
  const auto stops = tab_stops();
  const std::ptrdiff_t n = std::ssize(stops);
  if (n == 0) return;
  // Without a focused control, a forward step lands on the first stop and a backward step on the
  // last.
  std::ptrdiff_t target = step > 0 ? 0 : n - 1;
  if (focused_ != nullptr) {
    const auto here = std::find(stops.begin(), stops.end(), focused_);
    if (here != stops.end()) {
      target = (here - stops.begin()) + step;
    } else {
      // Not a tab stop itself (an unselected option button): step from its place in the order.
      std::ptrdiff_t before = -1;
      // Finds the last stop ordered before the focused control, or -1. With stops at tab indexes
      // 0, 2 and 5 and the focus at 3, before is 1, so forward goes to position 2 and backward to
      // position 1.
      for (std::ptrdiff_t i = 0; i < n; ++i)
        if (stops[static_cast<std::size_t>(i)]->tab_index() < focused_->tab_index()) before = i;
      target = step > 0 ? before + 1 : before;
    }
  }
  // The target may lie one past either end and wraps: with 3 stops, 3 becomes 0 and -1 becomes 2.
  set_focus(*stops[static_cast<std::size_t>((target % n + n) % n)]);
}

void Form::focus_first() {
  if (focused_ != nullptr) return;
  const auto stops = tab_stops();
  if (!stops.empty()) set_focus(*stops.front());
}

void Form::wipe_passwords() {
  for (const auto& control : controls_)
    if (control->kind() == Kind::TextBox) {
      auto& field = static_cast<TextBox&>(*control);
      if (field.password()) field.wipe();
    }
}

// The focus goes to the first stop with a higher tab index than the lost control, or else to the
// first stop of all. Without stops the form is left with no focus.
void Form::mend_focus() {
  if (focused_ == nullptr || (focused_->visible() && focused_->enabled())) return;
  const auto stops = tab_stops();
  Control* lost = focused_;
  focused_ = nullptr;
  if (stops.empty()) return;
  for (Control* stop : stops)
    if (stop->tab_index() > lost->tab_index()) {
      set_focus(*stop);
      return;
    }
  set_focus(*stops.front());
}

std::vector<OptionButton*> Form::option_group() const {
  std::vector<OptionButton*> group;
  for (const auto& control : controls_)
    if (control->kind() == Kind::OptionButton) group.push_back(static_cast<OptionButton*>(control.get()));
  return group;
}

// Covers the three cells of the "[ ]" that draw() puts right after the top left corner.
bool Form::is_control_box(int x, int y) const {
  return design_.control_box && design_.border != Border::None && y == top_ && x >= left_ + 1 && x <= left_ + 3;
}

void Form::draw(Screen& screen) const {
  const Style style{design_.fore, design_.back};
  const Rect box = outer();
  screen.fill(box, style);
  // Only what lies in the clip is drawn: the clock's tick draws its label and nothing else.
  const Rect clip = screen.clip();
  if (design_.border != Border::None && !box.intersection(clip).empty()) {
    screen.box(box, design_.border, style);
    if (!caption_.empty() && !Rect{left_, top_, design_.width, 1}.intersection(clip).empty()) {
      const std::string title = " " + caption_ + " ";
      const int room = design_.width - 2;
      // The title is centred between the corners: at width 20, " Menu " takes 6 of 18 cells and
      // starts 6 cells after the corner. The max keeps a title longer than the room from starting
      // left of it.
      const int x = left_ + 1 + std::max(0, (room - static_cast<int>(title.size())) / 2);
      screen.text(x, top_, title, style, std::max(0, room));
    }
    // Painted after the caption, so the box stays visible where a long title reaches it.
    if (design_.control_box) {
      screen.text(left_ + 1, top_, "[ ]", style);
      screen.put(left_ + 2, top_, glyph::square, style);
    }
    // The marks are laid from the right corner leftwards, three cells each. At width 30 the first
    // one drawn starts at left_ + 26 and a second at left_ + 23.
    int mark = left_ + design_.width - 1;
    if (design_.max_button) {
      mark -= 3;
      screen.text(mark, top_, "[ ]", style);
      screen.put(mark + 1, top_, glyph::arrow_up, style);
    }
    if (design_.min_button) {
      mark -= 3;
      screen.text(mark, top_, "[ ]", style);
      screen.put(mark + 1, top_, glyph::arrow_down, style);
    }
  }
  const int ox = origin_x();
  const int inner_width = design_.border == Border::None ? design_.width : design_.width - 2;
  if (!menu_bar_.empty() && !Rect{ox, menu_row(), inner_width, 1}.intersection(clip).empty())
    menu_bar_.draw_bar(screen, ox, menu_row(), inner_width);
  // Labels and frames lie on the form itself, beneath the controls that take the focus.
  for (bool lower_layer : {true, false})
    for (const auto& control : controls_) {
      const bool lower = control->kind() == Kind::Label || control->kind() == Kind::Frame;
      if (!control->visible() || lower != lower_layer) continue;
      const Rect place = control->place();
      if (!place.intersection(clip).empty()) control->draw(screen, place.left, place.top, control.get() == focused_);
    }
  // Painted last, so that an open drop-down covers the controls.
  if (!menu_bar_.empty()) menu_bar_.draw_drop_down(screen, ox, menu_row());
}

Cursor Form::cursor() const {
  // An open menu takes the cursor before the focused control does; its position is relative to the
  // bar.
  if (const std::optional<Cursor> in_menu = menu_bar_.cursor())
    return {origin_x() + in_menu->x, menu_row() + in_menu->y, false};
  if (focused_ == nullptr) return {origin_x(), origin_y(), false};
  Cursor c = focused_->cursor();
  c.x += origin_x() + focused_->left();
  c.y += origin_y() + focused_->top();
  return c;
}

Control* Form::control_at(int x, int y) const {
  // Runs backwards because, within a layer, controls later in the design are drawn over earlier
  // ones.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    const Control& c = **it;
    if (!c.visible() || c.kind() == Kind::Timer) continue;
    if (c.place().contains(x, y)) {
      // Labels and frames lie over nothing that takes presses in their place.
      if (c.kind() == Kind::Label || c.kind() == Kind::Frame) continue;
      // A disabled control still covers what lies beneath it, so the press reaches nothing.
      return c.enabled() ? it->get() : nullptr;
    }
  }
  return nullptr;
}

}  // namespace ui
