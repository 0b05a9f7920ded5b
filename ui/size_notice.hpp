#pragma once
// The one line shown in place of the forms while the screen is too small for them.

#include <span>
#include <string>

#include "ui/form.hpp"
#include "ui/terminal.hpp"

namespace ui {

// The size the forms need: a centred form is centred again on any screen,
// another keeps its place.
Size needed_size(std::span<Form* const> forms);

// Whether a screen of that size is smaller than needed in either direction.
bool too_small(Size screen, Size needed);

struct SizeNotice {
  std::string line;
  int x = 0;
  int y = 0;
};
// The longest wording that fits the screen's width, centred on its middle row.
SizeNotice size_notice(Size screen, Size needed);

}  // namespace ui
