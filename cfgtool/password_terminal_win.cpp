#include <windows.h>

#include <string>

#include "cfgtool/commands.hpp"
#include "cfgtool/password_terminal.hpp"
#include "platform/secret.hpp"

namespace cfgtool {

namespace {

HANDLE input() { return ::GetStdHandle(STD_INPUT_HANDLE); }

// The console's input mode before echo was turned off, for a Ctrl-C or a
// closed window that ends the program while it is off.
DWORD saved_mode = 0;
volatile LONG echo_off = 0;

BOOL WINAPI restore_on_end(DWORD) {
  if (echo_off) ::SetConsoleMode(input(), saved_mode);
  return FALSE;  // the default handler then ends the program
}

bool console_input() {
  DWORD mode = 0;
  return ::GetConsoleMode(input(), &mode) != 0;
}

// Typed characters come from the console as UTF-16 and leave as UTF-8, a
// character at a time; what waits here is wiped once it is taken.
std::string pending;
std::size_t pending_next = 0;

int next_console_byte() {
  if (pending_next < pending.size()) return static_cast<unsigned char>(pending[pending_next++]);
  platform::wipe(pending);
  pending_next = 0;
  wchar_t typed[2] = {};
  DWORD count = 0;
  if (!::ReadConsoleW(input(), typed, 1, &count, nullptr))
    throw CommandError("the console: error " + std::to_string(::GetLastError()));
  if (count == 0) return -1;
  int units = 1;
  if (typed[0] >= 0xD800 && typed[0] < 0xDC00 && ::ReadConsoleW(input(), typed + 1, 1, &count, nullptr) && count == 1)
    units = 2;
  // Ctrl-Z alone, as the console gives it, ends the input.
  if (units == 1 && typed[0] == 0x1A) return -1;
  char bytes[8];
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, typed, units, bytes, sizeof bytes, nullptr, nullptr);
  platform::wipe(typed, sizeof typed);
  pending.assign(bytes, static_cast<std::size_t>(length > 0 ? length : 0));
  platform::wipe(bytes, sizeof bytes);
  // Echo is off, the line end too: it is shown here.
  if (pending == "\n" && echo_off) say("\r\n");
  if (pending.empty()) return next_console_byte();
  return static_cast<unsigned char>(pending[pending_next++]);
}

int next_pipe_byte() {
  unsigned char c = 0;
  DWORD count = 0;
  if (!::ReadFile(input(), &c, 1, &count, nullptr)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return -1;
    throw CommandError("standard input: error " + std::to_string(error));
  }
  return count == 0 ? -1 : static_cast<int>(c);
}

}  // namespace

bool input_is_terminal() { return console_input(); }

NoEcho::NoEcho() {
  if (!::GetConsoleMode(input(), &saved_mode))
    throw CommandError("the console: error " + std::to_string(::GetLastError()));
  ::SetConsoleCtrlHandler(restore_on_end, TRUE);
  echo_off = 1;
  ::SetConsoleMode(input(), (saved_mode | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) & ~ENABLE_ECHO_INPUT);
}

NoEcho::~NoEcho() {
  ::SetConsoleMode(input(), saved_mode);
  echo_off = 0;
  ::SetConsoleCtrlHandler(restore_on_end, FALSE);
}

int next_input_byte() { return console_input() ? next_console_byte() : next_pipe_byte(); }

void say(const std::string& text) {
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace cfgtool
