// A test program for the terminal backend alone: shows every glyph, a box,
// the colours, and the events it receives. F3 ends it (status 0); F4 runs
// the command interpreter like the main screen's shell. With KEYPROBE_LOG
// set, each event is also written to that file with the wall time in ms.

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "platform/error.hpp"
#include "platform/shell.hpp"
#include "ui/ncurses/key_decoding.hpp"
#include "ui/ncurses/ncurses_terminal.hpp"
#include "ui/screen.hpp"

namespace {

constexpr ui::Style plain{ui::Color::Black, ui::Color::LightGrey};
constexpr ui::Style form{ui::Color::Black, ui::Color::Red};
constexpr ui::Style marked{ui::Color::White, ui::Color::Blue, ui::Emphasis::Highlight};

// Uses the system clock, not a steady one, so that log times can be matched with those another
// process takes; setting the clock makes them jump.
long long wall_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void draw(ui::Screen& screen, const std::deque<std::string>& recent, long count) {
  screen.clear(plain);
  screen.text(0, 0,
              "keyprobe  size " + std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + "  events " +
                  std::to_string(count),
              plain);
  // Byte b goes to column 2 + b % 32, row 1 + b / 32: byte 176 lands at column 18, row 6. The
  // table fills rows 1 to 8 and ends at column 33, clear of the box at column 40.
  for (int byte = 0; byte < 256; ++byte)
    screen.put(2 + byte % 32, 1 + byte / 32, static_cast<std::uint8_t>(byte), plain);
  screen.fill({40, 1, 20, 3}, form);
  screen.box({40, 1, 20, 3}, ui::Border::Double, form);
  screen.text(42, 2, "red form", form);
  screen.text(42, 5, "marked", marked);
  int row = 10;
  for (const auto& line : recent) screen.text(2, row++, line, plain);
}

}  // namespace

int main() {
  try {
    ui::NcursesTerminal terminal;
    std::FILE* log = nullptr;
    if (const char* path = std::getenv("KEYPROBE_LOG")) log = std::fopen(path, "w");
    const ui::Size size = terminal.size();
    ui::Screen screen(size.width, size.height);
    std::deque<std::string> recent;
    long count = 0;
    draw(screen, recent, count);
    terminal.present(screen, {2, 10, true});
    for (;;) {
      const auto event = terminal.wait_event(-1);
      // A wait can end without an event; it is neither counted nor drawn.
      if (!event) continue;
      const std::string name = ui::ncurses::describe(*event);
      ++count;
      if (log != nullptr) {
        std::fprintf(log, "%lld %s\n", wall_ms(), name.c_str());
        // Flushed for each event, so that a reader of the log sees the line at once and the end by
        // a signal below loses none.
        std::fflush(log);
      }
      if (event->kind == ui::Event::Kind::Signal) {
        // The terminal is put back first, because a signal's default action ends the process
        // without running destructors. The return is reached only when that action does not end
        // it.
        terminal.shutdown();
        ::signal(event->signal_number, SIG_DFL);
        ::raise(event->signal_number);
        return 128 + event->signal_number;
      }
      if (event->kind == ui::Event::Kind::Key && event->key == ui::Key::F3) return 0;
      if (event->kind == ui::Event::Kind::Key && event->key == ui::Key::F4) {
        terminal.suspend();
        platform::SystemCommandInterpreter().run_interactive();
        terminal.resume();
      }
      // Done before the trimming below, which goes by the new height.
      if (event->kind == ui::Event::Kind::Resize) screen.resize(event->width, event->height);
      // A screen 24 rows high keeps 12 lines, in rows 10 to 21. At least one line stays, so
      // recent.back() is valid below.
      recent.push_back("#" + std::to_string(count) + " " + name);
      while (static_cast<int>(recent.size()) > std::max(1, screen.height() - 12)) recent.pop_front();
      // Events already waiting are all taken in before one frame is drawn for them.
      if (!terminal.pending()) {
        draw(screen, recent, count);
        terminal.present(screen,
                         {2 + static_cast<int>(recent.back().size()), 9 + static_cast<int>(recent.size()), true});
      }
    }
  } catch (const platform::Error& error) {
    std::fprintf(stderr, "keyprobe: %s\n", error.what());
    return 255;
  }
}
