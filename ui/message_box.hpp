#pragma once
// A modal message box: its text in lines, one button (OK, unless another
// caption is given), no title, centred.
// (Not named MessageBox: the Windows headers define that name as a macro.)

#include <string>
#include <string_view>
#include <vector>

#include "ui/event.hpp"
#include "ui/screen.hpp"
#include "ui/terminal.hpp"

namespace ui {

class ModalMessage {
 public:
  static constexpr std::string_view ok_caption = "[ OK ]";

  // Lays the text out on a screen of that size.
  ModalMessage(std::string_view text, int screen_width, int screen_height, std::string_view button = ok_caption);

  // Lays the box out again for a screen of a new size.
  void fit(int screen_width, int screen_height);

  // The box on the screen, border included.
  Rect rect() const noexcept { return rect_; }
  // The button on the screen.
  Rect ok_rect() const noexcept;
  // True when the event dismisses the box: Enter, Space, Escape, or a click on the button.
  bool dismissed_by(const Event& event) const;

  void draw(Screen& screen) const;
  // The cursor, placed (hidden) on the button's caption.
  Cursor cursor() const;

 private:
  std::string text_;
  std::string button_;
  std::vector<std::string> lines_;
  Rect rect_;
};

}  // namespace ui
