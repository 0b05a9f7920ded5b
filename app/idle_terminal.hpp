#pragma once
// The idle timeout: a terminal that ends the system after a time without a
// key or a click while the main screen takes input.

#include <cstdint>
#include <functional>

#include "loop/session.hpp"
#include "platform/clock.hpp"
#include "ui/terminal.hpp"

namespace app {

// zmenu's exit status when the idle timeout ended it: the outer loop ends the
// session then, as after Exit.
inline constexpr int idle_status = loop::zmenu_idle_status;

class IdleTerminal final : public ui::Terminal {
 public:
  // at_menu: true while the form that takes input is the one that may time
  // out; a running program (between suspend and resume) never is.
  IdleTerminal(ui::Terminal& terminal, platform::Clock& clock, std::int64_t idle_ms, std::function<bool()> at_menu);

  ui::Size size() override { return terminal_.size(); }
  void present(const ui::Screen& screen, ui::Cursor cursor) override { terminal_.present(screen, cursor); }
  void present_part(const ui::Screen& screen, ui::Cursor cursor, ui::Rect part) override {
    terminal_.present_part(screen, cursor, part);
  }
  bool pending() override { return terminal_.pending(); }
  // Ends the system (ui::SystemExit with idle_status) once the time is up.
  std::optional<ui::Event> wait_event(int timeout_ms) override;
  void suspend() override { terminal_.suspend(); }
  void resume() override;
  void beep() override { terminal_.beep(); }
  void repaint() override { terminal_.repaint(); }

 private:
  ui::Terminal& terminal_;
  platform::Clock& clock_;
  std::int64_t idle_ms_;
  std::function<bool()> at_menu_;
  std::int64_t last_input_ms_;
};

}  // namespace app
