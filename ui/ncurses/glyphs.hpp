#pragma once
// How each cell byte is drawn in this locale on this terminal.

#include <array>

namespace ui::ncurses {

struct Glyphs {
  std::array<wchar_t, 256> text{};         // the character of each cell byte
  std::array<unsigned, 256> attributes{};  // A_ALTCHARSET where it is of the line-drawing set
};

// True when the locale's character set (LC_CTYPE, as set) is UTF-8.
bool locale_is_utf8();
// The glyphs of every cell byte; curses must have started, for the
// terminal's line-drawing set.
Glyphs take_glyphs(bool utf8);

}  // namespace ui::ncurses
