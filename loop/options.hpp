#pragma once
// zmenu-loop's command line: the administrator's settings, the menu
// directory, and a login shell's -c COMMAND.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace loop {

struct Options {
  enum class Action { Run, Help, Version, Command, Refuse };

  Action action = Action::Run;
  std::vector<std::string> disabled;  // every --disable=LIST given, in order
  int idle_minutes = 0;               // 0: no idle timeout
  bool still_clock = false;
  std::string menu_directory;        // empty: the current directory
  std::vector<std::string> command;  // -c: the command, then its $0 and arguments
  std::string error;                 // why the arguments were refused
};

// The longest idle timeout taken, in minutes: a year.
inline constexpr int longest_idle_minutes = 525600;

// Reads the arguments after the program's name. --help and --version stand
// alone; -c takes the rest as the command and its arguments; -- ends the
// options. The --disable lists are kept as given, for zmenu's own check.
Options parse_options(std::span<const std::string_view> arguments);

// The text --help prints, and a refusal after its message.
extern const char* const usage_text;

}  // namespace loop
