/*
 * Blocks until the terminal input or the signal pipe has news, and turns the kernel's answer into
 * flags. The constructor registers both descriptors once, each under a tag by which wait() tells
 * them apart. Neither is read here, so what the caller leaves unread is reported again by the next
 * wait.
 */
#include "ui/ncurses/waiter.hpp"

#include <sys/epoll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <span>
#include <utility>

#include "platform/error.hpp"

namespace ui::ncurses {

namespace {

constexpr std::uint32_t input_tag = 0;
constexpr std::uint32_t signal_tag = 1;

}  // namespace

// An epoll set looks at neither descriptor until one has news, where poll()
// asks the terminal and the pipe at every wait.
Waiter::Waiter(int input_fd, int signal_fd) : set_(::epoll_create1(EPOLL_CLOEXEC)) {
  if (set_ < 0) platform::throw_errno(errno, {});
  for (const auto& [fd, tag] : {std::pair{input_fd, input_tag}, std::pair{signal_fd, signal_tag}}) {
    epoll_event watched{};
    watched.events = EPOLLIN;
    watched.data.u32 = tag;
    if (::epoll_ctl(set_, EPOLL_CTL_ADD, fd, &watched) != 0) {
      // Saved because close() may change errno; closed by hand because no destructor runs when a
      // constructor throws.
      const int error = errno;
      ::close(set_);
      platform::throw_errno(error, {});
    }
  }
}

Waiter::~Waiter() { ::close(set_); }

Waiter::News Waiter::wait(int timeout_ms) {
  std::array<epoll_event, 2> ready{};
  const int count = ::epoll_wait(set_, ready.data(), static_cast<int>(ready.size()), timeout_ms);
  News news;
  if (count < 0) {
    // After EINTR only interrupted is set; a byte the handler wrote to the pipe shows at the next
    // wait.
    if (errno != EINTR) platform::throw_errno(errno, {});
    news.interrupted = true;
    return news;
  }
  news.timed_out = count == 0;
  for (const epoll_event& one : std::span(ready).first(static_cast<std::size_t>(count))) {
    if (one.data.u32 == signal_tag) news.signalled = true;
    if (one.data.u32 != input_tag) continue;
    news.input = (one.events & EPOLLIN) != 0;
    // Reported by epoll even though only EPOLLIN was requested. EPOLLIN | EPOLLHUP sets both
    // flags: the input has ended, but bytes may remain to be read.
    news.input_ended = (one.events & (EPOLLHUP | EPOLLERR)) != 0;
  }
  return news;
}

}  // namespace ui::ncurses
