#include "cfgtool/password_input.hpp"

#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "cfgtool/commands.hpp"
#include "cfgtool/password_line.hpp"

namespace cfgtool {

namespace {

constexpr int input = STDIN_FILENO;

// The terminal's modes before echo was turned off, for a signal that ends
// the program while it is off.
struct termios saved_modes;
volatile sig_atomic_t echo_off = 0;

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void restore_and_die(int number) {
  if (echo_off) ::tcsetattr(input, TCSAFLUSH, &saved_modes);
  ::signal(number, SIG_DFL);
  ::raise(number);
}

// Echo stays off while it lives; the modes come back whatever ends it.
class NoEcho {
 public:
  NoEcho() {
    if (::tcgetattr(input, &saved_modes) != 0) throw CommandError(std::string("the terminal: ") + ::strerror(errno));
    struct sigaction action {};
    action.sa_handler = restore_and_die;
    sigemptyset(&action.sa_mask);
    for (const int number : ending_signals) ::sigaction(number, &action, &previous_[index(number)]);
    struct termios quiet = saved_modes;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    echo_off = 1;
    ::tcsetattr(input, TCSAFLUSH, &quiet);
  }
  ~NoEcho() {
    ::tcsetattr(input, TCSAFLUSH, &saved_modes);
    echo_off = 0;
    for (const int number : ending_signals) ::sigaction(number, &previous_[index(number)], nullptr);
  }
  NoEcho(const NoEcho&) = delete;
  NoEcho& operator=(const NoEcho&) = delete;

 private:
  static std::size_t index(int number) {
    std::size_t i = 0;
    while (ending_signals[i] != number) ++i;
    return i;
  }
  struct sigaction previous_[std::size(ending_signals)]{};
};

void wipe(std::string& text) {
  explicit_bzero(text.data(), text.size());
  text.clear();
}

// One line of standard input without its line end, read byte by byte so
// nothing beyond it is taken; nothing when the input ends first.
bool read_line(std::string& line) {
  std::optional<std::string> got = read_password_line([] {
    for (;;) {
      unsigned char c = 0;
      const ssize_t n = ::read(input, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw CommandError(std::string("standard input: ") + ::strerror(errno));
      return n == 0 ? -1 : static_cast<int>(c);
    }
  });
  if (!got) return false;
  line.swap(*got);
  return true;
}

void say(const char* text) { [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text, ::strlen(text)); }

}  // namespace

std::string read_password() {
  std::string line;
  if (!::isatty(input)) {
    if (!read_line(line)) throw CommandError("standard input ended before a password");
    return line;
  }
  const NoEcho no_echo;
  say("Password: ");
  if (!read_line(line)) throw CommandError("the input ended before a password was typed");
  return line;
}

std::string read_new_password() {
  std::string first;
  if (!::isatty(input)) {
    if (!read_line(first)) throw CommandError("standard input ended before a password");
    return first;
  }
  std::string second;
  {
    const NoEcho no_echo;
    say("New password: ");
    const bool got_first = read_line(first);
    say("Type it again: ");
    const bool got_second = got_first && read_line(second);
    if (!got_second) {
      wipe(first);
      throw CommandError("the input ended before the password was typed twice");
    }
  }
  const bool same = first == second;
  wipe(second);
  if (!same) {
    wipe(first);
    throw CommandError("the two passwords differ; nothing was written");
  }
  return first;
}

}  // namespace cfgtool
