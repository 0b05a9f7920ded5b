#pragma once
// What the session does alike on every system: its messages, the refusal of
// a command under the lock-down, the version line.

#include <string>
#include <string_view>

namespace loop {

// A message of the loop's own, on standard error.
void say(const std::string& text);

// -c COMMAND with the shell turned off: says so and logs the refusal; the
// exit status.
int refuse_command(const std::string& command);

// zmenu-loop's version line from what zmenu --version printed (ran: it ended
// with status 0); zmenu, for the message when it did not run. The exit status.
int print_version(std::string zmenu_output, bool ran, const std::string& zmenu);

}  // namespace loop
