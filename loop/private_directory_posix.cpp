#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "loop/private_directory.hpp"

namespace loop {

namespace {

// True when no one but this user and root can change the directory or any
// directory above it: each is theirs and, unless it is sticky, writable by
// neither group nor others. Under such parents no one else can rename a
// directory made there or put another in its place.
bool unchangeable(const std::string& physical) {
  const uid_t uid = ::geteuid();
  std::string dir = physical;
  for (;;) {
    struct stat info {};
    if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    if (info.st_uid != uid && info.st_uid != 0) return false;
    if ((info.st_mode & S_ISVTX) == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
    if (dir == "/") return true;
    const std::size_t slash = dir.find_last_of('/');
    dir = slash == 0 ? "/" : dir.substr(0, slash);
  }
}

}  // namespace

std::optional<PrivateDirectory> PrivateDirectory::make() {
  std::vector<std::string> candidates;
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"})
    if (const char* value = std::getenv(name)) candidates.emplace_back(value);
  candidates.emplace_back("/tmp");
  for (const std::string& candidate : candidates) {
    if (candidate.empty() || candidate[0] != '/') continue;
    char* resolved = ::realpath(candidate.c_str(), nullptr);
    if (resolved == nullptr) continue;
    const std::string place = resolved;
    std::free(resolved);
    if (!unchangeable(place)) continue;
    std::string name = (place == "/" ? "" : place) + "/zmenu.XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) continue;
    struct stat info {};
    if (::lstat(name.c_str(), &info) != 0) continue;
    return PrivateDirectory(name, info.st_dev, info.st_ino);
  }
  return std::nullopt;
}

PrivateDirectory::PrivateDirectory(std::string path, unsigned long long device, unsigned long long inode)
    : path_(std::move(path)), device_(device), inode_(inode) {}

PrivateDirectory::PrivateDirectory(PrivateDirectory&& other) noexcept
    : path_(std::move(other.path_)), device_(other.device_), inode_(other.inode_) {
  other.path_.clear();
}

PrivateDirectory::~PrivateDirectory() { remove(); }

bool PrivateDirectory::unchanged() const {
  struct stat info {};
  return !path_.empty() && ::lstat(path_.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         info.st_dev == device_ && info.st_ino == inode_;
}

void PrivateDirectory::remove() {
  if (path_.empty()) return;
  if (unchanged()) {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);  // follows no link inside
  }
  path_.clear();
}

}  // namespace loop
