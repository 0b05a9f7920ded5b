#pragma once
// Keys and clicks as curses reads them, turned into the toolkit's events.

#include <deque>

#include "ui/event.hpp"

namespace ui::ncurses {

// Sets curses up to read: raw keys, no echo, the toolkit's escape delay,
// the keypad's and the mouse's reports. Curses must have started.
void open_keyboard();
// Lets go of what open_keyboard() made; before curses ends.
void close_keyboard();

struct KeysRead {
  int reads = 0;         // how many reads curses gave
  bool resized = false;  // one was curses' note of a new size
};
// Reads everything curses can give without waiting onto the queue.
KeysRead read_keys(std::deque<Event>& queue);

}  // namespace ui::ncurses
