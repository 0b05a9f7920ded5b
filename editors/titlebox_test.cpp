/*
 * Drives the title box editor through a scripted terminal and checks the screen, the bytes of
 * menu.cfg, the focus and the log. The tests write sample files into a harness, start the editor,
 * queue keys or clicks, and then call resume() to have them handled before looking at the result.
 * They cover the layout, a save over a hand-edited file, the refused double quote, the ways of
 * leaving without writing, and a save that meets a lock held elsewhere.
 */
#include "editors/titlebox.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "config/menu_config.hpp"
#include "platform/files.hpp"
#include "testing/editors.hpp"
#include "testing/form_harness.hpp"
#include "testing/golden.hpp"
#include "ui/form_names.hpp"

namespace {

using testing_support::Editor;
using testing_support::FormHarness;
using ui::Key;

using C = editors::TitleboxControl;

ui::Form& titlebox(FormHarness& h) { return testing_support::form(h, ui::form_names::Titlebox); }
// The field of a title line, 1 to 5.
ui::TextBox& field(FormHarness& h, int line) {
  constexpr C fields[] = {C::Text1, C::Text2, C::Text3, C::Text4, C::Text5};
  return titlebox(h).text_box(fields[line - 1]);
}

TEST(TitleboxScreen, Golden) {
  FormHarness h;
  h.write_sample_files();
  ASSERT_NO_FATAL_FAILURE(testing_support::start_in(h, Editor::TitleBox));
  // The design says column 16; 17 is where centre() puts the form on loading.
  EXPECT_EQ(titlebox(h).left(), 17);
  EXPECT_EQ(titlebox(h).top(), 2);
  testing_support::expect_golden("titlebox", h.app.screen());
}

// A file as a person may have edited it: some lines bare, blanks around the titles.
std::string hand_made_file() {
  config::MenuConfig c = testing_support::sample_config();
  c.title(1) = "   Office  ";
  c.title(4) = "  ";
  std::string bytes = config::serialise(c);
  // Replaces the first match only. If the quoted text is not in the sample, find gives npos and
  // replace throws, so a changed sample cannot quietly leave the file unedited.
  auto replace_line = [&bytes](const std::string& quoted, const std::string& bare) {
    bytes.replace(bytes.find(quoted), quoted.size(), bare);
  };
  replace_line("\"Menu 1\"\r\n", "  Menu 1  \r\n");
  replace_line("\"C:\\M2\\E3\"\r\n", "C:\\M2\\E3\r\n");
  replace_line("\"Entry 10.10\"\r\n", "\r\n");  // an empty line reads as an empty text
  return bytes;
}

TEST(TitleboxSave, WritesTheLinesAsTypedAndEveryOtherLineAsReadInQuotedForm) {
  FormHarness h;
  h.dir.write(config::file_name, hand_made_file());
  h.dir.write(password::file_name, testing_support::sample_password_line);
  ASSERT_NO_FATAL_FAILURE(testing_support::start_in(h, Editor::TitleBox));
  EXPECT_EQ(field(h, 1).text(), "Office");
  EXPECT_EQ(field(h, 4).text(), "");
  EXPECT_EQ(titlebox(h).focused(), &field(h, 1));
  // The whole of "Office" is selected on focus, so typing replaces it.
  EXPECT_EQ(field(h, 1).sel_length(), 6);

  // Line 1 untouched, line 2 emptied, line 3 retyped with blanks, line 5 extended.
  h.terminal.key(Key::Enter).key(Key::Backspace).key(Key::Enter).type("  New third  ").key(Key::Enter);
  h.terminal.key(Key::Enter).key(Key::End).type("!").key(Key::Enter);
  ASSERT_FALSE(h.resume());

  config::MenuConfig expected = testing_support::sample_config();
  expected.title(1) = "Office";
  expected.title(2) = "";
  expected.title(3) = "  New third  ";
  expected.title(4) = "";
  expected.title(5) = "Title line 5!";
  expected.entry(10, 10).name = "";
  EXPECT_EQ(h.dir.read(config::file_name), config::serialise(expected));

  // The main screen is back, loaded afresh, with the new title box.
  EXPECT_EQ(h.app.find("Titlebox"), nullptr);
  ASSERT_NE(h.app.find("Form1"), nullptr);
  EXPECT_EQ(h.app.active(), h.app.find("Form1"));
  EXPECT_NE(h.screen_text().find("Title line 5!"), std::string::npos) << h.screen_text();
  EXPECT_EQ(h.screen_text().find("Title line 2"), std::string::npos) << h.screen_text();
}

TEST(TitleboxSave, ATypedDoubleQuoteIsRefusedWithABeep) {
  FormHarness h;
  h.write_sample_files();
  const std::string original = h.dir.read(config::file_name);
  ASSERT_NO_FATAL_FAILURE(testing_support::start_in(h, Editor::TitleBox));
  const int beeps = h.terminal.beeps();
  h.terminal.key(Key::End).type("\"");
  ASSERT_FALSE(h.resume());
  EXPECT_EQ(h.terminal.beeps(), beeps + 1);
  EXPECT_EQ(field(h, 1).text(), "Title line 1");
  // With the form at 17, 2 and Save at 8, 16 inside it, 11 wide and 3 high, column 30, row 20
  // falls on the button.
  h.terminal.click(30, 20);  // Save
  ASSERT_FALSE(h.resume());
  EXPECT_EQ(h.app.find("Titlebox"), nullptr);
  // The fields still equal what was read, so even a completed save leaves the bytes as they were.
  EXPECT_EQ(h.dir.read(config::file_name), original);
}

TEST(TitleboxLeave, EscapeInAnyFieldOrCancelLeavesWithoutWriting) {
  struct Case {
    const char* where;
    std::function<void(testing_support::ScriptedTerminal&)> keys;
  };
  auto in_field = [](int line) {
    return [line](testing_support::ScriptedTerminal& t) {
      for (int i = 1; i < line; ++i) t.type("typed").key(Key::Enter);
      t.type("typed").key(Key::Escape);
    };
  };
  std::vector<Case> cases = {
      {"Text1", in_field(1)},
      {"Text2", in_field(2)},
      {"Text3", in_field(3)},
      {"Text4", in_field(4)},
      {"Text5", in_field(5)},
      // Enter and Escape on the focused Save button do nothing.
      {"Cancel by Space",
       [](testing_support::ScriptedTerminal& t) {
         t.type("typed");
         // Five Tabs lead from Text1 over the other four fields to Save, as the labels between
         // them in tab order take no focus; the sixth reaches Cancel.
         for (int i = 0; i < 5; ++i) t.key(Key::Tab);
         t.key(Key::Enter).key(Key::Escape).key(Key::Tab).type(" ");
       }},
      {"Cancel clicked", [](testing_support::ScriptedTerminal& t) { t.type("typed").click(47, 20); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.where);
    testing_support::expect_leaves_without_writing(Editor::TitleBox, test.keys);
  }
}

}  // namespace

namespace save_lock {

// The title box editor's save of line 1 as "Changed" while another save holds the lock.
struct HeldLock {
  // Declared first so that it is destroyed last: the lock in held is let go before the harness
  // goes away.
  FormHarness h;
  platform::SystemFileSystem other;
  platform::FileLock held;
  std::string original;

  HeldLock() {
    h.write_sample_files();
    original = h.dir.read(config::file_name);
    // Taken through a file system object of its own, as another save would. The test checks held()
    // itself, because a fatal assertion cannot be used in a constructor.
    held = other.try_lock(config::file_name);
  }
};

TEST(TitleboxSaveLock, WhileAnotherSaveHoldsTheLockTheBoxNamesTheFileAndEscGivesUpWithNothingWritten) {
  HeldLock t;
  ASSERT_TRUE(t.held.held());
  ASSERT_NO_FATAL_FAILURE(testing_support::start_in(t.h, Editor::TitleBox));
  // The waiting box is gone again by the time resume() returns, so it can only be found in the
  // recorded frames.
  t.h.terminal.record_frames();
  t.h.terminal.type("Changed").key(Key::Enter).key(Key::Enter).key(Key::Enter).key(Key::Enter).key(Key::Enter);
  // The wait lets the box come up before Esc. An Esc that reached the field instead would close
  // the editor, which the check of the active form below would show.
  t.h.terminal.wait(1000).key(Key::Escape);
  ASSERT_FALSE(t.h.resume());
  const auto& frames = t.h.terminal.recorded_frames();
  EXPECT_TRUE(std::any_of(frames.begin(), frames.end(),
                          [](const std::string& f) { return f.find("Waiting for menu.cfg") != std::string::npos; }));
  // Given up: the editor is open with what was typed, the file as it was.
  EXPECT_EQ(t.h.screen_text().find("Waiting for"), std::string::npos);
  EXPECT_EQ(t.h.app.active(), t.h.app.find(ui::form_names::Titlebox));
  EXPECT_EQ(field(t.h, 1).text(), "Changed");
  EXPECT_EQ(t.h.dir.read(config::file_name), t.original);
  // Saved again once the lock is free, it goes through.
  t.held = platform::FileLock();
  t.h.terminal.key(Key::Enter);
  ASSERT_FALSE(t.h.resume());
  EXPECT_EQ(t.h.app.active(), t.h.app.find("Form1"));
  EXPECT_EQ(config::load(t.h.files).title(1), "Changed");
  // The save given up is not logged; the one written is.
  EXPECT_EQ(t.h.log.of(platform::LogFacility::User), std::vector<std::string>{"save user=tester tty=/dev/pts/9 title"});
}

}  // namespace save_lock
