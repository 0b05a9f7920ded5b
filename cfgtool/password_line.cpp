/*
 * Reads a password line byte by byte under a fixed size limit, and tells a shell variable's name
 * from a password. The two functions are independent: the reader refuses by length alone, and its
 * caller decides whether to ask about variables.
 */
#include "cfgtool/password_line.hpp"

#include <algorithm>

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

bool name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_name(std::string_view text) {
  return !text.empty() && !(text[0] >= '0' && text[0] <= '9') && std::all_of(text.begin(), text.end(), name_character);
}

}  // namespace

// Peels the line from the outside in: spaces, one pair of quotes, then the variable's marks.
// "$env:PASS" in quotes becomes $env:PASS, env:PASS and then PASS, which is a name; %% is too
// short to hold one.
bool unexpanded_variable(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  line = line.substr(first, line.find_last_not_of(' ') - first + 1);
  if (line.size() >= 2 && (line.front() == '"' || line.front() == '\'') && line.back() == line.front())
    line = line.substr(1, line.size() - 2);
  if (line.size() >= 3 && line.front() == '%' && line.back() == '%') return is_name(line.substr(1, line.size() - 2));
  if (!line.starts_with('$')) return false;
  line.remove_prefix(1);
  if (line.starts_with("env:")) line.remove_prefix(4);
  if (line.size() >= 2 && line.front() == '{' && line.back() == '}') line = line.substr(1, line.size() - 2);
  return is_name(line);
}

std::optional<std::string> read_password_line(const std::function<int()>& next_byte) {
  std::string line;
  // Room for the longest line and its CR, so the text never moves.
  line.reserve(longest_password_line + 1);
  int c = next_byte();
  if (c < 0) return std::nullopt;
  for (; c >= 0 && c != '\n'; c = next_byte()) {
    // One byte beyond 1533 is let in because it may be the CR of a CR LF. A 1535th byte is refused
    // at once, and 1534 bytes that do not end in a CR are refused after the loop.
    if (line.size() == longest_password_line + 1) refuse_long(line);
    line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > longest_password_line) refuse_long(line);
  return line;
}

}  // namespace cfgtool
