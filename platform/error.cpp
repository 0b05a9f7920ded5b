/*
 * Turns errno values into short messages for the user and throws them as an Error that carries the
 * file's name.
 */
#include "platform/error.hpp"

#include <cerrno>

namespace platform {

std::string errno_message(int error_number) {
  switch (error_number) {
    case ENOENT: return "File not found";
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return "Permission denied";
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return "Disk full";
    case EFBIG: return "File too large";
    case ENOMEM: return "Out of memory";
    case EMFILE:
    case ENFILE: return "Too many files";
    case EIO: return "Device I/O error";
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return "Path not found";
    // A value without a case of its own still gets a message: EISDIR, which the POSIX file code
    // throws for anything but a plain file, ends up here.
    default: return "Path/File access error";
  }
}

void throw_errno(int error_number, const std::string& file) {
  // Most often a size limit set for the session, not the file system's own.
  const char* hint = error_number == EFBIG ? "the file would be larger than this process may write (ulimit -f)" : "";
  throw Error(errno_message(error_number), file, hint);
}

}  // namespace platform
