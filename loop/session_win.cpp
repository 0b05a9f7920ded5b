#include <windows.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "loop/launch_script.hpp"
#include "loop/lockdown_environment.hpp"
#include "loop/session.hpp"
#include "loop/session_common.hpp"
#include "loop/shown.hpp"
#include "platform/event_log.hpp"
#include "platform/win32.hpp"

namespace loop {

namespace {

using platform::win32::text_code_page;
using platform::win32::widen;

constexpr const wchar_t* folder_prefix = L"zmenu-loop-";
constexpr const wchar_t* lock_name = L"session.lock";
constexpr std::size_t longest_script = 64 * 1024;

std::wstring utf16(const std::string& utf8) { return widen(utf8, CP_UTF8); }

std::wstring own_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L"\\/"));
}

// zmenu.exe beside this program, else the one the system finds.
std::wstring find_zmenu() {
  const std::wstring beside = own_folder() + L"\\zmenu.exe";
  const DWORD attributes = ::GetFileAttributesW(beside.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return beside;
  return L"zmenu.exe";
}

// A word of a command line, as the C runtime's parser reads it back.
std::wstring quoted(const std::wstring& word) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

std::wstring interpreter() {
  std::wstring comspec(32768, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(L"COMSPEC", comspec.data(), static_cast<DWORD>(comspec.size()));
  if (length == 0 || length >= comspec.size()) return L"cmd.exe";
  comspec.resize(length);
  return comspec;
}

std::string joined(const std::vector<std::string>& lists) {
  std::string all;
  for (const std::string& list : lists) all += (all.empty() ? "" : ",") + list;
  return all;
}

// What a console control event must undo, from the handler's own thread.
struct Cleanup {
  std::atomic<bool> done{false};
  std::wstring folder;
  HANDLE lock = INVALID_HANDLE_VALUE;
  HANDLE child = nullptr;
  platform::EventLog* log = nullptr;  // the session's, for its end
  UINT input_code_page = 0;
  UINT output_code_page = 0;

  void run() {
    if (done.exchange(true)) return;
    if (lock != INVALID_HANDLE_VALUE) ::CloseHandle(lock);
    if (!folder.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
    if (input_code_page != 0) ::SetConsoleCP(input_code_page);
    if (output_code_page != 0) ::SetConsoleOutputCP(output_code_page);
  }
};

Cleanup cleanup;

// Ctrl-C is the running program's (the console sends it to both); Ctrl-Break,
// a closed window, logoff and shutdown end the session, and the system ends
// the process once the handler returns: the folder and the code page are put
// right here.
BOOL WINAPI on_console_event(DWORD event) {
  if (event == CTRL_C_EVENT) return TRUE;
  if (HANDLE child = cleanup.child) ::TerminateProcess(child, 128 + 1);
  if (platform::EventLog* log = cleanup.log; log != nullptr && !cleanup.done) {
    const char* reason = event == CTRL_BREAK_EVENT      ? "ctrl-break"
                         : event == CTRL_LOGOFF_EVENT   ? "logoff"
                         : event == CTRL_SHUTDOWN_EVENT ? "shutdown"
                                                        : "console-closed";
    log->log(platform::LogFacility::User, "session-end", {{"reason", reason}});
  }
  cleanup.run();
  ::ExitProcess(event == CTRL_BREAK_EVENT ? 130 : 129);
}

// Removes the folders of this user's sessions that have ended: a live one
// holds its lock file open, and a folder without one is left for a minute
// (a session may be about to make it).
void remove_stale_folders(const std::filesystem::path& temp) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(temp, error)) {
    const std::wstring name = entry.path().filename().wstring();
    if (!name.starts_with(folder_prefix) || !entry.is_directory(error)) continue;
    const std::filesystem::path lock = entry.path() / lock_name;
    bool ended = ::DeleteFileW(lock.c_str()) != 0;
    if (!ended && ::GetLastError() == ERROR_FILE_NOT_FOUND) {
      const auto written = std::filesystem::last_write_time(entry.path(), error);
      ended = !error && std::filesystem::file_time_type::clock::now() - written > std::chrono::minutes(1);
    }
    if (ended) std::filesystem::remove_all(entry.path(), error);
  }
}

// A fresh folder under %TEMP%, with the lock file that says it is in use.
bool make_private() {
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) return false;
  const std::filesystem::path base(std::wstring(temp, length));
  remove_stale_folders(base);
  for (int attempt = 0; attempt < 50; ++attempt) {
    const std::wstring name = folder_prefix + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(::GetTickCount64() + static_cast<unsigned>(attempt));
    const std::wstring folder = (base / name).wstring();
    if (!::CreateDirectoryW(folder.c_str(), nullptr)) continue;
    cleanup.folder = folder;
    cleanup.lock = ::CreateFileW((folder + L"\\" + lock_name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    return true;
  }
  return false;
}

// Runs a command line and waits for it; its exit status.
int run(std::wstring command_line) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::fflush(nullptr);
  if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 127 : 126;
  }
  ::CloseHandle(process.hThread);
  cleanup.child = process.hProcess;
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 255;
  ::GetExitCodeProcess(process.hProcess, &status);
  cleanup.child = nullptr;
  ::CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

// The time to read a message before the menu covers it. A console is read a
// key at a time, so that Enter ends the wait whether it comes as CR or as LF
// (wine's console on a terminal can hand it over as LF, which a line read
// takes for a character of the line).
void pause() {
  std::fputs("Press Enter to go back to the menu. ", stderr);
  std::fflush(stderr);
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input != INVALID_HANDLE_VALUE && ::GetConsoleMode(input, &mode)) {
    ::SetConsoleMode(input, ENABLE_PROCESSED_INPUT);
    wchar_t key = 0;
    DWORD got = 0;
    while (::ReadConsoleW(input, &key, 1, &got, nullptr) && got == 1 && key != L'\r' && key != L'\n') {
    }
    ::SetConsoleMode(input, mode);
    std::fputs("\n", stderr);
    return;
  }
  char line[256];
  if (std::fgets(line, sizeof line, stdin) == nullptr) std::fputs("\n", stderr);
}

class Session {
 public:
  Session(const Options& options, bool shell_off) : options_(options), shell_off_(shell_off) {}
  int run_loop();

 private:
  int finish(const char* reason, int status) {
    cleanup.log = nullptr;  // the end is logged here, not again by a late console event
    if (status == 0) {
      log("session-end", {{"reason", reason}});
    } else {
      log("session-end", {{"reason", reason}, {"status", std::to_string(status)}});
    }
    return status;
  }
  void log(const char* event, std::initializer_list<platform::LogField> fields) {
    log_.log(platform::LogFacility::User, event, fields);
  }
  std::wstring zmenu_command_line() const;
  void carry_out(const std::string& script);
  void refuse(const char* reason, const std::string& directory, const std::string& program, const std::string& why) {
    log("launch-failed", {{"reason", reason}, {"dir", directory}, {"program", program}});
    say(why);
    pause();
  }

  const Options& options_;
  bool shell_off_;
  std::string id_ = platform::new_session_id();
  platform::SystemLog log_{"zmenu-loop", platform::session_fields(id_)};
  std::wstring home_;
  std::wstring script_;
};

std::wstring Session::zmenu_command_line() const {
  std::wstring line = quoted(find_zmenu());
  if (!options_.disabled.empty()) line += L" " + quoted(utf16("--disable=" + joined(options_.disabled)));
  if (options_.idle_minutes > 0) line += L" --idle-timeout=" + std::to_wstring(options_.idle_minutes);
  if (options_.still_clock) line += L" --still-clock";
  line += L" --session=" + utf16(id_);
  return line + L" " + quoted(L"--launch-script=" + script_);
}

void Session::carry_out(const std::string& text) {
  const std::optional<Launch> launch = text.size() <= longest_script ? read_launch_script(text) : std::nullopt;
  if (!launch) {
    log("launch-failed", {{"reason", "bad-script"}});
    say("mrun.bat is not a launch script of four lines; nothing was run");
    pause();
    return;
  }
  // Leading blanks are no part of the path, as cd reads it; blanks only
  // leave the program in the menu folder, as "cd" alone changes nothing.
  const std::size_t first = launch->directory.find_first_not_of(' ');
  const std::string directory = first == std::string::npos ? "" : launch->directory.substr(first);
  const char* const no_folder = "cannot change to the entry's directory; nothing was run";
  if (!directory.empty()) {
    // cmd cannot make a \\server\share path its current folder (a drive
    // letter mapped to it can be).
    if (directory.starts_with("\\\\") || !::SetCurrentDirectoryW(widen(directory, text_code_page).c_str())) {
      refuse(directory.starts_with("\\\\") ? "directory-unc" : "directory-missing", directory, launch->program,
             no_folder);
      return;
    }
  }
  // The program line goes to a cmd.exe of its own, as the line of a batch
  // file would: its own words (&, %VAR%) are that cmd's to read.
  // The program's environment holds the session's id, for the lines it logs;
  // zmenu's does not (it has --session).
  const std::wstring session_variable = utf16(platform::session_variable);
  ::SetEnvironmentVariableW(session_variable.c_str(), utf16(id_).c_str());
  const ULONGLONG started = ::GetTickCount64();
  const int status =
      launch->program.empty()
          ? 0
          : run(quoted(interpreter()) + L" /d /s /c \"" + widen(launch->program, text_code_page) + L"\"");
  ::SetEnvironmentVariableW(session_variable.c_str(), nullptr);
  log("end", {{"status", std::to_string(status)},
              {"seconds", std::to_string((::GetTickCount64() - started) / 1000)},
              {"program", launch->program}});
  if (status != 0) {
    say("the program ended with status " + std::to_string(status));
    pause();
  }
}

int Session::run_loop() {
  cleanup.log = &log_;
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
  // The texts of the menu and of mrun.bat are code page 850, and the
  // programs run with it; the console's own is given back at the end.
  cleanup.input_code_page = ::GetConsoleCP();
  cleanup.output_code_page = ::GetConsoleOutputCP();
  ::SetConsoleCP(text_code_page);
  ::SetConsoleOutputCP(text_code_page);
  // An id inherited from another session is not this one's.
  ::SetEnvironmentVariableW(utf16(platform::session_variable).c_str(), nullptr);
  if (shell_off_)
    for (const EnvironmentSetting& setting : lockdown_environment())
      ::SetEnvironmentVariableW(utf16(std::string(setting.name)).c_str(),
                                setting.value ? utf16(std::string(*setting.value)).c_str() : nullptr);
  if (!options_.menu_directory.empty() && !::SetCurrentDirectoryW(utf16(options_.menu_directory).c_str())) {
    const bool forbidden = ::GetLastError() == ERROR_ACCESS_DENIED;
    log("session-start", {{"dir", options_.menu_directory}, {"disabled", joined(options_.disabled)}});
    say("the menu directory " + shown(options_.menu_directory) +
        (forbidden ? " may not be entered (Permission denied)" : " does not exist"));
    pause();
    return finish(forbidden ? "menu-directory-forbidden" : "menu-directory-missing", 1);
  }
  home_ = std::filesystem::current_path().wstring();
  log("session-start", {{"dir", platform::win32::narrow(home_, CP_UTF8)},
                        {"disabled", options_.disabled.empty() ? "none" : joined(options_.disabled)}});
  if (!make_private()) {
    say("cannot make a private folder in the temporary folder");
    pause();
    return finish("no-private-directory", 1);
  }
  script_ = cleanup.folder + L"\\mrun.bat";
  const std::wstring zmenu = zmenu_command_line();
  for (;;) {
    if (!::SetCurrentDirectoryW(home_.c_str())) {
      say("cannot go back to the menu directory");
      pause();
      return finish("menu-directory-gone", 1);
    }
    ::DeleteFileW(script_.c_str());
    const int status = run(zmenu);
    if (status == zmenu_idle_status) return finish("idle", 0);
    if (status != 0) {
      say("zmenu ended with status " + std::to_string(status) + "; not starting it again");
      pause();
      return finish("zmenu-failed", status);
    }
    std::string text;
    const HANDLE file = ::CreateFileW(script_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return finish("exit", 0);  // no script: Exit
    char buffer[4096];
    DWORD got = 0;
    while (text.size() <= longest_script && ::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
      text.append(buffer, got);
    ::CloseHandle(file);
    // Read once: the next zmenu writes a new one.
    ::DeleteFileW(script_.c_str());
    if (text.empty()) return finish("exit", 0);
    carry_out(text);
  }
}

}  // namespace

int run_session(const Options& options, bool shell_off) {
  int status = 0;
  {
    Session session(options, shell_off);
    status = session.run_loop();
  }
  ::SetCurrentDirectoryW(std::filesystem::temp_directory_path().c_str());
  cleanup.run();
  return status;
}

int show_version() {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, &inherit, 0)) return 1;
  ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  PROCESS_INFORMATION process{};
  std::wstring line = quoted(find_zmenu()) + L" --version";
  const bool started =
      ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  ::CloseHandle(write_end);
  std::string out;
  char buffer[256];
  DWORD got = 0;
  while (started && ::ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
  ::CloseHandle(read_end);
  DWORD status = 1;
  if (started) {
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
  }
  return print_version(std::move(out), started && status == 0, "zmenu.exe");
}

int run_command(const Options& options, bool shell_off) {
  if (shell_off) return refuse_command(options.command.front());
  std::wstring line = quoted(interpreter()) + L" /d /s /c \"" + utf16(options.command.front()) + L"\"";
  return run(line);
}

}  // namespace loop
