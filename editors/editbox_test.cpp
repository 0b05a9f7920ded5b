/*
 * Plays keys and clicks into the running program and checks what the entry editor shows, writes
 * and logs. A test puts its files into a scratch directory, opens the editor through the main
 * screen, queues input and calls resume, which works through that input and returns false while
 * the program is still running. Only then are the controls and the file looked at. The last two
 * tests run the title editor as well, because both editors must treat a failed save and a damaged
 * file alike.
 */
#include "editors/editbox.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/menu_config.hpp"
#include "config/text.hpp"
#include "editors/titlebox.hpp"
#include "platform/error.hpp"
#include "testing/editors.hpp"
#include "testing/form_harness.hpp"
#include "testing/golden.hpp"
#include "ui/form_names.hpp"

namespace {

using testing_support::Editor;
using testing_support::FormHarness;
using testing_support::menu_line;
using testing_support::name_line;
using testing_support::path_line;
using testing_support::program_line;
using ui::Key;

using C = editors::EditboxControl;

// Looks the form up at each call. A save or cancel removes the form, so a reference kept from
// before must not be used after it.
ui::Form& editbox(FormHarness& h) { return testing_support::form(h, ui::form_names::Editbox); }
ui::ListBox& select_menu(FormHarness& h) { return editbox(h).list_box(C::SelectMenu); }
const std::string& text(FormHarness& h, C field) { return editbox(h).text_box(field).text(); }
const std::string& caption(FormHarness& h, C id) { return editbox(h).control(id).caption(); }

// Moves the highlight of the focused list down k rows.
void down(testing_support::ScriptedTerminal& terminal, int k) {
  // Only queues the keys; the highlight moves at the next resume.
  for (int i = 0; i < k; ++i) terminal.key(Key::Down);
}

// Which controls are shown, as a word per stage, so a wrong stage reads plainly.
std::string shown_stage(FormHarness& h) {
  ui::Form& f = editbox(h);
  auto on = [&f](C id) {
    const ui::Control& c = f.control(id);
    // A control that is hidden but enabled, or shown but disabled, fails here, whatever stage is
    // asked for.
    EXPECT_EQ(c.visible(), c.enabled()) << c.name();
    return c.visible();
  };
  const bool fields = on(C::Text1) && on(C::Text2) && on(C::Text3) && on(C::Text4);
  const bool boxes = on(C::Label11) && on(C::Frame3) && on(C::Frame4) && on(C::Frame5);
  // Adds the three bools as 0 or 1. The buttons lie on top of one another, so exactly one may be
  // shown.
  const int buttons = on(C::Command5) + on(C::Command6) + on(C::Command4);
  // Cancel and the list stay in place through all stages.
  EXPECT_TRUE(on(C::Command7) && on(C::SelectMenu));
  EXPECT_EQ(buttons, 1) << "one of the three buttons at their shared place";
  if (!fields && boxes && on(C::Command5)) return "menu";
  if (!fields && boxes && on(C::Command6)) return "entry";
  if (fields && !boxes && on(C::Command4)) return "field";
  // Names no stage, so a form caught between two stages fails the comparison in the calling test.
  return "mixed";
}

TEST(EditboxScreen, GoldenFieldStage) {
  FormHarness h;
  h.write_sample_files();
  ASSERT_NO_FATAL_FAILURE(testing_support::start_in(h, Editor::Entry));
  EXPECT_EQ(editbox(h).left(), 0);
  EXPECT_EQ(editbox(h).top(), 3);
  // Enter takes menu 1, one row down and Enter takes its second entry, so the stored screen shows
  // the fields of entry 2.
  h.terminal.key(Key::Enter);
  down(h.terminal, 1);
  h.terminal.key(Key::Enter);
  ASSERT_FALSE(h.resume());
  testing_support::expect_golden("editbox_field_stage", h.app.screen());
}

TEST(EditboxStages, MenuThenEntryThenFieldsWithLabelsFollowingTheList) {
  FormHarness h;
  h.write_sample_files();
  ASSERT_NO_FATAL_FAILURE(testing_support::start_in(h, Editor::Entry));
  EXPECT_EQ(shown_stage(h), "menu");
  EXPECT_EQ(editbox(h).focused(), &select_menu(h));
  EXPECT_EQ(select_menu(h).list_index(), 0);
  EXPECT_EQ(caption(h, C::Label10), "Menu 1");
  EXPECT_EQ(caption(h, C::Label11), "");

  // Enter and Escape on a focused button do nothing.
  h.terminal.key(Key::Tab).key(Key::Enter).key(Key::Escape).key(Key::BackTab);
  // From row 0, two rows down is menu 3. The round trip to the button above leaves the highlight
  // on the first row.
  down(h.terminal, 2);
  h.terminal.key(Key::Enter);
  ASSERT_FALSE(h.resume());
  EXPECT_EQ(shown_stage(h), "entry");
  std::vector<std::string> entries;
  for (int e = 1; e <= 10; ++e) entries.push_back("Entry 3." + std::to_string(e));
  EXPECT_EQ(testing_support::rows(select_menu(h)), entries);
  EXPECT_EQ(select_menu(h).list_index(), 0);
  // The label already follows the new rows, though no key was pressed since the menu was chosen.
  EXPECT_EQ(caption(h, C::Label10), "Entry 3.1");
  EXPECT_EQ(caption(h, C::Label11), "Menu 3");

  down(h.terminal, 1);
  h.terminal.key(Key::Enter);
  ASSERT_FALSE(h.resume());
  EXPECT_EQ(shown_stage(h), "field");
  EXPECT_EQ(text(h, C::Text1), "Menu 3");
  EXPECT_EQ(text(h, C::Text2), "Entry 3.2");
  EXPECT_EQ(text(h, C::Text3), "C:\\M3\\E2");
  EXPECT_EQ(text(h, C::Text4), "PROG3_2.EXE");
  EXPECT_EQ(testing_support::rows(select_menu(h)), std::vector<std::string>{" "});
  // The blank row was just added, and nothing has highlighted it yet.
  EXPECT_EQ(select_menu(h).list_index(), -1);
  EXPECT_EQ(caption(h, C::Label10), "");
  auto& text1 = editbox(h).text_box(C::Text1);
  EXPECT_EQ(editbox(h).focused(), &text1);
  EXPECT_EQ(text1.sel_start(), 0);
  // "Menu 3" has six characters, so the whole text is selected and the first typed key replaces
  // it.
  EXPECT_EQ(text1.sel_length(), 6);
}

// The field stage's list holds one blank row: Enter there chooses its row 0,
// so the fields are loaded again with the menu's stored name and entry 1,
// and what was typed is dropped.
TEST(EditboxStages, EnterInTheListOfTheFieldStageChoosesEntryOneAgain) {
  FormHarness h;
  h.write_sample_files();
  const std::string original = h.dir.read(config::file_name);
  ASSERT_NO_FATAL_FAILURE(testing_support::start_in(h, Editor::Entry));
  down(h.terminal, 1);
  h.terminal.key(Key::Enter);
  down(h.terminal, 2);
  // Chooses entry 3 of menu 2, then types into the first and second field without saving.
  h.terminal.key(Key::Enter).type("edited").key(Key::Enter).type("also");
  // The click gives the list the focus, which highlights row 0, so the Enter after it is taken as
  // the choice of entry 1.
  h.terminal.click(50, 9).key(Key::Enter);  // the list's blank row
  ASSERT_FALSE(h.resume());
  EXPECT_EQ(shown_stage(h), "field");
  EXPECT_EQ(text(h, C::Text1), "Menu 2");
  EXPECT_EQ(text(h, C::Text2), "Entry 2.1");
  EXPECT_EQ(text(h, C::Text3), "C:\\M2\\E1");
  EXPECT_EQ(text(h, C::Text4), "PROG2_1.EXE");
  EXPECT_EQ(testing_support::rows(select_menu(h)), std::vector<std::string>{" "});
  auto& text1 = editbox(h).text_box(C::Text1);
  EXPECT_EQ(editbox(h).focused(), &text1);
  EXPECT_EQ(text1.sel_length(), 6);

  // A save now writes entry 1, and entry 3 stays as it was.
  h.terminal.key(Key::Enter).key(Key::Enter).key(Key::Enter).type("NEW.EXE").key(Key::Enter);
  ASSERT_FALSE(h.resume());
  EXPECT_EQ(h.app.find("Editbox"), nullptr);
  const auto before = testing_support::lines(original);
  const auto after = testing_support::lines(h.dir.read(config::file_name));
  ASSERT_EQ(after.size(), 315U);
  for (int line = 1; line <= 315; ++line) {
    // Program 1 of menu 2 is the only line that may differ. "edited" and "also" turning up
    // anywhere would mean that dropped typing was saved.
    const std::string expected =
        line == program_line(2, 1) ? "\"NEW.EXE\"" : before[static_cast<std::size_t>(line - 1)];
    EXPECT_EQ(after[static_cast<std::size_t>(line - 1)], expected) << "line " << line;
  }
}

TEST(EditboxStages, AMenuWithAnEmptyNameStillGoesOnToItsEntries) {
  FormHarness h;
  config::MenuConfig c = testing_support::sample_config();
  // The choice goes by row and not by text, so a row that shows nothing must work like the others.
  c.menu(4).name = "";
  h.dir.write(config::file_name, config::serialise(c));
  // Written by hand, because write_sample_files would put the unchanged configuration in place.
  // The password file is needed to get into the editor.
  h.dir.write(password::file_name, testing_support::sample_password_line);
  ASSERT_NO_FATAL_FAILURE(testing_support::start_in(h, Editor::Entry));
  down(h.terminal, 3);
  h.terminal.key(Key::Enter);
  down(h.terminal, 2);
  h.terminal.key(Key::Enter);
  ASSERT_FALSE(h.resume());
  EXPECT_EQ(shown_stage(h), "field");
  EXPECT_EQ(text(h, C::Text1), "");
  EXPECT_EQ(text(h, C::Text2), "Entry 4.3");
}

TEST(EditboxSave, WritesTheFourChangedItemsAndEverythingElseAsRead) {
  FormHarness h;
  h.write_sample_files();
  const std::string original = h.dir.read(config::file_name);
  ASSERT_NO_FATAL_FAILURE(testing_support::start_in(h, Editor::Entry));
  down(h.terminal, 2);
  // Two rows down is menu 3, and four rows down in its list is entry 5.
  h.terminal.key(Key::Enter);
  down(h.terminal, 4);
  h.terminal.key(Key::Enter);
  // Typing replaces each field's text, which its focus selected.
  h.terminal.type("Office tools").key(Key::Enter).type("Spreadsheet").key(Key::Enter);
  h.terminal.type("D:\\CALC, old").key(Key::Enter).type("calc.com  ").key(Key::Enter);
  ASSERT_FALSE(h.resume());

  const auto before = testing_support::lines(original);
  const auto after = testing_support::lines(h.dir.read(config::file_name));
  ASSERT_EQ(after.size(), 315U);
  const std::vector<std::pair<int, std::string>> changed = {{menu_line(3), "\"Office tools\""},
                                                            {name_line(3, 5), "\"Spreadsheet\""},
                                                            {path_line(3, 5), "\"D:\\CALC, old\""},
                                                            {program_line(3, 5), "\"calc.com  \""}};
  for (int line = 1; line <= 315; ++line) {
    std::string expected = before[static_cast<std::size_t>(line - 1)];
    for (const auto& [at, text] : changed)
      if (at == line) expected = text;
    EXPECT_EQ(after[static_cast<std::size_t>(line - 1)], expected) << "line " << line;
  }
  // Checked apart from the lines, since a lost line end after the last item would not change any
  // line's text.
  EXPECT_EQ(h.dir.read(config::file_name).substr(h.dir.read(config::file_name).size() - 2), "\r\n");

  // Back on a freshly loaded main screen, which lists the new name.
  EXPECT_EQ(h.app.find("Editbox"), nullptr);
  ASSERT_NE(h.app.find("Form1"), nullptr);
  EXPECT_EQ(h.app.active(), h.app.find("Form1"));
  EXPECT_NE(h.screen_text().find("Office tools"), std::string::npos) << h.screen_text();

  // The next opening starts in the menu stage with the saved values.
  testing_support::choose_command(h.terminal, Editor::Entry);
  // The password is asked for again at every opening.
  h.terminal.type("secret").key(Key::Enter);
  ASSERT_FALSE(h.resume());
  EXPECT_EQ(shown_stage(h), "menu");
  // Row 2 is menu 3, so the new form has read the file again.
  EXPECT_EQ(select_menu(h).list(2), "Office tools");
}

TEST(EditboxSave, EmptiedFieldsAreSavedAsOneBlank) {
  FormHarness h;
  h.write_sample_files();
  ASSERT_NO_FATAL_FAILURE(testing_support::start_in(h, Editor::Entry));
  h.terminal.key(Key::Enter).key(Key::Enter);
  // Backspace removes the selected text, which empties the name of the menu and then that of the
  // entry.
  h.terminal.key(Key::Backspace).key(Key::Enter).key(Key::Backspace).key(Key::Enter);
  // The first Enter passes the path by untouched. The program is emptied, and the last Enter
  // saves.
  h.terminal.key(Key::Enter).key(Key::Backspace).key(Key::Enter);
  ASSERT_FALSE(h.resume());
  config::MenuConfig expected = testing_support::sample_config();
  expected.menu(1).name = " ";
  expected.entry(1, 1).name = " ";
  expected.entry(1, 1).program = " ";
  EXPECT_EQ(h.dir.read(config::file_name), config::serialise(expected));
  // The menu's name is trimmed for the log and the entry's is not, so the same single blank shows
  // as "" for one and " " for the other.
  EXPECT_EQ(h.log.of(platform::LogFacility::User),
            std::vector<std::string>{"save user=tester tty=/dev/pts/9 menu=\"\" entry=\" \""});
}

TEST(EditboxSave, AGivenUpSaveLeavesTheFieldsAsTypedEvenEmptiedOnes) {
  FormHarness h;
  h.write_sample_files();
  const std::string original = h.dir.read(config::file_name);
  platform::SystemFileSystem other;
  // Stands for another editor in the middle of a save. The lock must stay held until the test
  // ends, or the save below would go through.
  const platform::FileLock held = other.try_lock(config::file_name);
  ASSERT_TRUE(held.held());
  ASSERT_NO_FATAL_FAILURE(testing_support::start_in(h, Editor::Entry));
  h.terminal.key(Key::Enter).key(Key::Enter);
  // Empties the menu's name, then walks on to the save with four Enters.
  h.terminal.key(Key::Backspace).key(Key::Enter).key(Key::Enter).key(Key::Enter).key(Key::Enter);
  // Lets the save wait for the lock for a while, then gives it up.
  h.terminal.wait(500).key(Key::Escape);
  ASSERT_FALSE(h.resume());
  EXPECT_EQ(shown_stage(h), "field");
  // Still empty and not one blank: the blanks are put in only after the lock is taken.
  EXPECT_EQ(text(h, C::Text1), "");
  EXPECT_EQ(h.dir.read(config::file_name), original);
}

TEST(EditboxSave, MenuNamesAreListedTrimmedButKeptWithTheirBlanks) {
  FormHarness h;
  config::MenuConfig c = testing_support::sample_config();
  c.menu(2).name = "  Games  ";
  // Blanks in an entry's name show in the list as they are; only menu names are trimmed there.
  c.entry(2, 1).name = " padded entry ";
  h.dir.write(config::file_name, config::serialise(c));
  h.dir.write(password::file_name, testing_support::sample_password_line);
  ASSERT_NO_FATAL_FAILURE(testing_support::start_in(h, Editor::Entry));
  EXPECT_EQ(select_menu(h).list(1), "Games");
  down(h.terminal, 1);
  h.terminal.key(Key::Enter);
  ASSERT_FALSE(h.resume());
  EXPECT_EQ(caption(h, C::Label11), "  Games  ");
  EXPECT_EQ(select_menu(h).list(0), " padded entry ");
  EXPECT_EQ(caption(h, C::Label10), " padded entry ");

  h.terminal.key(Key::Enter);
  ASSERT_FALSE(h.resume());
  EXPECT_EQ(text(h, C::Text1), "  Games  ");
  EXPECT_EQ(text(h, C::Text2), " padded entry ");
  // Walks through all the fields and saves without typing.
  h.terminal.key(Key::Enter).key(Key::Enter).key(Key::Enter).key(Key::Enter);
  ASSERT_FALSE(h.resume());
  // Byte for byte the file from before. Had the trimmed list text got into a field, the name would
  // have lost its blanks here.
  EXPECT_EQ(h.dir.read(config::file_name), config::serialise(c));
}

TEST(EditboxSave, TheTenthMenuAndItsTenthEntryCanBeChosenByKeysAndByClicks) {
  struct Case {
    const char* how;
    std::function<void(testing_support::ScriptedTerminal&)> choose;
  };
  const std::vector<Case> cases = {
      {"End and Enter",
       [](testing_support::ScriptedTerminal& t) { t.key(Key::End).key(Key::Enter).key(Key::End).key(Key::Enter); }},
      // Row 10 of the list, then the OK button at the shared place.
      {"clicks",
       [](testing_support::ScriptedTerminal& t) { t.click(50, 18).click(14, 19).click(50, 18).click(14, 19); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.how);
    FormHarness h;
    h.write_sample_files();
    ASSERT_NO_FATAL_FAILURE(testing_support::start_in(h, Editor::Entry));
    test.choose(h.terminal);
    // Types over the menu's name and moves to the entry's name.
    h.terminal.type("Last").key(Key::Enter);
    ASSERT_FALSE(h.resume());
    EXPECT_EQ(shown_stage(h), "field");
    EXPECT_EQ(text(h, C::Text2), "Entry 10.10");
    EXPECT_EQ(text(h, C::Text3), "C:\\M10\\E10");
    EXPECT_EQ(text(h, C::Text4), "PROG10_10.EXE");
    // Types over the entry's name, then passes the path and the program and saves.
    h.terminal.type("Tenth").key(Key::Enter).key(Key::Enter).key(Key::Enter);
    ASSERT_FALSE(h.resume());
    config::MenuConfig expected = testing_support::sample_config();
    expected.menu(10).name = "Last";
    expected.entry(10, 10).name = "Tenth";
    EXPECT_EQ(h.dir.read(config::file_name), config::serialise(expected));
  }
}

TEST(EditboxSave, ATypedDoubleQuoteIsRefusedWithABeep) {
  FormHarness h;
  h.write_sample_files();
  const std::string original = h.dir.read(config::file_name);
  ASSERT_NO_FATAL_FAILURE(testing_support::start_in(h, Editor::Entry));
  const int beeps = h.terminal.beeps();
  // The quote is tried twice: on a fully selected text, which must not be deleted by it, and at
  // the end of a text with nothing selected.
  h.terminal.key(Key::Enter).key(Key::Enter).type("\"").key(Key::Enter).key(Key::End).type("\"");
  ASSERT_FALSE(h.resume());
  EXPECT_EQ(h.terminal.beeps(), beeps + 2);
  EXPECT_EQ(text(h, C::Text1), "Menu 1");
  EXPECT_EQ(text(h, C::Text2), "Entry 1.1");
  // The typing stopped in Text2, so three Enters are enough to save.
  h.terminal.key(Key::Enter).key(Key::Enter).key(Key::Enter);
  ASSERT_FALSE(h.resume());
  EXPECT_EQ(h.app.find("Editbox"), nullptr);
  // A save with nothing changed leaves the same bytes.
  EXPECT_EQ(h.dir.read(config::file_name), original);
}

TEST(EditboxLeave, EscapeOrCancelInEveryStageLeavesWithoutWriting) {
  struct Case {
    const char* where;
    std::function<void(testing_support::ScriptedTerminal&)> keys;
  };
  auto in_field = [](int field) {
    // field is captured by value, because the returned lambda runs after in_field has returned.
    return [field](testing_support::ScriptedTerminal& t) {
      t.key(Key::Enter).key(Key::Enter);
      // Two Enters lead to Text1, and each further one moves on one field: for Text3 there are two
      // more.
      for (int i = 1; i < field; ++i) t.key(Key::Enter);
      t.type("typed").key(Key::Escape);
    };
  };
  const std::vector<Case> cases = {
      {"menu list", [](testing_support::ScriptedTerminal& t) { t.key(Key::Escape); }},
      {"entry list", [](testing_support::ScriptedTerminal& t) { t.key(Key::Enter).key(Key::Escape); }},
      {"Text1", in_field(1)},
      {"Text2", in_field(2)},
      {"Text3", in_field(3)},
      {"Text4", in_field(4)},
      {"Cancel by Space", [](testing_support::ScriptedTerminal& t) { t.key(Key::Tab).key(Key::Tab).type(" "); }},
      {"Cancel clicked in the field stage",
       [](testing_support::ScriptedTerminal& t) { t.key(Key::Enter).key(Key::Enter).type("typed").click(30, 19); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.where);
    testing_support::expect_leaves_without_writing(Editor::Entry, test.keys);
  }
}

// The keys that change each editor's first field to "x" and save, typed
// after the password.
struct EditorSave {
  Editor editor;
  const char* save_keys;
};
// In the entry editor two Enters choose menu 1 and its entry 1, and four more after the "x" walk
// the fields and save. The title editor starts in its first field, so "x" comes at once and five
// Enters follow.
constexpr EditorSave editor_saves[] = {{Editor::Entry, "\r\rx\r\r\r\r"}, {Editor::TitleBox, "x\r\r\r\r\r"}};

// Enter is sent as a key and not as text; everything else is typed one character at a time.
void type_keys(testing_support::ScriptedTerminal& terminal, std::string_view keys) {
  for (const char c : keys) {
    if (c == '\r') {
      terminal.key(Key::Enter);
    } else {
      terminal.type(std::string(1, c));
    }
  }
}

// The text of the editor's first field, which the keys above change.
const std::string& first_field(FormHarness& h, Editor editor) {
  ui::Form& form = testing_support::form(h, testing_support::form_name(editor));
  // Both arms give a reference to a text held by the form, so no copy is returned that would be
  // gone after the call.
  return editor == Editor::Entry ? form.text_box(C::Text1).text()
                                 : form.text_box(editors::TitleboxControl::Text1).text();
}

// Each editor's save on a full disk: the old file stays whole, the error is
// shown in a box, and the editor stays open with what was typed, to save
// again or leave.
TEST(EditorSaveFailure, ADiskFullShowsTheErrorAndKeepsTheEditorOpenWithWhatWasTyped) {
  for (const EditorSave& test : editor_saves) {
    SCOPED_TRACE(testing_support::form_name(test.editor));
    FormHarness h(testing_support::full_disk());
    h.write_sample_files();
    const std::string original = h.dir.read(config::file_name);
    ASSERT_NO_FATAL_FAILURE(testing_support::start_in(h, test.editor));
    type_keys(h.terminal, test.save_keys);
    ASSERT_FALSE(h.resume()) << "the failed save ended the system";
    EXPECT_NE(h.screen_text().find("menu.cfg: Disk full"), std::string::npos) << h.screen_text();
    EXPECT_NE(h.screen_text().find("Nothing was saved."), std::string::npos) << h.screen_text();
    // Closes the error box, which has to go before the editor is active again.
    h.terminal.key(Key::Enter);
    ASSERT_FALSE(h.resume());
    ASSERT_EQ(h.app.active(), h.app.find(testing_support::form_name(test.editor)));
    // The typed text is still there, so the user can try the save again without typing it anew.
    EXPECT_EQ(first_field(h, test.editor), "x");
    EXPECT_EQ(h.dir.read(config::file_name), original);
    // The two files are the configuration and the password.
    EXPECT_EQ(h.dir.entries(), 2u) << "a temporary file was left behind";
    EXPECT_TRUE(h.log.of(platform::LogFacility::User).empty()) << "a failed save was logged as a save";
    // Leaving is what it always is.
    h.terminal.key(Key::Escape);
    ASSERT_FALSE(h.resume());
    EXPECT_EQ(h.app.active(), h.app.find("Form1"));
  }
}

// The file on disk cut short or turned LF-only while the editor was open:
// the save writes the editor's whole copy, and its log line says so.
TEST(EditorSaveFailure, AFileDamagedMeanwhileIsWrittenWholeFromTheEditorsCopy) {
  for (const EditorSave& test : editor_saves) {
    for (const bool lf_only : {false, true}) {
      SCOPED_TRACE(std::string(testing_support::form_name(test.editor)) + (lf_only ? ", LF only" : ", cut short"));
      FormHarness h;
      h.write_sample_files();
      ASSERT_NO_FATAL_FAILURE(testing_support::start_in(h, test.editor));
      // Read after the editor has opened, so the editor holds the whole configuration and only the
      // file on disk is damaged.
      std::string damaged = h.dir.read(config::file_name);
      if (lf_only) {
        std::erase(damaged, '\r');
      } else {
        // A third of the bytes cannot hold all 315 items, so the file no longer reads as whole.
        damaged.resize(damaged.size() / 3);
      }
      h.dir.write(config::file_name, damaged);
      type_keys(h.terminal, test.save_keys);
      ASSERT_FALSE(h.resume());
      EXPECT_EQ(h.app.active(), h.app.find("Form1")) << "the save did not go through";
      config::MenuConfig expected = testing_support::sample_config();
      if (test.editor == Editor::Entry) {
        // Everything but the typed "x" must come from the editor's copy, as the file can no longer
        // supply it.
        expected.menu(1).name = "x";
      } else {
        expected.title(1) = "x";
        for (int line = 2; line <= config::title_count; ++line)
          expected.title(line) = config::trim(expected.title(line));
      }
      EXPECT_EQ(h.dir.read(config::file_name), config::serialise(expected));
      const std::vector<std::string> saves = h.log.of(platform::LogFacility::User);
      // One save gives one log line, even when the whole file had to be written.
      ASSERT_EQ(saves.size(), 1u);
      EXPECT_NE(saves[0].find("whole=\"the file was found damaged\""), std::string::npos) << saves[0];
    }
  }
}

}  // namespace
