#include "ui/ncurses/ncurses_terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/error.hpp"
#include "ui/event_wait.hpp"
#include "ui/ncurses/curses.hpp"
#include "ui/ncurses/glyphs.hpp"
#include "ui/ncurses/job_control.hpp"
#include "ui/ncurses/keyboard.hpp"
#include "ui/ncurses/signals.hpp"

namespace ui {

namespace {

// What leaves the full screen and shows the cursor on this terminal, as
// endwin() sends it; its modes are set apart.
std::string leave_bytes() {
  std::string bytes;
  for (const char* name : {"sgr0", "cnorm", "rmcup"}) {
    const char* capability = ::tigetstr(name);
    if (capability != nullptr && capability != reinterpret_cast<const char*>(-1)) bytes += capability;
  }
  return bytes;
}

}  // namespace

NcursesTerminal::NcursesTerminal(int input_fd, int output_fd) : input_fd_(input_fd), output_fd_(output_fd) {
  // Only the character set matters here; loading every category costs a file each.
  std::setlocale(LC_CTYPE, "");
  check_usable(input_fd, output_fd);
  if (ncurses::signals::caught()) throw platform::ProgramFault("a second terminal while the first is in use");
  try {
    // Caught before curses starts, so that it leaves these signals to us.
    ncurses::signals::catch_all();
    waiter_.emplace(input_fd, ncurses::signals::wake_descriptor());
    for (int fd : {input_fd, output_fd}) ncurses::make_blocking(fd);

    // Our own descriptors, closed in every program we start.
    const int in = ::fcntl(input_fd, F_DUPFD_CLOEXEC, 0);
    const int out = ::fcntl(output_fd, F_DUPFD_CLOEXEC, 0);
    in_ = in < 0 ? nullptr : ::fdopen(in, "r");
    out_ = out < 0 ? nullptr : ::fdopen(out, "w");
    if (in_ == nullptr || out_ == nullptr) {
      if (in_ == nullptr && in >= 0) ::close(in);
      if (out_ == nullptr && out >= 0) ::close(out);
      platform::throw_errno(errno, {});
    }
    termios before{};
    const bool had_modes = ::tcgetattr(output_fd, &before) == 0;
    screen_ = ::newterm(std::getenv("TERM"), out_, in_);
    if (screen_ == nullptr) throw platform::Error(platform::ErrorCode::unusable_terminal);
    ::set_term(screen_);
    ncurses::signals::catch_again();
    ncurses::signals::keep_for_deadline(output_fd, had_modes ? &before : nullptr, leave_bytes());

    ::typeahead(-1);  // an update cut short by typing would leave stale cells behind
    ncurses::open_keyboard();
    display_.emplace(ncurses::take_glyphs(ncurses::locale_is_utf8()));
    // Until its first endwin, curses sends its output at every cursor move, so a
    // frame went out in dozens of writes. Put away and taken back before anything
    // is drawn, it sends each frame in as few writes as its buffer allows.
    ::endwin();
    ::reset_prog_mode();
  } catch (...) {
    shutdown();
    throw;
  }
}

NcursesTerminal::~NcursesTerminal() { shutdown(); }

void NcursesTerminal::shutdown() {
  if (screen_ != nullptr) {
    if (!suspended_) ::endwin();
    ncurses::close_keyboard();
    ::delscreen(screen_);
    screen_ = nullptr;
  }
  display_.reset();
  if (out_ != nullptr) std::fclose(out_);
  if (in_ != nullptr) std::fclose(in_);
  out_ = in_ = nullptr;
  waiter_.reset();
  ncurses::signals::release();
}

Size NcursesTerminal::size() {
  if (screen_ != nullptr) size_ = Size{COLS, LINES};
  return size_;
}

void NcursesTerminal::present(const Screen& screen, Cursor cursor) { present_part(screen, cursor, screen.bounds()); }

void NcursesTerminal::present_part(const Screen& screen, Cursor cursor, Rect part) {
  if (screen_ == nullptr || suspended_) return;
  display_->present_part(screen, cursor, part);
}

void NcursesTerminal::repaint() {
  if (display_) display_->repaint();
}

bool NcursesTerminal::pending() {
  if (screen_ == nullptr) return false;
  // Right after a wait that ran out there is nothing to look for: a clock
  // tick then costs no extra system call.
  if (end_signal_ == 0 && queue_.empty() && !hung_up_ && !quiet_) poll_input(0);
  return end_signal_ != 0 || !queue_.empty() || hung_up_;
}

std::optional<Event> NcursesTerminal::wait_event(int timeout_ms) {
  if (screen_ == nullptr) return Event::signal(SIGHUP);  // there is no terminal any more
  const EventSources sources{
      .queue = queue_,
      .end_signal =
          [this] {
            if (hung_up_ && end_signal_ == 0) end_signal_ = SIGHUP;
            // From here the program ends; should its output stall, the deadline ends it.
            if (end_signal_ != 0) ncurses::signals::arm_deadline(end_signal_);
            return end_signal_;
          },
      .poll =
          [this](int wait_ms) {
            poll_input(wait_ms);
            return quiet_;
          },
  };
  return next_event(sources, timeout_ms);
}

void NcursesTerminal::poll_input(int timeout_ms) {
  const ncurses::Waiter::News news = waiter_->wait(timeout_ms);
  quiet_ = news.timed_out;
  if ((news.interrupted || news.signalled) && take_signals()) drain();
  if (news.input && drain() == 0) {
    // Readable, yet nothing to read and still readable: the end of the input.
    pollfd again{input_fd_, POLLIN, 0};
    int waiting = 0;
    if (::poll(&again, 1, 0) == 1 && ::ioctl(input_fd_, FIONREAD, &waiting) == 0 && waiting == 0) hung_up_ = true;
  }
  if (news.input_ended) hung_up_ = true;
}

int NcursesTerminal::drain() {
  const ncurses::KeysRead read = ncurses::read_keys(queue_);
  if (read.resized && display_) display_->repaint();
  return read.reads;
}

bool NcursesTerminal::take_signals() {
  const ncurses::signals::Noted noted = ncurses::signals::take();
  if (end_signal_ == 0) end_signal_ = noted.ending;
  if (suspended_) return noted.resized;  // resume() takes the terminal back as it finds it
  if (noted.stopped) {
    // The screen is put away as for another program, the process stops, and
    // once continued the terminal is taken back as after one.
    suspend();
    ncurses::signals::stop_process();
    resume();
    return true;
  }
  if (noted.continued) {
    // Stopped by a signal no program can catch: whoever had the terminal
    // meanwhile may have changed its modes and drawn over the screen.
    suspend();
    resume();
    return true;
  }
  if (noted.resized) follow_size();
  return noted.resized;
}

void NcursesTerminal::follow_size() {
  winsize real{};
  if (::ioctl(output_fd_, TIOCGWINSZ, &real) != 0 || real.ws_row == 0 || real.ws_col == 0) return;
  const int rows = std::min<int>(real.ws_row, largest_side());
  const int cols = std::min<int>(real.ws_col, largest_side());
  if (::is_term_resized(rows, cols)) ::resizeterm(rows, cols);  // curses queues KEY_RESIZE for it
}

void NcursesTerminal::suspend() {
  if (screen_ == nullptr || suspended_) return;
  foreground_ = ncurses::in_foreground(output_fd_);
  ncurses::signals::set_screen_away(true);
  ::endwin();
  suspended_ = true;
}

void NcursesTerminal::resume() {
  if (screen_ == nullptr || !suspended_) return;
  if (foreground_) ncurses::take_foreground(output_fd_);
  // From here a stop goes through the loop, which puts the screen away first.
  ncurses::signals::set_screen_away(false);
  // The next doupdate() takes the screen back and repaints all of it.
  ::reset_prog_mode();
  for (int fd : {input_fd_, output_fd_}) ncurses::make_blocking(fd);
  // A program in its own process group takes the resize signals meant for us.
  follow_size();
  drain();  // without waiting: what was typed meanwhile, and the KEY_RESIZE of a new size
  display_->repaint();
  suspended_ = false;
}

void NcursesTerminal::beep() {
  if (screen_ != nullptr && !suspended_) ::beep();
}

}  // namespace ui
