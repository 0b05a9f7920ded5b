#pragma once
// The pure side of the ncurses backend: keys to events, cells to glyphs and colours.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ui/event.hpp"
#include "ui/screen.hpp"

namespace ui::ncurses {

// One read of the keyboard as curses gave it.
struct Input {
  enum class Kind : std::uint8_t {
    Char,    // a typed character (code is the code point)
    Key,     // a curses key code (KEY_UP, KEY_F(3), ...)
    Click,   // mouse button 1 pressed at x, y
    Resize,  // the terminal is now x by y
  };

  Kind kind = Kind::Char;
  int code = 0;
  int x = 0;
  int y = 0;
};

// The events of reads taken together, in order. ESC followed in the same
// batch by a letter or digit is Alt+it (letters lower-cased); an ESC that
// ends the batch, or is followed by anything else, is Escape.
std::vector<Event> decode(std::span<const Input> batch);

// The glyph a cell byte is drawn with: its code page 850 glyph in a UTF-8
// locale, a plain stand-in in other locales when the locale cannot encode
// it, and never a control character.
wchar_t glyph(std::uint8_t byte, bool utf8);

// The letter in the terminal's line-drawing set (terminfo's acsc) that draws
// a box or block glyph, or 0 for any other: double lines are drawn single,
// the shades as its checkerboard, the full block as its block.
char line_drawing(char32_t u);

// The curses colour of a palette colour when the terminal has 16 colours.
short curses_color(Color color);

// How a style is drawn on a terminal with that many colours (0: none, or
// NO_COLOR set). Without colour the emphasis shows instead.
struct Look {
  short fore = -1;  // curses colour, -1 when there is no colour
  short back = -1;
  bool bold = false;       // bright foreground on an 8-colour terminal
  bool reverse = false;    // a highlight
  bool underline = false;  // an accelerator letter
  bool dim = false;        // a disabled text

  bool operator==(const Look&) const = default;
};
Look look(Style style, int colors);

// A short readable name of an event ("Escape", "Alt+x", "Char 65", ...).
std::string describe(const Event& event);

}  // namespace ui::ncurses
