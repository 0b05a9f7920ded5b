/*
 * Wraps a terminal so that waiting for an event also keeps a deadline, counted from the last input
 * or resume. wait_event shortens the wait to the time left, and the next call made at the menu
 * then throws.
 */
#include "app/idle_terminal.hpp"

#include <algorithm>
#include <utility>

#include "ui/host.hpp"

namespace app {

IdleTerminal::IdleTerminal(ui::Terminal& terminal, platform::Clock& clock, std::int64_t idle_ms,
                           std::function<bool()> at_menu)
    : terminal_(terminal),
      clock_(clock),
      idle_ms_(idle_ms),
      at_menu_(std::move(at_menu)),
      last_input_ms_(clock.monotonic_ms()) {}

std::optional<ui::Event> IdleTerminal::wait_event(int timeout_ms) {
  if (at_menu_()) {
    const std::int64_t left = last_input_ms_ + idle_ms_ - clock_.monotonic_ms();
    if (left <= 0) throw ui::SystemExit{idle_status, 0};
    // A negative timeout counts as no limit, so it is replaced too; the cap keeps a long remainder
    // within int.
    if (timeout_ms < 0 || left < timeout_ms) timeout_ms = static_cast<int>(std::min<std::int64_t>(left, 1 << 30));
  }
  std::optional<ui::Event> event = terminal_.wait_event(timeout_ms);
  // Refused input counts as a user present; a resize does not.
  if (event && (event->kind == ui::Event::Kind::Key || event->kind == ui::Event::Kind::Click ||
                event->kind == ui::Event::Kind::Refused))
    last_input_ms_ = clock_.monotonic_ms();
  return event;
}

void IdleTerminal::resume() {
  terminal_.resume();
  last_input_ms_ = clock_.monotonic_ms();  // the time after a program counts afresh
}

}  // namespace app
