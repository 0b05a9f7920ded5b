#include <pwd.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>

#include "platform/event_log.hpp"

namespace platform {

std::string new_session_id() {
  // The time and the process id keep ids apart across boots and within a
  // second; the random part keeps apart two hosts' ids when logs are merged.
  unsigned char random[4] = {};
  if (::getentropy(random, sizeof random) != 0) {
    for (unsigned char& byte : random) byte = 0;
  }
  char id[64];
  std::snprintf(id, sizeof id, "%llx%lx%02x%02x%02x%02x", static_cast<unsigned long long>(std::time(nullptr)),
                static_cast<unsigned long>(::getpid()), random[0], random[1], random[2], random[3]);
  return id;
}

std::vector<LogField> session_fields(std::string_view session_id) {
  std::vector<LogField> fields;
  if (!session_id.empty()) fields.push_back({"session", std::string(session_id)});
  const uid_t uid = ::getuid();
  const passwd* account = ::getpwuid(uid);
  fields.push_back({"user", account != nullptr ? std::string(account->pw_name) : std::to_string(uid)});
  // Named as the loop and the system's own logs name it: pts/3, tty1.
  if (const char* terminal = ::ttyname(STDIN_FILENO)) {
    const std::string_view name = terminal;
    fields.push_back({"tty", std::string(name.starts_with("/dev/") ? name.substr(5) : name)});
  }
  if (std::string from = ssh_client_address(); !from.empty()) fields.push_back({"from", std::move(from)});
  return fields;
}

SystemLog::SystemLog(std::string_view ident, std::vector<LogField> session)
    : EventLog(std::move(session)), ident_(ident) {
  ::openlog(ident_.c_str(), LOG_PID, LOG_USER);
}

SystemLog::~SystemLog() { ::closelog(); }

void SystemLog::write(LogFacility facility, const std::string& line) {
  // The facility given here takes precedence over the default set by openlog().
  const int priority = facility == LogFacility::AuthPriv ? LOG_AUTHPRIV | LOG_NOTICE : LOG_USER | LOG_INFO;
  ::syslog(priority, "%s", line.c_str());
}

}  // namespace platform
