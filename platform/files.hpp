#pragma once
// Files: streamed reads and atomic replacement, behind an interface tests replace.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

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

// The file operations the system uses.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens a file for reading; throws Error ("File not found", ...) naming it.
  virtual ByteStream open_read(const std::string& path) = 0;
  // Replaces the file with contents as one step: afterwards it holds either
  // the old contents or the new ones, whole. Throws Error on failure.
  virtual void replace(const std::string& path, std::string_view contents) = 0;
  // True when the path names an existing file.
  virtual bool exists(const std::string& path) = 0;
};

// The system calls behind atomic replacement, replaceable to inject faults.
struct FileCalls {
  std::function<int(const char*, int, unsigned)> open;
  std::function<long(int, const void*, std::size_t)> write;
  std::function<int(int)> fsync;
  std::function<int(int)> close;
  std::function<int(const char*, const char*)> rename;

  // The operating system's own calls.
  static FileCalls system();
};

// Files of the operating system.
class SystemFileSystem final : public FileSystem {
 public:
  SystemFileSystem();
  explicit SystemFileSystem(FileCalls calls);

  ByteStream open_read(const std::string& path) override;
  void replace(const std::string& path, std::string_view contents) override;
  bool exists(const std::string& path) override;

 private:
  FileCalls calls_;
};

// Reads a whole file into memory (tests and tools).
std::string read_file(FileSystem& files, const std::string& path);

}  // namespace platform
