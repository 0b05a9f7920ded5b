#pragma once
// Files: streamed reads and atomic replacement, behind an interface tests replace.

#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// Where a stream's bytes come from; read() returns 0 at the end and throws
// Error on a read failure.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

// A buffered byte stream that reads its source in small blocks, so a reader
// that stops early never pulls in the rest of a large file.
class ByteStream {
 public:
  static constexpr int end = -1;

  explicit ByteStream(std::unique_ptr<ByteSource> source);
  ByteStream(ByteStream&&) noexcept = default;
  ByteStream& operator=(ByteStream&&) noexcept = default;
  // What was read is overwritten: a file may hold a password.
  ~ByteStream();
  // A stream over bytes held in memory (tests, fuzzing).
  static ByteStream from_string(std::string bytes);

  // Returns the next byte (0-255) and moves past it, or end.
  int get();
  // Returns the next byte without moving past it, or end.
  int peek();
  // Bytes pulled from the source so far.
  std::size_t bytes_read() const noexcept { return total_; }

 private:
  bool fill();

  std::unique_ptr<ByteSource> source_;
  std::string buffer_;
  std::size_t position_ = 0;
  std::size_t length_ = 0;
  std::size_t total_ = 0;
  bool at_end_ = false;
};

// What the new file of a replace takes over from the file it replaces.
enum class Keep {
  OwnerAndMode,  // a data file: its owner and mode stay; a new one gets 0666 less the umask
  Nothing,       // always a new file of the running user with mode 0600
};
// A file replaced with Keep::Nothing, the launch script, is read at once and
// then removed: it is not flushed to disk, since the rename alone keeps it
// whole to its reader and a crash that loses it loses nothing.

// The lock every process saving the same file takes; held until it is
// destroyed or replaced. An empty one holds nothing.
class FileLock {
 public:
  FileLock() = default;
  explicit FileLock(std::function<void()> release) : release_(std::move(release)) {}
  FileLock(FileLock&& other) noexcept : release_(std::exchange(other.release_, nullptr)) {}
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock& operator=(FileLock&& other) noexcept {
    if (this != &other) {
      if (release_) release_();
      release_ = std::exchange(other.release_, nullptr);
    }
    return *this;
  }
  ~FileLock() {
    if (release_) release_();
  }

  bool held() const noexcept { return static_cast<bool>(release_); }

 private:
  std::function<void()> release_;
};

// The file operations the system uses.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens a file for reading; throws Error ("File not found", ...) naming it.
  virtual ByteStream open_read(const std::string& path) = 0;
  // Replaces the file with contents as one step: afterwards it holds either
  // the old contents or the new ones, whole. A file whose mode forbids the
  // running user to write it is refused, as an in-place write would be.
  // Throws Error on failure.
  virtual void replace(const std::string& path, std::string_view contents, Keep keep) = 0;
  // True when the path names an existing file.
  virtual bool exists(const std::string& path) = 0;
  // Takes the save lock of a file (also of one still to be made) at once:
  // empty when another save holds it. Only those who may write the file can
  // take it, so a reader can never hold a save up. Throws Error naming the
  // file when it or its lock may not be written.
  virtual FileLock try_lock(const std::string& path) = 0;

  // Takes the save lock, waiting up to patience while another save holds
  // it; empty when that save holds it longer.
  FileLock lock_within(const std::string& path, std::chrono::milliseconds patience);
  // The same, but throws Error ("Path/File access error") naming the file
  // when the wait runs out. Never returns without the lock.
  FileLock lock(const std::string& path, std::chrono::milliseconds patience = default_patience);
  static constexpr std::chrono::milliseconds default_patience{5000};
};

// The system calls behind reads, locks and atomic replacement, replaceable
// to inject faults.
struct FileCalls {
  std::function<int(const char*, int, unsigned)> open;
  std::function<long(int, const void*, std::size_t)> write;
  std::function<int(int)> fsync;
  std::function<int(int)> close;
  std::function<int(const char*, const char*)> rename;
  std::function<int(int, unsigned)> fchmod;
  std::function<int(int, unsigned, unsigned)> fchown;
  std::function<int(const char*, struct stat*)> lstat;
  std::function<int(int, struct stat*)> fstat;
  std::function<long(const char*, char*, std::size_t)> readlink;
  // Whether the effective user may access the file in that mode (W_OK ...).
  std::function<int(const char*, int)> access;
  std::function<int(int, int)> flock;

  // The operating system's own calls.
  static FileCalls system();
};

// Who may use a file that a replace with Keep::OwnerAndMode creates (a
// file it replaces keeps its own owner and mode).
struct NewFileAccess {
  std::optional<unsigned> mode;   // else 0666 less the umask
  std::optional<unsigned> group;  // the group the new file is given, else the creator's
};

// Files of the operating system.
class SystemFileSystem final : public FileSystem {
 public:
  SystemFileSystem();
  explicit SystemFileSystem(FileCalls calls);

  ByteStream open_read(const std::string& path) override;
  void replace(const std::string& path, std::string_view contents, Keep keep) override;
  bool exists(const std::string& path) override;
  FileLock try_lock(const std::string& path) override;

  // How the files this object creates from now on are made; a tool that
  // makes files for other users to read sets it.
  void set_new_file_access(NewFileAccess access) { new_files_ = access; }

 private:
  std::string resolve(const std::string& path);
  int open_lock_file(const std::string& lock_path, const std::string& target, const std::string& path);
  // The mode a file this object creates gets.
  unsigned new_file_mode() const;

  FileCalls calls_;
  NewFileAccess new_files_;
};

// The name of the file that holds the save lock of a file, beside it.
std::string lock_file_of(const std::string& path);

// Who owns a file and its permission bits (07777), as a lock's check sees them.
struct Ownership {
  unsigned uid = 0;
  unsigned gid = 0;
  unsigned mode = 0;
};

// Why a lock file found beside a file is not one a save may take, for a
// message ("it belongs to user ..."); empty when it may. A save's lock file
// holds the file's write bits only and belongs to the file's owner, to root,
// or, where the file's group may write it, to a member (it has the file's
// group): anyone else may have planted it to hold every save up.
std::optional<std::string> lock_file_fault(const Ownership& file, const Ownership& lock);
// How a refused lock file is mended, for the message that names it.
std::string lock_file_mend(const std::string& lock_path);

// The directory a path names its file in: "." for a bare name, "/" at the top.
std::string directory_of(const std::string& path);

// Reads a whole file into memory (tests and tools).
std::string read_file(FileSystem& files, const std::string& path);

}  // namespace platform
