#pragma once
// The real terminal, through ncursesw; the only code that knows curses.

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ui/ncurses/mapping.hpp"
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
  void repaint() override { repaint_ = true; }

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
  // Makes our process group the terminal's foreground again, if it was
  // before the screen was put away.
  void take_foreground();
  // Draws boxes and blocks with the terminal's line-drawing set, if it has one.
  void take_line_drawing();
  // Clears the O_NONBLOCK another program may have left on the terminal.
  void make_blocking();
  // Draws count cells of a row from column x into curses' window.
  void draw_run(int x, int y, const Cell* cells, int count);
  // Notes the runs of cells in an area that differ from what was shown (all
  // of them when all is set).
  void find_runs(const Screen& screen, Rect area, bool all);
  // Makes the commonest style of an area the blank curses clears with.
  void choose_blank(const Screen& screen, Rect area);
  // How curses draws a style: attributes and a colour pair.
  struct Rendition {
    unsigned attributes = 0;  // curses' attr_t
    short pair = 0;
  };
  Rendition rendition(Style style);
  short pair_for(short fore, short back);

  int input_fd_;
  int output_fd_;
  int waiter_ = -1;  // the epoll set of the input and the signal pipe
  static constexpr std::uint32_t input_tag = 0;
  static constexpr std::uint32_t signal_tag = 1;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  ::screen* screen_ = nullptr;
  bool utf8_ = false;
  std::array<wchar_t, 256> glyphs_{};             // the glyph of each cell byte in this locale
  std::array<unsigned, 256> glyph_attributes_{};  // A_ALTCHARSET for the line-drawing set's
  Size size_;
  int colors_ = 0;
  std::vector<short> pairs_;  // fore * 16 + back -> colour pair, 0 while none
  short next_pair_ = 1;

  struct Run {
    int y;
    int x;
    int count;
  };
  std::vector<Run> runs_;  // kept between frames, as is its storage

  std::optional<Screen> shown_;
  Cursor shown_cursor_;
  std::optional<bool> cursor_visible_;
  bool repaint_ = true;
  bool suspended_ = false;
  bool foreground_ = false;  // our process group had the terminal when the screen was put away

  std::deque<Event> queue_;
  bool quiet_ = false;  // the last wait ran out with nothing to read
  int end_signal_ = 0;
  bool hung_up_ = false;
};

}  // namespace ui
