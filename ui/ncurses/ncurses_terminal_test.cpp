// The backend on a pseudo-terminal: what it writes, and what it reads.

#include "ui/ncurses/ncurses_terminal.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/error.hpp"
#include "ui/ncurses/key_decoding.hpp"

namespace ui {
namespace {

// A pseudo-terminal of 80 by 25; the test plays the user's terminal on the master side.
class Pty {
 public:
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("no pty");
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave_ < 0) throw std::runtime_error("no pty slave");
    resize(80, 25);
  }
  ~Pty() {
    close_master();
    ::close(slave_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int slave() const { return slave_; }
  void resize(int width, int height) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(width);
    size.ws_row = static_cast<unsigned short>(height);
    ::ioctl(master_, TIOCSWINSZ, &size);
  }
  // Types bytes as the user's terminal would send them.
  void send(const std::string& bytes) const {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Everything the program wrote, once it has been quiet for quiet_ms.
  std::string output(int quiet_ms = 100) const {
    std::string out;
    pollfd ready{master_, POLLIN, 0};
    char buffer[4096];
    while (::poll(&ready, 1, quiet_ms) == 1 && (ready.revents & POLLIN) != 0) {
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
  }
  void close_master() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  termios modes() const {
    termios t{};
    ::tcgetattr(slave_, &t);
    return t;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~EnvGuard() {
    if (old_)
      ::setenv(name_.c_str(), old_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

class NcursesTerminalTest : public ::testing::Test {
 protected:
  void start() {
    terminal_ = std::make_unique<NcursesTerminal>(pty_.slave(), pty_.slave());
    pty_.output();
  }
  // A screen of a light grey background with a line of text.
  static Screen sample() {
    Screen screen(80, 25);
    screen.clear({Color::Black, Color::LightGrey});
    screen.text(2, 3, "Main menu", {Color::Black, Color::Red});
    return screen;
  }
  // Interrupts this thread's coming wait with a signal, as the kernel would.
  void signal_while_waiting(int number) {
    const pthread_t waiter = ::pthread_self();
    sender_ = std::thread([waiter, number] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ::pthread_kill(waiter, number);
    });
  }
  void TearDown() override {
    if (sender_.joinable()) sender_.join();
  }
  std::string next(int timeout_ms = 2000) {
    const auto event = terminal_->wait_event(timeout_ms);
    return event ? ncurses::describe(*event) : "nothing";
  }

  EnvGuard term_{"TERM", "xterm-256color"};
  EnvGuard locale_{"LC_ALL", "C.UTF-8"};
  EnvGuard escdelay_{"ESCDELAY", nullptr};
  Pty pty_;
  std::unique_ptr<NcursesTerminal> terminal_;
  std::thread sender_;
};

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag;
}

TEST_F(NcursesTerminalTest, RefusesUnusableTerminalsWithoutWritingAnything) {
  struct Case {
    const char* term;
    const char* message;
  };
  const Case cases[] = {
      {nullptr, "The terminal type is not known: TERM is not set"},
      {"", "The terminal type is not known: TERM is not set"},
      {"dumb", "Terminal type 'dumb' cannot be used: it cannot place the cursor"},
      {"no-such-terminal", "Terminal type 'no-such-terminal' cannot be used: it is not known"},
  };
  const termios before = pty_.modes();
  for (const auto& c : cases) {
    EnvGuard term("TERM", c.term);
    try {
      NcursesTerminal terminal(pty_.slave(), pty_.slave());
      ADD_FAILURE() << "started with TERM " << (c.term ? c.term : "unset");
    } catch (const platform::Error& error) {
      EXPECT_STREQ(error.what(), c.message);
      EXPECT_FALSE(error.hint().empty());
    }
  }
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  EXPECT_THROW(NcursesTerminal(pipe_fds[0], pty_.slave()), platform::Error);
  EXPECT_THROW(NcursesTerminal(pty_.slave(), pipe_fds[1]), platform::Error);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  EXPECT_EQ(pty_.output(), "");
  EXPECT_TRUE(same_modes(pty_.modes(), before));
}

TEST_F(NcursesTerminalTest, PresentSendsOnlyWhatChanged) {
  start();
  Screen screen = sample();
  terminal_->present(screen, {2, 3, false});
  const std::string first = pty_.output();
  EXPECT_NE(first.find("Main menu"), std::string::npos);

  // The same screen and cursor again: not one byte.
  terminal_->present(screen, {2, 3, false});
  EXPECT_EQ(pty_.output(), "");

  // One cell: the cell and little else.
  screen.put(40, 20, 'Q', {Color::Black, Color::LightGrey});
  terminal_->present(screen, {2, 3, false});
  const std::string one = pty_.output();
  EXPECT_NE(one.find('Q'), std::string::npos);
  EXPECT_EQ(one.find("Main menu"), std::string::npos);
  EXPECT_LT(one.size(), 64u) << ::testing::PrintToString(one);

  // Only the cursor moves: a move, no text; showing it once, then not again.
  terminal_->present(screen, {5, 6, true});
  const std::string moved = pty_.output();
  EXPECT_NE(moved.find("\x1b[7;6H"), std::string::npos) << moved;
  EXPECT_NE(moved.find("\x1b[?25h"), std::string::npos) << moved;
  terminal_->present(screen, {5, 6, true});
  EXPECT_EQ(pty_.output(), "");

  // Asked to repaint (Ctrl-L): everything again, on a cleared screen.
  terminal_->repaint();
  terminal_->present(screen, {5, 6, true});
  const std::string again = pty_.output();
  EXPECT_NE(again.find("\x1b[2J"), std::string::npos) << ::testing::PrintToString(again);
  EXPECT_NE(again.find("Main menu"), std::string::npos);
}

// Write system calls this process has made so far.
long writes_so_far() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long value = 0;
  while (io >> key >> value)
    if (key == "syscw:") return value;
  return -1;
}

TEST_F(NcursesTerminalTest, AFrameGoesOutInAFewWritesNotOnePerCursorMove) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's runtime writes to pipes of its own while it unwinds the stack
  // of each allocation, so the process's count of writes says nothing here.
  GTEST_SKIP() << "write calls are counted in the build without sanitizers";
#endif
  start();
  // Text scattered over every row: dozens of cursor moves.
  Screen screen = sample();
  for (int y = 0; y < 25; ++y) screen.text(20 + 2 * y, y, "x", {Color::Black, Color::Red});
  const long before = writes_so_far();
  ASSERT_GE(before, 0) << "no /proc/self/io";
  terminal_->present(screen, {2, 3, false});
  EXPECT_LE(writes_so_far() - before, 4);
  EXPECT_NE(pty_.output().find("Main menu"), std::string::npos);
  // A change on every row goes out in one write.
  for (int y = 0; y < 25; ++y) screen.text(21 + 2 * y, y, "y", {Color::Black, Color::Red});
  const long again = writes_so_far();
  terminal_->present(screen, {2, 3, false});
  EXPECT_EQ(writes_so_far() - again, 1);
}

// The cursor address the output ends on: its last one, when nothing is
// printed after it (else "").
std::string final_place(const std::string& output) {
  std::string place;
  for (std::size_t i = 0; i < output.size();) {
    if (output[i] != '\x1b') {
      place.clear();  // printed: the cursor moved on
      ++i;
      continue;
    }
    std::size_t end = i + 2;
    if (output.compare(i, 2, "\x1b[") == 0)
      while (end < output.size() && !(output[end] >= 0x40 && output[end] <= 0x7e)) ++end;
    const std::string sequence = output.substr(i, end + 1 - i);
    if (sequence.size() > 3 && sequence.back() == 'H' && sequence[2] != '?') place = sequence;
    i = end + 1;
  }
  return place;
}

TEST_F(NcursesTerminalTest, EveryFrameLeavesTheCursorOnTheFocusShownOrHidden) {
  for (const bool visible : {false, true}) {
    SCOPED_TRACE(visible ? "shown" : "hidden");
    start();
    Screen screen = sample();
    terminal_->present(screen, {5, 6, visible});
    EXPECT_EQ(final_place(pty_.output()), "\x1b[7;6H");
    // A tick of the clock elsewhere: drawn, then the cursor goes back.
    screen.put(40, 2, '9', {Color::Black, Color::Red});
    terminal_->present(screen, {5, 6, visible});
    const std::string tick = pty_.output();
    EXPECT_NE(tick.find('9'), std::string::npos);
    EXPECT_EQ(final_place(tick), "\x1b[7;6H") << ::testing::PrintToString(tick);
    // The focus moves, hidden or not: the cursor follows it.
    terminal_->present(screen, {12, 9, visible});
    EXPECT_EQ(final_place(pty_.output()), "\x1b[10;13H");
    terminal_.reset();
  }
}

bool blocking(int fd) { return (::fcntl(fd, F_GETFL) & O_NONBLOCK) == 0; }

// A program may leave the terminal non-blocking; a frame written then would
// be cut short once the terminal's buffer is full.
TEST_F(NcursesTerminalTest, TheTerminalIsBlockingFromTheStartAndAfterEveryProgram) {
  const int flags = ::fcntl(pty_.slave(), F_GETFL);
  ::fcntl(pty_.slave(), F_SETFL, flags | O_NONBLOCK);
  start();
  EXPECT_TRUE(blocking(pty_.slave()));
  terminal_->suspend();
  ::fcntl(pty_.slave(), F_SETFL, flags | O_NONBLOCK);
  terminal_->resume();
  EXPECT_TRUE(blocking(pty_.slave()));
}

// The numbers of every SGR sequence ("\x1b[0;7m" gives 0 and 7).
std::vector<int> sgr_numbers(const std::string& output) {
  std::vector<int> numbers;
  for (std::size_t at = output.find("\x1b["); at != std::string::npos; at = output.find("\x1b[", at + 2)) {
    const std::size_t end = output.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || output[end] != 'm') continue;
    std::stringstream params(output.substr(at + 2, end - at - 2));
    for (std::string n; std::getline(params, n, ';');) numbers.push_back(n.empty() ? 0 : std::stoi(n));
  }
  return numbers;
}

// Without colour, NO_COLOR set or a monochrome terminal, the roles show as
// attributes: highlight reverse, accelerator underlined, disabled dim.
TEST_F(NcursesTerminalTest, WithoutColourTheRolesShowAsAttributes) {
  struct Case {
    const char* term;
    const char* no_color;
    bool dim;  // the terminal has a dim attribute
  };
  for (const Case& c : {Case{"xterm-256color", "1", true}, Case{"xterm-mono", nullptr, false}}) {
    SCOPED_TRACE(c.term);
    EnvGuard term("TERM", c.term);
    EnvGuard no_color("NO_COLOR", c.no_color);
    start();
    Screen screen = sample();
    screen.text(2, 5, "Chosen", {Color::White, Color::Black, Emphasis::Highlight});
    screen.put(2, 6, 'F', {Color::Red, Color::LightGrey, Emphasis::Accelerator});
    screen.text(2, 7, "Greyed", {Color::DarkGrey, Color::LightGrey, Emphasis::Disabled});
    terminal_->present(screen, {2, 3, false});
    const std::vector<int> numbers = sgr_numbers(pty_.output());
    auto has = [&numbers](int n) { return std::find(numbers.begin(), numbers.end(), n) != numbers.end(); };
    EXPECT_TRUE(has(7)) << "reverse";
    EXPECT_TRUE(has(4)) << "underline";
    EXPECT_EQ(has(2), c.dim) << "dim";
    for (int n : numbers) EXPECT_FALSE(n >= 30 && n <= 49) << "a colour code: " << n;
    terminal_.reset();
  }
}

TEST_F(NcursesTerminalTest, ControlBytesInCellsNeverReachTheTerminal) {
  start();
  Screen screen = sample();
  terminal_->present(screen, {0, 0, false});
  pty_.output();
  for (int byte = 0; byte < 256; ++byte) screen.put(byte % 64, 10 + byte / 64, static_cast<std::uint8_t>(byte), {});
  terminal_->present(screen, {0, 0, false});
  const std::string out = pty_.output();
  // Outside escape sequences the output holds no control character at all.
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c == 0x1b) {
      ASSERT_LT(i + 1, out.size());
      if (out[i + 1] == '[') {
        i += 2;
        while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7e)) ++i;
      } else {
        ++i;  // a two-byte sequence such as ESC (B
        if (out[i] == '(' || out[i] == ')') ++i;
      }
      continue;
    }
    EXPECT_TRUE(c >= 0x20 || c == '\r' || c == '\n' || c == '\b') << "byte " << int{c} << " at " << i;
  }
  EXPECT_NE(out.find("\u2190"), std::string::npos);  // byte 27 as its arrow
}

// A box and a shade in every kind of locale: Unicode in UTF-8, elsewhere the
// terminal's line-drawing set where its description has one, else ASCII.
TEST_F(NcursesTerminalTest, BoxesAreDrawnAsTheLocaleAndTheTerminalAllow) {
  struct Case {
    const char* locale;
    const char* term;
    std::vector<std::string> shown;  // in this order
  };
  const Case cases[] = {
      {"C.UTF-8", "xterm-256color", {"\u2554\u2550\u2557", "\u2591"}},
      {"C", "xterm-256color", {"\x1b(0", "lqk", "\x1b(B", "\x1b(0", "a", "\x1b(B"}},
      {"C", "linux", {"\x0e", "lqk", "\x0f", "\x0e", "a", "\x0f"}},
      {"C", "sun", {"+-+"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.term);
    EnvGuard locale("LC_ALL", c.locale);
    EnvGuard term("TERM", c.term);
    start();
    Screen screen(80, 25);
    screen.clear({Color::Black, Color::LightGrey});
    screen.put(10, 5, 0xC9, {});  // a double corner, line and corner
    screen.put(11, 5, 0xCD, {});
    screen.put(12, 5, 0xBB, {});
    screen.put(20, 5, 0xB0, {});  // a light shade
    terminal_->present(screen, {0, 0, false});
    const std::string out = pty_.output();
    std::size_t at = 0;
    for (const std::string& part : c.shown) {
      at = out.find(part, at);
      ASSERT_NE(at, std::string::npos) << ::testing::PrintToString(part) << " in " << ::testing::PrintToString(out);
    }
    if (std::string(c.term) == "sun") {
      EXPECT_EQ(out.find('\x0e'), std::string::npos);
    }
    terminal_.reset();
  }
}

TEST_F(NcursesTerminalTest, ReadsKeysAsTheToolkitNamesThem) {
  start();
  struct Case {
    std::string bytes;
    std::string events;
  };
  const Case cases[] = {
      {"\x1bx", "Alt+x"},
      {"\x1b", "Escape"},
      {"\x1bOA", "Up"},
      {"\x1b[A", "Up"},  // the same key outside keypad mode
      {"\x1bOR", "F3"},
      {"\x1b[Z", "BackTab"},
      {"\x1b[3~", "Delete"},
      {"\x1b[1~\x1b[4~", "Home End"},
      {"\r", "Enter"},
      {"\t", "Tab"},
      {"\x7f", "Backspace"},
      {"\x03\x1a\x13", "Char 3 Char 26 Char 19"},
      {"\xc3\xa9", "Char 130"},
      {"\xe2\x82\xac", "Refused"},
      {"\x1b[<0;5;8M\x1b[<0;5;8m", "Click 4,7"},
  };
  for (const auto& c : cases) {
    pty_.send(c.bytes);
    std::string got = next();
    while (terminal_->pending()) got += " " + next();
    EXPECT_EQ(got, c.events) << c.events;
  }
}

// Escape, then a letter a moment later as a person would type it.
std::string escape_then_letter(Pty& pty, NcursesTerminal& terminal) {
  std::thread user([&pty] {
    pty.send("\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pty.send("x");
  });
  std::string got;
  for (int i = 0; i < 2; ++i) {
    const auto event = terminal.wait_event(3000);
    if (!event) break;
    got += (got.empty() ? "" : " ") + ncurses::describe(*event);
    if (event->alt) break;
  }
  user.join();
  return got;
}

TEST_F(NcursesTerminalTest, ALoneEscapeIsNotKeptWaitingForALetter) {
  // curses waits a whole second for the rest of a sequence by default.
  start();
  EXPECT_EQ(escape_then_letter(pty_, *terminal_), "Escape Char 120");
}

TEST_F(NcursesTerminalTest, TheUsersEscapeDelayWins) {
  EnvGuard delay("ESCDELAY", "1500");
  start();
  EXPECT_EQ(escape_then_letter(pty_, *terminal_), "Alt+x");
}

TEST_F(NcursesTerminalTest, TypedAheadKeysAreAllReadInOrder) {
  start();
  constexpr int count = 10000;
  std::string typed;
  for (int i = 0; i < count; ++i) typed += static_cast<char>('0' + i % 10);
  std::thread user([&] { pty_.send(typed); });
  std::string got;
  for (int i = 0; i < count; ++i) {
    const auto event = terminal_->wait_event(5000);
    if (!event || event->key != Key::Char) break;
    got += static_cast<char>(event->ch);
  }
  user.join();
  EXPECT_EQ(got, typed);
}

TEST_F(NcursesTerminalTest, WaitingEndsAtTheTimeoutWithNothing) {
  start();
  EXPECT_EQ(next(50), "nothing");
  EXPECT_FALSE(terminal_->pending());
}

TEST_F(NcursesTerminalTest, EndingSignalsArriveAsEvents) {
  for (int number : {SIGTERM, SIGHUP}) {
    terminal_.reset();
    start();
    ::raise(number);  // before the wait: the self-pipe keeps it
    EXPECT_EQ(next(), "Signal " + std::to_string(number));
    EXPECT_EQ(terminal_->end_signal(), number);
  }
  terminal_.reset();
  start();
  signal_while_waiting(SIGTERM);
  EXPECT_EQ(next(-1), "Signal 15");
}

TEST_F(NcursesTerminalTest, AResizeIsAnEventAndRepaintsEverything) {
  start();
  terminal_->present(sample(), {0, 0, false});
  pty_.output();
  pty_.resize(100, 30);
  signal_while_waiting(SIGWINCH);
  EXPECT_EQ(next(), "Resize 100x30");
  EXPECT_EQ(terminal_->size().width, 100);
  EXPECT_EQ(terminal_->size().height, 30);
  Screen wide(100, 30);
  wide.clear({Color::Black, Color::LightGrey});
  wide.text(2, 3, "Main menu", {Color::Black, Color::Red});
  terminal_->present(wide, {0, 0, false});
  EXPECT_NE(pty_.output().find("Main menu"), std::string::npos);
}

TEST_F(NcursesTerminalTest, AResizeWhileSuspendedIsSeenOnResume) {
  // The shell that runs meanwhile takes the resize signal for itself.
  start();
  terminal_->suspend();
  pty_.resize(100, 30);
  terminal_->resume();
  EXPECT_EQ(terminal_->size().width, 100);
  EXPECT_EQ(terminal_->size().height, 30);
  EXPECT_EQ(next(), "Resize 100x30");
  EXPECT_EQ(next(50), "nothing");
}

TEST_F(NcursesTerminalTest, AVanishedTerminalEndsAsAHangUp) {
  start();
  pty_.close_master();
  EXPECT_EQ(next(), "Signal 1");
  EXPECT_EQ(next(), "Signal 1");
}

TEST_F(NcursesTerminalTest, SuspendRestoresTheModesAndResumeRepaints) {
  const termios before = pty_.modes();
  start();
  EXPECT_FALSE(same_modes(pty_.modes(), before));
  const Screen screen = sample();
  terminal_->present(screen, {2, 3, false});
  pty_.output();

  terminal_->suspend();
  EXPECT_TRUE(same_modes(pty_.modes(), before));
  const std::string away = pty_.output();
  EXPECT_NE(away.find("\x1b[?1049l"), std::string::npos);  // the normal screen is back
  EXPECT_NE(away.find("\x1b[?25h"), std::string::npos);    // and so is the cursor

  terminal_->resume();
  EXPECT_FALSE(same_modes(pty_.modes(), before));
  terminal_->present(screen, {2, 3, false});
  const std::string back = pty_.output();
  EXPECT_NE(back.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(back.find("Main menu"), std::string::npos);  // all of it, though nothing changed
}

TEST_F(NcursesTerminalTest, ShutdownBeforeAnyFrameGivesTheTerminalBack) {
  const termios before = pty_.modes();
  start();
  EXPECT_FALSE(same_modes(pty_.modes(), before));  // raw from the start, not only from the first frame
  terminal_->shutdown();
  EXPECT_TRUE(same_modes(pty_.modes(), before));
  EXPECT_NE(pty_.output().find("\x1b[?1049l"), std::string::npos);
}

TEST_F(NcursesTerminalTest, ShutdownGivesTheTerminalBackOnce) {
  const termios before = pty_.modes();
  start();
  terminal_->present(sample(), {2, 3, false});
  pty_.output();
  terminal_->shutdown();
  EXPECT_TRUE(same_modes(pty_.modes(), before));
  EXPECT_NE(pty_.output().find("\x1b[?1049l"), std::string::npos);
  terminal_->shutdown();
  terminal_->present(sample(), {0, 0, true});
  terminal_.reset();
  EXPECT_EQ(pty_.output(), "");
  EXPECT_TRUE(same_modes(pty_.modes(), before));
}

}  // namespace
}  // namespace ui
