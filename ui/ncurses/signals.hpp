#pragma once
// The signals the terminal follows, caught into a self-pipe. Handlers are
// process-wide, and so is this: one terminal at a time.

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

}  // namespace ui::ncurses::signals
