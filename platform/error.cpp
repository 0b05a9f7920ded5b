/*
 * Sorts errno values into the ErrorCode kinds, gives each kind its fixed text, and lays that text
 * out for a person. errno_code does the sorting, and both errno_message and throw_errno go through
 * it, so moving an errno value to another kind there changes the message shown as well as the kind
 * a caller compares. error_report builds on error_text, so the file prefix has one form. No state
 * is kept between calls.
 */
#include "platform/error.hpp"

#include <cerrno>

namespace platform {

std::string error_message(ErrorCode code) {
  switch (code) {
    case ErrorCode::file_not_found: return "File not found";
    case ErrorCode::input_past_end: return "Input past end of file";
    case ErrorCode::permission_denied: return "Permission denied";
    case ErrorCode::path_file_access: return "Path/File access error";
    case ErrorCode::path_not_found: return "Path not found";
    case ErrorCode::disk_full: return "Disk full";
    case ErrorCode::file_too_large: return "File too large";
    case ErrorCode::too_many_files: return "Too many files";
    case ErrorCode::device_io: return "Device I/O error";
    case ErrorCode::out_of_memory: return "Out of memory";
    case ErrorCode::illegal_function_call: return "Illegal function call";
    case ErrorCode::invalid_property_value: return "Invalid property value";
    case ErrorCode::unusable_terminal: return "Terminal type cannot be used";
  }
  // Reached only by a value that is none of the enumerators, such as a cast integer. Without a
  // default label, a compiler can warn when a new kind has no message.
  return "Illegal function call";
}

ErrorCode errno_code(int error_number) {
  switch (error_number) {
    case ENOENT: return ErrorCode::file_not_found;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return ErrorCode::permission_denied;
    case ENOSPC:
#ifdef EDQUOT
    // Guarded because not every platform defines EDQUOT; a used-up quota counts as a full disk.
    case EDQUOT:
#endif
      return ErrorCode::disk_full;
    case EFBIG: return ErrorCode::file_too_large;
    case ENOMEM: return ErrorCode::out_of_memory;
    case EMFILE:
    case ENFILE: return ErrorCode::too_many_files;
    case EIO: return ErrorCode::device_io;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return ErrorCode::path_not_found;
    // Takes every value not listed above, 0 included, so a caller always gets a kind.
    default: return ErrorCode::path_file_access;
  }
}

std::string errno_message(int error_number) { return error_message(errno_code(error_number)); }

void throw_errno(int error_number, const std::string& file) {
  // Most often a size limit set for the session, not the file system's own.
  const char* hint = error_number == EFBIG ? "the file would be larger than this process may write (ulimit -f)" : "";
  throw Error(errno_code(error_number), file, hint);
}

std::string error_text(const std::string& message, const std::string& file) {
  return file.empty() ? message : file + ": " + message;
}

std::string error_report(std::string_view program, const std::string& message, const std::string& file,
                         const std::string& hint) {
  // Program "zmenu", message "Disk full" and file "a.txt" give "zmenu: a.txt: Disk full".
  std::string report = std::string(program) + ": " + error_text(message, file) + "\n";
  if (!hint.empty()) report += std::string(program) + ": " + hint + "\n";
  return report;
}

}  // namespace platform
