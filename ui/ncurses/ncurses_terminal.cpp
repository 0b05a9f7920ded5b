#include "ui/ncurses/ncurses_terminal.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "platform/error.hpp"
#include "ui/cp850.hpp"
#include "ui/ncurses/curses.hpp"

namespace ui {

namespace {

// Signals that ask the program to end; each becomes Event::signal. SIGINT and
// SIGQUIT cannot come from the keyboard in raw mode, but may be sent.
constexpr std::array<int, 4> ending_signals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
// Signals the loop follows: a resize, a stop, a continue after any stop.
constexpr std::array<int, 3> followed_signals = {SIGWINCH, SIGTSTP, SIGCONT};

// Signal handlers are process-wide: so is their state.
int signal_pipe[2] = {-1, -1};
std::array<struct sigaction, ending_signals.size()> previous_ending{};
std::array<struct sigaction, followed_signals.size()> previous_followed{};
struct sigaction previous_pipe {};
bool stops_followed = false;  // false when the program was started with stops ignored
// Set while another program has the terminal: a stop then stops at once, and
// the terminal is taken back only once that program has ended.
volatile sig_atomic_t screen_away = 0;

// Stops the process as the stop signal's default would, and carries on here
// when it is continued. Only async-signal-safe calls.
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

WINDOW* input_pad = nullptr;  // keys are read from a pad: reading never refreshes it

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Sequences terminals send for the toolkit's keys whatever their description
// says (cursor keys in either mode, the several Home and End, the vt220 and
// console function keys); each is added only where the description has none.
void add_common_keys() {
  struct Sequence {
    const char* bytes;
    int key;
  };
  static const Sequence sequences[] = {
      {"\033[A", KEY_UP},      {"\033[B", KEY_DOWN},    {"\033[C", KEY_RIGHT},   {"\033[D", KEY_LEFT},
      {"\033OA", KEY_UP},      {"\033OB", KEY_DOWN},    {"\033OC", KEY_RIGHT},   {"\033OD", KEY_LEFT},
      {"\033[H", KEY_HOME},    {"\033[F", KEY_END},     {"\033OH", KEY_HOME},    {"\033OF", KEY_END},
      {"\033[1~", KEY_HOME},   {"\033[4~", KEY_END},    {"\033[7~", KEY_HOME},   {"\033[8~", KEY_END},
      {"\033[2~", KEY_IC},     {"\033[3~", KEY_DC},     {"\033[5~", KEY_PPAGE},  {"\033[6~", KEY_NPAGE},
      {"\033[Z", KEY_BTAB},    {"\033OM", KEY_ENTER},   {"\033OP", KEY_F(1)},    {"\033OQ", KEY_F(2)},
      {"\033OR", KEY_F(3)},    {"\033OS", KEY_F(4)},    {"\033[11~", KEY_F(1)},  {"\033[12~", KEY_F(2)},
      {"\033[13~", KEY_F(3)},  {"\033[14~", KEY_F(4)},  {"\033[[A", KEY_F(1)},   {"\033[[B", KEY_F(2)},
      {"\033[[C", KEY_F(3)},   {"\033[[D", KEY_F(4)},   {"\033[[E", KEY_F(5)},   {"\033[15~", KEY_F(5)},
      {"\033[17~", KEY_F(6)},  {"\033[18~", KEY_F(7)},  {"\033[19~", KEY_F(8)},  {"\033[20~", KEY_F(9)},
      {"\033[21~", KEY_F(10)}, {"\033[23~", KEY_F(11)}, {"\033[24~", KEY_F(12)},
  };
  for (const auto& sequence : sequences)
    if (::key_defined(sequence.bytes) == 0) ::define_key(sequence.bytes, sequence.key);
}

bool locale_is_utf8() { return std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0; }

}  // namespace

NcursesTerminal::NcursesTerminal(int input_fd, int output_fd) : input_fd_(input_fd), output_fd_(output_fd) {
  // Only the character set matters here; loading every category costs a file each.
  std::setlocale(LC_CTYPE, "");
  check_usable(input_fd, output_fd);
  if (signal_pipe[0] >= 0) throw platform::Error("Illegal function call", {}, "the terminal is already in use");
  try {
    utf8_ = locale_is_utf8();
    for (std::size_t byte = 0; byte < glyphs_.size(); ++byte)
      glyphs_[byte] = ncurses::glyph(static_cast<std::uint8_t>(byte), utf8_);

    if (::pipe2(signal_pipe, O_NONBLOCK | O_CLOEXEC) != 0) platform::throw_errno(errno, {});
    // One wait on both: an epoll set looks at neither until one has news,
    // where poll() asks the terminal and the pipe at every wait.
    waiter_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (waiter_ < 0) platform::throw_errno(errno, {});
    for (const auto& [fd, tag] : {std::pair{input_fd, input_tag}, std::pair{signal_pipe[0], signal_tag}}) {
      epoll_event watched{};
      watched.events = EPOLLIN;
      watched.data.u32 = tag;
      if (::epoll_ctl(waiter_, EPOLL_CTL_ADD, fd, &watched) != 0) platform::throw_errno(errno, {});
    }
    // Installed before curses starts, so that it leaves these signals to us.
    for (std::size_t i = 0; i < ending_signals.size(); ++i) catch_signal(ending_signals[i], 0, &previous_ending[i]);
    struct sigaction stop {};
    ::sigaction(SIGTSTP, nullptr, &stop);
    stops_followed = stop.sa_handler != SIG_IGN;
    for (std::size_t i = 0; i < followed_signals.size(); ++i)
      if (followed_signals[i] != SIGTSTP || stops_followed)
        catch_signal(followed_signals[i], SA_RESTART, &previous_followed[i]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previous_pipe);

    make_blocking();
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
    screen_ = ::newterm(std::getenv("TERM"), out_, in_);
    if (screen_ == nullptr) throw platform::Error("Terminal type cannot be used");
    ::set_term(screen_);
    if (!utf8_) take_line_drawing();
    // Ours again, should curses have put its own handlers in place.
    for (int number : followed_signals)
      if (number != SIGTSTP || stops_followed) catch_signal(number, SA_RESTART, nullptr);

    ::raw();  // Ctrl-C, Ctrl-Z, Ctrl-S are ordinary keys
    ::noecho();
    ::nonl();
    ::intrflush(stdscr, FALSE);
    ::typeahead(-1);  // an update cut short by typing would leave stale cells behind
    if (std::getenv("ESCDELAY") == nullptr) ::set_escdelay(25);
    input_pad = ::newpad(1, 1);
    ::keypad(input_pad, TRUE);
    ::nodelay(input_pad, TRUE);
    ::meta(input_pad, TRUE);
    add_common_keys();

    // NO_COLOR (no-color.org), when set and not empty, asks for no colour at all.
    const char* no_color = std::getenv("NO_COLOR");
    if (::has_colors() && (no_color == nullptr || *no_color == '\0')) {
      ::start_color();
      // Pair 0 is then the terminal's own colours, which curses goes back to
      // after each update with the one reset the terminal has for them.
      ::use_default_colors();
      colors_ = COLORS >= 16 ? 16 : COLORS >= 8 ? 8 : 0;
      pairs_.assign(16 * 16, 0);
    }
    // Every report of the buttons is an event to curses, and drain() keeps the
    // presses of the first: after a report that is no event of its mask,
    // curses waits for more input, however long, even without delay.
    ::mousemask(ALL_MOUSE_EVENTS, nullptr);
    ::mouseinterval(0);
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
    if (input_pad != nullptr) ::delwin(input_pad);
    input_pad = nullptr;
    ::delscreen(screen_);
    screen_ = nullptr;
  }
  if (out_ != nullptr) std::fclose(out_);
  if (in_ != nullptr) std::fclose(in_);
  out_ = in_ = nullptr;
  if (waiter_ >= 0) ::close(waiter_);
  waiter_ = -1;
  if (signal_pipe[0] >= 0) {
    for (std::size_t i = 0; i < ending_signals.size(); ++i)
      ::sigaction(ending_signals[i], &previous_ending[i], nullptr);
    for (std::size_t i = 0; i < followed_signals.size(); ++i)
      if (followed_signals[i] != SIGTSTP || stops_followed)
        ::sigaction(followed_signals[i], &previous_followed[i], nullptr);
    screen_away = 0;
    ::sigaction(SIGPIPE, &previous_pipe, nullptr);
    ::close(signal_pipe[0]);
    ::close(signal_pipe[1]);
    signal_pipe[0] = signal_pipe[1] = -1;
  }
}

Size NcursesTerminal::size() {
  if (screen_ != nullptr) size_ = Size{COLS, LINES};
  return size_;
}

void NcursesTerminal::take_line_drawing() {
  // Outside UTF-8, boxes and blocks are drawn with the terminal's own
  // line-drawing set where its description has one (acsc), else in ASCII.
  // Curses takes the set's letter and sends what the terminal needs for it.
  for (std::size_t byte = 0; byte < glyphs_.size(); ++byte) {
    const char letter = ncurses::line_drawing(cp850::to_unicode(static_cast<std::uint8_t>(byte)));
    if (letter != 0 && (NCURSES_ACS(letter) & A_ALTCHARSET) != 0) {
      glyphs_[byte] = static_cast<wchar_t>(letter);
      glyph_attributes_[byte] = A_ALTCHARSET;
    }
  }
}

short NcursesTerminal::pair_for(short fore, short back) {
  short& pair = pairs_[static_cast<std::size_t>(fore * 16 + back)];
  if (pair == 0 && next_pair_ < COLOR_PAIRS && next_pair_ < SHRT_MAX) {
    ::init_pair(next_pair_, fore, back);
    pair = next_pair_++;
  }
  return pair;  // 0, the terminal's own colours, once the pairs run out
}

NcursesTerminal::Rendition NcursesTerminal::rendition(Style style) {
  const ncurses::Look look = ncurses::look(style, colors_);
  Rendition made;
  if (look.bold) made.attributes |= A_BOLD;
  if (look.reverse) made.attributes |= A_REVERSE;
  if (look.underline) made.attributes |= A_UNDERLINE;
  if (look.dim) made.attributes |= A_DIM;
  made.pair = colors_ > 0 ? pair_for(look.fore, look.back) : 0;
  return made;
}

void NcursesTerminal::draw_run(int x, int y, const Cell* cells, int count) {
  static std::vector<cchar_t> run;  // kept between frames: one thread draws
  run.resize(static_cast<std::size_t>(count));
  // Neighbouring cells mostly share a style: its attributes and pair are looked up once per change.
  std::optional<Style> style;
  Rendition drawn;
  for (int i = 0; i < count; ++i) {
    const Cell& cell = cells[i];
    if (style != cell.style) {
      style = cell.style;
      drawn = rendition(cell.style);
    }
    const wchar_t text[2] = {glyphs_[cell.ch], L'\0'};  // never L'\0', which would end the run
    ::setcchar(&run[static_cast<std::size_t>(i)], text, drawn.attributes | glyph_attributes_[cell.ch], drawn.pair,
               nullptr);
  }
  ::mvwadd_wchnstr(stdscr, y, x, run.data(), count);
}

void NcursesTerminal::choose_blank(const Screen& screen, Rect area) {
  // The blank curses clears the screen with: the commonest style's, so that
  // a repaint sends only the cells that differ from it.
  std::array<int, 16 * 16 * 4> counts{};
  auto index = [](Style style) {
    return (static_cast<std::size_t>(style.fore) * 16 + static_cast<std::size_t>(style.back)) * 4 +
           static_cast<std::size_t>(style.emphasis);
  };
  Style commonest = screen.at(area.left, area.top).style;
  int most = 0;
  for (int y = area.top; y < area.top + area.height; ++y)
    for (int x = area.left; x < area.left + area.width; ++x) {
      const Style style = screen.at(x, y).style;
      if (const int seen = ++counts[index(style)]; seen > most) {
        most = seen;
        commonest = style;
      }
    }
  const Rendition blank = rendition(commonest);
  cchar_t background{};
  const wchar_t space[2] = {L' ', L'\0'};
  ::setcchar(&background, space, blank.attributes, blank.pair, nullptr);
  ::wbkgrndset(stdscr, &background);
}

void NcursesTerminal::present(const Screen& screen, Cursor cursor) { present_part(screen, cursor, screen.bounds()); }

void NcursesTerminal::find_runs(const Screen& screen, Rect area, bool all) {
  runs_.clear();
  for (int y = area.top; y < area.top + area.height; ++y) {
    const Cell* row = &screen.at(0, y);
    const Cell* before = all ? nullptr : &shown_->at(0, y);
    const int end = area.left + area.width;
    for (int x = area.left; x < end;) {
      if (before != nullptr && row[x] == before[x]) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < end && (before == nullptr || row[x] != before[x])) ++x;
      runs_.push_back({y, start, x - start});
    }
  }
}

void NcursesTerminal::present_part(const Screen& screen, Cursor cursor, Rect part) {
  if (screen_ == nullptr || suspended_) return;
  const int width = std::min(screen.width(), COLS);
  const int height = std::min(screen.height(), LINES);
  const Rect drawn{0, 0, width, height};
  cursor.x = std::clamp(cursor.x, 0, std::max(width - 1, 0));
  cursor.y = std::clamp(cursor.y, 0, std::max(height - 1, 0));
  const bool toggle = cursor_visible_ != cursor.visible;
  const bool moved = toggle || cursor.x != shown_cursor_.x || cursor.y != shown_cursor_.y;

  const bool whole = repaint_ || !shown_ || shown_->width() != screen.width() || shown_->height() != screen.height();
  if (whole) {
    find_runs(screen, drawn, true);
    choose_blank(screen, drawn);
    ::clearok(curscr, TRUE);
  } else {
    // Only the part can differ from what was shown.
    find_runs(screen, part.intersection(drawn), false);
  }
  for (const Run& run : runs_) draw_run(run.x, run.y, &screen.at(run.x, run.y), run.count);

  // Hidden before drawing and shown after, so it never flickers across the
  // screen. Hidden or not, it ends every frame on the focus, where screen
  // readers look.
  if (toggle && !cursor.visible) ::curs_set(0);
  if (whole || !runs_.empty() || moved) {
    ::wmove(stdscr, cursor.y, cursor.x);
    ::wnoutrefresh(stdscr);
    ::doupdate();
  }
  if (toggle && cursor.visible) ::curs_set(1);
  cursor_visible_ = cursor.visible;

  if (whole)
    shown_ = screen;
  else
    shown_->copy_part(screen, part);
  shown_cursor_ = cursor;
  repaint_ = false;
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
  const std::int64_t start = timeout_ms > 0 ? now_ms() : 0;
  int wait = timeout_ms;
  bool timed_out = false;
  for (;;) {
    if (hung_up_ && end_signal_ == 0) end_signal_ = SIGHUP;
    if (end_signal_ != 0) return Event::signal(end_signal_);
    if (!queue_.empty()) {
      const Event event = queue_.front();
      queue_.pop_front();
      return event;
    }
    if (timed_out) return std::nullopt;
    poll_input(wait);
    if (timeout_ms < 0) continue;
    // A wait that ran out with nothing to read took all the time left: an
    // idle tick reads the clock once.
    const std::int64_t left = quiet_ ? 0 : timeout_ms - (now_ms() - start);
    wait = static_cast<int>(std::max<std::int64_t>(0, left));
    timed_out = left <= 0;
  }
}

void NcursesTerminal::poll_input(int timeout_ms) {
  std::array<epoll_event, 2> news{};
  const int ready = ::epoll_wait(waiter_, news.data(), static_cast<int>(news.size()), timeout_ms);
  quiet_ = ready == 0;
  if (ready < 0) {
    if (errno != EINTR) platform::throw_errno(errno, {});
    if (take_signals()) drain();
    return;
  }
  std::uint32_t input = 0;
  bool signalled = false;
  for (const epoll_event& news_of : std::span(news).first(static_cast<std::size_t>(ready))) {
    if (news_of.data.u32 == input_tag) input = news_of.events;
    if (news_of.data.u32 == signal_tag) signalled = true;
  }
  if (signalled && take_signals()) drain();
  if ((input & EPOLLIN) != 0 && drain() == 0) {
    // Readable, yet nothing to read and still readable: the end of the input.
    pollfd again{input_fd_, POLLIN, 0};
    int waiting = 0;
    if (::poll(&again, 1, 0) == 1 && ::ioctl(input_fd_, FIONREAD, &waiting) == 0 && waiting == 0) hung_up_ = true;
  }
  if ((input & (EPOLLHUP | EPOLLERR)) != 0) hung_up_ = true;
}

bool NcursesTerminal::take_signals() {
  bool resized = false;
  bool stopped = false;
  bool continued = false;
  unsigned char bytes[16];
  ssize_t got;
  while ((got = ::read(signal_pipe[0], bytes, sizeof bytes)) > 0)
    for (ssize_t i = 0; i < got; ++i) {
      if (bytes[i] == SIGWINCH)
        resized = true;
      else if (bytes[i] == SIGTSTP)
        stopped = true;
      else if (bytes[i] == SIGCONT)
        continued = true;
      else if (end_signal_ == 0)
        end_signal_ = bytes[i];
    }
  if (suspended_) return resized;  // resume() takes the terminal back as it finds it
  if (stopped) {
    // The screen is put away as for another program, the process stops, and
    // once continued the terminal is taken back as after one.
    suspend();
    stop_process();
    resume();
    return true;
  }
  if (continued) {
    // Stopped by a signal no program can catch: whoever had the terminal
    // meanwhile may have changed its modes and drawn over the screen.
    suspend();
    resume();
    return true;
  }
  if (resized) follow_size();
  return resized;
}

void NcursesTerminal::follow_size() {
  winsize real{};
  if (::ioctl(output_fd_, TIOCGWINSZ, &real) != 0 || real.ws_row == 0 || real.ws_col == 0) return;
  const int rows = std::min<int>(real.ws_row, largest_side());
  const int cols = std::min<int>(real.ws_col, largest_side());
  if (::is_term_resized(rows, cols)) ::resizeterm(rows, cols);  // curses queues KEY_RESIZE for it
}

void NcursesTerminal::make_blocking() {
  for (int fd : {input_fd_, output_fd_}) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) != 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
}

void NcursesTerminal::take_foreground() {
  if (!foreground_) return;
  const pid_t group = ::getpgrp();
  if (::tcgetpgrp(output_fd_) == group) return;
  // A program with job control that was killed leaves its own group in the
  // foreground; taking it back from the background needs SIGTTOU held off.
  sigset_t hold;
  sigemptyset(&hold);
  sigaddset(&hold, SIGTTOU);
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &hold, &before);
  ::tcsetpgrp(output_fd_, group);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

int NcursesTerminal::drain() {
  std::vector<ncurses::Input> batch;
  int reads = 0;
  for (;; ++reads) {
    wint_t ch = 0;
    const int got = ::wget_wch(input_pad, &ch);
    if (got == ERR) break;
    if (got != KEY_CODE_YES) {
      batch.push_back({.kind = ncurses::Input::Kind::Char, .code = static_cast<int>(ch)});
    } else if (ch == KEY_RESIZE) {
      repaint_ = true;
      batch.push_back({.kind = ncurses::Input::Kind::Resize, .x = COLS, .y = LINES});
    } else if (ch == KEY_MOUSE) {
      // Releases (also of a press handled before the screen was away), other
      // buttons and the wheel are dropped.
      MEVENT mouse{};
      if (::getmouse(&mouse) == OK && (mouse.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED)) != 0)
        batch.push_back({.kind = ncurses::Input::Kind::Click, .x = mouse.x, .y = mouse.y});
    } else {
      batch.push_back({.kind = ncurses::Input::Kind::Key, .code = static_cast<int>(ch)});
    }
  }
  for (const Event& event : ncurses::decode(batch)) queue_.push_back(event);
  return reads;
}

void NcursesTerminal::suspend() {
  if (screen_ == nullptr || suspended_) return;
  foreground_ = ::tcgetpgrp(output_fd_) == ::getpgrp();
  screen_away = 1;
  ::endwin();
  suspended_ = true;
}

void NcursesTerminal::resume() {
  if (screen_ == nullptr || !suspended_) return;
  take_foreground();
  // From here a stop goes through the loop, which puts the screen away first.
  screen_away = 0;
  // The next doupdate() takes the screen back; clearok makes it repaint all of it.
  ::reset_prog_mode();
  // A program may leave the terminal non-blocking, where a full output
  // buffer would cut a frame short.
  make_blocking();
  // A program in its own process group takes the resize signals meant for us.
  follow_size();
  drain();  // without waiting: what was typed meanwhile, and the KEY_RESIZE of a new size
  ::clearok(curscr, TRUE);
  repaint_ = true;
  cursor_visible_.reset();
  suspended_ = false;
}

void NcursesTerminal::beep() {
  if (screen_ != nullptr && !suspended_) ::beep();
}

}  // namespace ui
