/*
 * Runs the password prompt over each of the two editors with scripted keys and clicks, then checks
 * which forms are loaded, visible and active, and what was drawn, logged or left in the
 * configuration file. A test writes the sample files, queues its input and calls start(); further
 * input is queued before each resume(). Both calls give false when the script runs out with the
 * application still waiting, so the state can be inspected in mid-session. A wrong password hides
 * the prompt but keeps it loaded, while Cancel unloads it, and the tests tell these two endings
 * apart.
 */
#include "password/forms/passform.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/menu_config.hpp"
#include "editors/editbox.hpp"
#include "editors/titlebox.hpp"
#include "testing/editors.hpp"
#include "testing/form_harness.hpp"
#include "testing/golden.hpp"
#include "ui/form_names.hpp"

namespace {

using testing_support::choose_command;
using Editbox = editors::EditboxControl;
using Titlebox = editors::TitleboxControl;
using testing_support::Editor;
using testing_support::form;
using testing_support::FormHarness;
using ui::Key;

// Looks the field up at every call instead of keeping a reference, because after Cancel the next
// prompt is a new instance.
ui::TextBox& password_field(FormHarness& h) {
  return form(h, ui::form_names::PassForm).text_box(password::PassFormControl::Text1);
}

// Only the main screen is left: both editors and the prompt are out of the way.
void expect_back_on_main_screen(FormHarness& h) {
  EXPECT_EQ(h.app.find("Editbox"), nullptr);
  EXPECT_EQ(h.app.find("Titlebox"), nullptr);
  // ASSERT_NE returns from this helper only, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
  // the test as well. It has to come before the next line, which dereferences the form.
  ASSERT_NE(h.app.find("Form1"), nullptr);
  EXPECT_TRUE(h.app.find("Form1")->visible());
  EXPECT_EQ(h.app.active(), h.app.find("Form1"));
  // Both endings are accepted here: after Cancel the prompt is gone, and after a password check it
  // is still loaded but hidden.
  if (ui::Form* prompt = h.app.find("PassForm")) {
    EXPECT_FALSE(prompt->visible());
  }
}

const Editor both_editors[] = {Editor::Entry, Editor::TitleBox};

TEST(PassFormScreen, GoldenOverTheEntryEditorWithTheTypedTextMasked) {
  FormHarness h;
  h.write_sample_files();
  choose_command(h.terminal, Editor::Entry);
  h.terminal.type("xyz");
  ASSERT_FALSE(h.start());
  ui::Form& prompt = form(h, "PassForm");
  // The design puts the form at 18, 4, so 20, 7 shows that on_load centred it.
  EXPECT_EQ(prompt.left(), 20);
  EXPECT_EQ(prompt.top(), 7);
  EXPECT_EQ(h.app.active(), &prompt);
  EXPECT_EQ(h.app.find("Form1"), nullptr);
  // The field holds the real text while the screen does not, so the masking is a matter of drawing
  // only.
  EXPECT_EQ(password_field(h).text(), "xyz");
  EXPECT_EQ(h.screen_text().find("xyz"), std::string::npos);
  testing_support::expect_golden("passform_over_editbox", h.app.screen());
}

TEST(PassFormCheck, AWrongPasswordIsReportedMasked) {
  for (Editor editor : both_editors) {
    SCOPED_TRACE(testing_support::form_name(editor));
    FormHarness h;
    h.write_sample_files();
    choose_command(h.terminal, editor);
    h.terminal.type("abcd").key(Key::Enter);
    // The script runs out while the message waits to be dismissed.
    ASSERT_FALSE(h.start());
    const std::string screen = h.screen_text();
    EXPECT_NE(screen.find("**** is not the correct password"), std::string::npos) << screen;
    // A search for four stars would also succeed inside a longer run, so this line rules out five:
    // the mask has exactly one star for each character of "abcd".
    EXPECT_EQ(screen.find("***** is not"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("abcd"), std::string::npos) << screen;
  }
}

TEST(PassFormCheck, AfterAWrongPasswordBothEditorsAreClosedAndTheMainScreenIsReadAgain) {
  for (Editor editor : both_editors) {
    SCOPED_TRACE(testing_support::form_name(editor));
    FormHarness h;
    h.write_sample_files();
    choose_command(h.terminal, editor);
    ASSERT_FALSE(h.start());
    // The file changes while the prompt is open, after the editor was loaded, so the new name can
    // reach the main screen only through a later read of the file.
    config::MenuConfig changed = testing_support::sample_config();
    changed.menu(1).name = "Changed meanwhile";
    h.dir.write(config::file_name, config::serialise(changed));

    // The first Enter submits the password and the second dismisses the message box, which holds
    // up the closing of the editors until then.
    h.terminal.type("wrong").key(Key::Enter).key(Key::Enter);
    ASSERT_FALSE(h.resume());
    ASSERT_NO_FATAL_FAILURE(expect_back_on_main_screen(h));
    EXPECT_NE(h.screen_text().find("Changed meanwhile"), std::string::npos) << h.screen_text();
    // Closing the editors must not write back what they had read, or the change made meanwhile
    // would be lost.
    EXPECT_EQ(h.dir.read(config::file_name), config::serialise(changed));

    // The next prompt starts empty with the focus in its field.
    choose_command(h.terminal, editor);
    ASSERT_FALSE(h.resume());
    EXPECT_EQ(h.app.active(), h.app.find("PassForm"));
    // on_load does not run for a prompt that stayed loaded, so the empty field and its focus come
    // from put_away after the failed check.
    EXPECT_EQ(password_field(h).text(), "");
    EXPECT_EQ(form(h, "PassForm").focused(), &password_field(h));
  }
}

TEST(PassFormCheck, TheRightPasswordInAnotherCaseLeavesTheUserInTheEditor) {
  for (Editor editor : both_editors) {
    SCOPED_TRACE(testing_support::form_name(editor));
    FormHarness h;
    h.write_sample_files();
    choose_command(h.terminal, editor);
    h.terminal.type("SeCrEt").key(Key::Tab).type(" ");  // the OK button, pressed with Space
    ASSERT_FALSE(h.start());
    ui::Form* prompt = h.app.find("PassForm");
    ASSERT_NE(prompt, nullptr);
    EXPECT_FALSE(prompt->visible());
    EXPECT_EQ(password_field(h).text(), "");
    // Tab had moved the focus to the OK button, so finding it in the field again shows that
    // put_away moved it back.
    EXPECT_EQ(prompt->focused(), &password_field(h));
    EXPECT_EQ(h.app.active(), h.app.find(testing_support::form_name(editor)));
    EXPECT_EQ(h.app.find("Form1"), nullptr);

    // The editor takes keys now; leaving it brings the main screen back.
    h.terminal.key(Key::Escape);
    ASSERT_FALSE(h.resume());
    ASSERT_NO_FATAL_FAILURE(expect_back_on_main_screen(h));

    // The prompt stayed loaded: shown again without a new Load, empty and focused.
    choose_command(h.terminal, editor);
    h.terminal.type("secret").key(Key::Enter);
    ASSERT_FALSE(h.resume());
    EXPECT_EQ(h.app.find("PassForm"), prompt);
    EXPECT_EQ(h.app.active(), h.app.find(testing_support::form_name(editor)));
  }
}

TEST(PassFormCheck, EveryCheckLogsItsResultOnAuthprivButNeverTheTextTyped) {
  for (Editor editor : both_editors) {
    SCOPED_TRACE(testing_support::form_name(editor));
    FormHarness h;
    h.write_sample_files();
    // A wrong one (its message dismissed), a right one, then Cancel at the next prompt.
    choose_command(h.terminal, editor);
    h.terminal.type("Guess99").key(Key::Enter).key(Key::Enter);
    choose_command(h.terminal, editor);
    h.terminal.type("secret").key(Key::Enter).key(Key::Escape);
    choose_command(h.terminal, editor);
    h.terminal.type("secret").key(Key::Escape);
    ASSERT_FALSE(h.start());
    // Three prompts give two lines, because Cancel makes no check even with the right password
    // typed. Comparing the whole list also shows that "Guess99" was not logged.
    const std::vector<std::pair<platform::LogFacility, std::string>> expected = {
        {platform::LogFacility::AuthPriv, "password-check user=tester tty=/dev/pts/9 result=failed"},
        {platform::LogFacility::AuthPriv, "password-check user=tester tty=/dev/pts/9 result=accepted"},
    };
    EXPECT_EQ(h.log.lines, expected);
  }
}

TEST(PassFormCancel, EscapeAndCancelCloseTheEditorsAndUnloadThePrompt) {
  struct Case {
    const char* how;
    std::function<void(testing_support::ScriptedTerminal&)> keys;
  };
  // Each case types the right password first, to show that Cancel ignores it. Two Tabs go from the
  // field (tab index 0) past OK (1) to Cancel (2). For the click, the prompt stands at 20, 7 and
  // Cancel at 21, 4 within it, 12 wide and 3 high, so 47, 13 falls on the button.
  const std::vector<Case> cases = {
      {"Escape", [](testing_support::ScriptedTerminal& t) { t.type("secret").key(Key::Escape); }},
      {"Cancel by Space",
       [](testing_support::ScriptedTerminal& t) { t.type("secret").key(Key::Tab).key(Key::Tab).type(" "); }},
      {"Cancel clicked", [](testing_support::ScriptedTerminal& t) { t.type("secret").click(47, 13); }},
  };
  for (Editor editor : both_editors)
    for (const Case& test : cases) {
      SCOPED_TRACE(std::string(testing_support::form_name(editor)) + ", " + test.how);
      FormHarness h;
      h.write_sample_files();
      const std::string original = h.dir.read(config::file_name);
      choose_command(h.terminal, editor);
      test.keys(h.terminal);
      ASSERT_FALSE(h.start());
      // Unlike after a check, the prompt must be unloaded here, not just hidden.
      EXPECT_EQ(h.app.find("PassForm"), nullptr);
      ASSERT_NO_FATAL_FAILURE(expect_back_on_main_screen(h));
      EXPECT_EQ(h.dir.read(config::file_name), original);
    }
}

TEST(PassFormExclusive, KeysAndClicksNeverReachTheEditorBeneath) {
  struct Case {
    Editor editor;
    std::vector<std::pair<int, int>> clicks;  // cells of the editor outside the prompt
    int focused;                              // the editor's control that keeps the focus
  };
  const std::vector<Case> cases = {
      {Editor::Entry, {{65, 12}, {30, 19}, {14, 19}, {10, 6}}, ui::id(Editbox::SelectMenu)},
      {Editor::TitleBox, {{30, 17}, {47, 20}, {30, 20}}, ui::id(Titlebox::Text1)},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing_support::form_name(test.editor));
    FormHarness h;
    h.write_sample_files();
    choose_command(h.terminal, test.editor);
    ASSERT_FALSE(h.start());
    ui::Form& editor = form(h, testing_support::form_name(test.editor));
    // Taken once the prompt is open, so that only beeps caused by the input below are counted.
    const int beeps = h.terminal.beeps();
    for (auto [x, y] : test.clicks) {
      // Guards the test data: a cell inside the prompt or outside the editor would prove nothing.
      // The prompt is 10 high from row 7, so 30, 17 lies just below it.
      ASSERT_FALSE(form(h, "PassForm").outer().contains(x, y));
      ASSERT_TRUE(editor.outer().contains(x, y));
      h.terminal.click(x, y);
    }
    // Keys the editor would act on go to the prompt's field, where they do nothing.
    h.terminal.key(Key::Down).key(Key::End).key(Key::PageDown).key(Key::Tab).key(Key::BackTab);
    // BackTab has undone the Tab, so the focus is in the password field again and the text lands
    // there.
    h.terminal.type("secret").key(Key::Enter);
    ASSERT_FALSE(h.resume());
    // One beep for each click outside the prompt, and none for the keys.
    EXPECT_EQ(h.terminal.beeps(), beeps + static_cast<int>(test.clicks.size()));
    // Must stay ahead of the checks below, which use the reference taken before the prompt closed;
    // it is good only if the same form is still loaded.
    ASSERT_EQ(&editor, h.app.find(testing_support::form_name(test.editor))) << "the editor was closed or loaded again";
    EXPECT_EQ(h.app.active(), &editor);
    ASSERT_NE(editor.focused(), nullptr);
    EXPECT_EQ(editor.focused()->id(), test.focused) << editor.focused()->name();
    if (test.editor == Editor::Entry) {
      // An index still at 0 shows that Down, End and PageDown did not move the list.
      EXPECT_EQ(editor.list_box(Editbox::SelectMenu).list_index(), 0);
      EXPECT_EQ(editor.label(Editbox::Label11).caption(), "");
      EXPECT_FALSE(editor.text_box(Editbox::Text1).visible());
    } else {
      // Typed keys that leaked through would have changed this text, as this field holds the
      // editor's focus.
      EXPECT_EQ(editor.text_box(Titlebox::Text1).text(), "Title line 1");
    }
  }
}

TEST(PassFormCheck, TheEntryEditorOpenedAfterAWrongPasswordAtTheTitleBoxReadsTheFileAgain) {
  FormHarness h;
  h.write_sample_files();
  choose_command(h.terminal, Editor::TitleBox);
  h.terminal.type("wrong").key(Key::Enter).key(Key::Enter);
  ASSERT_FALSE(h.start());
  ASSERT_NO_FATAL_FAILURE(expect_back_on_main_screen(h));
  config::MenuConfig changed = testing_support::sample_config();
  changed.menu(3).name = "Renamed";
  // Written after the main screen has come back, so the name it read earlier is the old one and
  // the editor has to read the file itself.
  h.dir.write(config::file_name, config::serialise(changed));

  choose_command(h.terminal, Editor::Entry);
  h.terminal.type("secret").key(Key::Enter);
  ASSERT_FALSE(h.resume());
  ui::Form& editbox = form(h, "Editbox");
  EXPECT_EQ(h.app.active(), &editbox);
  // Menus are numbered from 1 and list rows from 0, so menu 3 is row 2.
  EXPECT_EQ(editbox.list_box(Editbox::SelectMenu).list(2), "Renamed");
  EXPECT_EQ(h.app.find("Titlebox"), nullptr);
}

}  // namespace
