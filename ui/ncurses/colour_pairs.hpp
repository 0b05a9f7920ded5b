#pragma once
// The colour pairs of curses, made as the styles of the screen need them.

#include <vector>

#include "ui/screen.hpp"

namespace ui::ncurses {

// How curses draws a style: attributes and a colour pair.
struct Rendition {
  unsigned attributes = 0;  // curses' attr_t
  short pair = 0;

  bool operator==(const Rendition&) const = default;
};

class ColourPairs {
 public:
  // Starts curses' colours when the terminal has them and NO_COLOR asks for
  // none of them.
  void start();
  Rendition rendition(Style style);

 private:
  short pair_for(short fore, short back);

  int colors_ = 0;            // 16, 8, or 0 without colour
  std::vector<short> pairs_;  // fore * 16 + back -> colour pair, 0 while none
  short next_pair_ = 1;
};

}  // namespace ui::ncurses
