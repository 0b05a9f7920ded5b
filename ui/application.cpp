#include "ui/application.hpp"

#include <algorithm>
#include <string>

#include "platform/error.hpp"
#include "ui/palette.hpp"

namespace ui {

namespace {

// Restores a counter when a nested loop is left, also by an exception.
class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

}  // namespace

Application::Application(Terminal& terminal, platform::Clock& clock)
    : terminal_(terminal),
      clock_(clock),
      screen_(terminal.size().width, terminal.size().height),
      damage_(screen_.bounds()) {}

Application::~Application() = default;

void Application::add_form(const FormDesign& design, Factory factory) {
  factories_[std::string(design.name)] = Registration{&design, std::move(factory)};
}

Form& Application::load(std::string_view name) {
  if (Form* form = find(name)) return *form;
  const auto factory = factories_.find(name);
  if (factory == factories_.end()) throw platform::ProgramFault("no form named " + std::string(name));
  std::unique_ptr<Form> created = factory->second.factory(*this);
  if (&created->design() != factory->second.design)
    throw platform::ProgramFault(std::string(name) + " built from another design");
  Form& form = *created;
  loaded_.emplace(std::string(name), std::move(created));
  invalidate();
  const auto now = static_cast<double>(clock_.monotonic_ms());
  const double next_second = now + clock_.ms_to_next_second();
  for (const auto& control : form.controls())
    if (control->kind() == Kind::Timer) timers_.add(static_cast<Timer&>(*control), now, next_second);
  form.on_load();
  return form;
}

void Application::show(std::string_view name) {
  Form& form = load(name);
  form.set_visible(true);
  std::erase(z_order_, &form);
  z_order_.push_back(&form);
  invalidate();
  form.focus_first();
}

void Application::show_exclusive(std::string_view name) {
  show(name);
  exclusive_ = find(name);
}

void Application::hide(std::string_view name) {
  Form& form = load(name);
  form.set_visible(false);
  form.menu_bar().close();
  std::erase(z_order_, &form);
  if (exclusive_ == &form) exclusive_ = nullptr;
  invalidate();
}

void Application::unload(std::string_view name) {
  const auto found = loaded_.find(name);
  if (found == loaded_.end()) return;
  Form* form = found->second.get();
  form->on_unload();
  form->wipe_passwords();
  timers_.remove(*form);
  form->set_visible(false);
  std::erase(z_order_, form);
  if (exclusive_ == form) exclusive_ = nullptr;
  if (input_form_ == form) input_form_ = nullptr;
  unloaded_.push_back(std::move(found->second));
  loaded_.erase(found);
  invalidate();
}

Form* Application::find(std::string_view name) const {
  const auto found = loaded_.find(name);
  return found == loaded_.end() ? nullptr : found->second.get();
}

Form* Application::active() const {
  if (exclusive_ != nullptr) return exclusive_;
  return z_order_.empty() ? nullptr : z_order_.back();
}

void Application::end(int status) { throw SystemExit{status, 0}; }

void Application::run_outside(const std::function<void()>& fn) {
  terminal_.suspend();
  fn();
  terminal_.resume();
  invalidate();
  const Size size = terminal_.size();
  if (size.width != screen_.width() || size.height != screen_.height()) resize(size.width, size.height);
}

void Application::beep() { terminal_.beep(); }

int Application::run(std::string_view start_form) {
  start_form_ = start_form;
  show(start_form);
  return loop();
}

int Application::loop() {
  try {
    for (;;) {
      step();
      collect();
    }
  } catch (const SystemExit& exit) {
    if (exit.signal != 0) throw;
    return exit.status;
  }
}

void Application::step(int max_wait_ms) {
  // Timers that change nothing (a clock between two seconds) cost no drawing.
  if (!damage_.empty() && !terminal_.pending()) render();
  int timeout = timers_.timeout_ms(static_cast<double>(clock_.monotonic_ms()));
  if (max_wait_ms >= 0) timeout = timeout < 0 ? max_wait_ms : std::min(timeout, max_wait_ms);
  const std::optional<Event> event = terminal_.wait_event(timeout);
  fire_due_timers();
  if (event) dispatch(*event);
}

void Application::collect() {
  if (depth_ == 0) unloaded_.clear();
}

void Application::fire_due_timers() {
  const auto now = static_cast<double>(clock_.monotonic_ms());
  const std::vector<Timer*> due = timers_.collect_due(now, now + clock_.ms_to_next_second());
  for (Timer* timer : due) {
    // A handler may unload forms; a timer of an unloaded form no longer ticks.
    if (timers_.contains(*timer) && timer->on_timer) timer->on_timer();
  }
  if (!due.empty()) note_input_form();
}

void Application::note_input_form() {
  Form* now = active();
  if (now == input_form_) return;
  // A form that is only covered keeps no typed password until it is used again.
  if (input_form_ != nullptr) input_form_->wipe_passwords();
  input_form_ = now;
}

void Application::resize(int width, int height) {
  screen_.resize(width, height);
  for (OpenMessage* message : messages_) message->box.fit(width, height);
  for (const auto& [name, form] : loaded_)
    if (form->centred()) form->centre();
  invalidate();
}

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

void Application::dispatch_key(const Event& event) {
  Form* form = active();
  if (form == nullptr) return;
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

void Application::message_box(std::string_view text) {
  run_box(ModalMessage(text, screen_.width(), screen_.height()), nullptr, -1);
}

bool Application::wait_until(std::string_view text, const std::function<bool()>& ready, int poll_ms) {
  if (ready()) return true;
  return run_box(ModalMessage(text, screen_.width(), screen_.height(), "[ Cancel ]"), ready, poll_ms);
}

bool Application::run_box(ModalMessage box, const std::function<bool()>& until, int poll_ms) {
  OpenMessage message{std::move(box)};
  messages_.push_back(&message);
  DepthGuard depth(depth_);
  struct Pop {
    Application& app;
    ~Pop() {
      app.messages_.pop_back();
      app.invalidate();
    }
  } pop{*this};
  // Shown at least once, even when keys typed ahead are about to dismiss it.
  invalidate();
  render();
  for (;;) {
    step(poll_ms);
    if (message.dismissed) return false;  // given up, even when until() would now be true
    if (until && until()) return true;
  }
}

Size Application::needed_size() const {
  Size needed{0, 0};
  for (const Form* form : z_order_) {
    // A centred form is centred again on any screen; another keeps its place.
    const int right = form->width() + (form->centred() ? 0 : std::max(0, form->left()));
    const int bottom = form->height() + (form->centred() ? 0 : std::max(0, form->top()));
    needed = {std::max(needed.width, right), std::max(needed.height, bottom)};
  }
  return needed;
}

bool Application::too_small() const {
  const Size needed = needed_size();
  return screen_.width() < needed.width || screen_.height() < needed.height;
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

void Application::render_notice() {
  // The notice changes only with the size, which draws everything again.
  if (notice_ && damage_ != screen_.bounds()) {
    damage_ = {};
    return;
  }
  const Size needed = needed_size();
  const auto size_text = [](int width, int height) { return std::to_string(width) + "x" + std::to_string(height); };
  const std::string there = size_text(screen_.width(), screen_.height());
  const std::string need = size_text(needed.width, needed.height);
  // The longest that fits: the screen may be a few cells wide.
  std::string line;
  for (std::string candidate :
       {"The terminal is " + there + ", too small: zmenu needs " + need, there + ", needs " + need, "needs " + need}) {
    line = std::move(candidate);
    if (static_cast<int>(line.size()) <= screen_.width()) break;
  }
  screen_.set_clip(screen_.bounds());
  screen_.clear(palette::desktop);
  const int x = std::max(0, (screen_.width() - static_cast<int>(line.size())) / 2);
  const int y = screen_.height() / 2;
  screen_.text(x, y, line, palette::desktop);
  notice_ = Cursor{x, y, false};
  terminal_.present_part(screen_, *notice_, screen_.bounds());
  damage_ = {};
}

Cursor Application::cursor() const {
  if (!messages_.empty()) return messages_.back()->box.cursor();
  const Form* form = active();
  if (form == nullptr || !form->visible()) return {};
  return form->cursor();
}

void Application::render() {
  if (too_small()) {
    render_notice();
    return;
  }
  // Back from the notice, nothing on the screen is the forms'.
  if (notice_) damage_ = screen_.bounds();
  notice_.reset();
  const Rect area = damage_;
  screen_.set_clip(area);
  screen_.clear(palette::desktop);
  // A form beside the part drawn again has nothing there, unless its open menu does.
  for (const Form* form : z_order_)
    if (!form->outer().intersection(area).empty() || form->menu_bar().is_open()) form->draw(screen_);
  for (const OpenMessage* message : messages_) message->box.draw(screen_);
  screen_.set_clip(screen_.bounds());
  terminal_.present_part(screen_, cursor(), area);
  damage_ = {};
}

}  // namespace ui
