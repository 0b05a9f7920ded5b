#pragma once
// The application: forms by name, their lifecycle, the event loop.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.hpp"
#include "ui/form.hpp"
#include "ui/host.hpp"
#include "ui/message_box.hpp"
#include "ui/screen.hpp"
#include "ui/terminal.hpp"
#include "ui/timer_queue.hpp"

namespace ui {

class Application final : public Host {
 public:
  using Factory = std::function<std::unique_ptr<Form>(Application&)>;

  Application(Terminal& terminal, platform::Clock& clock);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Makes a form known by the name in its design; the factory builds the form from that design.
  void add_form(const FormDesign& design, Factory factory);

  // Loads a form if needed (running its Load) and returns it.
  Form& load(std::string_view name);
  void show(std::string_view name) override;
  void show_exclusive(std::string_view name) override;
  void hide(std::string_view name) override;
  void unload(std::string_view name) override;
  // The loaded form of that name, or nullptr.
  Form* find(std::string_view name) const;
  // The form that takes input now, or nullptr.
  Form* active() const;

  // Timers keep running while a message box waits.
  void message_box(std::string_view text) override;
  bool wait_until(std::string_view text, const std::function<bool()>& ready, int poll_ms) override;
  [[noreturn]] void end(int status) override;
  void run_outside(const std::function<void()>& fn) override;
  void beep() override;

  Size screen_size() const override { return {screen_.width(), screen_.height()}; }
  platform::Clock& clock() const noexcept { return clock_; }

  // With on, timers never run by themselves: those due run when input comes
  // (a key, a click, a resize), before its frame is drawn, so that nothing is
  // written while the user does nothing.
  void set_timers_on_input_only(bool on) noexcept { timers_on_input_only_ = on; }

  // Shows the start form and runs the loop; returns the exit status.
  int run(std::string_view start_form);
  // The form run() started with; "" before run().
  std::string_view start_form() const override { return start_form_; }
  // Runs the loop on the forms as they are; returns the exit status.
  int loop();

  // The screen as last rendered.
  const Screen& screen() const noexcept { return screen_; }
  // Draws the visible forms into the part of the screen that is out of date
  // and presents it.
  void render();
  // Marks the screen as out of date; the loop draws it again before it waits.
  void invalidate() override { damage_ = screen_.bounds(); }
  // Marks a part of the screen as out of date (a control that changed): only
  // that part is drawn again, unless more is marked before the loop draws.
  void invalidate(Rect area) override { damage_ = damage_.united(area.intersection(screen_.bounds())); }

 private:
  // One turn of the loop: draws what changed, waits for an event or the next
  // timer (or at most max_wait_ms, when that is not negative), runs the
  // timers that are due, then handles the event.
  void step(int max_wait_ms = -1);
  // Runs the loop with a box open until it is dismissed or until() is true
  // (asked every poll_ms); true when until() ended it.
  bool run_box(ModalMessage box, const std::function<bool()>& until, int poll_ms);
  // Input routing (input_routing.cpp): the event to what takes it.
  void dispatch(const Event& event);
  void dispatch_key(const Event& event);
  void dispatch_click(int x, int y);
  void dispatch_while_too_small(const Event& event);
  void resize(int width, int height);
  void fire_due_timers();
  // Whether the screen is smaller than the shown forms need: then one
  // centred line says so in place of the forms, and only shortcuts act.
  bool too_small() const;
  void render_notice();
  void collect();
  // Where the cursor rests: on the focus of the form that takes input, or of
  // the one beneath when that form is left out.
  Cursor cursor(const Form* left_out = nullptr) const;
  // Draws the visible forms but the one left out, and the message boxes, into
  // the area, and presents it.
  void draw(Rect area, const Form* left_out);
  // Wipes the password fields of a form that has stopped taking input.
  void note_input_form();

  Terminal& terminal_;
  platform::Clock& clock_;
  Screen screen_;
  struct Registration {
    const FormDesign* design;
    Factory factory;
  };
  std::map<std::string, Registration, std::less<>> factories_;
  std::string start_form_;
  std::map<std::string, std::unique_ptr<Form>, std::less<>> loaded_;
  std::vector<Form*> z_order_;  // visible forms, bottom first
  Form* exclusive_ = nullptr;
  const Form* opening_ = nullptr;                // shown exclusively since the last render
  Form* input_form_ = nullptr;                   // the form that took input when last looked
  std::vector<std::unique_ptr<Form>> unloaded_;  // destroyed between events
  TimerQueue timers_;
  struct OpenMessage {
    ModalMessage box;
    bool dismissed = false;
  };
  std::vector<OpenMessage*> messages_;  // open message boxes, innermost last
  int depth_ = 0;                       // nesting of event loops
  bool timers_on_input_only_ = false;
  Rect damage_;                   // the part of the screen that may have changed since the last render
  std::optional<Cursor> notice_;  // where the too-small notice is, while it is shown
};

}  // namespace ui
