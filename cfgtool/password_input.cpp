/*
 * Gets a password from a person or a pipe through one line reader, read_line, with
 * input_is_terminal choosing the way. A terminal gets prompts while echo is off; piped input is
 * read without them. Only a new password from a pipe is tested for an unexpanded variable, and a
 * refused password is wiped before the error is thrown.
 */
#include "cfgtool/password_input.hpp"

#include "cfgtool/commands.hpp"
#include "cfgtool/password_line.hpp"
#include "cfgtool/password_terminal.hpp"
#include "platform/secret.hpp"

namespace cfgtool {

namespace {

using platform::wipe;

// One line of standard input without its line end, read byte by byte so
// nothing beyond it is taken; nothing when the input ends first.
bool read_line(std::string& line) {
  std::optional<std::string> got = read_password_line(next_input_byte);
  if (!got) return false;
  // swap hands over the reserved buffer instead of copying it, so no second copy of the password
  // stays behind in got.
  line.swap(*got);
  return true;
}

}  // namespace

std::string read_password() {
  std::string line;
  if (!input_is_terminal()) {
    if (!read_line(line)) throw CommandError("standard input ended before a password");
    return line;
  }
  const NoEcho no_echo;
  say("Password: ");
  if (!read_line(line)) throw CommandError("the input ended before a password was typed");
  return line;
}

std::string read_new_password() {
  std::string first;
  if (!input_is_terminal()) {
    if (!read_line(first)) throw CommandError("standard input ended before a password");
    if (unexpanded_variable(first)) {
      wipe(first);
      throw CommandError(
          "standard input holds the name of a variable, not its value (as cmd's echo \"$PASS\" or echo %PASS% "
          "without it set sends it on); nothing was written");
    }
    return first;
  }
  std::string second;
  {
    // Echo returns at the end of this block, before the passwords are compared and a mismatch is
    // reported.
    const NoEcho no_echo;
    say("New password: ");
    const bool got_first = read_line(first);
    say("Type it again: ");
    bool got_second = false;
    try {
      got_second = got_first && read_line(second);
    } catch (...) {
      wipe(first);  // the second was refused as too long
      throw;
    }
    if (!got_second) {
      wipe(first);
      throw CommandError("the input ended before the password was typed twice");
    }
  }
  const bool same = first == second;
  wipe(second);
  if (!same) {
    wipe(first);
    throw CommandError("the two passwords differ; nothing was written");
  }
  return first;
}

}  // namespace cfgtool
