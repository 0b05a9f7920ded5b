/*
 * Implements the parts of file access that do not depend on the system. A ByteStream pulls blocks
 * from the ByteSource it owns and hands them out byte by byte; read_file drains one into a string.
 * lock waits through lock_within, which polls try_lock until the lock is held or the patience runs
 * out. lock_file_fault judges a lock file from the owners, groups and modes it is given, and
 * returns the reason for a refusal or nothing.
 */
#include <algorithm>
#include <cstdio>
#include <thread>
#include <utility>

#include "platform/accounts.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"
#include "platform/secret.hpp"

namespace platform {

namespace {

constexpr std::size_t block_size = 4096;

class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string bytes) : bytes_(std::move(bytes)) {}

  std::size_t read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min(size, bytes_.size() - offset_);
    bytes_.copy(buffer, n, offset_);
    offset_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t offset_ = 0;
};

}  // namespace

ByteStream::ByteStream(std::unique_ptr<ByteSource> source) : source_(std::move(source)), buffer_(block_size, '\0') {}

ByteStream::~ByteStream() { wipe(buffer_); }

ByteStream ByteStream::from_string(std::string bytes) {
  return ByteStream(std::make_unique<StringSource>(std::move(bytes)));
}

// A read of zero bytes is the end and is remembered, so the source is not asked again. Call it
// only with the buffer used up, since it overwrites it.
bool ByteStream::fill() {
  if (at_end_) return false;
  length_ = source_->read(buffer_.data(), buffer_.size());
  position_ = 0;
  total_ += length_;
  if (length_ == 0) at_end_ = true;
  return length_ > 0;
}

int ByteStream::get() {
  if (position_ == length_ && !fill()) return end;
  // Through unsigned char, so that byte 0xFF comes back as 255 and not, where char is signed, as a
  // negative number that could pass for end.
  return static_cast<unsigned char>(buffer_[position_++]);
}

int ByteStream::peek() {
  if (position_ == length_ && !fill()) return end;
  return static_cast<unsigned char>(buffer_[position_]);
}

FileLock FileSystem::lock_within(const std::string& path, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    FileLock held = try_lock(path);
    // The deadline is checked after the try, so even zero patience gets one. On timeout the caller
    // receives an unheld lock and must check held().
    if (held.held() || std::chrono::steady_clock::now() >= deadline) return held;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

FileLock FileSystem::lock(const std::string& path, std::chrono::milliseconds patience) {
  FileLock held = lock_within(path, patience);
  if (!held.held())
    throw Error(ErrorCode::path_file_access, path,
                "another save has held its lock for " + std::to_string(patience.count() / 1000) +
                    " seconds; nothing was written");
  return held;
}

std::string lock_file_of(const std::string& path) { return path + ".lock"; }

std::optional<std::string> lock_file_fault(const Ownership& file, const Ownership& lock) {
  constexpr unsigned write_bits = 0222;
  constexpr unsigned group_write = 0020;
  const bool member_of_writers = lock.gid == file.gid && (file.mode & group_write) != 0;
  std::string fault;
  if (lock.uid != 0 && lock.uid != file.uid && !member_of_writers)
    fault = "it belongs to user " + user_name(lock.uid) + ", not to the file's owner " + user_name(file.uid);
  // The file's write bits are the ceiling. A lock of 0220 leaves nothing beside a file of 0664,
  // but 0020 beside one of 0644; fewer bits than the file's pass.
  const unsigned beyond = lock.mode & 07777 & ~(file.mode & write_bits);
  if (beyond != 0) {
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", lock.mode & 07777);
    fault += (fault.empty() ? "its mode " : ", and its mode ") + std::string(octal) +
             " grants more than the file's write bits";
  }
  if (fault.empty()) return std::nullopt;
  return fault;
}

std::string lock_file_mend(const std::string& lock_path) {
  return "another user may have made it to hold every save up: remove it (rm '" + lock_path +
         "', as its owner, the directory's owner or root), and the next save makes it anew";
}

std::string directory_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string read_file(FileSystem& files, const std::string& path) {
  ByteStream stream = files.open_read(path);
  std::string bytes;
  for (int c = stream.get(); c != ByteStream::end; c = stream.get()) bytes += static_cast<char>(c);
  return bytes;
}

}  // namespace platform
