#pragma once
// The real terminal, through ncursesw; the only code that knows curses.

#include <unistd.h>

#include <cstdio>
#include <deque>
#include <optional>

#include "ui/ncurses/display.hpp"
#include "ui/ncurses/waiter.hpp"
#include "ui/terminal.hpp"

struct screen;  // curses' SCREEN

namespace ui {

class NcursesTerminal final : public Terminal {
 public:
  // Takes over the terminal on these descriptors. Throws platform::Error,
  // leaving the terminal untouched, when they are not a terminal or TERM
  // names none that can place the cursor.
  explicit NcursesTerminal(int input_fd = STDIN_FILENO, int output_fd = STDOUT_FILENO);
  ~NcursesTerminal() override;
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  // Checks that the descriptors are a terminal curses can drive, writing
  // nothing; throws platform::Error when they are not.
  static void check_usable(int input_fd, int output_fd);
  // The most rows and columns drawn: beyond it curses' short coordinates
  // overflow and its buffers take gigabytes. A start on a larger terminal is
  // refused; a terminal resized beyond it shows its top-left part.
  static constexpr int largest_side() { return 1000; }

  // The signal that asked the program to end (0 while none has).
  int end_signal() const noexcept { return end_signal_; }
  // Gives the terminal back for good: screen put away, cursor shown, modes
  // restored. Safe to call more than once; later calls to the terminal do nothing.
  void shutdown();

  // Terminal.
  Size size() override;
  void present(const Screen& screen, Cursor cursor) override;
  void present_part(const Screen& screen, Cursor cursor, Rect part) override;
  bool pending() override;
  std::optional<Event> wait_event(int timeout_ms) override;
  void suspend() override;
  void resume() override;
  void beep() override;
  void repaint() override;

 private:
  // Waits up to timeout_ms for input or a signal and takes in what came.
  void poll_input(int timeout_ms);
  // Reads everything curses can give without waiting into the queue;
  // returns how many reads there were.
  int drain();
  // Acts on the signals noted since the last call; true when the size may
  // have changed.
  bool take_signals();
  // Takes the terminal's size, within the largest drawn; a change is queued
  // as a resize.
  void follow_size();

  int input_fd_;
  int output_fd_;
  std::optional<ncurses::Waiter> waiter_;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  ::screen* screen_ = nullptr;
  std::optional<ncurses::Display> display_;
  Size size_;
  bool suspended_ = false;
  bool foreground_ = false;  // our process group had the terminal when the screen was put away

  std::deque<Event> queue_;
  bool quiet_ = false;  // the last wait ran out with nothing to read
  int end_signal_ = 0;
  bool hung_up_ = false;
};

}  // namespace ui
