#pragma once
// Texts saved by Windows tools in Unicode (Notepad's UTF-8 with a mark,
// PowerShell 5's UTF-16) as the UTF-8 the rest of zmenu-cfg takes.

#include <optional>
#include <string>
#include <string_view>

namespace cfgtool {

// A text's bytes read as Unicode, in UTF-8.
struct UnicodeText {
  std::string utf8;
  std::string encoding;  // for a person: "UTF-16 with a byte-order mark", ...
};

// Bytes that are not the Unicode they begin as: the offset of the first
// byte at fault, and why.
struct UnicodeFault {
  std::size_t offset;
  std::string message;
};

// The UTF-8 form of bytes that begin with a byte-order mark (UTF-8 or
// UTF-16 in either order) or are UTF-16 without one (every other byte of
// their start NUL); nothing for other bytes. Throws UnicodeFault for
// UTF-16 that breaks off or holds a lone surrogate.
std::optional<UnicodeText> read_marked_unicode(std::string_view bytes);

// True for bytes that are UTF-8 throughout and hold at least one character
// beyond ASCII: most likely saved by a UTF-8 editor, as code page 850 text
// seldom is.
bool reads_as_utf8(std::string_view bytes);

}  // namespace cfgtool
