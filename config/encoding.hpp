#pragma once
// Files saved by tools that write another encoding than code page 850: the
// reading rules stay as they are, but a person is told what the file looks
// like and how to convert it.

#include <optional>
#include <string>
#include <string_view>

namespace config {

struct ForeignEncoding {
  enum class Kind {
    utf8,      // with a byte-order mark, as Notepad saves it
    utf16_le,  // as PowerShell 5's > writes it
    utf16_be,
  };

  Kind kind;
  bool mark;  // the file begins with a byte-order mark

  bool operator==(const ForeignEncoding&) const = default;
};

// How many bytes of the start of a file foreign_encoding looks at.
inline constexpr std::size_t encoding_sample_size = 64;

// The encoding the start of a file looks like when it is not code page 850
// text: a byte-order mark, or UTF-16 without one (every other byte NUL).
std::optional<ForeignEncoding> foreign_encoding(std::string_view start);

// The name as a word a person can copy into a command line: as it is when
// it holds only letters, digits and . _ / \ : -, else in double quotes,
// which sh and cmd.exe both take, or in sh's single quotes when it holds a
// character either would expand in double quotes.
std::string command_word(const std::string& name);

// For a person: what the file looks like and how to make it one zmenu
// reads ("menu.cfg looks saved as UTF-16 ...; convert it: iconv ...").
std::string encoding_hint(const ForeignEncoding& encoding, const std::string& file);

}  // namespace config
