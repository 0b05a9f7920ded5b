#pragma once
// A terminal for tests: scripted events in, frames out.

#include <deque>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/clock.hpp"
#include "ui/terminal.hpp"

namespace ui {

// Thrown when the script has run out of events.
struct ScriptEnded {};

class ScriptedTerminal final : public Terminal {
 public:
  ScriptedTerminal(int width, int height, platform::FakeClock& clock);

  // Script building.
  ScriptedTerminal& push(Event event);
  ScriptedTerminal& key(Key key) { return push(Event::of(key)); }
  // Each byte as one typed character (code page 850).
  ScriptedTerminal& type(std::string_view bytes);
  ScriptedTerminal& alt(char letter) { return push(Event::alt_letter(letter)); }
  ScriptedTerminal& click(int x, int y) { return push(Event::click(x, y)); }
  // Lets time pass: timers fire as they fall due.
  ScriptedTerminal& wait(int ms);
  ScriptedTerminal& resize(int width, int height);

  // What the program did.
  const Screen& frame() const noexcept { return frame_; }
  Cursor cursor() const noexcept { return cursor_; }
  int presents() const noexcept { return presents_; }
  int beeps() const noexcept { return beeps_; }
  int suspends() const noexcept { return suspends_; }
  bool suspended() const noexcept { return suspended_; }
  // Keeps the text of every frame presented from now on.
  void record_frames() { recording_ = true; }
  const std::vector<std::string>& recorded_frames() const noexcept { return recorded_; }

  // Terminal.
  Size size() override { return size_; }
  void present(const Screen& screen, Cursor cursor) override;
  bool pending() override;
  std::optional<Event> wait_event(int timeout_ms) override;
  void suspend() override;
  void resume() override;
  void beep() override { ++beeps_; }

 private:
  struct Wait {
    int ms;
  };
  platform::FakeClock& clock_;
  Size size_;
  std::deque<std::variant<Event, Wait>> script_;
  Screen frame_;
  Cursor cursor_;
  int presents_ = 0;
  int beeps_ = 0;
  int suspends_ = 0;
  bool suspended_ = false;
  bool recording_ = false;
  std::vector<std::string> recorded_;
};

// Runs the application until it ends (its status) or the script runs out (nothing).
std::optional<int> run_script(class Application& app, std::string_view start_form = {});

}  // namespace ui
