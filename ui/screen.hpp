#pragma once
// The screen buffer: a grid of code page 850 cells with colour attributes.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// Colours of the text-mode palette.
enum class Color : std::uint8_t {
  Black,
  Blue,
  Green,
  Cyan,
  Red,
  Magenta,
  Brown,
  LightGrey,
  DarkGrey,
  LightBlue,
  LightGreen,
  LightCyan,
  LightRed,
  LightMagenta,
  Yellow,
  White,
};

enum class Border : std::uint8_t { None, Single, Double };

// What a cell's colours mean beyond their hue, for a terminal that shows no
// colour: a highlight is drawn in reverse video, an accelerator letter
// underlined, a disabled text dim.
enum class Emphasis : std::uint8_t { None, Highlight, Accelerator, Disabled };

// How a cell is drawn.
struct Style {
  Color fore = Color::LightGrey;
  Color back = Color::Black;
  Emphasis emphasis = Emphasis::None;

  bool operator==(const Style&) const = default;
};

struct Cell {
  std::uint8_t ch = ' ';
  Style style;

  bool operator==(const Cell&) const = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  bool contains(int x, int y) const { return x >= left && x < left + width && y >= top && y < top + height; }
  bool empty() const { return width <= 0 || height <= 0; }
  // The cells in both rectangles.
  Rect intersection(Rect other) const {
    const int l = std::max(left, other.left);
    const int t = std::max(top, other.top);
    const int r = std::min(left + width, other.left + other.width);
    const int b = std::min(top + height, other.top + other.height);
    if (r <= l || b <= t) return {};
    return {l, t, r - l, b - t};
  }
  // The smallest rectangle holding both; an empty one adds nothing.
  Rect united(Rect other) const;

  bool operator==(const Rect&) const = default;
};

// Box-drawing bytes of code page 850.
namespace glyph {
inline constexpr std::uint8_t single_h = 196, single_v = 179, single_tl = 218, single_tr = 191, single_bl = 192,
                              single_br = 217, single_lt = 195, single_rt = 180;
inline constexpr std::uint8_t double_h = 205, double_v = 186, double_tl = 201, double_tr = 187, double_bl = 200,
                              double_br = 188;
inline constexpr std::uint8_t arrow_up = 24, arrow_down = 25, square = 254, bullet = 7;
}  // namespace glyph

class Screen {
 public:
  Screen(int width, int height);

  int width() const noexcept { return width_; }
  int height() const noexcept { return height_; }
  // The cell at a position inside the screen.
  const Cell& at(int x, int y) const { return cells_[static_cast<std::size_t>(y * width_ + x)]; }

  // Resizes and clears the screen; the clip becomes the whole of it.
  void resize(int width, int height);
  // The whole screen as a rectangle.
  Rect bounds() const noexcept { return {0, 0, width_, height_}; }
  // Limits every write below to a part of the screen, so that a part can be
  // drawn again while the rest stays as it is.
  void set_clip(Rect clip) { clip_ = clip.intersection(bounds()); }
  Rect clip() const noexcept { return clip_; }
  // Fills every cell of the clip with a blank of the style.
  void clear(Style style);

  // Writes one cell; positions outside the clip are ignored.
  void put(int x, int y, std::uint8_t ch, Style style);
  // Writes bytes from x on one row, at most max_width of them (all when negative).
  void text(int x, int y, std::string_view bytes, Style style, int max_width = -1);
  // Fills a rectangle.
  void fill(Rect rect, Style style, std::uint8_t ch = ' ');
  // Draws a box along the edge of a rectangle.
  void box(Rect rect, Border border, Style style);
  // Draws a horizontal rule.
  void rule(int x, int y, int width, Style style);
  // Takes the cells of a part of another screen, which is as large as this one.
  void copy_part(const Screen& from, Rect part);

  // The screen as UTF-8 text, one line per row, trailing blanks removed.
  std::string to_text() const;
  // One hex digit per cell: the background colour (goldens of the colour grid).
  std::string backgrounds() const;
  // One hex digit per cell: the foreground colour.
  std::string foregrounds() const;
  // One letter per cell: '.' none, 'h' highlight, 'a' accelerator, 'd' disabled.
  std::string emphases() const;

 private:
  int width_;
  int height_;
  Rect clip_;
  std::vector<Cell> cells_;
};

}  // namespace ui
