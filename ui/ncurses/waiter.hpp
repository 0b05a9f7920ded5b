#pragma once
// One wait on the terminal's input and the signals' pipe.

#include <cstdint>

namespace ui::ncurses {

class Waiter {
 public:
  // Watches both descriptors; throws platform::Error when the system refuses.
  Waiter(int input_fd, int signal_fd);
  ~Waiter();
  Waiter(const Waiter&) = delete;
  Waiter& operator=(const Waiter&) = delete;

  struct News {
    bool timed_out = false;    // nothing came in the time
    bool interrupted = false;  // a signal cut the wait short
    bool input = false;        // the input is readable
    bool input_ended = false;  // the input hung up or failed
    bool signalled = false;    // the signals' pipe is readable
  };
  // Waits up to timeout_ms (forever when negative).
  News wait(int timeout_ms);

 private:
  int set_ = -1;  // the epoll set
};

}  // namespace ui::ncurses
