#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.hpp"
#include "platform/files.hpp"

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

constexpr std::string_view temporary_infix = ".tmp";
constexpr std::size_t temporary_suffix_length = 8;

// Removes what a save cut short by a kill or a power cut left of this file's
// temporaries. Only old ones go: a fresh one may belong to a save under way.
void remove_stale_temporaries(const std::string& target) {
  const std::string directory = directory_of(target);
  const auto slash = target.rfind('/');
  const std::string prefix =
      (slash == std::string::npos ? target : target.substr(slash + 1)) + std::string(temporary_infix);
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
      .fchmod = [](int fd, unsigned mode) { return ::fchmod(fd, mode); },
      .fchown = [](int fd, unsigned uid, unsigned gid) { return ::fchown(fd, uid, gid); },
      .lstat = [](const char* p, struct stat* info) { return ::lstat(p, info); },
      .fstat = [](int fd, struct stat* info) { return ::fstat(fd, info); },
      .readlink = [](const char* p, char* b, std::size_t n) { return static_cast<long>(::readlink(p, b, n)); },
      .access = [](const char* p, int mode) { return ::faccessat(AT_FDCWD, p, mode, AT_EACCESS); },
      .flock = [](int fd, int operation) { return ::flock(fd, operation); },
  };
}

SystemFileSystem::SystemFileSystem() : SystemFileSystem(FileCalls::system()) {}
SystemFileSystem::SystemFileSystem(FileCalls calls) : calls_(std::move(calls)) {}

namespace {

constexpr int max_links = 40;  // as the kernel allows in one path

std::string parent_of(const std::string& absolute) {
  const auto slash = absolute.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : absolute.substr(0, slash);
}

// The components of a path, last first, to be taken from the back.
void push_components(std::vector<std::string>& pending, std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) parts.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  pending.insert(pending.end(), parts.rbegin(), parts.rend());
}

mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

// Resolves every link as the kernel's protected-symlinks rule allows: in a
// sticky directory that everyone may write, a link planted by another user
// is not followed. The last component may be missing (a file to create).
std::string SystemFileSystem::resolve(const std::string& path) {
  std::string resolved = "/";
  if (!path.starts_with('/')) {
    char* here = ::getcwd(nullptr, 0);
    if (here == nullptr) throw_errno(errno, path);
    resolved = here;
    std::free(here);
  }
  std::vector<std::string> pending;
  push_components(pending, path);
  int links = 0;
  while (!pending.empty()) {
    const std::string part = std::move(pending.back());
    pending.pop_back();
    if (part == ".") continue;
    if (part == "..") {
      resolved = parent_of(resolved);
      continue;
    }
    const std::string candidate = (resolved == "/" ? "" : resolved) + "/" + part;
    struct stat link {};
    if (calls_.lstat(candidate.c_str(), &link) != 0) {
      if (errno == ENOENT && pending.empty()) return candidate;
      throw_errno(errno, path);
    }
    if (!S_ISLNK(link.st_mode)) {
      resolved = candidate;
      continue;
    }
    if (++links > max_links) throw_errno(ELOOP, path);
    struct stat directory {};
    if (calls_.lstat(resolved.c_str(), &directory) != 0) throw_errno(errno, path);
    const bool shared = (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
    if (shared && link.st_uid != ::geteuid() && link.st_uid != directory.st_uid) throw_errno(EACCES, path);
    std::string target(PATH_MAX, '\0');
    const long length = calls_.readlink(candidate.c_str(), target.data(), target.size());
    if (length < 0) throw_errno(errno, path);
    if (static_cast<std::size_t>(length) >= target.size()) throw_errno(ENAMETOOLONG, path);
    target.resize(static_cast<std::size_t>(length));
    if (target.starts_with('/')) resolved.assign(1, '/');
    push_components(pending, target);
  }
  return resolved;
}

ByteStream SystemFileSystem::open_read(const std::string& path) {
  const std::string target = resolve(path);
  // Non-blocking, so that a named pipe nobody writes to cannot hold the open.
  const int fd = calls_.open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0);
  if (fd < 0) throw_errno(errno, path);
  struct stat info {};
  const int status = calls_.fstat(fd, &info);
  const int error = errno;
  // Only a plain file ends: a pipe may never, a device such as /dev/zero never does.
  if (status != 0 || !S_ISREG(info.st_mode)) {
    calls_.close(fd);
    throw_errno(status != 0 ? error : EISDIR, path);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return ByteStream(std::make_unique<FdSource>(fd, path));
}

unsigned SystemFileSystem::new_file_mode() const { return new_files_.mode.value_or(0666 & ~current_umask()); }

bool SystemFileSystem::exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

void SystemFileSystem::replace(const std::string& path, std::string_view contents, Keep keep) {
  // A link to the file is kept: the file it names is the one replaced.
  const std::string target = resolve(path);
  struct stat info {};
  const bool existed = calls_.lstat(target.c_str(), &info) == 0;
  if (existed) {
    if (!S_ISREG(info.st_mode)) throw_errno(EISDIR, path);
    // As an in-place write would: a file its mode protects is refused (root writes any).
    if (calls_.access(target.c_str(), W_OK) != 0) throw_errno(errno, path);
  }
  // Nobody else can open the temporary while it is written: it is new (never
  // a planted file or link) and only ours until it is whole.
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    temporary = temporary_name(target);
    fd = calls_.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throw_errno(errno, path);
  auto fail = [&](int error, bool opened) {
    if (opened) calls_.close(fd);
    ::unlink(temporary.c_str());
    throw_errno(error, path);
  };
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
  const bool lasting = keep == Keep::OwnerAndMode;
  if (lasting && calls_.fsync(fd) != 0) fail(errno, true);
  // The final owner and mode only now, with the data written and on disk.
  // A private file is 0600 whatever the umask, so that its owner can replace it next time.
  unsigned mode = 0600;
  if (keep == Keep::OwnerAndMode) {
    mode = existed ? info.st_mode & 07777 : new_file_mode();
    // Only root may give a file away: anyone else's save makes it theirs, but
    // keeps its group where they are a member, so the group's next save may write it.
    if (existed && (info.st_uid != ::geteuid() || info.st_gid != ::getegid()) &&
        calls_.fchown(fd, info.st_uid, info.st_gid) != 0) [[maybe_unused]]
      const int group = calls_.fchown(fd, static_cast<unsigned>(-1), info.st_gid);
    // A group asked for must be had: without it the file's readers would be others than intended.
    if (!existed && new_files_.group && calls_.fchown(fd, static_cast<unsigned>(-1), *new_files_.group) != 0)
      fail(errno, true);
  }
  if (calls_.fchmod(fd, mode) != 0) fail(errno, true);
  if (calls_.close(fd) != 0) fail(errno, false);
  if (calls_.rename(temporary.c_str(), target.c_str()) != 0) fail(errno, false);
  remove_stale_temporaries(target);
  if (!lasting) return;
  // Make the rename itself durable; a failure here changes nothing the user sees.
  const int dir = ::open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// A file's lock is a file of its own beside it, never replaced: the file
// itself gets a new inode at every save, and anyone who may read it could
// hold a lock on it. The lock file's mode has write bits only, those of the
// file (or of the file a first save makes), whatever the umask, and it is
// opened for writing alone: only those who may write the file can open it,
// and so hold its lock. One found there that a save would not have made is
// refused at once: another user may have planted it to hold every save up.
int SystemFileSystem::open_lock_file(const std::string& lock_path, const std::string& target, const std::string& path) {
  struct stat file {};
  const bool existed = calls_.lstat(target.c_str(), &file) == 0;
  const Ownership locked = existed ? Ownership{file.st_uid, file.st_gid, file.st_mode & 07777u}
                                   : Ownership{::geteuid(), new_files_.group.value_or(::getegid()), new_file_mode()};
  const mode_t mode = locked.mode & 0222;
  auto fail = [&](int error) -> int {
    throw Error(errno_code(error), path, "its lock " + lock_path + " cannot be made or opened for writing");
  };
  auto refuse = [&](const std::string& fault) -> int {
    throw Error(ErrorCode::permission_denied, path,
                "its lock file " + lock_path + " is not one a save makes: " + fault + "; " + lock_file_mend(lock_path));
  };
  // The fault of a lock file found in place, once a mode of ours is set right.
  auto fault_of = [&](int fd, const struct stat& info) -> std::optional<std::string> {
    Ownership lock{info.st_uid, info.st_gid, info.st_mode & 07777u};
    const bool ours = info.st_uid == ::geteuid() || ::geteuid() == 0;
    if (fd >= 0 && ours && lock.mode != mode && !lock_file_fault(locked, {lock.uid, lock.gid, mode}) &&
        calls_.fchmod(fd, mode) == 0)
      lock.mode = mode;  // made under another mode of the file, or by an older save
    return lock_file_fault(locked, lock);
  };
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = calls_.open(lock_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0) {
      // A new lock file takes the file's owner and group, so that all who may write the file can open it.
      if (existed && calls_.fchown(fd, file.st_uid, file.st_gid) != 0) [[maybe_unused]]
        const int group = calls_.fchown(fd, static_cast<unsigned>(-1), file.st_gid);
      if (calls_.fchmod(fd, mode) != 0) {
        const int error = errno;
        calls_.close(fd);
        ::unlink(lock_path.c_str());
        fail(error);
      }
      return fd;
    }
    if (errno != EEXIST) fail(errno);
    // Non-blocking, so that a named pipe in its place cannot hold the open.
    fd = calls_.open(lock_path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0);
    struct stat info {};
    if (fd >= 0) {
      if (calls_.fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        if (const auto fault = fault_of(fd, info)) {
          calls_.close(fd);
          refuse(*fault);
        }
        return fd;
      }
      calls_.close(fd);
      fail(EISDIR);
    }
    const int error = errno;
    if (error == ENOENT) continue;  // gone since: made again
    // One this user may not open (or a link) is named for what it is, where it is not ours.
    if (calls_.lstat(lock_path.c_str(), &info) == 0) {
      if (S_ISLNK(info.st_mode)) refuse("it is a link");
      if (const auto fault = fault_of(-1, info)) refuse(*fault);
    }
    fail(error);
  }
  return fail(EAGAIN);
}

FileLock SystemFileSystem::try_lock(const std::string& path) {
  // Beside the real file, where every path to it (a link too) finds the same lock.
  const std::string target = resolve(path);
  struct stat file {};
  // As the save would: a file its mode protects is refused before its lock is made.
  if (calls_.lstat(target.c_str(), &file) == 0 && calls_.access(target.c_str(), W_OK) != 0) throw_errno(errno, path);
  const std::string lock_path = lock_file_of(target);
  for (;;) {
    const int fd = open_lock_file(lock_path, target, path);
    if (calls_.flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      calls_.close(fd);
      if (error == EWOULDBLOCK || error == EINTR) return {};
      throw Error(errno_code(error), path, "its lock " + lock_path + " cannot be taken");
    }
    // A lock file removed and made again meanwhile is another lock: take that one.
    struct stat locked {};
    struct stat now {};
    if (calls_.fstat(fd, &locked) == 0 && calls_.lstat(lock_path.c_str(), &now) == 0 && now.st_dev == locked.st_dev &&
        now.st_ino == locked.st_ino)
      return FileLock([close = calls_.close, fd] { close(fd); });
    calls_.close(fd);
  }
}

}  // namespace platform
