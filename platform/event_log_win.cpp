#include "platform/event_log.hpp"

namespace platform {

// Windows has no syslog; its event log needs a registered source, which a
// copied zmenu.exe has not: the lines go nowhere.
std::vector<LogField> session_fields() { return {}; }

SystemLog::SystemLog() : EventLog(session_fields()) {}

SystemLog::~SystemLog() = default;

void SystemLog::write(LogFacility, const std::string&) {}

}  // namespace platform
