/*
 * Tests taking a save lock and saving under it with no real files: BusyLock refuses the lock a set
 * number of times and counts the tries and the locks held. The lock tests run an Application on a
 * scripted terminal and a fake clock. Time and keys are scripted first, then lock_for_save uses
 * them up while it waits, and the lock, the counts and the recorded frames are checked afterwards.
 * The save test uses a FakeHost instead and reads the calls it noted.
 */
#include "ui/save_lock.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/error.hpp"
#include "testing/fake_clock.hpp"
#include "testing/fake_host.hpp"
#include "testing/scripted_terminal.hpp"
#include "ui/application.hpp"

namespace {

using ui::Key;

// Files whose save lock another save holds for the first busy tries.
class BusyLock final : public platform::FileSystem {
 public:
  explicit BusyLock(int busy) : busy_(busy) {}

  platform::ByteStream open_read(const std::string& path) override {
    throw platform::Error(platform::ErrorCode::file_not_found, path);
  }
  void replace(const std::string&, std::string_view, platform::Keep) override {}
  bool exists(const std::string&) override { return false; }
  platform::FileLock try_lock(const std::string&) override {
    ++tries;
    // With busy_ at 3, tries 1 to 3 get an empty lock and try 4 a held one.
    if (tries <= busy_) return {};
    ++held;
    // Runs when the lock is let go, so held counts the locks out at this moment. It uses this
    // object, which must outlive the lock.
    return platform::FileLock([this] { --held; });
  }

  int tries = 0;
  int held = 0;

 private:
  int busy_;
};

struct Rig {
  testing_support::FakeClock clock;
  testing_support::ScriptedTerminal terminal{80, 25, clock};
  ui::Application app{terminal, clock};

  // Every frame is kept, so box_shown also finds a box that has been put away since.
  Rig() { terminal.record_frames(); }
  bool box_shown() const {
    const auto& frames = terminal.recorded_frames();
    return std::any_of(frames.begin(), frames.end(),
                       [](const std::string& f) { return f.find("Waiting for menu.cfg") != std::string::npos; });
  }
};

TEST(LockForSave, AShortHoldIsWaitedOutWithoutABox) {
  Rig rig;
  BusyLock files(3);
  const platform::FileLock lock = ui::lock_for_save(rig.app, files, "menu.cfg");
  EXPECT_TRUE(lock.held());
  EXPECT_EQ(files.tries, 4);
  EXPECT_FALSE(rig.box_shown());
}

TEST(LockForSave, ALongHoldShowsTheBoxUntilTheLockIsFree) {
  Rig rig;
  BusyLock files(1000);  // far past the quiet wait's tries
  rig.terminal.wait(1000000);
  platform::FileLock lock = ui::lock_for_save(rig.app, files, "menu.cfg");
  EXPECT_TRUE(lock.held());
  EXPECT_EQ(files.held, 1);
  EXPECT_TRUE(rig.box_shown());
  rig.app.render();
  EXPECT_EQ(rig.app.screen().to_text().find("Waiting"), std::string::npos) << "the box is put away";
  // Assigning an empty lock lets go of the held one, which takes held from 1 to 0.
  lock = platform::FileLock();
  EXPECT_EQ(files.held, 0);
}

TEST(LockForSave, EscEnterOrCancelGivesTheWaitUpAndTakesNoLock) {
  for (const ui::Event& give_up : {ui::Event::of(Key::Escape), ui::Event::of(Key::Enter), ui::Event::character(' ')}) {
    Rig rig;
    // Refused for so long that only the key can end the wait.
    BusyLock files(1000000);
    rig.terminal.wait(200).push(give_up);
    const platform::FileLock lock = ui::lock_for_save(rig.app, files, "menu.cfg");
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(files.held, 0);
    EXPECT_TRUE(rig.box_shown());
    // The box's first frame offers the way out.
    const auto& frames = rig.terminal.recorded_frames();
    const auto boxed = std::find_if(frames.begin(), frames.end(), [](const std::string& f) {
      return f.find("Waiting for menu.cfg") != std::string::npos;
    });
    // Must stop the test here, since boxed is dereferenced next.
    ASSERT_NE(boxed, frames.end());
    EXPECT_NE(boxed->find("[ Cancel ]"), std::string::npos);
  }
}

// A save's error is the user's to see; a fault of the program itself still
// ends the system.
TEST(SaveUnderLock, AnErrorIsShownAndAFaultIsThrown) {
  testing_support::FakeHost host;
  BusyLock files(0);
  int held_at_save = 0;
  EXPECT_TRUE(
      ui::save_under_lock(host, files, "menu.cfg", [&](const platform::FileLock&) { held_at_save = files.held; }));
  // Noted inside the save, because a count taken after the call could not show that the lock was
  // held meanwhile.
  EXPECT_EQ(held_at_save, 1);
  EXPECT_TRUE(host.calls.empty());

  EXPECT_FALSE(ui::save_under_lock(host, files, "menu.cfg", [&](const platform::FileLock&) {
    throw platform::Error(platform::ErrorCode::disk_full, "menu.cfg", "the disk holds no more");
  }));
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0],
            "message_box menu.cfg: Disk full\nthe disk holds no more\n\n"
            "Nothing was saved. What you typed is still there: save again, or leave.");

  EXPECT_THROW(ui::save_under_lock(host, files, "menu.cfg",
                                   [](const platform::FileLock&) { throw platform::ProgramFault("a test's fault"); }),
               platform::ProgramFault);
  // Still the one call from the full disk above.
  EXPECT_EQ(host.calls.size(), 1u) << "a fault was shown as a failed save";
  // The lock was let go after the good save, the failed one and the fault alike.
  EXPECT_EQ(files.held, 0);
}

}  // namespace
