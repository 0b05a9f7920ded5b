#include "ui/ncurses/signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/error.hpp"

namespace ui::ncurses::signals {

namespace {

// Signals that ask the program to end; each becomes Event::signal. SIGINT and
// SIGQUIT cannot come from the keyboard in raw mode, but may be sent.
constexpr std::array<int, 4> ending_signals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
// Signals the loop follows: a resize, a stop, a continue after any stop.
constexpr std::array<int, 3> followed_signals = {SIGWINCH, SIGTSTP, SIGCONT};

int signal_pipe[2] = {-1, -1};
std::array<struct sigaction, ending_signals.size()> previous_ending{};
std::array<struct sigaction, followed_signals.size()> previous_followed{};
struct sigaction previous_pipe {};
bool stops_followed = false;  // false when the program was started with stops ignored
volatile sig_atomic_t screen_away = 0;

// Wakes the wait by the self-pipe, so no signal is lost between a check and a
// wait. While the screen is away, a stop is carried out here and now (the
// loop is not running) and the continue needs nothing: the return takes the
// terminal back.
void on_signal(int number) {
  const int saved = errno;
  if (screen_away != 0 && number == SIGTSTP) {
    stop_process();
  } else if (screen_away == 0 || number != SIGCONT) {
    const auto byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const auto written = ::write(signal_pipe[1], &byte, 1);
  }
  errno = saved;
}

void catch_signal(int number, int flags, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = on_signal;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  ::sigaction(number, &action, previous);
}

bool followed(int number) { return number != SIGTSTP || stops_followed; }

}  // namespace

void stop_process() {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  struct sigaction ours {};
  ::sigaction(SIGTSTP, &standard, &ours);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigset_t before;
  ::sigprocmask(SIG_UNBLOCK, &stop, &before);
  ::raise(SIGTSTP);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  ::sigaction(SIGTSTP, &ours, nullptr);
}

bool caught() { return signal_pipe[0] >= 0; }

void catch_all() {
  if (::pipe2(signal_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    signal_pipe[0] = signal_pipe[1] = -1;
    platform::throw_errno(errno, {});
  }
  for (std::size_t i = 0; i < ending_signals.size(); ++i) catch_signal(ending_signals[i], 0, &previous_ending[i]);
  struct sigaction stop {};
  ::sigaction(SIGTSTP, nullptr, &stop);
  stops_followed = stop.sa_handler != SIG_IGN;
  for (std::size_t i = 0; i < followed_signals.size(); ++i)
    if (followed(followed_signals[i])) catch_signal(followed_signals[i], SA_RESTART, &previous_followed[i]);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &previous_pipe);
}

void catch_again() {
  for (int number : followed_signals)
    if (followed(number)) catch_signal(number, SA_RESTART, nullptr);
}

void release() {
  if (!caught()) return;
  for (std::size_t i = 0; i < ending_signals.size(); ++i) ::sigaction(ending_signals[i], &previous_ending[i], nullptr);
  for (std::size_t i = 0; i < followed_signals.size(); ++i)
    if (followed(followed_signals[i])) ::sigaction(followed_signals[i], &previous_followed[i], nullptr);
  screen_away = 0;
  ::sigaction(SIGPIPE, &previous_pipe, nullptr);
  ::close(signal_pipe[0]);
  ::close(signal_pipe[1]);
  signal_pipe[0] = signal_pipe[1] = -1;
}

int wake_descriptor() { return signal_pipe[0]; }

Noted take() {
  Noted noted;
  unsigned char bytes[16];
  ssize_t got;
  while ((got = ::read(signal_pipe[0], bytes, sizeof bytes)) > 0)
    for (ssize_t i = 0; i < got; ++i) {
      if (bytes[i] == SIGWINCH)
        noted.resized = true;
      else if (bytes[i] == SIGTSTP)
        noted.stopped = true;
      else if (bytes[i] == SIGCONT)
        noted.continued = true;
      else if (noted.ending == 0)
        noted.ending = bytes[i];
    }
  return noted;
}

void set_screen_away(bool away) { screen_away = away ? 1 : 0; }

}  // namespace ui::ncurses::signals
