/*
 * Builds the text of a log line and checks the session values taken from the environment.
 * EventLog::log puts the session's fields before the event's own, log_line joins them into words,
 * passing each value through log_value, and the finished line goes to the subclass's write. Only
 * values are escaped: the event word and the keys go in as given, so a caller must keep blanks and
 * control characters out of them.
 */
#include <cstdlib>
#include <utility>

#include "platform/event_log.hpp"

namespace platform {

std::string log_value(std::string_view bytes) {
  constexpr char hex[] = "0123456789ABCDEF";
  bool quoted = bytes.empty();
  std::string shown;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32) {
      shown += '^';
      // A tab, 9, becomes 73, the letter I, and so shows as ^I.
      shown += static_cast<char>(byte + 64);
    } else if (byte == 127) {
      shown += "^?";
    } else if (byte > 127) {
      shown += "\\x";
      quoted = true;  // the backslash, read unquoted, would escape the x
      shown += hex[byte >> 4];
      shown += hex[byte & 15];
    } else {
      // Each of these would end or change the word for a shell-like reader.
      if (c == ' ' || c == '"' || c == '\'' || c == '\\') quoted = true;
      shown += c;
    }
  }
  if (!quoted) return shown;
  // This pass runs over shown, not bytes, so the backslash put before a high byte is doubled too:
  // byte 0x82 ends up as \\x82 between the quotes.
  std::string out = "\"";
  for (const char c : shown) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

bool valid_session_id(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  // Not isalnum: a single-byte locale takes bytes above 127 for letters.
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

std::string inherited_session_id() {
  const char* id = std::getenv(session_variable);
  return id != nullptr && valid_session_id(id) ? std::string(id) : std::string();
}

std::string log_line(std::string_view event, const std::vector<LogField>& fields) {
  std::string line(event);
  for (const LogField& field : fields) {
    line += ' ';
    if (!field.key.empty()) {
      line += field.key;
      line += '=';
    }
    line += log_value(field.value);
  }
  return line;
}

std::string ssh_client_address() {
  const char* connection = std::getenv("SSH_CONNECTION");
  if (connection == nullptr) return {};
  const std::string_view text = connection;
  // Without a blank, find gives npos and substr takes the whole text.
  return std::string(text.substr(0, text.find(' ')));
}

void EventLog::log(LogFacility facility, std::string_view event, const std::vector<LogField>& fields) {
  // A copy, so that one event's fields never stay behind in the session's for the next.
  std::vector<LogField> all = session_;
  all.insert(all.end(), fields.begin(), fields.end());
  write(facility, log_line(event, all));
}

}  // namespace platform
