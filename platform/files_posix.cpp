#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string_view>
#include <utility>

#include "platform/error.hpp"

namespace platform {

namespace {

class FdSource final : public ByteSource {
 public:
  FdSource(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~FdSource() override { ::close(fd_); }
  FdSource(const FdSource&) = delete;
  FdSource& operator=(const FdSource&) = delete;

  std::size_t read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) throw_errno(errno, path_);
    }
  }

 private:
  int fd_;
  std::string path_;
};

std::string directory_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

constexpr std::string_view temporary_infix = ".tmp";
constexpr std::size_t temporary_suffix_length = 8;

// Removes what a save cut short by a kill or a power cut left of this file's
// temporaries. Only old ones go: a fresh one may belong to a save under way.
void remove_stale_temporaries(const std::string& target) {
  const std::string directory = directory_of(target);
  const auto slash = target.rfind('/');
  const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + std::string(temporary_infix);
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return;
  const std::time_t cutoff = std::time(nullptr) - 10 * 60;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + temporary_suffix_length || !name.starts_with(prefix)) continue;
    const std::string path = directory + "/" + std::string(name);
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_mtime < cutoff) ::unlink(path.c_str());
  }
  ::closedir(listing);
}

std::string temporary_name(const std::string& path) {
  std::random_device random;
  std::string name = path + std::string(temporary_infix);
  constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (std::size_t i = 0; i < temporary_suffix_length; ++i) name += digits[random() % 36];
  return name;
}

}  // namespace

FileCalls FileCalls::system() {
  return FileCalls{
      .open = [](const char* p, int flags, unsigned mode) { return ::open(p, flags, mode); },
      .write = [](int fd, const void* b, std::size_t n) { return static_cast<long>(::write(fd, b, n)); },
      .fsync = [](int fd) { return ::fsync(fd); },
      .close = [](int fd) { return ::close(fd); },
      .rename = [](const char* from, const char* to) { return ::rename(from, to); },
  };
}

SystemFileSystem::SystemFileSystem() : calls_(FileCalls::system()) {}
SystemFileSystem::SystemFileSystem(FileCalls calls) : calls_(std::move(calls)) {}

ByteStream SystemFileSystem::open_read(const std::string& path) {
  // Non-blocking, so that a named pipe nobody writes to cannot hold the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw_errno(errno, path);
  struct stat info {};
  const int status = ::fstat(fd, &info);
  const int error = errno;
  // Only a plain file ends: a pipe may never, a device such as /dev/zero never does.
  if (status != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw_errno(status != 0 ? error : EISDIR, path);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return ByteStream(std::make_unique<FdSource>(fd, path));
}

bool SystemFileSystem::exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

void SystemFileSystem::replace(const std::string& path, std::string_view contents) {
  // A link to the file is kept: the file it names is the one replaced.
  std::string target = path;
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    target = resolved;
    std::free(resolved);
  }
  // The new file keeps the old one's permissions and owner; a new one gets the usual 0666 & ~umask.
  unsigned mode = 0666;
  struct stat info {};
  const bool existed = ::stat(target.c_str(), &info) == 0;
  if (existed) {
    if (!S_ISREG(info.st_mode)) throw_errno(EISDIR, path);
    mode = info.st_mode & 07777;
  }
  const std::string temporary = temporary_name(target);
  const int fd = calls_.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) throw_errno(errno, path);
  auto fail = [&](int error, bool opened) {
    if (opened) calls_.close(fd);
    ::unlink(temporary.c_str());
    throw_errno(error, path);
  };
  if (existed) {
    // Only root may give a file away; for anyone else the owner is already theirs.
    if (info.st_uid != ::geteuid() || info.st_gid != ::getegid())
      [[maybe_unused]] const int owned = ::fchown(fd, info.st_uid, info.st_gid);
    ::fchmod(fd, mode);
  }
  std::size_t done = 0;
  while (done < contents.size()) {
    const long n = calls_.write(fd, contents.data() + done, contents.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno, true);
    }
    if (n == 0) fail(ENOSPC, true);
    done += static_cast<std::size_t>(n);
  }
  if (calls_.fsync(fd) != 0) fail(errno, true);
  if (calls_.close(fd) != 0) fail(errno, false);
  if (calls_.rename(temporary.c_str(), target.c_str()) != 0) fail(errno, false);
  remove_stale_temporaries(target);
  // Make the rename itself durable; a failure here changes nothing the user sees.
  const int dir = ::open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace platform
