#pragma once
// The signals the terminal follows, caught into a self-pipe. Handlers are
// process-wide, and so is this: one terminal at a time.

#include <termios.h>

#include <string>

namespace ui::ncurses::signals {

// What the signals caught since the last look asked for.
struct Noted {
  bool resized = false;    // SIGWINCH
  bool stopped = false;    // SIGTSTP
  bool continued = false;  // SIGCONT
  int ending = 0;          // the first signal that asks the program to end, or 0
};

// True while the signals are caught.
bool caught();
// Catches them: before curses starts, so that it leaves them to us. Throws
// platform::Error when the system refuses.
void catch_all();
// Ours again, should curses have put its own handlers in place.
void catch_again();
// Puts the previous handlers back and closes the pipe; safe when not caught.
void release();
// The descriptor that becomes readable when a signal was caught.
int wake_descriptor();
// Reads what was caught since the last call.
Noted take();
// While another program has the terminal a stop stops at once, and the
// terminal is taken back only once that program has ended.
void set_screen_away(bool away);
// Stops the process as the stop signal's default would, and carries on
// here when it is continued. Async-signal-safe.
void stop_process();

// What an end at the deadline below gives back of the terminal without ever
// waiting on it: the output it holds is dropped, its modes of before curses
// are set again, and leave_bytes (out of the full screen, the cursor shown)
// are written where they fit at once. Taken when the terminal starts;
// modes are those it had before curses (none where it had none).
void keep_for_deadline(int terminal_fd, const termios* modes, const std::string& leave_bytes);
// From an ending signal the program has end_deadline_ms to end by itself:
// its output may be stalled (a write blocked on a terminal nobody reads, as
// under a frozen SSH client), so then the terminal is given back as above
// and the process ends by that signal. Armed by the first ending signal while
// the screen is ours, and when the loop takes one; release() disarms it.
// Async-signal-safe.
void arm_deadline(int number);
inline constexpr int end_deadline_ms = 700;

}  // namespace ui::ncurses::signals
