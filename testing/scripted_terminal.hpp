#pragma once
// A terminal for tests: scripted events in, frames out.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "testing/fake_clock.hpp"
#include "ui/terminal.hpp"

namespace ui {
class Application;
}

namespace testing_support {

// Thrown when the script has run out of events.
struct ScriptEnded {};

class ScriptedTerminal final : public ui::Terminal {
 public:
  ScriptedTerminal(int width, int height, FakeClock& clock);

  // Script building.
  ScriptedTerminal& push(ui::Event event);
  ScriptedTerminal& key(ui::Key key) { return push(ui::Event::of(key)); }
  // Each byte as one typed character (code page 850).
  ScriptedTerminal& type(std::string_view bytes);
  ScriptedTerminal& alt(char letter) { return push(ui::Event::alt_letter(letter)); }
  ScriptedTerminal& click(int x, int y) { return push(ui::Event::click(x, y)); }
  // Lets time pass: timers fire as they fall due.
  ScriptedTerminal& wait(int ms);
  ScriptedTerminal& resize(int width, int height);

  // What the program did.
  const ui::Screen& frame() const noexcept { return frame_; }
  ui::Cursor cursor() const noexcept { return cursor_; }
  int presents() const noexcept { return presents_; }
  // The part the last frame was said to change.
  ui::Rect last_part() const noexcept { return last_part_; }
  int beeps() const noexcept { return beeps_; }
  // How often the program asked for the terminal to be repainted from scratch.
  int repaints() const noexcept { return repaints_; }
  int suspends() const noexcept { return suspends_; }
  bool suspended() const noexcept { return suspended_; }
  // Keeps the text of every frame presented from now on.
  void record_frames() { recording_ = true; }
  const std::vector<std::string>& recorded_frames() const noexcept { return recorded_; }
  // The monotonic times at which a wait ended because the program's own
  // timeout ran out: its wake-ups while nothing happened.
  const std::vector<std::int64_t>& wake_ups() const noexcept { return wake_ups_; }

  // ui::Terminal.
  ui::Size size() override { return size_; }
  void present(const ui::Screen& screen, ui::Cursor cursor) override;
  // Takes only the part, as a terminal that is sent only it would show.
  void present_part(const ui::Screen& screen, ui::Cursor cursor, ui::Rect part) override;
  bool pending() override;
  std::optional<ui::Event> wait_event(int timeout_ms) override;
  void suspend() override;
  void resume() override;
  void beep() override { ++beeps_; }
  void repaint() override { ++repaints_; }

 private:
  struct Wait {
    int ms;
  };
  FakeClock& clock_;
  ui::Size size_;
  std::deque<std::variant<ui::Event, Wait>> script_;
  ui::Screen frame_;
  ui::Cursor cursor_;
  int presents_ = 0;
  ui::Rect last_part_;
  int beeps_ = 0;
  int repaints_ = 0;
  int suspends_ = 0;
  bool suspended_ = false;
  bool recording_ = false;
  std::vector<std::string> recorded_;
  std::vector<std::int64_t> wake_ups_;
};

// Runs the application until it ends (its status) or the script runs out (nothing).
std::optional<int> run_script(ui::Application& app, std::string_view start_form = {});

}  // namespace testing_support
