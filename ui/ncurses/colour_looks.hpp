#pragma once
// Palette colours and styles as curses draws them on a terminal of so many colours.

#include "ui/screen.hpp"

namespace ui::ncurses {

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

}  // namespace ui::ncurses
