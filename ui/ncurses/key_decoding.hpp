#pragma once
// Keys as curses reads them, turned into the toolkit's events: no terminal in sight.

#include <span>
#include <string>
#include <vector>

#include "ui/event.hpp"

namespace ui::ncurses {

// One read of the keyboard as curses gave it.
struct Input {
  enum class Kind : std::uint8_t {
    Char,    // a typed character (code is the code point)
    Key,     // a curses key code (KEY_UP, KEY_F(3), ...)
    Click,   // mouse button 1 clicked at x, y, code times (a double click is 2)
    Resize,  // the terminal is now x by y
  };

  Kind kind = Kind::Char;
  int code = 0;
  int x = 0;
  int y = 0;
};

// The events of reads taken together, in order. ESC followed in the same
// batch by a letter or digit is Alt+it (letters lower-cased); an ESC that
// ends the batch, or is followed by anything else, is Escape.
std::vector<Event> decode(std::span<const Input> batch);

// How many clicks of button 1 a curses mouse report (its bstate) holds: a
// press or a click is one, a double and a triple click two and three; other
// buttons, the wheel and releases none.
int button1_clicks(unsigned long state);

// A short readable name of an event ("Escape", "Alt+x", "Char 65", ...).
std::string describe(const Event& event);

}  // namespace ui::ncurses
