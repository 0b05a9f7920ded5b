#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "loop/jobs.hpp"

namespace loop {

namespace {

volatile sig_atomic_t hang_up_signal = 0;
volatile sig_atomic_t interrupted = 0;

void note_signal(int number) {
  if (number == SIGHUP || number == SIGTERM) {
    if (hang_up_signal == 0) hang_up_signal = number;
  } else if (number == SIGINT || number == SIGQUIT) {
    interrupted = 1;
  }
}

constexpr int handled[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGCHLD};
// The loop's own stops: the terminal's keys are its children's, and it may
// set the terminal while a child's group has it.
constexpr int ignored[] = {SIGTSTP, SIGTTIN, SIGTTOU};

sigset_t handled_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int number : handled) sigaddset(&set, number);
  return set;
}

// In the child, between fork and exec: every disposition and the mask as a
// program expects them; only async-signal-safe calls.
[[noreturn]] void become(char* const* argv, char* const* environment, bool own_group, bool take_terminal) {
  if (own_group) ::setpgid(0, 0);
  if (take_terminal) ::tcsetpgrp(STDIN_FILENO, ::getpid());
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  for (const int number : handled) ::sigaction(number, &standard, nullptr);
  for (const int number : ignored) ::sigaction(number, &standard, nullptr);
  ::sigaction(SIGPIPE, &standard, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(argv[0], argv, environment);
  const int error = errno;
  const char* reason = std::strerror(error);
  const char prefix[] = "zmenu-loop: cannot run ";
  [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, prefix, sizeof prefix - 1);
  written = ::write(STDERR_FILENO, argv[0], std::strlen(argv[0]));
  written = ::write(STDERR_FILENO, ": ", 2);
  written = ::write(STDERR_FILENO, reason, std::strlen(reason));
  written = ::write(STDERR_FILENO, "\n", 1);
  ::_exit(error == ENOENT ? 127 : 126);
}

std::vector<char*> pointers(const std::vector<std::string>& texts) {
  std::vector<char*> all;
  all.reserve(texts.size() + 1);
  for (const std::string& text : texts) all.push_back(const_cast<char*>(text.c_str()));
  all.push_back(nullptr);
  return all;
}

int status_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 255;
}

void pause_briefly() {
  const timespec step{0, 10'000'000};
  ::nanosleep(&step, nullptr);
}

}  // namespace

struct Jobs::Saved {
  termios terminal{};
  bool has_terminal = false;
  sigset_t mask{};  // the mask outside the loop's waits: the handled signals blocked
  sigset_t open{};  // the mask inside them
};

Jobs::Jobs() : saved_(new Saved) {
  on_terminal_ = ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1;
  struct sigaction take {};
  take.sa_handler = note_signal;
  sigemptyset(&take.sa_mask);
  for (const int number : handled) ::sigaction(number, &take, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (const int number : ignored) ::sigaction(number, &ignore, nullptr);
  const sigset_t set = handled_set();
  ::sigprocmask(SIG_BLOCK, &set, &saved_->open);
  for (const int number : handled) sigdelset(&saved_->open, number);
  saved_->mask = saved_->open;
  for (const int number : handled) sigaddset(&saved_->mask, number);
  if (::isatty(STDIN_FILENO) == 1) {
    saved_->has_terminal = ::tcgetattr(STDIN_FILENO, &saved_->terminal) == 0;
    job_control_ = ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
    // In the background of a shell's job control the children stay in the
    // loop's group, which that shell stops and continues as one.
    own_groups_ = job_control_;
  }
}

Jobs::~Jobs() { delete saved_; }

int Jobs::hang_up() const { return hang_up_signal; }

void Jobs::give_terminal_to(int group) const {
  if (job_control_) ::tcsetpgrp(STDIN_FILENO, group);
}

int Jobs::run(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  if (hang_up_signal != 0) return 128 + hang_up_signal;
  const std::vector<char*> args = pointers(argv);
  const std::vector<char*> env = pointers(environment);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return 255;
  if (child == 0) become(args.data(), env.data(), own_groups_, job_control_);
  // Both sides set the group and the terminal: whichever comes first, the
  // program never runs outside its group nor without the terminal.
  if (own_groups_) ::setpgid(child, child);
  give_terminal_to(child);
  int status = 255;
  for (;;) {
    int wait_status = 0;
    const pid_t ended = ::waitpid(child, &wait_status, WNOHANG | WUNTRACED);
    if (ended == child && WIFSTOPPED(wait_status)) {
      if (own_groups_) {
        give_terminal_to(child);
        ::kill(-child, SIGCONT);
      } else {
        // A job of the shell above: stopped whole, the shell continues it whole.
        ::raise(SIGSTOP);
      }
      continue;
    }
    if (ended == child || (ended < 0 && errno == ECHILD)) {
      status = ended == child ? status_of(wait_status) : 255;
      break;
    }
    if (hang_up_signal != 0) {
      end_group(child);
      status = 128 + hang_up_signal;
      break;
    }
    ::sigsuspend(&saved_->open);
  }
  give_terminal_to(::getpgrp());
  if (saved_->has_terminal) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_->terminal);
  return status;
}

void Jobs::end_group(int child) {
  const int target = own_groups_ ? -child : child;
  ::kill(target, SIGHUP);
  ::kill(target, SIGCONT);
  // Half a second to end as a hang-up asks; what is left then is killed.
  for (int waited = 0; waited < 50; ++waited) {
    int wait_status = 0;
    if (::waitpid(child, &wait_status, WNOHANG) != 0) break;
    pause_briefly();
  }
  ::kill(target, SIGKILL);
  int wait_status = 0;
  while (::waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
  }
}

Answer Jobs::read_line() {
  interrupted = 0;
  for (;;) {
    if (hang_up_signal != 0) return Answer::HangUp;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ::ppoll(&input, 1, nullptr, &saved_->open);
    if (ready < 0 && errno == EINTR) {
      if (hang_up_signal != 0) return Answer::HangUp;
      if (interrupted != 0) return Answer::Interrupt;
      continue;
    }
    if (ready < 0) return Answer::End;
    char byte = 0;
    const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got == 0) return Answer::End;
    if (got < 0 && errno != EINTR && errno != EAGAIN) return Answer::End;
    if (got == 1 && byte == '\n') return Answer::Enter;
  }
}

}  // namespace loop
