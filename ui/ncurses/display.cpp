#include "ui/ncurses/display.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "ui/ncurses/curses.hpp"

namespace ui::ncurses {

Display::Display(Glyphs glyphs) : glyphs_(std::move(glyphs)) { pairs_.start(); }

void Display::repaint() {
  repaint_ = true;
  cursor_visible_.reset();
}

void Display::find_runs(const Screen& screen, Rect area, bool all) {
  runs_.clear();
  for (int y = area.top; y < area.top + area.height; ++y) {
    const Cell* row = &screen.at(0, y);
    const Cell* before = all ? nullptr : &shown_->at(0, y);
    const int end = area.left + area.width;
    for (int x = area.left; x < end;) {
      if (before != nullptr && row[x] == before[x]) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < end && (before == nullptr || row[x] != before[x])) ++x;
      runs_.push_back({y, start, x - start});
    }
  }
}

void Display::draw_run(int x, int y, const Cell* cells, int count) {
  static std::vector<cchar_t> run;  // kept between frames: one thread draws
  run.resize(static_cast<std::size_t>(count));
  // Neighbouring cells mostly share a style: its attributes and pair are looked up once per change.
  std::optional<Style> style;
  Rendition drawn;
  for (int i = 0; i < count; ++i) {
    const Cell& cell = cells[i];
    if (style != cell.style) {
      style = cell.style;
      drawn = pairs_.rendition(cell.style);
    }
    const wchar_t text[2] = {glyphs_.text[cell.ch], L'\0'};  // never L'\0', which would end the run
    ::setcchar(&run[static_cast<std::size_t>(i)], text, drawn.attributes | glyphs_.attributes[cell.ch], drawn.pair,
               nullptr);
  }
  ::mvwadd_wchnstr(stdscr, y, x, run.data(), count);
}

void Display::choose_blank(const Screen& screen, Rect area) {
  // The blank curses clears the screen with: the commonest style's, so that
  // a repaint sends only the cells that differ from it.
  std::array<int, 16 * 16 * 4> counts{};
  auto index = [](Style style) {
    return (static_cast<std::size_t>(style.fore) * 16 + static_cast<std::size_t>(style.back)) * 4 +
           static_cast<std::size_t>(style.emphasis);
  };
  Style commonest = screen.at(area.left, area.top).style;
  int most = 0;
  for (int y = area.top; y < area.top + area.height; ++y)
    for (int x = area.left; x < area.left + area.width; ++x) {
      const Style style = screen.at(x, y).style;
      if (const int seen = ++counts[index(style)]; seen > most) {
        most = seen;
        commonest = style;
      }
    }
  const Rendition blank = pairs_.rendition(commonest);
  cchar_t background{};
  const wchar_t space[2] = {L' ', L'\0'};
  ::setcchar(&background, space, blank.attributes, blank.pair, nullptr);
  ::wbkgrndset(stdscr, &background);
}

void Display::present_part(const Screen& screen, Cursor cursor, Rect part) {
  const int width = std::min(screen.width(), COLS);
  const int height = std::min(screen.height(), LINES);
  const Rect drawn{0, 0, width, height};
  cursor.x = std::clamp(cursor.x, 0, std::max(width - 1, 0));
  cursor.y = std::clamp(cursor.y, 0, std::max(height - 1, 0));
  const bool toggle = cursor_visible_ != cursor.visible;
  const bool moved = toggle || cursor.x != shown_cursor_.x || cursor.y != shown_cursor_.y;

  const bool whole = repaint_ || !shown_ || shown_->width() != screen.width() || shown_->height() != screen.height();
  if (whole) {
    find_runs(screen, drawn, true);
    choose_blank(screen, drawn);
    ::clearok(curscr, TRUE);
  } else {
    // Only the part can differ from what was shown.
    find_runs(screen, part.intersection(drawn), false);
  }
  for (const Run& run : runs_) draw_run(run.x, run.y, &screen.at(run.x, run.y), run.count);

  // Hidden before drawing and shown after, so it never flickers across the
  // screen. Hidden or not, it ends every frame on the focus, where screen
  // readers look.
  if (toggle && !cursor.visible) ::curs_set(0);
  if (whole || !runs_.empty() || moved) {
    ::wmove(stdscr, cursor.y, cursor.x);
    ::wnoutrefresh(stdscr);
    ::doupdate();
  }
  if (toggle && cursor.visible) ::curs_set(1);
  cursor_visible_ = cursor.visible;

  if (whole)
    shown_ = screen;
  else
    shown_->copy_part(screen, part);
  shown_cursor_ = cursor;
  repaint_ = false;
}

}  // namespace ui::ncurses
