#include "ui/ncurses/colour_pairs.hpp"

#include <climits>
#include <cstdlib>

#include "ui/ncurses/colour_looks.hpp"
#include "ui/ncurses/curses.hpp"

namespace ui::ncurses {

void ColourPairs::start() {
  // NO_COLOR (no-color.org), when set and not empty, asks for no colour at all.
  const char* no_color = std::getenv("NO_COLOR");
  if (!::has_colors() || (no_color != nullptr && *no_color != '\0')) return;
  ::start_color();
  // Pair 0 is then the terminal's own colours, which curses goes back to
  // after each update with the one reset the terminal has for them.
  ::use_default_colors();
  colors_ = COLORS >= 16 ? 16 : COLORS >= 8 ? 8 : 0;
  pairs_.assign(16 * 16, 0);
}

Rendition ColourPairs::rendition(Style style) {
  const Look shown = look(style, colors_);
  Rendition made;
  if (shown.bold) made.attributes |= A_BOLD;
  if (shown.reverse) made.attributes |= A_REVERSE;
  if (shown.underline) made.attributes |= A_UNDERLINE;
  if (shown.dim) made.attributes |= A_DIM;
  made.pair = colors_ > 0 ? pair_for(shown.fore, shown.back) : 0;
  return made;
}

short ColourPairs::pair_for(short fore, short back) {
  short& pair = pairs_[static_cast<std::size_t>(fore * 16 + back)];
  if (pair == 0 && next_pair_ < COLOR_PAIRS && next_pair_ < SHRT_MAX) {
    ::init_pair(next_pair_, fore, back);
    pair = next_pair_++;
  }
  return pair;  // 0, the terminal's own colours, once the pairs run out
}

}  // namespace ui::ncurses
