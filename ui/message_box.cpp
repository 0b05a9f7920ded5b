/*
 * Lays out and draws a modal box. The layout step wraps the kept text to the screen's width and
 * stores the rows with a centred rectangle; the button's place is worked out from that rectangle
 * on demand, so drawing, click testing and the cursor agree after a refit. Widths count bytes, one
 * to a column.
 */
#include "ui/message_box.hpp"

#include <algorithm>

#include "ui/palette.hpp"

namespace ui {

namespace {

constexpr Style message_style = palette::message;
constexpr Style message_button_style = palette::highlight;

// The text cut at its line ends and, where a line is longer than room, at
// its last blank that fits (every room bytes where a word is longer).
std::vector<std::string> message_lines(std::string_view text, int room) {
  std::vector<std::string> lines;
  // At least 1: with a width of 0 the inner loop would never shorten the line.
  const auto width = static_cast<std::size_t>(std::max(room, 1));
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t newline = text.find('\n', start);
    std::string_view line =
        text.substr(start, newline == std::string_view::npos ? std::string_view::npos : newline - start);
    // The body runs once even for an empty line, so blank lines and an empty text each keep a row.
    do {
      std::size_t cut = std::min(line.size(), width);
      std::size_t skip = cut;
      if (cut < line.size()) {
        // The search includes index width, so a word that exactly fills the row still ends at the
        // blank after it, which is dropped. A blank at index 0 is passed over, as cutting there
        // would give an empty row.
        const std::size_t blank = line.rfind(' ', width);
        if (blank != std::string_view::npos && blank > 0) cut = blank, skip = blank + 1;
      }
      lines.emplace_back(line.substr(0, cut));
      line.remove_prefix(skip);
    } while (!line.empty());
    if (newline == std::string_view::npos) break;
    start = newline + 1;
  }
  return lines;
}

}  // namespace

ModalMessage::ModalMessage(std::string_view text, int screen_width, int screen_height, std::string_view button)
    : text_(text), button_(button) {
  fit(screen_width, screen_height);
}

void ModalMessage::fit(int screen_width, int screen_height) {
  lines_ = message_lines(text_, screen_width - 4);
  int width = static_cast<int>(button_.size());
  for (const auto& line : lines_) width = std::max(width, static_cast<int>(line.size()));
  width += 4;
  // Two border rows, the button's row and an empty row above it.
  const int height = static_cast<int>(lines_.size()) + 4;
  rect_ = {(screen_width - width) / 2, (screen_height - height) / 2, width, height};
}

Rect ModalMessage::ok_rect() const noexcept {
  const int width = static_cast<int>(button_.size());
  return {rect_.left + (rect_.width - width) / 2, rect_.top + rect_.height - 2, width, 1};
}

bool ModalMessage::dismissed_by(const Event& event) const {
  if (event.kind == Event::Kind::Click) return ok_rect().contains(event.x, event.y);
  if (event.kind != Event::Kind::Key || event.alt) return false;
  return event.key == Key::Enter || event.key == Key::Escape || (event.key == Key::Char && event.ch == ' ');
}

void ModalMessage::draw(Screen& screen) const {
  screen.fill(rect_, message_style);
  screen.box(rect_, Border::Single, message_style);
  int row = rect_.top + 1;
  for (const auto& line : lines_) screen.text(rect_.left + 2, row++, line, message_style);
  const Rect ok = ok_rect();
  screen.text(ok.left, ok.top, button_, message_button_style);
}

Cursor ModalMessage::cursor() const {
  const Rect ok = ok_rect();
  return {ok.left + 2, ok.top, false};
}

}  // namespace ui
