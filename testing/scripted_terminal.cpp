/*
 * Plays a queue of events and waits to a program under test and keeps what it draws. The building
 * calls append to the queue and wait_event() consumes it from the front; events take no time,
 * while waits move the fake clock so that timers fall due. With the queue empty, wait_event()
 * throws ScriptEnded, which run_script() turns into an empty result.
 */
#include "testing/scripted_terminal.hpp"

#include "ui/application.hpp"

namespace testing_support {

ScriptedTerminal::ScriptedTerminal(int width, int height, FakeClock& clock)
    : clock_(clock), size_{width, height}, frame_(width, height) {}

ScriptedTerminal& ScriptedTerminal::push(ui::Event event) {
  script_.emplace_back(event);
  return *this;
}

ScriptedTerminal& ScriptedTerminal::type(std::string_view bytes) {
  for (char c : bytes) push(ui::Event::character(static_cast<std::uint8_t>(c)));
  return *this;
}

ScriptedTerminal& ScriptedTerminal::wait(int ms) {
  script_.emplace_back(Wait{ms});
  return *this;
}

ScriptedTerminal& ScriptedTerminal::resize(int width, int height) { return push(ui::Event::resize(width, height)); }

void ScriptedTerminal::present(const ui::Screen& screen, ui::Cursor cursor) {
  present_part(screen, cursor, screen.bounds());
}

// Outside the part the old frame stays, so a change the program failed to announce is missing from
// frame(). Differing sizes leave no common cells, and the whole screen is taken.
void ScriptedTerminal::present_part(const ui::Screen& screen, ui::Cursor cursor, ui::Rect part) {
  if (frame_.width() == screen.width() && frame_.height() == screen.height())
    frame_.copy_part(screen, part);
  else
    frame_ = screen;
  last_part_ = part;
  cursor_ = cursor;
  ++presents_;
  if (recording_) recorded_.push_back(frame_.to_text());
}

// A wait at the front counts as nothing pending, which lets the program draw before time passes.
bool ScriptedTerminal::pending() { return !script_.empty() && std::holds_alternative<ui::Event>(script_.front()); }

std::optional<ui::Event> ScriptedTerminal::wait_event(int timeout_ms) {
  if (script_.empty()) throw ScriptEnded{};
  if (auto* event = std::get_if<ui::Event>(&script_.front())) {
    const ui::Event next = *event;
    script_.pop_front();
    if (next.kind == ui::Event::Kind::Resize) size_ = {next.width, next.height};
    return next;
  }
  Wait& wait = std::get<Wait>(script_.front());
  // With a wait of 1000 and a timeout of 300, the clock moves 300, 700 stay queued and a wake-up
  // is recorded. A negative timeout takes the whole wait and records none.
  if (timeout_ms < 0 || timeout_ms >= wait.ms) {
    const int waited = wait.ms;
    script_.pop_front();  // wait is gone from here on
    clock_.advance(waited);
    if (timeout_ms == waited) wake_ups_.push_back(clock_.monotonic_ms());
  } else {
    clock_.advance(timeout_ms);
    wait.ms -= timeout_ms;
    wake_ups_.push_back(clock_.monotonic_ms());
  }
  return std::nullopt;
}

void ScriptedTerminal::suspend() {
  suspended_ = true;
  ++suspends_;
}

void ScriptedTerminal::resume() { suspended_ = false; }

std::optional<int> run_script(ui::Application& app, std::string_view start_form) {
  try {
    return start_form.empty() ? app.loop() : app.run(start_form);
  } catch (const ScriptEnded&) {
    return std::nullopt;
  }
}

}  // namespace testing_support
