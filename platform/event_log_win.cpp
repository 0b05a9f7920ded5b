#include <windows.h>

#include <cstdio>
#include <ctime>
#include <utility>

#include "platform/event_log.hpp"

namespace platform {

// Windows has no syslog; its event log needs a registered source, which a
// copied zmenu.exe has not: the lines go nowhere.
std::string new_session_id() {
  char id[32];
  std::snprintf(id, sizeof id, "%llx%lx", static_cast<unsigned long long>(std::time(nullptr)),
                static_cast<unsigned long>(::GetCurrentProcessId()));
  return id;
}

std::vector<LogField> session_fields(std::string_view session_id) {
  std::vector<LogField> fields;
  if (!session_id.empty()) fields.push_back({"session", std::string(session_id)});
  return fields;
}

SystemLog::SystemLog(std::string_view ident, std::vector<LogField> session)
    : EventLog(std::move(session)), ident_(ident) {}

SystemLog::~SystemLog() = default;

void SystemLog::write(LogFacility, const std::string&) {}

}  // namespace platform
