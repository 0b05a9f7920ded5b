#pragma once
// The screen as curses draws it: only what changed, the cursor on the focus.

#include <optional>
#include <vector>

#include "ui/ncurses/colour_pairs.hpp"
#include "ui/ncurses/glyphs.hpp"
#include "ui/screen.hpp"
#include "ui/terminal.hpp"

namespace ui::ncurses {

class Display {
 public:
  // Takes the terminal's colours; curses must have started.
  explicit Display(Glyphs glyphs);

  // Draws the cells of the part that differ from what is shown (all of them
  // after a repaint), then rests the cursor on its cell, hidden or not.
  void present_part(const Screen& screen, Cursor cursor, Rect part);
  // Forgets what the terminal shows: the next frame clears it and sends
  // every cell, and sets the cursor's visibility again.
  void repaint();

 private:
  struct Run {
    int y;
    int x;
    int count;
  };
  // Notes the runs of cells in an area that differ from what was shown (all
  // of them when all is set).
  void find_runs(const Screen& screen, Rect area, bool all);
  // Draws count cells of a row from column x into curses' window.
  void draw_run(int x, int y, const Cell* cells, int count);
  // Makes the commonest style of an area the blank curses clears with.
  void choose_blank(const Screen& screen, Rect area);

  Glyphs glyphs_;
  ColourPairs pairs_;
  std::vector<Run> runs_;  // kept between frames, as is its storage
  std::optional<Screen> shown_;
  Cursor shown_cursor_;
  std::optional<bool> cursor_visible_;
  bool repaint_ = true;
};

}  // namespace ui::ncurses
