#pragma once
// The Windows console, through ReadConsoleInputW and WriteConsoleOutputW;
// the only code that knows the console.

#include <windows.h>

#include <deque>
#include <optional>
#include <vector>

#include "ui/terminal.hpp"
#include "ui/win32/mapping.hpp"

namespace ui {

class ConsoleTerminal final : public Terminal {
 public:
  // Takes over the console of standard input and output. Throws
  // platform::Error, leaving the console untouched, when they are no console.
  ConsoleTerminal();
  ~ConsoleTerminal() override;
  ConsoleTerminal(const ConsoleTerminal&) = delete;
  ConsoleTerminal& operator=(const ConsoleTerminal&) = delete;

  // Gives the console back for good: its own contents, modes and code pages
  // restored. Safe to call more than once; later calls do nothing.
  void shutdown();

  // Terminal.
  Size size() override;
  void present(const Screen& screen, Cursor cursor) override;
  bool pending() override;
  std::optional<Event> wait_event(int timeout_ms) override;
  void suspend() override;
  void resume() override;
  void beep() override;
  void repaint() override;

 private:
  // Takes in the records there are, waiting up to timeout_ms for the first;
  // true when the wait ran out with nothing.
  bool poll_input(int timeout_ms);
  // The console's window: where it starts in the buffer and its size.
  SMALL_RECT window();
  // Keeps what the console shows, to put it back when the screen goes away.
  void save_contents();
  void restore_contents();
  void take_over();
  void give_back();

  HANDLE input_;
  HANDLE output_;
  DWORD input_mode_ = 0;
  DWORD output_mode_ = 0;
  UINT input_code_page_ = 0;
  UINT output_code_page_ = 0;
  CONSOLE_CURSOR_INFO cursor_info_{};

  // The console's contents and cursor from before the screen was shown.
  std::vector<CHAR_INFO> saved_;
  SMALL_RECT saved_window_{};
  COORD saved_cursor_{};

  win32::InputDecoder decoder_;
  std::deque<Event> queue_;
  Size size_;
  SMALL_RECT window_{};
  std::optional<Screen> shown_;
  Cursor shown_cursor_;
  std::optional<bool> cursor_visible_;
  bool repaint_ = true;
  bool suspended_ = false;
  bool active_ = false;
};

}  // namespace ui
