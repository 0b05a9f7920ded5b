#pragma once
// A temporary directory for a test, and whole-file reads to check what landed.

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

// A fresh temporary directory, removed with everything in it afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = base / ("zmenu-test-" + std::to_string(random()));
      // Created here and now, so no other run has it (0700, as mkdtemp makes it).
      if (std::filesystem::create_directory(path_)) {
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
        return;
      }
    }
    throw std::runtime_error("no scratch directory could be made");
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of a file in the directory.
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  // How many entries the directory holds (a temporary left behind shows here).
  // The names in the directory but the save locks, which stay once made.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      if (entry.path().extension() != ".lock") out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // How many files and directories it holds, the save locks not counted.
  std::size_t entries() const { return names().size(); }

 private:
  std::filesystem::path path_;
};

// The bytes of a file, "" when it cannot be read.
inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The number that tells one file on disk from another (its inode).
inline std::uint64_t file_identity(const std::filesystem::path& path) {
#ifdef _WIN32
  const HANDLE file = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = file != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(file, &info);
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  if (!known) throw std::runtime_error("no file information");
  return (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
#else
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("stat failed");
  return info.st_ino;
#endif
}

}  // namespace testing_support
