#pragma once
// The terminal backend of the system the program is built for.

#ifdef _WIN32
#include "ui/win32/console_terminal.hpp"
namespace ui {
using SystemTerminal = ConsoleTerminal;
}
#else
#include "ui/ncurses/ncurses_terminal.hpp"
namespace ui {
using SystemTerminal = NcursesTerminal;
}
#endif
