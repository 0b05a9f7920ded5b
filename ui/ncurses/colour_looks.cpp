/*
 * Turns palette colours into curses' numbering and picks colours or attributes by how many colours
 * the terminal has.
 */
#include "ui/ncurses/colour_looks.hpp"

#include <array>

#include "ui/ncurses/curses.hpp"

namespace ui::ncurses {

short curses_color(Color color) {
  // Indexed by the low three bits of the palette colour; blue and red, for one, trade places in
  // curses.
  static constexpr std::array<short, 8> low = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  const auto index = static_cast<std::size_t>(color);
  return static_cast<short>(low[index & 7] + (index >= 8 ? 8 : 0));
}

Look look(Style style, int colors) {
  Look result;
  if (colors >= 16) {
    result.fore = curses_color(style.fore);
    result.back = curses_color(style.back);
  } else if (colors >= 8) {
    // Masking folds a bright colour onto its base, 11 to 3 for yellow; bold then keeps the
    // foreground's brightness, while the background's is lost.
    result.fore = static_cast<short>(curses_color(style.fore) & 7);
    result.back = static_cast<short>(curses_color(style.back) & 7);
    result.bold = static_cast<int>(style.fore) >= 8;
  } else {
    result.reverse = style.emphasis == Emphasis::Highlight;
    result.underline = style.emphasis == Emphasis::Accelerator;
    result.dim = style.emphasis == Emphasis::Disabled;
  }
  return result;
}

}  // namespace ui::ncurses
