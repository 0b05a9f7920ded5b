// A save of changes on a POSIX system: the advisory lock through the file calls.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "config/menu_config.hpp"
#include "platform/files.hpp"
#include "testing/scratch_dir.hpp"

namespace {

using TempDir = testing_support::ScratchDir;

config::MenuConfig titled() {
  config::MenuConfig c;
  for (int t = 1; t <= 5; ++t) c.title(t) = "T" + std::to_string(t);
  return c;
}

TEST(SaveChanges, ReadsAgainAndWritesUnderTheLockThroughTheFileCalls) {
  TempDir dir;
  const std::string path = dir.file("menu.cfg");
  platform::SystemFileSystem plain;
  config::save(plain, titled(), path);
  std::vector<std::string> steps;
  // Whether a second process could lock the file now.
  auto lockable = [&] {
    // An flock belongs to the open file description, so this second open conflicts with a lock
    // held in the same process. It goes to the system directly and adds no step of its own.
    const int fd = ::open(platform::lock_file_of(path).c_str(), O_WRONLY | O_CLOEXEC);
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
  };
  platform::FileCalls calls = platform::FileCalls::system();
  calls.flock = [&, real = calls.flock](int fd, int operation) {
    steps.push_back("lock");
    return real(fd, operation);
  };
  calls.open = [&, real = calls.open](const char* p, int flags, unsigned mode) {
    // Notes only the first open without O_CREAT after the lock: once it is in, steps has two
    // entries and later opens add nothing.
    if ((flags & O_CREAT) == 0 && steps.size() == 1) steps.push_back(lockable() ? "read unlocked" : "read locked");
    return real(p, flags, mode);
  };
  calls.rename = [&, real = calls.rename](const char* from, const char* to) {
    steps.push_back(lockable() ? "rename unlocked" : "rename locked");
    return real(from, to);
  };
  platform::SystemFileSystem files(calls);
  config::MenuConfig edited = titled();
  edited.title(1) = "new";
  config::save_changes(files, titled(), edited, path);
  // The whole list is compared, so a second lock or rename would fail the test too.
  EXPECT_EQ(steps, (std::vector<std::string>{"lock", "read locked", "rename locked"}));
  // The lock is a local of save_changes(), so it is gone once that returns.
  EXPECT_TRUE(lockable());
  EXPECT_EQ(config::load(plain, path), edited);
}

}  // namespace
