#pragma once
// Programs that run commands of their user's choosing whatever their
// environment says: the loop's lock-down environment (SHELL=/bin/false,
// LESSSECURE=1, ...) does not hold them, so an entry that starts one gives
// its user a shell.

#include <string_view>

namespace cfgtool {

struct CommandProgram {
  std::string_view name;          // the program's file name, as an entry starts it
  std::string_view how;           // how its user runs a command with it
  std::string_view restricted;    // its restricted form, or empty where it has none
  std::string_view safe_words;    // blank-separated words of the command line that restrict it
  std::string_view only_with;     // blank-separated words without which it runs no command; empty: always
  bool interactive_only = false;  // given a script or a command (a word not an option), it runs that instead
};

// The row for an entry's command line: its program's file name (a path's
// last part) is the row's name, no word of safe_words is on the line, and
// one of only_with is when the row has any, and, for a
// shell or an interpreter, no word but options follows the program. Nothing when none matches.
const CommandProgram* command_program(std::string_view program, std::string_view line);

}  // namespace cfgtool
