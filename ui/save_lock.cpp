#include "ui/save_lock.hpp"

#include <chrono>

namespace ui {

namespace {

// Another save holds a lock for a few milliseconds: no box for that.
constexpr std::chrono::milliseconds quiet_wait{300};
constexpr int box_poll_ms = 50;

// What a failed save says: the error as the fatal report gives it, and that nothing typed is lost.
std::string failed_save_text(const platform::Error& error, const std::string& path) {
  std::string text = (error.file().empty() ? path : error.file()) + ": " + error.what();
  if (!error.hint().empty()) text += "\n" + error.hint();
  return text + "\n\nNothing was saved. What you typed is still there: save again, or leave.";
}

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

bool save_under_lock(Host& app, platform::FileSystem& files, const std::string& path,
                     const std::function<void(const platform::FileLock&)>& save) {
  std::string failure;
  try {
    const platform::FileLock lock = lock_for_save(app, files, path);
    if (!lock.held()) return false;
    save(lock);
    return true;
  } catch (const platform::ProgramFault&) {
    throw;
  } catch (const platform::Error& error) {
    failure = failed_save_text(error, path);
  }
  // Shown once the lock is given back, so that another save need not wait for the box.
  app.message_box(failure);
  return false;
}

}  // namespace ui
