// The editors' saves and the old kind of lock: a flock on menu.cfg itself,
// which anyone who may read the file can take.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "config/menu_config.hpp"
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

}  // namespace
