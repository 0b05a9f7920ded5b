#pragma once
// Code page 850, the bytes of every text in the files, to and from UTF-8.

#include <stdexcept>
#include <string>
#include <string_view>

namespace cfgtool {

// A text that cannot become code page 850 bytes; the message says why.
class TextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The UTF-8 sequence that begins at offset (below the text's size), or an
// empty view when the bytes there are not one.
std::string_view utf8_character_at(std::string_view utf8, std::size_t offset);

// The UTF-8 form of code page 850 bytes; every byte has one (the control
// bytes stay control characters).
std::string to_utf8(std::string_view cp850);

// The code page 850 bytes of a UTF-8 text. Throws TextError for bytes that
// are not UTF-8, a character with no code page 850 form, or a control
// character (none can be typed on the menu's screens).
std::string to_cp850(std::string_view utf8);

// The code page 850 bytes of a menu text: as to_cp850, and the double quote,
// which menu.cfg cannot store, is refused too.
std::string to_menu_text(std::string_view utf8);

}  // namespace cfgtool
