#include "ui/save_lock.hpp"

#include <chrono>

namespace ui {

namespace {

// Another save holds a lock for a few milliseconds: no box for that.
constexpr std::chrono::milliseconds quiet_wait{300};
constexpr int box_poll_ms = 50;

}  // namespace

platform::FileLock lock_for_save(Host& app, platform::FileSystem& files, const std::string& path) {
  platform::FileLock lock = files.lock_within(path, quiet_wait);
  if (lock.held()) return lock;
  const std::string text = "Waiting for " + path +
                           ":\nanother save is writing it.\n\n"
                           "Esc or Cancel gives this save up; nothing is written.";
  app.wait_until(
      text,
      [&] {
        lock = files.try_lock(path);
        return lock.held();
      },
      box_poll_ms);
  return lock;
}

}  // namespace ui
