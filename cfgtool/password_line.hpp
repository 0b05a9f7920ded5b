#pragma once
// One line of typed or piped input that holds a password, read no further
// than the longest password a record can hold.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace cfgtool {

// The most bytes a password line may have: the UTF-8 form of the longest
// password (up to three bytes a character of code page 850).
inline constexpr std::size_t longest_password_line = 3 * 511;

// The next line from next_byte (a byte 0-255, or -1 at the end), without its
// line end (LF, or CR LF); nothing when the input ends before any byte.
// A line longer than longest_password_line is refused with a CommandError
// as soon as it is, so an endless input ends too. The text grows in place
// without copies a password could be left in; the caller wipes it.
std::optional<std::string> read_password_line(const std::function<int()>& next_byte);

// True for a line that is a shell's variable left unexpanded, in quotes or
// not: $NAME or ${NAME} (sh, and PowerShell's $env:NAME), %NAME% (cmd), as
// cmd passes on echo "$PASS" whole. Such a line is a script's mistake, not a
// password.
bool unexpanded_variable(std::string_view line);

}  // namespace cfgtool
