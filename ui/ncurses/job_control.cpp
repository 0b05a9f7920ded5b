#include "ui/ncurses/job_control.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace ui::ncurses {

bool in_foreground(int terminal_fd) { return ::tcgetpgrp(terminal_fd) == ::getpgrp(); }

void take_foreground(int terminal_fd) {
  if (in_foreground(terminal_fd)) return;
  // A program with job control that was killed leaves its own group in the
  // foreground; taking it back from the background needs SIGTTOU held off.
  sigset_t hold;
  sigemptyset(&hold);
  sigaddset(&hold, SIGTTOU);
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &hold, &before);
  ::tcsetpgrp(terminal_fd, ::getpgrp());
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

void make_blocking(int terminal_fd) {
  const int flags = ::fcntl(terminal_fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) ::fcntl(terminal_fd, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace ui::ncurses
