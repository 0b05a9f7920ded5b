/*
 * Runs the toolkit in a Windows console that it borrows and hands back. The constructor notes the
 * console's modes, code pages, cursor and visible cells before take_over changes settings; suspend
 * and shutdown restore them through give_back, and resume saves the cells anew. present sends what
 * differs from shown_, while poll_input turns console records into events in queue_ for pending
 * and wait_event. Both directions convert between screen positions and buffer positions through
 * window_. The control handler runs on a thread of its own and reaches the loop only through
 * end_signal and end_event.
 */
#include "ui/win32/console_terminal.hpp"

#include <algorithm>
#include <atomic>
#include <csignal>

#include "platform/error.hpp"
#include "platform/win32.hpp"
#include "ui/event_wait.hpp"

namespace ui {

namespace {

// Extended flags without the quick-edit flag turn quick edit off, so that the mouse reaches the
// program instead of selecting text. Without processed input, Ctrl-C is read as a key.
constexpr DWORD input_mode = ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT | ENABLE_EXTENDED_FLAGS;

// A console closed, or a logoff or shutdown: noted by the control handler's
// thread, taken by the loop as the signal to end.
std::atomic<int> end_signal{0};
HANDLE end_event = nullptr;

BOOL WINAPI on_control(DWORD event) {
  switch (event) {
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // Stored before the event is set, so that the loop finds the signal when it wakes.
      end_signal = SIGTERM;
      ::SetEvent(end_event);
      // Windows ends the process when this returns: give the loop time to
      // restore the console and end by itself.
      ::Sleep(4000);
      return TRUE;
    default: return TRUE;  // Ctrl-Break; Ctrl-C comes as a key
  }
}

// Both edges belong to the rectangle: 0 to 79 is 80 columns.
int width_of(const SMALL_RECT& r) { return r.Right - r.Left + 1; }
int height_of(const SMALL_RECT& r) { return r.Bottom - r.Top + 1; }

}  // namespace

ConsoleTerminal::ConsoleTerminal()
    : input_(::GetStdHandle(STD_INPUT_HANDLE)), output_(::GetStdHandle(STD_OUTPUT_HANDLE)) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  // Fails when input or output is redirected, before anything in the console has been changed.
  if (!::GetConsoleMode(input_, &input_mode_) || !::GetConsoleMode(output_, &output_mode_) ||
      !::GetConsoleScreenBufferInfo(output_, &info))
    throw platform::Error(platform::ErrorCode::unusable_terminal, "Standard input and output must be a console", {},
                          {});
  input_code_page_ = ::GetConsoleCP();
  output_code_page_ = ::GetConsoleOutputCP();
  ::GetConsoleCursorInfo(output_, &cursor_info_);
  // Made before the handler that sets it is registered. It is a manual-reset event: once set it
  // stays set, and later waits return at once.
  if (end_event == nullptr) end_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::SetConsoleCtrlHandler(on_control, TRUE);
  save_contents();
  take_over();
  window_ = window();
  size_ = {width_of(window_), height_of(window_)};
  active_ = true;
}

ConsoleTerminal::~ConsoleTerminal() { shutdown(); }

void ConsoleTerminal::shutdown() {
  if (!active_) return;
  active_ = false;
  // While suspended the console has already been given back; restoring again would write old cells
  // over the other program's output.
  if (!suspended_) give_back();
  ::SetConsoleCtrlHandler(on_control, FALSE);
}

SMALL_RECT ConsoleTerminal::window() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output_, &info)) return window_;
  return info.srWindow;
}

void ConsoleTerminal::save_contents() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output_, &info)) return;
  saved_window_ = info.srWindow;
  saved_cursor_ = info.dwCursorPosition;
  const COORD size{static_cast<SHORT>(width_of(saved_window_)), static_cast<SHORT>(height_of(saved_window_))};
  saved_.assign(static_cast<std::size_t>(size.X) * static_cast<std::size_t>(size.Y), CHAR_INFO{});
  // A copy, because the call overwrites it with the area actually read.
  SMALL_RECT area = saved_window_;
  // When the read fails, the empty saved_ makes restore_contents put back only the cursor
  // position.
  if (!::ReadConsoleOutputW(output_, saved_.data(), size, COORD{0, 0}, &area)) saved_.clear();
}

// Written back into the same buffer: wine does not repaint when another
// buffer becomes the active one.
void ConsoleTerminal::restore_contents() {
  if (!saved_.empty()) {
    const COORD size{static_cast<SHORT>(width_of(saved_window_)), static_cast<SHORT>(height_of(saved_window_))};
    SMALL_RECT area = saved_window_;
    ::WriteConsoleOutputW(output_, saved_.data(), size, COORD{0, 0}, &area);
  }
  ::SetConsoleCursorPosition(output_, saved_cursor_);
}

void ConsoleTerminal::take_over() {
  ::SetConsoleMode(input_, input_mode);
  // The children (cmd.exe with mrun.bat, a shell) read and write code page 850 too.
  ::SetConsoleCP(platform::win32::text_code_page);
  ::SetConsoleOutputCP(platform::win32::text_code_page);
  // Empty differs from both true and false, so the next present sets the cursor's visibility in
  // any case.
  cursor_visible_.reset();
}

void ConsoleTerminal::give_back() {
  restore_contents();
  ::SetConsoleCursorInfo(output_, &cursor_info_);
  ::SetConsoleMode(input_, input_mode_);
  ::SetConsoleMode(output_, output_mode_);
  ::SetConsoleCP(input_code_page_);
  ::SetConsoleOutputCP(output_code_page_);
}

Size ConsoleTerminal::size() { return size_; }

void ConsoleTerminal::present(const Screen& screen, Cursor cursor) {
  if (!active_ || suspended_) return;
  // Without an earlier screen of the same size there is nothing to compare cell by cell.
  const bool whole = repaint_ || !shown_ || shown_->width() != screen.width() || shown_->height() != screen.height();
  const int width = std::min(screen.width(), size_.width);
  const int height = std::min(screen.height(), size_.height);
  std::vector<CHAR_INFO> row;
  for (int y = 0; y < height; ++y) {
    // One write for the changed stretch of each row.
    int first = 0;
    int last = width - 1;
    // If only columns 5 and 9 changed, first stops at 5 and last at 9, and all five cells go out.
    // In an unchanged row first reaches width, past last, and the row is skipped.
    if (!whole) {
      while (first < width && screen.at(first, y) == shown_->at(first, y)) ++first;
      while (last >= first && screen.at(last, y) == shown_->at(last, y)) --last;
    }
    if (first > last) continue;
    row.clear();
    for (int x = first; x <= last; ++x) row.push_back(win32::cell_info(screen.at(x, y)));
    // The window may be scrolled within its buffer: with window_.Top at 100, screen row 3 is
    // buffer row 103.
    SMALL_RECT area{static_cast<SHORT>(window_.Left + first), static_cast<SHORT>(window_.Top + y),
                    static_cast<SHORT>(window_.Left + last), static_cast<SHORT>(window_.Top + y)};
    ::WriteConsoleOutputW(output_, row.data(), COORD{static_cast<SHORT>(row.size()), 1}, COORD{0, 0}, &area);
  }
  // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
  cursor.x = std::clamp(cursor.x, 0, std::max(width - 1, 0));
  cursor.y = std::clamp(cursor.y, 0, std::max(height - 1, 0));
  if (cursor_visible_ != cursor.visible) {
    CONSOLE_CURSOR_INFO info = cursor_info_;
    info.bVisible = cursor.visible ? TRUE : FALSE;
    ::SetConsoleCursorInfo(output_, &info);
    cursor_visible_ = cursor.visible;
  }
  if (whole || cursor.x != shown_cursor_.x || cursor.y != shown_cursor_.y)
    ::SetConsoleCursorPosition(
        output_, COORD{static_cast<SHORT>(window_.Left + cursor.x), static_cast<SHORT>(window_.Top + cursor.y)});
  // Replaced only now, since the comparisons above need the former screen.
  shown_ = screen;
  shown_cursor_ = cursor;
  repaint_ = false;
}

bool ConsoleTerminal::poll_input(int timeout_ms) {
  const HANDLE handles[] = {input_, end_event};
  const DWORD ready = ::WaitForMultipleObjects(2, handles, FALSE, timeout_ms < 0 ? INFINITE : DWORD(timeout_ms));
  // The end event comes second in handles, so it wakes the wait without a read that could block on
  // empty input.
  if (ready == WAIT_OBJECT_0) {
    INPUT_RECORD records[64];
    DWORD count = 0;
    if (::ReadConsoleInputW(input_, records, 64, &count)) {
      for (DWORD i = 0; i < count; ++i) {
        for (Event event : decoder_.decode(records[i])) {
          // Mouse records carry buffer positions: with window_.Top at 100, row 105 becomes screen
          // row 5.
          if (event.kind == Event::Kind::Click) {
            event.x -= window_.Left;
            event.y -= window_.Top;
          }
          // A buffer-size record only wakes the loop: the window's size, below, is the screen's.
          if (event.kind != Event::Kind::Resize) queue_.push_back(event);
        }
      }
    }
  }
  // The window's size is the screen's, whether or not its buffer changed with it.
  const SMALL_RECT now = window();
  // A window that only scrolled counts too: its cells now lie elsewhere in the buffer and must all
  // be sent again.
  if (width_of(now) != size_.width || height_of(now) != size_.height || now.Left != window_.Left ||
      now.Top != window_.Top) {
    window_ = now;
    size_ = {width_of(now), height_of(now)};
    repaint_ = true;
    queue_.push_back(Event::resize(size_.width, size_.height));
  }
  // True only when the time ran out; false does not promise an event, as a record may decode to
  // none.
  return ready == WAIT_TIMEOUT;
}

bool ConsoleTerminal::pending() {
  if (!active_) return false;
  if (end_signal == 0 && queue_.empty()) poll_input(0);
  return end_signal != 0 || !queue_.empty();
}

std::optional<Event> ConsoleTerminal::wait_event(int timeout_ms) {
  // After shutdown a loop still asking for events is told to end instead of waiting.
  if (!active_) return Event::signal(SIGTERM);
  const EventSources sources{
      .queue = queue_,
      .end_signal = [] { return end_signal.load(); },
      .poll = [this](int wait_ms) { return poll_input(wait_ms); },
  };
  return next_event(sources, timeout_ms);
}

void ConsoleTerminal::suspend() {
  if (!active_ || suspended_) return;
  give_back();
  suspended_ = true;
}

void ConsoleTerminal::repaint() { repaint_ = true; }

void ConsoleTerminal::resume() {
  if (!active_ || !suspended_) return;
  // What the other program left is the console's own from now on.
  save_contents();
  take_over();
  suspended_ = false;
  // The other program may have written over the cells, so shown_ no longer tells what is there.
  repaint_ = true;
  window_ = window();
  size_ = {width_of(window_), height_of(window_)};
}

void ConsoleTerminal::beep() { ::MessageBeep(MB_OK); }

}  // namespace ui
