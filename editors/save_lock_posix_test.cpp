// The editors' saves and locks that are not a save's own: the old kind, a
// flock on menu.cfg itself, which anyone who may read the file can take, and
// a lock file another user planted.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "config/menu_config.hpp"
#include "editors/titlebox.hpp"
#include "platform/files.hpp"
#include "testing/editors.hpp"
#include "testing/form_harness.hpp"

namespace {

using testing_support::Editor;
using testing_support::FormHarness;
using ui::Key;

TEST(EditorSaveLock, AReadersLockOnTheFileItselfHoldsNoSaveUp) {
  FormHarness h;
  h.write_sample_files();
  const int reader = ::open(config::file_name, O_RDONLY);
  ASSERT_EQ(::flock(reader, LOCK_EX), 0);
  ASSERT_NO_FATAL_FAILURE(testing_support::start_in(h, Editor::TitleBox));
  h.terminal.record_frames();
  h.terminal.type("Changed").key(Key::Enter).key(Key::Enter).key(Key::Enter).key(Key::Enter).key(Key::Enter);
  ASSERT_FALSE(h.resume());
  ::close(reader);
  EXPECT_EQ(config::load(h.files).title(1), "Changed");
  for (const std::string& frame : h.terminal.recorded_frames()) EXPECT_EQ(frame.find("Waiting"), std::string::npos);
}

// A lock file another user made first is refused at once: the box names it
// and says why, and the editor stays open with what was typed.
TEST(EditorSaveLock, ALockFileAnotherUserPlantedIsShownAndTheEditorStaysOpen) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's file";
  FormHarness h;
  h.write_sample_files();
  const std::string original = h.dir.read(config::file_name);
  const std::string lock = (h.dir.path() / platform::lock_file_of(config::file_name)).string();
  h.dir.write(platform::lock_file_of(config::file_name), "");
  ASSERT_EQ(::chown(lock.c_str(), 4243, 4243), 0);
  ASSERT_NO_FATAL_FAILURE(testing_support::start_in(h, Editor::TitleBox));
  h.terminal.type("Changed").key(Key::Enter).key(Key::Enter).key(Key::Enter).key(Key::Enter).key(Key::Enter);
  ASSERT_FALSE(h.resume()) << "the refused lock ended the system";
  EXPECT_NE(h.screen_text().find("menu.cfg: Permission denied"), std::string::npos) << h.screen_text();
  EXPECT_NE(h.screen_text().find("it belongs to user 4243"), std::string::npos) << h.screen_text();
  h.terminal.key(Key::Enter);
  ASSERT_FALSE(h.resume());
  ASSERT_EQ(h.app.active(), h.app.find(testing_support::form_name(Editor::TitleBox)));
  EXPECT_EQ(testing_support::form(h, "Titlebox").text_box(editors::TitleboxControl::Text1).text(), "Changed");
  EXPECT_EQ(h.dir.read(config::file_name), original);
}

}  // namespace
