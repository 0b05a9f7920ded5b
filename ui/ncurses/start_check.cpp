// The start check: is this a terminal curses can drive? It reads the terminal
// description only, so a refusal leaves the terminal untouched. Kept apart
// because <term.h> defines macros with everyday names (lines, columns, ...).

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <term.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/error.hpp"
#include "ui/ncurses/curses.hpp"
#include "ui/ncurses/ncurses_terminal.hpp"

namespace ui {

namespace {

const char* const hint = "set TERM to the type of this terminal, for example TERM=xterm-256color";

// True when a compiled description of the terminal type is on this system,
// found the way curses looks for it.
bool description_exists(const std::string& name) {
  std::vector<std::string> dirs;
  auto add_list = [&dirs](const char* list) {
    std::string rest = list;
    for (std::size_t at = 0; at <= rest.size();) {
      const std::size_t end = std::min(rest.find(':', at), rest.size());
      if (end > at) dirs.push_back(rest.substr(at, end - at));
      at = end + 1;
    }
  };
  if (const char* dir = std::getenv("TERMINFO")) dirs.emplace_back(dir);
  if (const char* home = std::getenv("HOME")) dirs.push_back(std::string(home) + "/.terminfo");
  if (const char* list = std::getenv("TERMINFO_DIRS")) add_list(list);
  add_list("/etc/terminfo:/lib/terminfo:/usr/share/terminfo:/usr/lib/terminfo");
  static constexpr char hex[] = "0123456789abcdef";
  const auto first = static_cast<unsigned char>(name.front());
  const std::string letter(1, name.front());
  const std::string code{hex[first >> 4], hex[first & 15]};
  struct stat info {};
  for (const auto& dir : dirs)
    for (const auto& sub : {letter, code})
      if (::stat((dir + "/" + sub + "/" + name).c_str(), &info) == 0) return true;
  return false;
}

// The terminal's size as curses will take it at the start: the kernel's,
// unless LINES or COLUMNS say otherwise.
Size starting_size(int fd) {
  Size size{0, 0};
  winsize real{};
  if (::ioctl(fd, TIOCGWINSZ, &real) == 0) size = Size{real.ws_col, real.ws_row};
  auto from_environment = [](const char* name, int& side) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return;
    char* end = nullptr;
    const long number = std::strtol(value, &end, 10);
    if (*end == '\0' && number > 0) side = number > INT_MAX ? INT_MAX : static_cast<int>(number);
  };
  from_environment("COLUMNS", size.width);
  from_environment("LINES", size.height);
  return size;
}

[[noreturn]] void refuse(const std::string& term, const std::string& why) {
  throw platform::Error(platform::ErrorCode::unusable_terminal, "Terminal type '" + term + "' cannot be used: " + why,
                        {}, hint);
}

}  // namespace

void NcursesTerminal::check_usable(int input_fd, int output_fd) {
  if (::isatty(input_fd) == 0 || ::isatty(output_fd) == 0)
    throw platform::Error(platform::ErrorCode::unusable_terminal, "Standard input and output must be a terminal", {},
                          {});
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0')
    throw platform::Error(platform::ErrorCode::unusable_terminal, "The terminal type is not known: TERM is not set", {},
                          hint);
  const Size size = starting_size(output_fd);
  const int most = largest_side();
  if (size.width > most || size.height > most) {
    throw platform::Error(
        platform::ErrorCode::unusable_terminal,
        "The terminal is too large: " + std::to_string(size.width) + " x " + std::to_string(size.height) + " cells", {},
        "at most " + std::to_string(most) + " x " + std::to_string(most) +
            " cells are drawn; make the window smaller and start again");
  }
  const std::string name = term;
  int status = 0;
  if (::setupterm(term, output_fd, &status) != OK) {
    // A generic type such as "dumb" fails here just like an unknown one.
    if (status == -1) refuse(name, "no terminal descriptions were found");
    if (status == 0 && !description_exists(name)) refuse(name, "it is not known");
    refuse(name, "it cannot place the cursor");
  }
  const char* address = ::tigetstr("cup");
  const bool places_cursor = address != nullptr && address != reinterpret_cast<char*>(-1);
  ::del_curterm(cur_term);
  if (!places_cursor) refuse(name, "it cannot place the cursor");
}

}  // namespace ui
