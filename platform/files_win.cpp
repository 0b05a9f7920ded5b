#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cwchar>
#include <filesystem>
#include <random>
#include <string_view>
#include <utility>

#include "platform/error.hpp"
#include "platform/files.hpp"
#include "platform/win32.hpp"

namespace platform {

namespace {

using win32::widen;

// Paths are UTF-8, as the programs' arguments are (program_arguments()).
std::wstring wide_path(std::string_view path) { return widen(path, CP_UTF8); }

class FdSource final : public ByteSource {
 public:
  FdSource(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~FdSource() override { ::_close(fd_); }
  FdSource(const FdSource&) = delete;
  FdSource& operator=(const FdSource&) = delete;

  std::size_t read(char* buffer, std::size_t size) override {
    const int n = ::_read(fd_, buffer, static_cast<unsigned>(std::min<std::size_t>(size, 1 << 20)));
    if (n < 0) throw_errno(errno, path_);
    return static_cast<std::size_t>(n);
  }

 private:
  int fd_;
  std::string path_;
};

// Replaces a file by another in one step. A replace fails while any process
// has the target open (a virus scanner, an editor, a second zmenu reading
// it), so access and sharing errors are retried for a moment.
int move_over(const char* from, const char* to) {
  const std::wstring source = wide_path(from);
  const std::wstring target = wide_path(to);
  DWORD error = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    error = ::GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) break;
    ::Sleep(20);
  }
  errno = win32::errno_of(error);
  return -1;
}

constexpr std::string_view temporary_infix = ".tmp";
constexpr std::size_t temporary_suffix_length = 8;

// Removes what a save cut short by a kill or a power cut left of this file's
// temporaries. Only old ones go: a fresh one may belong to a save under way.
void remove_stale_temporaries(const std::string& target) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  const fs::path file(wide_path(target));
  const std::wstring prefix = file.filename().wstring() + L".tmp";
  const auto cutoff = fs::file_time_type::clock::now() - std::chrono::minutes(10);
  fs::path directory = file.parent_path();
  if (directory.empty()) directory = L".";
  for (const auto& entry : fs::directory_iterator(directory, ignored)) {
    const std::wstring name = entry.path().filename().wstring();
    if (name.size() != prefix.size() + temporary_suffix_length || !name.starts_with(prefix)) continue;
    if (entry.is_regular_file(ignored) && entry.last_write_time(ignored) < cutoff) fs::remove(entry.path(), ignored);
  }
}

std::string temporary_name(const std::string& path) {
  std::random_device random;
  std::string name = path + std::string(temporary_infix);
  constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (std::size_t i = 0; i < temporary_suffix_length; ++i) name += digits[random() % 36];
  return name;
}

// The file a link names, or the path itself when it is no link.
std::string link_target(const std::string& path, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
  const HANDLE file = ::CreateFileW(wide_path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return path;
  wchar_t buffer[MAX_PATH + 8];
  const DWORD length = ::GetFinalPathNameByHandleW(file, buffer, MAX_PATH + 8, FILE_NAME_NORMALIZED);
  ::CloseHandle(file);
  if (length == 0 || length >= MAX_PATH + 8) return path;
  std::wstring_view target(buffer, length);
  if (target.starts_with(L"\\\\?\\")) target.remove_prefix(4);
  return win32::narrow(target, CP_UTF8);
}

// Throws "Permission denied" when the existing file may not be written: the
// read-only attribute (what access() sees), or an access control list that
// refuses writing.
void check_writable(const FileCalls& calls, const std::string& path, const std::string& target) {
  constexpr int write_access = 2;
  if (calls.access(target.c_str(), write_access) != 0) throw_errno(errno, path);
  const HANDLE file =
      ::CreateFileW(wide_path(target).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    ::CloseHandle(file);
    return;
  }
  // Another process holding the file is no refusal: the replace retries.
  if (::GetLastError() == ERROR_ACCESS_DENIED) throw_errno(EACCES, path);
}

int unsupported() {
  errno = ENOSYS;
  return -1;
}

}  // namespace

FileCalls FileCalls::system() {
  return FileCalls{
      .open =
          [](const char* p, int flags, unsigned mode) {
            return ::_wopen(wide_path(p).c_str(), flags | _O_BINARY | _O_NOINHERIT, static_cast<int>(mode & 0600));
          },
      .write =
          [](int fd, const void* b, std::size_t n) {
            return static_cast<long>(::_write(fd, b, static_cast<unsigned>(std::min<std::size_t>(n, 1 << 20))));
          },
      .fsync = [](int fd) { return ::_commit(fd); },
      .close = [](int fd) { return ::_close(fd); },
      .rename = move_over,
      // Windows keeps no owner and mode bits of this kind, no links the way
      // POSIX does and no advisory file locks; replace() and lock() use its
      // attributes and named mutexes instead.
      .fchmod = [](int, unsigned) { return unsupported(); },
      .fchown = [](int, unsigned, unsigned) { return unsupported(); },
      .lstat = [](const char* p, struct stat* info) { return ::stat(p, info); },
      .fstat = [](int fd, struct stat* info) { return ::fstat(fd, info); },
      .readlink = [](const char*, char*, std::size_t) { return static_cast<long>(unsupported()); },
      .access = [](const char* p, int mode) { return ::_waccess(wide_path(p).c_str(), mode); },
      .flock = [](int, int) { return unsupported(); },
  };
}

SystemFileSystem::SystemFileSystem() : SystemFileSystem(FileCalls::system()) {}
SystemFileSystem::SystemFileSystem(FileCalls calls) : calls_(std::move(calls)) {}

ByteStream SystemFileSystem::open_read(const std::string& path) {
  const std::wstring name = wide_path(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) throw_errno(EISDIR, path);
  const int fd = ::_wopen(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) throw_errno(errno, path);
  // Only a plain file ends: a device such as NUL or CON may never.
  struct _stat64 info {};
  if (::_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
    ::_close(fd);
    throw_errno(EISDIR, path);
  }
  return ByteStream(std::make_unique<FdSource>(fd, path));
}

bool SystemFileSystem::exists(const std::string& path) {
  return ::GetFileAttributesW(wide_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string SystemFileSystem::resolve(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(wide_path(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return path;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) throw_errno(EISDIR, path);
  return link_target(path, attributes);
}

// Every new file is the running user's, under the directory's access control
// list, whatever keep asks: Windows has no owner and mode to carry over.
void SystemFileSystem::replace(const std::string& path, std::string_view contents, Keep) {
  // A link to the file is kept: the file it names is the one replaced.
  const std::string target = resolve(path);
  const DWORD attributes = ::GetFileAttributesW(wide_path(target).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) check_writable(calls_, path, target);
  const std::string temporary = temporary_name(target);
  const int fd = calls_.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) throw_errno(errno, path);
  auto fail = [&](int error, bool opened) {
    if (opened) calls_.close(fd);
    ::_wunlink(wide_path(temporary).c_str());
    throw_errno(error, path);
  };
  std::size_t done = 0;
  while (done < contents.size()) {
    const long n = calls_.write(fd, contents.data() + done, contents.size() - done);
    if (n < 0) fail(errno, true);
    if (n == 0) fail(ENOSPC, true);
    done += static_cast<std::size_t>(n);
  }
  if (calls_.fsync(fd) != 0) fail(errno, true);
  if (calls_.close(fd) != 0) fail(errno, false);
  if (calls_.rename(temporary.c_str(), target.c_str()) != 0) fail(errno, false);
  remove_stale_temporaries(target);
}

// The lock is a named semaphore of the file's full path, not a lock on the
// file: Windows locks on a file's bytes are mandatory, and a file held open
// cannot be renamed over. A semaphore, unlike a mutex, is no thread's, so a
// second lock in the same process waits as in another; a holder that dies
// takes it along once no waiter holds it open.
FileLock SystemFileSystem::try_lock(const std::string& path) {
  const std::string target = resolve(path);
  const std::wstring name = wide_path(target);
  wchar_t full[MAX_PATH * 2];
  const DWORD length = ::GetFullPathNameW(name.c_str(), MAX_PATH * 2, full, nullptr);
  if (length == 0 || length >= MAX_PATH * 2) throw Error(ErrorCode::path_file_access, path);
  // File names do not differ by case: one lock for every spelling.
  ::CharUpperBuffW(full, length);
  std::uint64_t hash = 14695981039346656037ull;
  for (DWORD i = 0; i < length; ++i) hash = (hash ^ full[i]) * 1099511628211ull;
  wchar_t semaphore_name[64];
  ::swprintf(semaphore_name, 64, L"Local\\zmenu-save-%016llx", static_cast<unsigned long long>(hash));
  const HANDLE semaphore = ::CreateSemaphoreW(nullptr, 1, 1, semaphore_name);
  if (semaphore == nullptr) throw Error(ErrorCode::path_file_access, path, "its lock cannot be made");
  if (::WaitForSingleObject(semaphore, 0) != WAIT_OBJECT_0) {
    ::CloseHandle(semaphore);
    return {};
  }
  return FileLock([semaphore] {
    ::ReleaseSemaphore(semaphore, 1, nullptr);
    ::CloseHandle(semaphore);
  });
}

}  // namespace platform
