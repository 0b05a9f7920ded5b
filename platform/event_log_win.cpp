#include <windows.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "platform/event_log.hpp"
#include "platform/win32.hpp"

namespace platform {

namespace {

// One source for the three programs: each line names its own program.
constexpr wchar_t event_source[] = L"zmenu";
// The longest insertion string ReportEventW takes.
constexpr std::size_t max_event_text = 31839;
// The longest account name (UNLEN) and its nul.
constexpr DWORD max_user_name = 256 + 1;

// The process user's SID, so that Event Viewer's User column and a filter by
// user show who it was; empty when the token cannot be read.
std::vector<unsigned char> process_user_sid() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  std::vector<unsigned char> sid;
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size != 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    PSID user = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
    if (::IsValidSid(user)) {
      const auto* bytes = static_cast<const unsigned char*>(user);
      sid.assign(bytes, bytes + ::GetLengthSid(user));
    }
  }
  ::CloseHandle(token);
  return sid;
}

}  // namespace

std::string new_session_id() {
  char id[32];
  std::snprintf(id, sizeof id, "%llx%lx", static_cast<unsigned long long>(std::time(nullptr)),
                static_cast<unsigned long>(::GetCurrentProcessId()));
  return id;
}

std::vector<LogField> session_fields(std::string_view session_id) {
  std::vector<LogField> fields;
  if (!session_id.empty()) fields.push_back({"session", std::string(session_id)});
  // The token's account, never %USERNAME%, which the user sets.
  wchar_t name[max_user_name];
  DWORD size = max_user_name;
  if (::GetUserNameW(name, &size) && size > 1)
    fields.push_back({"user", win32::narrow(std::wstring_view(name, size - 1), CP_UTF8)});
  // Windows' OpenSSH server sets SSH_CONNECTION as the POSIX ones do.
  if (std::string from = ssh_client_address(); !from.empty()) fields.push_back({"from", std::move(from)});
  return fields;
}

WindowsEvent windows_event(std::string_view ident, LogFacility facility, std::string_view line) {
  std::wstring text;
  text.reserve(ident.size() + 2 + line.size());
  // Byte for byte (the line is ASCII, as log_value spells it), so that no
  // byte is lost or changed on the way.
  for (const char c : ident) text += static_cast<wchar_t>(static_cast<unsigned char>(c));
  text += L": ";
  for (const char c : line) text += static_cast<wchar_t>(static_cast<unsigned char>(c));
  if (text.size() > max_event_text) text.resize(max_event_text);
  return {facility == LogFacility::AuthPriv ? 2ul : 1ul, std::move(text)};
}

SystemLog::SystemLog(std::string_view ident, std::vector<LogField> session)
    : EventLog(std::move(session)),
      ident_(ident),
      source_(::RegisterEventSourceW(nullptr, event_source)),
      user_(process_user_sid()) {}

SystemLog::~SystemLog() {
  if (source_ != nullptr) ::DeregisterEventSource(source_);
}

void SystemLog::write(LogFacility facility, const std::string& line) {
  if (source_ == nullptr) return;
  const WindowsEvent event = windows_event(ident_, facility, line);
  const wchar_t* strings[] = {event.text.c_str()};
  // A line the log refuses is lost, never the program's end.
  ::ReportEventW(source_, EVENTLOG_INFORMATION_TYPE, 0, event.id, user_.empty() ? nullptr : user_.data(), 1, 0, strings,
                 nullptr);
}

}  // namespace platform
