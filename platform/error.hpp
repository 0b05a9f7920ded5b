#pragma once
// The run-time error that ends the system with the fatal report.

#include <stdexcept>
#include <string>

namespace platform {

// An untrapped run-time error: its message is the system's own ("File not
// found", "Disk full", ...), file names the file involved, if any, and hint
// tells a person how to mend it, if there is more to say.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message, std::string file = {}, std::string hint = {})
      : std::runtime_error(message), file_(std::move(file)), hint_(std::move(hint)) {}

  const std::string& file() const noexcept { return file_; }
  const std::string& hint() const noexcept { return hint_; }

 private:
  std::string file_;
  std::string hint_;
};

// A fault of the program itself (a bug of ours, not a file's or the
// system's), reported as every run-time error is: the fatal report and
// status 255. message is the system's own ("Illegal function call", or
// "Invalid property value" for a list row that is not there); detail says
// which fault it was, on the report's second line.
class ProgramFault : public Error {
 public:
  explicit ProgramFault(const std::string& detail, const std::string& message = "Illegal function call")
      : Error(message, {}, "a fault of zmenu itself: " + detail), detail_(detail) {}

  const std::string& detail() const noexcept { return detail_; }

 private:
  std::string detail_;
};

// Returns the system's message for an errno value ("Permission denied", ...).
std::string errno_message(int error_number);

// Throws the Error for an errno value, naming the file.
[[noreturn]] void throw_errno(int error_number, const std::string& file);

}  // namespace platform
