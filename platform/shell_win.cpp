#include <windows.h>

#include <cerrno>
#include <string>

#include "platform/error.hpp"
#include "platform/shell.hpp"
#include "platform/win32.hpp"

namespace platform {

namespace {

[[noreturn]] void fail_start(DWORD error) {
  throw Error(win32::errno_of(error) == ENOMEM ? ErrorCode::out_of_memory : ErrorCode::illegal_function_call);
}

std::wstring comspec() {
  wchar_t buffer[MAX_PATH * 2];
  const DWORD length = ::GetEnvironmentVariableW(L"COMSPEC", buffer, MAX_PATH * 2);
  if (length > 0 && length < MAX_PATH * 2) return std::wstring(buffer, length);
  return L"cmd.exe";
}

// Ctrl-C and Ctrl-Break are the child's while it runs; this process stays.
BOOL WINAPI ignore_interrupt(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

// Runs the command line and waits for its process. The application name is
// left out, so that a bare "cmd.exe" is found on the search path.
void run(std::wstring command_line) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ::SetConsoleCtrlHandler(ignore_interrupt, TRUE);
  if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
    const DWORD error = ::GetLastError();
    ::SetConsoleCtrlHandler(ignore_interrupt, FALSE);
    fail_start(error);
  }
  ::CloseHandle(process.hThread);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::CloseHandle(process.hProcess);
  ::SetConsoleCtrlHandler(ignore_interrupt, FALSE);
}

std::wstring quoted(const std::wstring& program) { return L"\"" + program + L"\""; }

}  // namespace

std::string SystemCommandInterpreter::program() { return win32::narrow(comspec(), CP_ACP); }

void SystemCommandInterpreter::run_interactive() { run(quoted(comspec())); }

// "/s /c" followed by the line in quotes hands the line over exactly as it
// stands, quotes and all.
void SystemCommandInterpreter::run_command(const std::string& line) {
  run(quoted(comspec()) + L" /s /c \"" + win32::widen(line, win32::text_code_page) + L"\"");
}

// cmd.exe takes lines of up to 8191 characters; zmenu-loop wraps a
// script's line in its own words (cmd /d /s /c "...", 16 characters) first.
std::size_t SystemCommandInterpreter::longest_launch_line() const { return 8191 - 16; }

}  // namespace platform
