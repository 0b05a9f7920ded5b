#pragma once
// The system log of who ran what: launches, shells, saves, password changes
// and fatal errors, one line each, never a password.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogFacility {
  User,      // launches, shells, saves, fatal errors
  AuthPriv,  // password changes
};

struct LogField {
  std::string_view key;  // empty for a word of its own ("save ... title")
  std::string value;
};

// A value as a log line shows it: control characters as ^X (and ^?), bytes
// above 127 as \xHH; in double quotes, with " and \ escaped by a backslash,
// when it holds a blank, a quote or a backslash (\xHH too), or is empty, so
// that a shell-like reader (Python's shlex) reads each value as one word.
std::string log_value(std::string_view bytes);
// One line: the event word, then key=value (or the word) for each field in order.
std::string log_line(std::string_view event, const std::vector<LogField>& fields);

class EventLog {
 public:
  virtual ~EventLog() = default;

  // Logs an event: its word, the session's fields (user=, tty=, from=), then its own.
  void log(LogFacility facility, std::string_view event, const std::vector<LogField>& fields = {});

 protected:
  explicit EventLog(std::vector<LogField> session) : session_(std::move(session)) {}
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  // Sends a whole line on.
  virtual void write(LogFacility facility, const std::string& line) = 0;

 private:
  std::vector<LogField> session_;
};

// A new session's id: unique among the logins of this host, made of letters
// and digits only, so that a search for session=ID finds just its lines.
std::string new_session_id();

// An id as new_session_id makes them: 1 to 64 ASCII letters and digits, so
// that it can neither forge a field of a line nor hide in another id.
bool valid_session_id(std::string_view text);

// What the loop puts in the environment of the programs it starts: the
// session's id, for the lines those programs log.
constexpr const char* session_variable = "ZMENU_SESSION";

// The session this process runs in, from the environment the loop gave it;
// empty when there is none or its value is not a valid id.
std::string inherited_session_id();

// The session's fields of this process: session= when an id is given, the
// user of its real uid (never $USER, which the user sets; on Windows the
// token's account), the terminal of standard input (not on Windows), the
// client address of SSH_CONNECTION when that is set; each where it applies.
std::vector<LogField> session_fields(std::string_view session_id = {});

// The client address of SSH_CONNECTION ("client port server port"), which
// the SSH servers of both systems set; empty when it is not set.
std::string ssh_client_address();

// syslog(3) with the program's ident ("zmenu", "zmenu-loop", "zmenu-cfg");
// on Windows the Event Log's source "zmenu", each line behind its program's
// ident as syslog shows it. A log that cannot be opened keeps nothing.
class SystemLog final : public EventLog {
 public:
  explicit SystemLog(std::string_view ident = "zmenu", std::vector<LogField> session = session_fields());
  ~SystemLog() override;

 protected:
  void write(LogFacility facility, const std::string& line) override;

 private:
  std::string ident_;  // syslog keeps the pointer it is given
#ifdef _WIN32
  void* source_ = nullptr;           // the event source's handle, null when it did not open
  std::vector<unsigned char> user_;  // the process user's SID, the event's User
#endif
};

#ifdef _WIN32
// How the Windows Event Log files a line: its event id (1 for what the menu's
// users do, 2 for password checks and changes, as README.txt says) and its one
// insertion string, "ident: line" in UTF-16, cut to the Event Log's limit.
struct WindowsEvent {
  unsigned long id;
  std::wstring text;
};
WindowsEvent windows_event(std::string_view ident, LogFacility facility, std::string_view line);
#endif

}  // namespace platform
