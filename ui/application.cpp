/*
 * Keeps forms by name, draws them on a terminal and runs the event loop that feeds them. Changes
 * only mark damage; a turn of the loop draws it, waits for an event or a timer, fires the timers
 * that are due and dispatches the event. An open message box runs the same turns nested inside the
 * handler that opened it, so an unloaded form is set aside and destroyed later, from the outermost
 * loop. Ending the program is an exception that unwinds through the nested loops.
 */
#include "ui/application.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/error.hpp"
#include "ui/palette.hpp"
#include "ui/size_notice.hpp"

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

bool is_input(const Event& event) {
  return event.kind == Event::Kind::Key || event.kind == Event::Kind::Click || event.kind == Event::Kind::Resize ||
         event.kind == Event::Kind::Refused;
}

}  // namespace

// The whole screen starts out of date, so the first turn draws it. damage_ is computed from
// screen_, which must therefore stay declared before it.
Application::Application(Terminal& terminal, platform::Clock& clock)
    : terminal_(terminal),
      clock_(clock),
      screen_(terminal.size().width, terminal.size().height),
      damage_(screen_.bounds()) {}

Application::~Application() = default;

void Application::add_form(const FormDesign& design, Factory factory) {
  // Adding a name again replaces its registration. Only the design's address is kept, so the
  // design must outlive its use here.
  factories_[std::string(design.name)] = Registration{&design, std::move(factory)};
}

Form& Application::load(std::string_view name) {
  if (Form* form = find(name)) return *form;
  const auto factory = factories_.find(name);
  if (factory == factories_.end()) throw platform::ProgramFault("no form named " + std::string(name));
  std::unique_ptr<Form> created = factory->second.factory(*this);
  // Compares addresses, not contents: the factory must build from the very object given to
  // add_form().
  if (&created->design() != factory->second.design)
    throw platform::ProgramFault(std::string(name) + " built from another design");
  Form& form = *created;
  // Entered before on_load() runs, so that a handler there finds the form by name and a nested
  // load() returns it instead of building a second one.
  loaded_.emplace(std::string(name), std::move(created));
  invalidate();
  const auto now = static_cast<double>(clock_.monotonic_ms());
  // With the monotonic clock at 5000 and 300 ms left in the current second, this is 5300.
  const double next_second = now + clock_.ms_to_next_second();
  for (const auto& control : form.controls())
    if (control->kind() == Kind::Timer) timers_.add(static_cast<Timer&>(*control), now, next_second);
  form.on_load();
  return form;
}

void Application::show(std::string_view name) {
  Form& form = load(name);
  form.set_visible(true);
  // Taken out first, so that a form shown again moves to the top instead of standing in the list
  // twice.
  std::erase(z_order_, &form);
  z_order_.push_back(&form);
  invalidate();
  form.focus_first();
}

void Application::show_exclusive(std::string_view name) {
  show(name);
  exclusive_ = find(name);
  opening_ = exclusive_;
}

void Application::hide(std::string_view name) {
  // Goes through load(), so hiding a form that is not loaded builds it and runs its on_load().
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
  // Runs while the form can still be found by name; the pointers to it are dropped only
  // afterwards.
  form->on_unload();
  form->wipe_passwords();
  timers_.remove(*form);
  form->set_visible(false);
  std::erase(z_order_, form);
  if (exclusive_ == form) exclusive_ = nullptr;
  if (opening_ == form) opening_ = nullptr;
  if (input_form_ == form) input_form_ = nullptr;
  // Moved aside, not destroyed, because one of the form's own handlers may be what called
  // unload().
  unloaded_.push_back(std::move(found->second));
  loaded_.erase(found);
  invalidate();
}

Form* Application::find(std::string_view name) const {
  const auto found = loaded_.find(name);
  return found == loaded_.end() ? nullptr : found->second.get();
}

Form* Application::active() const {
  // An exclusive form takes input even when another form lies above it in z_order_.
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
  // The size may have changed while the terminal was suspended, so it is compared here without
  // waiting for a resize event.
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
    // Only an exit without a signal becomes a status; one that carries a signal goes on to the
    // caller.
    if (exit.signal != 0) throw;
    return exit.status;
  }
}

void Application::step(int max_wait_ms) {
  // Timers that change nothing (a clock between two seconds) cost no drawing.
  if (!damage_.empty() && !terminal_.pending()) render();
  // A negative timeout means no limit. With a timer due in 400 ms and max_wait_ms 100 the wait is
  // 100; with no limit from the timers it is 100 too.
  int timeout = timers_on_input_only_ ? -1 : timers_.timeout_ms(static_cast<double>(clock_.monotonic_ms()));
  if (max_wait_ms >= 0) timeout = timeout < 0 ? max_wait_ms : std::min(timeout, max_wait_ms);
  const std::optional<Event> event = terminal_.wait_event(timeout);
  // Timers go before the event, so the event meets the forms as the handlers left them.
  if (!timers_on_input_only_ || (event && is_input(*event))) fire_due_timers();
  if (event) dispatch(*event);
}

void Application::collect() {
  // While a box is open, a handler of an unloaded form may still be on the stack beneath it.
  if (depth_ == 0) unloaded_.clear();
}

void Application::fire_due_timers() {
  const auto now = static_cast<double>(clock_.monotonic_ms());
  const std::vector<Timer*> due = timers_.collect_due(now, now + clock_.ms_to_next_second());
  for (Timer* timer : due) {
    // A handler may unload forms; a timer of an unloaded form no longer ticks.
    if (timers_.contains(*timer) && timer->on_timer) timer->on_timer();
  }
  // A timer handler may have changed which form is active.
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

void Application::message_box(std::string_view text) {
  run_box(ModalMessage(text, screen_.width(), screen_.height()), nullptr, -1);
}

bool Application::wait_until(std::string_view text, const std::function<bool()>& ready, int poll_ms) {
  // Asked before any box opens, so a condition already met shows nothing.
  if (ready()) return true;
  return run_box(ModalMessage(text, screen_.width(), screen_.height(), "[ Cancel ]"), ready, poll_ms);
}

bool Application::run_box(ModalMessage box, const std::function<bool()>& until, int poll_ms) {
  // In an update of its own, after the changes of the forms beneath.
  if (!damage_.empty()) render();
  // The box lives in this stack frame and messages_ only points to it; Pop takes the pointer out
  // on every way out, exceptions included.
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

bool Application::too_small() const { return ui::too_small(screen_size(), needed_size(z_order_)); }

void Application::render_notice() {
  // The notice changes only with the size, which draws everything again.
  if (notice_ && damage_ != screen_.bounds()) {
    // Partial damage can be dropped here, because render() marks the whole screen when the notice
    // goes away.
    damage_ = {};
    return;
  }
  const SizeNotice notice = size_notice(screen_size(), needed_size(z_order_));
  screen_.set_clip(screen_.bounds());
  screen_.clear(palette::desktop);
  screen_.text(notice.x, notice.y, notice.line, palette::desktop);
  notice_ = Cursor{notice.x, notice.y, false};
  terminal_.present_part(screen_, *notice_, screen_.bounds());
  damage_ = {};
}

Cursor Application::cursor(const Form* left_out) const {
  if (!messages_.empty()) return messages_.back()->box.cursor();
  const Form* form = active();
  if (form != nullptr && form == left_out) {
    // Searched from the top down, so the cursor goes to the uppermost form other than the one left
    // out.
    const auto beneath = std::find_if(z_order_.rbegin(), z_order_.rend(), [&](const Form* f) { return f != left_out; });
    form = beneath == z_order_.rend() ? nullptr : *beneath;
  }
  if (form == nullptr || !form->visible()) return {};
  return form->cursor();
}

void Application::draw(Rect area, const Form* left_out) {
  // The clip lets forms that cross the edge of the area draw themselves whole without touching the
  // rest. They are drawn bottom first and the boxes last, so that what lies above covers what lies
  // beneath.
  screen_.set_clip(area);
  screen_.clear(palette::desktop);
  // A form beside the part drawn again has nothing there, unless its open menu does.
  for (const Form* form : z_order_)
    if (form != left_out && (!form->outer().intersection(area).empty() || form->menu_bar().is_open()))
      form->draw(screen_);
  for (const OpenMessage* message : messages_) message->box.draw(screen_);
  screen_.set_clip(screen_.bounds());
  terminal_.present_part(screen_, cursor(left_out), area);
}

void Application::render() {
  if (too_small()) {
    render_notice();
    return;
  }
  // Back from the notice, nothing on the screen is the forms'.
  if (notice_) damage_ = screen_.bounds();
  notice_.reset();
  // A prompt shown over the forms goes out in an update of its own, after
  // their changes: a screen reader that speaks new output hears it whole.
  if (const Form* prompt = std::exchange(opening_, nullptr); prompt != nullptr && prompt->visible()) {
    // The first pass shows the screen without the prompt. The prompt's rectangle then joins the
    // damage, so that the second pass draws all of it even where nothing else had changed.
    draw(damage_, prompt);
    damage_ = damage_.united(prompt->outer().intersection(screen_.bounds()));
  }
  draw(damage_, nullptr);
  damage_ = {};
}

}  // namespace ui
