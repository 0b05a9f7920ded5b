#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/error.hpp"
#include "platform/shell.hpp"

namespace platform {

namespace {

[[noreturn]] void fail_start(int error) {
  throw Error(error == ENOMEM || error == EAGAIN || error == E2BIG ? ErrorCode::out_of_memory
                                                                   : ErrorCode::illegal_function_call);
}

// Ignores the terminal's interrupt and quit signals while a child runs, as
// system() does, and restores them afterwards.
class IgnoreInterrupts {
 public:
  IgnoreInterrupts() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int_);
    sigaction(SIGQUIT, &ignore, &old_quit_);
  }
  ~IgnoreInterrupts() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGQUIT, &old_quit_, nullptr);
  }
  IgnoreInterrupts(const IgnoreInterrupts&) = delete;
  IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;

 private:
  struct sigaction old_int_ {};
  struct sigaction old_quit_ {};
};

// Runs the program with the arguments and waits for it.
void run(const std::vector<std::string>& arguments);

}  // namespace

std::string SystemCommandInterpreter::program() {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "/bin/sh";
}

void SystemCommandInterpreter::run_interactive() { run({program()}); }

void SystemCommandInterpreter::run_command(const std::string& line) { run({program(), "-c", line}); }

// The loop runs the program line as one argument of sh -c, and Linux takes
// no single argument of more than 32 pages (MAX_ARG_STRLEN, its NUL included).
std::size_t SystemCommandInterpreter::longest_launch_line() const { return 32 * 4096 - 1; }

namespace {

void run(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // The child reports a failed exec through this pipe; it closes on success.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) fail_start(errno);
  IgnoreInterrupts ignore;
  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    fail_start(error);
  }
  if (child == 0) {
    ::close(report[0]);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGPIPE, SIGXFSZ}) sigaction(sig, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execvp(argv[0], argv.data());
    const int error = errno;
    [[maybe_unused]] const auto written = ::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof error)) fail_start(error);
}

}  // namespace

}  // namespace platform
