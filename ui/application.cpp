#include "ui/application.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/error.hpp"

namespace ui {

namespace {

constexpr Style desktop_style{Color::LightGrey, Color::Black, false};
constexpr Style message_style{Color::Black, Color::LightGrey, false};
constexpr Style message_button_style{Color::White, Color::Black, true};
constexpr std::string_view ok_caption = "[ OK ]";

std::vector<std::string> message_lines(std::string_view text, int room) {
  std::vector<std::string> lines;
  room = std::max(room, 1);
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t newline = text.find('\n', start);
    std::string_view line = text.substr(start, newline == std::string_view::npos ? std::string_view::npos : newline - start);
    do {
      lines.emplace_back(line.substr(0, static_cast<std::size_t>(room)));
      line.remove_prefix(std::min(line.size(), static_cast<std::size_t>(room)));
    } while (!line.empty());
    if (newline == std::string_view::npos) break;
    start = newline + 1;
  }
  return lines;
}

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
    : terminal_(terminal), clock_(clock), screen_(terminal.size().width, terminal.size().height) {}

Application::~Application() = default;

void Application::add_form(std::string name, Factory factory) { factories_[std::move(name)] = std::move(factory); }

Form& Application::load(std::string_view name) {
  if (Form* form = find(name)) return *form;
  const auto factory = factories_.find(name);
  if (factory == factories_.end()) throw std::logic_error("no form named " + std::string(name));
  std::unique_ptr<Form> created = factory->second(*this);
  Form& form = *created;
  loaded_.emplace(std::string(name), std::move(created));
  invalidate();
  const double now = static_cast<double>(clock_.monotonic_ms());
  for (const auto& control : form.controls())
    if (control->kind() == Kind::Timer) {
      auto& timer = static_cast<Timer&>(*control);
      timer.next_due = now + timer.period_ms();
    }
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
  show(start_form);
  return loop();
}

int Application::loop() {
  try {
    for (;;) {
      wait_and_dispatch();
      collect();
    }
  } catch (const SystemExit& exit) {
    if (exit.signal != 0) throw;
    return exit.status;
  }
}

void Application::wait_and_dispatch() {
  // Timers that change nothing (a clock between two seconds) cost no drawing.
  if (dirty_ && !terminal_.pending()) render();
  const std::optional<Event> event = terminal_.wait_event(timeout_ms());
  fire_due_timers();
  if (event) dispatch(*event);
}

void Application::collect() {
  if (depth_ == 0) unloaded_.clear();
}

int Application::timeout_ms() {
  double due = -1;
  for (const auto& [name, form] : loaded_)
    for (const auto& control : form->controls()) {
      if (control->kind() != Kind::Timer || !control->enabled()) continue;
      const auto& timer = static_cast<const Timer&>(*control);
      if (timer.period_ms() <= 0) continue;
      if (due < 0 || timer.next_due < due) due = timer.next_due;
    }
  if (due < 0) return -1;
  const double wait = due - static_cast<double>(clock_.monotonic_ms());
  return wait <= 0 ? 0 : static_cast<int>(std::ceil(wait));
}

void Application::fire_due_timers() {
  const double now = static_cast<double>(clock_.monotonic_ms());
  std::vector<Timer*> due;
  for (const auto& [name, form] : loaded_)
    for (const auto& control : form->controls()) {
      if (control->kind() != Kind::Timer || !control->enabled()) continue;
      auto& timer = static_cast<Timer&>(*control);
      const double period = timer.period_ms();
      if (period <= 0 || timer.next_due > now) continue;
      timer.next_due += period;
      // After a long stall (the command interpreter, a stopped process) tick once, not in a burst.
      if (timer.next_due <= now) timer.next_due = now + period;
      due.push_back(&timer);
    }
  for (Timer* timer : due) {
    // A handler may unload forms; a timer of an unloaded form no longer ticks.
    if (find(timer->form().name()) != &timer->form()) continue;
    if (timer->on_timer) timer->on_timer();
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
  for (const auto& [name, form] : loaded_)
    if (form->centred()) form->centre();
  invalidate();
}

void Application::dispatch(const Event& event) {
  // Input moves state that no setter sees (a list's scroll, an open menu).
  invalidate();
  switch (event.kind) {
    case Event::Kind::Signal: throw SystemExit{128 + event.x, event.x};
    case Event::Kind::Resize: resize(event.x, event.y); break;
    case Event::Kind::Refused: beep(); break;
    case Event::Kind::Click: dispatch_click(event.x, event.y); break;
    case Event::Kind::Key: dispatch_key(event); break;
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
  if (event.key == Key::Tab || event.key == Key::BackTab) {
    form->tab(event.key == Key::Tab ? 1 : -1);
    return;
  }
  Control* control = form->focused();
  if (control == nullptr) return;
  int code = -1;
  switch (event.key) {
    case Key::Char: code = event.ch; break;
    case Key::Enter: code = 13; break;
    case Key::Escape: code = 27; break;
    case Key::Backspace: code = 8; break;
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
  Message message{std::string(text)};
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
  render();
  for (;;) {
    if (dirty_ && !terminal_.pending()) render();
    const std::optional<Event> event = terminal_.wait_event(timeout_ms());
    fire_due_timers();
    if (!event) continue;
    invalidate();
    switch (event->kind) {
      case Event::Kind::Signal: throw SystemExit{128 + event->x, event->x};
      case Event::Kind::Resize: resize(event->x, event->y); break;
      case Event::Kind::Refused: beep(); break;
      case Event::Kind::Click: {
        const Rect box = message_rect(message);
        const int ok_x = box.left + (box.width - static_cast<int>(ok_caption.size())) / 2;
        if (event->y == box.top + box.height - 2 && event->x >= ok_x && event->x < ok_x + static_cast<int>(ok_caption.size()))
          return;
        break;
      }
      case Event::Kind::Key:
        if (!event->alt && (event->key == Key::Enter || event->key == Key::Escape ||
                            (event->key == Key::Char && event->ch == ' ')))
          return;
        break;
    }
  }
}

Rect Application::message_rect(const Message& message) const {
  const auto lines = message_lines(message.text, screen_.width() - 4);
  int width = static_cast<int>(ok_caption.size());
  for (const auto& line : lines) width = std::max(width, static_cast<int>(line.size()));
  width += 4;
  const int height = static_cast<int>(lines.size()) + 4;
  return {(screen_.width() - width) / 2, (screen_.height() - height) / 2, width, height};
}

void Application::draw_message(const Message& message) {
  const Rect box = message_rect(message);
  screen_.fill(box, message_style);
  screen_.box(box, Border::Single, message_style);
  int row = box.top + 1;
  for (const auto& line : message_lines(message.text, screen_.width() - 4)) screen_.text(box.left + 2, row++, line, message_style);
  const int ok_x = box.left + (box.width - static_cast<int>(ok_caption.size())) / 2;
  screen_.text(ok_x, box.top + box.height - 2, ok_caption, message_button_style);
}

Cursor Application::cursor() const {
  if (!messages_.empty()) {
    const Rect box = message_rect(*messages_.back());
    return {box.left + (box.width - static_cast<int>(ok_caption.size())) / 2 + 2, box.top + box.height - 2, false};
  }
  const Form* form = active();
  if (form == nullptr || !form->visible()) return {};
  return form->cursor();
}

void Application::render() {
  screen_.clear(desktop_style);
  for (const Form* form : z_order_) form->draw(screen_);
  for (const Message* message : messages_) draw_message(*message);
  terminal_.present(screen_, cursor());
  dirty_ = false;
}

}  // namespace ui
