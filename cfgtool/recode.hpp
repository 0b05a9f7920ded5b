#pragma once
// A menu.cfg or menuio.dat saved in Unicode (UTF-8, with a mark or without,
// or UTF-16) turned back into the stored form: code page 850, CR LF.

#include <stdexcept>
#include <string>
#include <string_view>

#include "cfgtool/commands.hpp"
#include "platform/files.hpp"

namespace cfgtool {

// A file that cannot be turned into code page 850; nothing is written.
class RecodeError : public std::runtime_error {
 public:
  RecodeError(const std::string& message, long line, long column)
      : std::runtime_error(message), line_(line), column_(column) {}

  long line() const noexcept { return line_; }
  long column() const noexcept { return column_; }

 private:
  long line_;
  long column_;
};

// The bytes in the stored form, and what they were ("UTF-16 with a
// byte-order mark"; empty when they were code page 850 already).
struct Recoded {
  std::string bytes;
  std::string was;
};

// Every character in code page 850, control characters and line ends kept;
// a file whose every line ends in LF alone gets CR LF. Throws RecodeError
// at the first character code page 850 lacks.
Recoded recode(std::string_view bytes);

// Writes the file in the stored form when that changes it; was tells what
// it was.
WriteOutcome recode_file(platform::FileSystem& files, const std::string& path, const WriteMode& mode, std::string& was);

}  // namespace cfgtool
