/*
 * Collects one line byte by byte in a buffer reserved once, and wipes it before refusing a line
 * that is too long.
 */
#include "cfgtool/password_line.hpp"

#include "cfgtool/commands.hpp"
#include "password/stored_password.hpp"
#include "platform/secret.hpp"

namespace cfgtool {

namespace {

static_assert(longest_password_line == 3 * password::longest_password, "room for every password a record holds");

[[noreturn]] void refuse_long(std::string& line) {
  platform::wipe(line);
  throw CommandError("the password is longer than " + std::to_string(password::longest_password) +
                     " characters, the most a record holds");
}

}  // namespace

std::optional<std::string> read_password_line(const std::function<int()>& next_byte) {
  std::string line;
  // Room for the longest line and its CR, so the text never moves.
  line.reserve(longest_password_line + 1);
  int c = next_byte();
  if (c < 0) return std::nullopt;
  for (; c >= 0 && c != '\n'; c = next_byte()) {
    // The limit is 1533 bytes and the buffer takes 1534, as the last may be a CR. A 1535th byte is
    // refused at once; 1534 without a CR are refused after the loop.
    if (line.size() == longest_password_line + 1) refuse_long(line);
    line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > longest_password_line) refuse_long(line);
  return line;
}

}  // namespace cfgtool
