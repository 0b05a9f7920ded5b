#include "ui/ncurses/signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/error.hpp"
#include "platform/process.hpp"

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

// The end at the deadline: what it restores, and the signal it ends by.
int kept_fd = -1;
struct termios kept_modes {};
bool modes_kept = false;
char leave[64] = {};
std::size_t leave_length = 0;
volatile sig_atomic_t deadline_signal = 0;
struct sigaction previous_alarm {};

void on_deadline(int) {
  if (kept_fd >= 0) {
    ::tcflush(kept_fd, TCOFLUSH);
    if (modes_kept) ::tcsetattr(kept_fd, TCSANOW, &kept_modes);
    // Flushed, the terminal takes these few bytes at once; a descriptor of
    // its own keeps the non-blocking flag from every other process's.
    char path[32] = "/proc/self/fd/";
    int digits = 0;
    for (int rest = kept_fd; digits == 0 || rest > 0; rest /= 10) ++digits;
    for (int i = digits - 1, rest = kept_fd; i >= 0; --i, rest /= 10) path[14 + i] = static_cast<char>('0' + rest % 10);
    const int fd = ::open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
      [[maybe_unused]] const auto written = ::write(fd, leave, leave_length);
      ::close(fd);
    }
  }
  platform::end_by_signal(deadline_signal);
}

// Wakes the wait by the self-pipe, so no signal is lost between a check and a
// wait. While the screen is away, a stop is carried out here and now (the
// loop is not running) and the continue needs nothing: the return takes the
// terminal back.
void on_signal(int number) {
  const int saved = errno;
  if (screen_away != 0 && number == SIGTSTP) {
    stop_process();
  } else if (screen_away == 0 || number != SIGCONT) {
    if (screen_away == 0 && number != SIGWINCH && number != SIGTSTP && number != SIGCONT) arm_deadline(number);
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

void keep_for_deadline(int terminal_fd, const termios* modes, const std::string& leave_bytes) {
  kept_fd = terminal_fd;
  modes_kept = modes != nullptr;
  if (modes != nullptr) kept_modes = *modes;
  leave_length = std::min(leave_bytes.size(), sizeof leave);
  std::memcpy(leave, leave_bytes.data(), leave_length);
}

void arm_deadline(int number) {
  if (deadline_signal != 0 || !caught()) return;
  deadline_signal = number;
  struct sigaction action {};
  action.sa_handler = on_deadline;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGALRM, &action, &previous_alarm);
  itimerval once{};
  once.it_value.tv_sec = end_deadline_ms / 1000;
  once.it_value.tv_usec = end_deadline_ms % 1000 * 1000;
  ::setitimer(ITIMER_REAL, &once, nullptr);
}

void release() {
  if (!caught()) return;
  if (deadline_signal != 0) {
    const itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &previous_alarm, nullptr);
    deadline_signal = 0;
  }
  kept_fd = -1;
  modes_kept = false;
  leave_length = 0;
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
