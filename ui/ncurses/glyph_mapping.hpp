#pragma once
// Cell bytes to the glyphs that draw them, and box glyphs to the terminal's line-drawing set.

#include <cstdint>

namespace ui::ncurses {

// The glyph a cell byte is drawn with: its code page 850 glyph in a UTF-8
// locale, a plain stand-in in other locales when the locale cannot encode
// it, and never a control character.
wchar_t glyph(std::uint8_t byte, bool utf8);

// The letter in the terminal's line-drawing set (terminfo's acsc) that draws
// a box or block glyph, or 0 for any other: double lines are drawn single,
// the shades as its checkerboard, the full block as its block.
char line_drawing(char32_t u);

}  // namespace ui::ncurses
