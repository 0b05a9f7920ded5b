#pragma once
// zmenu's command line: --help, --version, the administrator's --disable,
// the outer loop's --launch-script, --session and --idle-timeout, and
// --still-clock.

#include <span>
#include <string>
#include <string_view>

#include "mainscreen/launch.hpp"
#include "mainscreen/lockdown.hpp"

namespace app {

// What the arguments ask for.
struct Arguments {
  enum class Action { Run, Help, Version, Refuse };

  Action action = Action::Run;
  mainscreen::Lockdown lockdown;                             // every --disable=LIST given, added up
  std::string launch_script = mainscreen::launch_file_name;  // where a launch writes its script
  bool still_clock = false;                                  // the clock moves only with the user's keys
  std::string session_id;                                    // the outer loop's session, for the log
  int idle_minutes = 0;                                      // 0: no idle timeout
  std::string error;                                         // why the arguments were refused
};

// Reads the arguments after the program's name. --help and --version stand
// alone; --disable=LIST may be given any number of times, --launch-script=FILE
// names the launch script, --session=ID the session of the log's lines,
// --idle-timeout=MINUTES the time without a key after which the main screen
// ends zmenu (the last one given counts); --still-clock keeps the clock
// still between keys.
Arguments parse_arguments(std::span<const std::string_view> arguments);

// The text --help prints, and a refusal after its message.
extern const char* const usage_text;

}  // namespace app
