/*
 * Collects who runs the process and passes finished lines to syslog. The constructor reads the
 * session's fields once, and every line of that object then carries the same ones.
 */
#include <pwd.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/event_log.hpp"

namespace platform {

std::vector<LogField> session_fields() {
  std::vector<LogField> fields;
  const uid_t uid = ::getuid();
  const passwd* account = ::getpwuid(uid);
  // A uid without an account entry is logged as its number. The name is copied because getpwuid()
  // may reuse its storage.
  fields.push_back({"user", account != nullptr ? std::string(account->pw_name) : std::to_string(uid)});
  // Named as the loop and the system's own logs name it: pts/3, tty1.
  if (const char* terminal = ::ttyname(STDIN_FILENO)) {
    const std::string_view name = terminal;
    fields.push_back({"tty", std::string(name.starts_with("/dev/") ? name.substr(5) : name)});
  }
  if (const char* connection = std::getenv("SSH_CONNECTION"); connection != nullptr && *connection != '\0') {
    const std::string_view text = connection;
    // The client address ends at the first blank; without one, find() gives npos and the whole
    // text is taken.
    fields.push_back({"from", std::string(text.substr(0, text.find(' ')))});
  }
  return fields;
}

SystemLog::SystemLog() : EventLog(session_fields()) { ::openlog("zmenu", LOG_PID, LOG_USER); }

SystemLog::~SystemLog() { ::closelog(); }

void SystemLog::write(LogFacility facility, const std::string& line) {
  // The facility given here takes precedence over the default set by openlog().
  const int priority = facility == LogFacility::AuthPriv ? LOG_AUTHPRIV | LOG_NOTICE : LOG_USER | LOG_INFO;
  ::syslog(priority, "%s", line.c_str());
}

}  // namespace platform
