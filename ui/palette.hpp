#pragma once
// The looks of the screen by role: drawing code names a role, never a hue.

#include "ui/screen.hpp"

namespace ui::palette {

// Behind every form.
inline constexpr Style desktop{Color::LightGrey, Color::Black};
// Every form: black on red.
inline constexpr Style form{Color::Black, Color::Red};
// Text fields, lists and boxes, the menu bar and its drop-downs.
inline constexpr Style field{Color::Black, Color::LightGrey};
// The focused caption, the highlighted row, the selected text, the open menu
// title and its chosen item, the OK of a message box.
inline constexpr Style highlight{Color::White, Color::Black, Emphasis::Highlight};
// A message box.
inline constexpr Style message{Color::Black, Color::LightGrey};

// An accelerator letter on a background.
constexpr Style accelerator(Color back) { return {Color::Red, back, Emphasis::Accelerator}; }
// A disabled text on a background.
constexpr Style disabled(Color back) { return {Color::DarkGrey, back, Emphasis::Disabled}; }

}  // namespace ui::palette
