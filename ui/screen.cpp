/*
 * Keeps the screen as one row-by-row vector of cells and draws into it. Drawing calls end in put()
 * or fill(), which keep to the clip, while copy_part() writes past the clip and is bounded by the
 * two screens alone. A resize drops the contents and the clip, so both have to be set up again
 * after it. The remaining methods turn the grid into text, one line per row.
 */
#include "ui/screen.hpp"

#include <algorithm>

#include "ui/cp850.hpp"

namespace ui {

// Without the two checks an empty rectangle at 0,0 would stretch the result to the origin.
// {0,0,2,2} with {5,1,1,1} gives right edge 6 and bottom edge 2, so {0,0,6,2}.
Rect Rect::united(Rect other) const {
  if (other.empty()) return *this;
  if (empty()) return other;
  const int l = std::min(left, other.left);
  const int t = std::min(top, other.top);
  const int r = std::max(left + width, other.left + other.width);
  const int b = std::max(top + height, other.top + other.height);
  return {l, t, r - l, b - t};
}

Screen::Screen(int width, int height) { resize(width, height); }

void Screen::resize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  // bounds() reads width_ and height_, so they must be set by now.
  clip_ = bounds();
  cells_.assign(static_cast<std::size_t>(width_ * height_), Cell{});
}

void Screen::clear(Style style) { fill(clip_, style); }

void Screen::put(int x, int y, std::uint8_t ch, Style style) {
  // The clip lies within the bounds, so this check also keeps the index below inside cells_.
  if (!clip_.contains(x, y)) return;
  cells_[static_cast<std::size_t>(y * width_ + x)] = Cell{ch, style};
}

void Screen::text(int x, int y, std::string_view bytes, Style style, int max_width) {
  const int n = max_width < 0 ? static_cast<int>(bytes.size()) : std::min(max_width, static_cast<int>(bytes.size()));
  for (int i = 0; i < n; ++i) put(x + i, y, static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)]), style);
}

void Screen::fill(Rect rect, Style style, std::uint8_t ch) {
  // With no overlap this is an empty rectangle and the loop does not run.
  const Rect part = rect.intersection(clip_);
  for (int y = part.top; y < part.top + part.height; ++y) {
    const auto row = cells_.begin() + y * width_ + part.left;
    std::fill(row, row + part.width, Cell{ch, style});
  }
}

void Screen::box(Rect rect, Border border, Style style) {
  // Four corners need at least two cells each way; a smaller rectangle draws nothing.
  if (border == Border::None || rect.width < 2 || rect.height < 2) return;
  const bool twin = border == Border::Double;
  const std::uint8_t h = twin ? glyph::double_h : glyph::single_h;
  const std::uint8_t v = twin ? glyph::double_v : glyph::single_v;
  const int right = rect.left + rect.width - 1;
  const int bottom = rect.top + rect.height - 1;
  // The edges leave the corners out: a box 10 wide gets 8 cells here, one 2 wide gets none.
  fill({rect.left + 1, rect.top, rect.width - 2, 1}, style, h);
  fill({rect.left + 1, bottom, rect.width - 2, 1}, style, h);
  fill({rect.left, rect.top + 1, 1, rect.height - 2}, style, v);
  fill({right, rect.top + 1, 1, rect.height - 2}, style, v);
  put(rect.left, rect.top, twin ? glyph::double_tl : glyph::single_tl, style);
  put(right, rect.top, twin ? glyph::double_tr : glyph::single_tr, style);
  put(rect.left, bottom, twin ? glyph::double_bl : glyph::single_bl, style);
  put(right, bottom, twin ? glyph::double_br : glyph::single_br, style);
}

void Screen::rule(int x, int y, int width, Style style) {
  for (int i = 0; i < width; ++i) put(x + i, y, glyph::single_h, style);
}

void Screen::copy_part(const Screen& from, Rect part) {
  // Both grids are indexed with this screen's width_, so the other must be equally wide or rows
  // would shift.
  part = part.intersection(bounds()).intersection(from.bounds());
  for (int y = part.top; y < part.top + part.height; ++y) {
    const auto row = from.cells_.begin() + y * width_ + part.left;
    std::copy(row, row + part.width, cells_.begin() + y * width_ + part.left);
  }
}

std::string Screen::to_text() const {
  std::string out;
  for (int y = 0; y < height_; ++y) {
    std::string row;
    // Stays -1 for a row of blanks, which then gives an empty line. Blanks before the last other
    // character are kept.
    int last = -1;
    for (int x = 0; x < width_; ++x)
      if (at(x, y).ch != ' ') last = x;
    for (int x = 0; x <= last; ++x) cp850::append_utf8(row, cp850::to_unicode(at(x, y).ch));
    out += row;
    out += '\n';
  }
  return out;
}

namespace {

// One character per cell, a row per line.
template <class F>
std::string grid(const Screen& screen, F letter) {
  std::string out;
  out.reserve(static_cast<std::size_t>((screen.width() + 1) * screen.height()));
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < screen.width(); ++x) out += letter(screen.at(x, y).style);
    out += '\n';
  }
  return out;
}

constexpr char hex_digits[] = "0123456789abcdef";

}  // namespace

std::string Screen::backgrounds() const {
  return grid(*this, [](Style s) { return hex_digits[static_cast<int>(s.back)]; });
}

std::string Screen::foregrounds() const {
  return grid(*this, [](Style s) { return hex_digits[static_cast<int>(s.fore)]; });
}

std::string Screen::emphases() const {
  // The letters stand in the order of the Emphasis values, so a change to that enum must be made
  // here too.
  return grid(*this, [](Style s) { return ".had"[static_cast<int>(s.emphasis)]; });
}

}  // namespace ui
