#pragma once
// The terminal as other programs may leave it: in another process group's
// hands, or non-blocking.

namespace ui::ncurses {

// True when our process group is the terminal's foreground.
bool in_foreground(int terminal_fd);
// Makes our process group the terminal's foreground again.
void take_foreground(int terminal_fd);
// Clears the O_NONBLOCK a program may have left on the terminal, where a full
// output buffer would cut a frame short.
void make_blocking(int terminal_fd);

}  // namespace ui::ncurses
