#pragma once
// The terminal side of reading a password, one file for each system: a
// terminal on POSIX, the console on Windows.

#include <string>

namespace cfgtool {

// True when standard input is a terminal a person types at.
bool input_is_terminal();

// Typed text is not shown while it lives (the line end is); the terminal's
// modes come back however it ends, also when a signal or Ctrl-C ends the
// program. One at a time.
class NoEcho {
 public:
  NoEcho();
  ~NoEcho();
  NoEcho(const NoEcho&) = delete;
  NoEcho& operator=(const NoEcho&) = delete;
};

// The next byte of standard input, typed text as UTF-8, or -1 at its end.
// Throws CommandError when it cannot be read.
int next_input_byte();

// Writes a prompt to standard error, the terminal's.
void say(const std::string& text);

}  // namespace cfgtool
