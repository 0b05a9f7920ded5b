#pragma once
// Files held in memory.

#include <map>
#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "platform/files.hpp"

namespace testing_support {

class MemoryFiles final : public platform::FileSystem {
 public:
  platform::ByteStream open_read(const std::string& path) override {
    if (const auto refused = refusals.find(path); refused != refusals.end())
      throw platform::Error(refused->second, path);
    const auto found = contents.find(path);
    if (found == contents.end()) throw platform::Error(platform::ErrorCode::file_not_found, path);
    return platform::ByteStream::from_string(found->second);
  }
  void replace(const std::string& path, std::string_view bytes, platform::Keep) override {
    contents[path] = std::string(bytes);
  }
  bool exists(const std::string& path) override { return contents.contains(path); }
  // One process holds these files: nobody else to keep out.
  platform::FileLock try_lock(const std::string&) override {
    return platform::FileLock([] {});
  }

  std::map<std::string, std::string> contents;
  // Files whose reading fails with that error, whatever they hold.
  std::map<std::string, platform::ErrorCode> refusals;
};

}  // namespace testing_support
