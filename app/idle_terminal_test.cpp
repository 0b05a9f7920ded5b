#include "app/idle_terminal.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "testing/fake_clock.hpp"
#include "testing/scripted_terminal.hpp"
#include "ui/host.hpp"

namespace {

using testing_support::FakeClock;
using testing_support::ScriptedTerminal;

constexpr std::int64_t minute = 60'000;

// Waits as the event loop does (a clock tick each second) until the script
// ends; the time of the idle end, or nothing when there was none.
std::optional<std::int64_t> idle_end(app::IdleTerminal& terminal, FakeClock& clock) {
  try {
    for (;;) terminal.wait_event(1000);
  } catch (const testing_support::ScriptEnded&) {
    return std::nullopt;
  } catch (const ui::SystemExit& exit) {
    EXPECT_EQ(exit.status, app::idle_status);
    return clock.monotonic_ms();
  }
}

TEST(IdleTerminal, EndsAfterTheTimeWithoutAKeyOnlyAtTheMenu) {
  FakeClock clock;
  ScriptedTerminal script(80, 25, clock);
  bool at_menu = true;
  app::IdleTerminal terminal(script, clock, 2 * minute, [&at_menu] { return at_menu; });
  // A key or a click starts the time afresh; a resize is no one at the keyboard.
  script.wait(119'000).key(ui::Key::Down).wait(119'000).click(3, 4).wait(100'000).resize(100, 30).wait(60'000);
  EXPECT_EQ(idle_end(terminal, clock), 238'000 + 2 * minute);

  // Away from the menu (an editor, the password prompt) nothing times out.
  at_menu = false;
  script.wait(static_cast<int>(30 * minute));
  EXPECT_EQ(idle_end(terminal, clock), std::nullopt);
}

TEST(IdleTerminal, AProgramRunningIsNotIdleTime) {
  FakeClock clock;
  ScriptedTerminal script(80, 25, clock);
  app::IdleTerminal terminal(script, clock, minute, [] { return true; });
  script.wait(50'000);
  EXPECT_EQ(idle_end(terminal, clock), std::nullopt);
  terminal.suspend();
  clock.advance(10 * minute);  // the shell of F4 runs
  terminal.resume();
  script.wait(50'000);
  EXPECT_EQ(idle_end(terminal, clock), std::nullopt);
  script.wait(20'000);
  EXPECT_EQ(idle_end(terminal, clock), 50'000 + 10 * minute + minute);
}

}  // namespace
