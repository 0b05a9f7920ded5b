/*
 * Reads standard input without buffering and hides typed text while a NoEcho lives. The saved
 * modes and signal actions are file-level variables because restore_and_die gets nothing but the
 * signal's number.
 */
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "cfgtool/commands.hpp"
#include "cfgtool/password_terminal.hpp"

namespace cfgtool {

namespace {

constexpr int input = STDIN_FILENO;

// The terminal's modes before echo was turned off, for a signal that ends
// the program while it is off.
struct termios saved_modes;
volatile sig_atomic_t echo_off = 0;

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction previous_actions[std::size(ending_signals)];

// After restoring the modes it raises the signal again with its default action, so the parent
// process sees which signal ended the program.
extern "C" void restore_and_die(int number) {
  if (echo_off) ::tcsetattr(input, TCSAFLUSH, &saved_modes);
  ::signal(number, SIG_DFL);
  ::raise(number);
}

}  // namespace

bool input_is_terminal() { return ::isatty(input) != 0; }

NoEcho::NoEcho() {
  // Throws before anything is changed, since the destructor doesn't run for an object whose
  // constructor failed.
  if (::tcgetattr(input, &saved_modes) != 0) throw CommandError(std::string("the terminal: ") + ::strerror(errno));
  struct sigaction action {};
  action.sa_handler = restore_and_die;
  sigemptyset(&action.sa_mask);
  // The handlers go in before echo is turned off, so none of these signals can leave the terminal
  // silent.
  for (std::size_t i = 0; i < std::size(ending_signals); ++i)
    ::sigaction(ending_signals[i], &action, &previous_actions[i]);
  struct termios quiet = saved_modes;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet.c_lflag |= ECHONL;
  // Set before the modes change, so a signal between the two steps still restores them.
  echo_off = 1;
  ::tcsetattr(input, TCSAFLUSH, &quiet);
}

NoEcho::~NoEcho() {
  ::tcsetattr(input, TCSAFLUSH, &saved_modes);
  // Cleared only once the modes are back, for the same reason.
  echo_off = 0;
  for (std::size_t i = 0; i < std::size(ending_signals); ++i)
    ::sigaction(ending_signals[i], &previous_actions[i], nullptr);
}

int next_input_byte() {
  for (;;) {
    unsigned char c = 0;
    const ssize_t n = ::read(input, &c, 1);
    // A signal that interrupts the read is not the end of the input, so the read is repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw CommandError(std::string("standard input: ") + ::strerror(errno));
    return n == 0 ? -1 : static_cast<int>(c);
  }
}

void say(const std::string& text) {
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
}

}  // namespace cfgtool
