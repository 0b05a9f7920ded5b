#pragma once
// The run-time error that ends the system with the fatal report.

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// The kinds of run-time error; what a caller compares. Each has the system's
// own message (error_message).
enum class ErrorCode {
  file_not_found,
  input_past_end,
  permission_denied,
  path_file_access,
  path_not_found,
  disk_full,
  file_too_large,
  too_many_files,
  device_io,
  out_of_memory,
  illegal_function_call,
  invalid_property_value,
  unusable_terminal,  // its message is the backend's own
};

// The system's message for a kind of error ("File not found", "Disk full", ...).
std::string error_message(ErrorCode code);

// An untrapped run-time error: its message is the system's own ("File not
// found", "Disk full", ...), file names the file involved, if any, and hint
// tells a person how to mend it, if there is more to say.
class Error : public std::runtime_error {
 public:
  // An error with its kind's own message.
  explicit Error(ErrorCode code, std::string file = {}, std::string hint = {})
      : Error(code, error_message(code), std::move(file), std::move(hint)) {}
  // An error in words of its own (a terminal that cannot be used says why).
  Error(ErrorCode code, const std::string& message, std::string file, std::string hint)
      : std::runtime_error(message), code_(code), file_(std::move(file)), hint_(std::move(hint)) {}

  ErrorCode code() const noexcept { return code_; }
  const std::string& file() const noexcept { return file_; }
  const std::string& hint() const noexcept { return hint_; }

 private:
  ErrorCode code_;
  std::string file_;
  std::string hint_;
};

// A fault of the program itself (a bug of ours, not a file's or the
// system's), reported as every run-time error is: the fatal report and
// status 255. Its message is the system's own ("Illegal function call", or
// "Invalid property value" for a list row that is not there); detail says
// which fault it was, on the report's second line.
class ProgramFault : public Error {
 public:
  explicit ProgramFault(const std::string& detail, ErrorCode code = ErrorCode::illegal_function_call)
      : Error(code, {}, "a fault of zmenu itself: " + detail), detail_(detail) {}

  const std::string& detail() const noexcept { return detail_; }

 private:
  std::string detail_;
};

// The kind of error an errno value is.
ErrorCode errno_code(int error_number);
// Returns the system's message for an errno value ("Permission denied", ...).
std::string errno_message(int error_number);

// Throws the Error for an errno value, naming the file.
[[noreturn]] void throw_errno(int error_number, const std::string& file);

// "FILE: MESSAGE", or the message alone when no file is named.
std::string error_text(const std::string& message, const std::string& file);
// What a program prints for an error on standard error: "PROGRAM: TEXT" and,
// when there is a hint, "PROGRAM: HINT", each line ended.
std::string error_report(std::string_view program, const std::string& message, const std::string& file = {},
                         const std::string& hint = {});

}  // namespace platform
