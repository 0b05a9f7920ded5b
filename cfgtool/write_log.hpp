#pragma once
// The system log's lines of zmenu-cfg: who changed which file, and whether
// it changed; a password change and a password check on authpriv, never the
// password.

#include <string>
#include <string_view>

#include "cfgtool/commands.hpp"
#include "platform/event_log.hpp"

namespace cfgtool {

class WriteLog {
 public:
  // For one run of a command on a file; a command that writes nothing
  // (export, check) logs nothing.
  WriteLog(platform::EventLog& log, std::string_view command, const std::string& path);

  // A write done: changed or unchanged; a dry run wrote nothing and logs nothing.
  void written(const WriteOutcome& outcome, const WriteMode& mode);
  // A write that failed, with the error the user was shown.
  void failed(std::string_view error, const WriteMode& mode);
  // A password checked against the file's (password --verify).
  void checked(bool accepted);

 private:
  void log(std::initializer_list<platform::LogField> fields);

  platform::EventLog& log_;
  std::string command_;
  std::string file_;  // absolute, so that the line names the file wherever it was run
  bool writes_ = false;
  platform::LogFacility facility_ = platform::LogFacility::User;
};

}  // namespace cfgtool
