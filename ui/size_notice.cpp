/*
 * Works out the room the forms need and words the line shown when the screen has less.
 */
#include "ui/size_notice.hpp"

#include <algorithm>

namespace ui {

Size needed_size(std::span<Form* const> forms) {
  Size needed{0, 0};
  for (const Form* form : forms) {
    // A form 40 wide at left 50 needs 90 columns, a centred one only 40; a negative left counts as
    // 0.
    const int right = form->width() + (form->centred() ? 0 : std::max(0, form->left()));
    const int bottom = form->height() + (form->centred() ? 0 : std::max(0, form->top()));
    needed = {std::max(needed.width, right), std::max(needed.height, bottom)};
  }
  return needed;
}

bool too_small(Size screen, Size needed) { return screen.width < needed.width || screen.height < needed.height; }

SizeNotice size_notice(Size screen, Size needed) {
  const auto size_text = [](Size size) { return std::to_string(size.width) + "x" + std::to_string(size.height); };
  const std::string there = size_text(screen);
  const std::string need = size_text(needed);
  // The screen may be a few cells wide.
  std::string line;
  for (std::string candidate :
       {"The terminal is " + there + ", too small: zmenu needs " + need, there + ", needs " + need, "needs " + need}) {
    // On 40x20 with 80x25 needed, the second wording fits with 18 characters and starts at column
    // 11. If none fits, the last and shortest stays.
    line = std::move(candidate);
    if (static_cast<int>(line.size()) <= screen.width) break;
  }
  const int x = std::max(0, (screen.width - static_cast<int>(line.size())) / 2);
  return {std::move(line), x, screen.height / 2};
}

}  // namespace ui
