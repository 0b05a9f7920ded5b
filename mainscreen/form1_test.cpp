/*
 * Scripted keys, clicks and waits drive the main screen, and the tests check its controls, the
 * text on the screen, the script file and the log. Each test builds its own FormHarness, so no
 * state passes between tests. The menu and password files must be written before start, which
 * loads the form from them. Events are only queued; start or resume then works through them. A
 * result that tests false means the program is still running and can be inspected, while 0 means
 * it ended, by a launch or by an exit.
 */
#include "mainscreen/form1.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "config/menu_config.hpp"
#include "mainscreen/launch.hpp"
#include "password/stored_password.hpp"
#include "platform/error.hpp"
#include "testing/form_harness.hpp"
#include "testing/golden.hpp"
#include "ui/cp850.hpp"
#include "ui/form_names.hpp"
#include "ui/palette.hpp"

namespace {

using testing_support::FormHarness;
using ui::Key;

using C = mainscreen::Form1Control;
using M = mainscreen::Form1Menu;

// Looks the form up by name on each call. Call it again after a resume that may unload or rebuild
// the screen, as F4 and the editors do, since a reference kept from before would point to the old
// form.
ui::Form& form1(FormHarness& h) { return testing_support::form(h, ui::form_names::Form1); }

ui::Control& control(FormHarness& h, C id) { return form1(h).control(id); }

ui::ListBox& select_menu(FormHarness& h) { return form1(h).list_box(C::SelectMenu); }

// A character as a terminal sends it, in code page 850.
ui::Event eight_bit(char32_t u) { return ui::Event::character(*ui::cp850::from_unicode(u)); }

// Row i holds number i + 1 of the menus or entries, so rows(h)[9] is menu 10 at the top level and
// the tenth entry inside a menu.
std::vector<std::string> rows(FormHarness& h) {
  std::vector<std::string> out;
  auto& list = select_menu(h);
  for (int i = 0; i < list.list_count(); ++i) out.push_back(list.list(i));
  return out;
}

// These must match the names in testing_support::sample_config. A test that changes a menu name
// has to patch the copy, as the trimming test does for rows 1, 4 and 5.
std::vector<std::string> sample_menu_names() {
  std::vector<std::string> names;
  for (int m = 1; m <= 10; ++m) names.push_back("Menu " + std::to_string(m));
  return names;
}

// Highlights row k of the list with the arrow keys (the list starts at row 0).
void down(FormHarness& h, int k) {
  // The keys are only queued here and move the highlight in the next start or resume. To reach
  // number n the callers pass n - 1, so k = 0 queues nothing and stays on the first row.
  for (int i = 0; i < k; ++i) h.terminal.key(Key::Down);
}

// The screen row of the menu bar as code page 850 bytes: the form sits at row 1 on 80 by 25.
std::string menu_bar_row(FormHarness& h) {
  // One cell gives one byte, so a position in the returned string is also the column on the
  // screen.
  std::string row;
  for (int x = 0; x < h.app.screen().width(); ++x) row += static_cast<char>(h.app.screen().at(x, 2).ch);
  return row;
}

// Holds what differs between a fresh load and a return to the top level. After a load the caption
// is "M A I N  M E N U " with Command1 at 49; after a return it is " M A I N  M E N U" with the
// button at 48.
struct TopLevelState {
  std::string caption;
  int command1_left;
};

// Checks a top level that was filled from the unchanged sample menu, with the highlight back on
// row 0. Command3 must be both hidden and disabled, because the "or" inside EXPECT_FALSE fails if
// either one holds.
void expect_top_level(FormHarness& h, const TopLevelState& expected) {
  ui::Form& f = form1(h);
  EXPECT_EQ(f.caption(), expected.caption);
  EXPECT_EQ(rows(h), sample_menu_names());
  EXPECT_EQ(select_menu(h).list_index(), 0);
  EXPECT_EQ(control(h, C::Label10).caption(), "Menu 1");
  auto& select = control(h, C::Command1);
  EXPECT_TRUE(select.visible() && select.enabled());
  EXPECT_EQ(select.left(), expected.command1_left);
  EXPECT_FALSE(control(h, C::Command2).visible());
  EXPECT_FALSE(control(h, C::Command3).visible() || control(h, C::Command3).enabled());
  EXPECT_NE(menu_bar_row(h).find("Edit  DOS  Password  Exit"), std::string::npos) << menu_bar_row(h);
}

// Compares the whole screen with stored pictures at both levels. The time shown in them stays the
// same from run to run because it comes from the harness's own clock.
TEST(Form1Screen, GoldenTopLevelAndMenu10) {
  FormHarness h;
  h.write_sample_files();
  ASSERT_FALSE(h.start());
  EXPECT_EQ(form1(h).top(), 1);
  EXPECT_EQ(form1(h).left(), 0);
  testing_support::expect_golden("main_top_level", h.app.screen());

  h.terminal.key(Key::End).key(Key::Enter);
  ASSERT_FALSE(h.resume());
  EXPECT_EQ(form1(h).caption(), "Menu 10 Menu");
  testing_support::expect_golden("main_menu10", h.app.screen());
}

// Menu names and titles lose the blanks at both ends, while entry names keep theirs. Menus 5 and
// 6, one empty and one a single blank, both give an empty row, so the list still has ten rows and
// row k still stands for menu k + 1.
TEST(Form1Screen, StartUpListsTrimmedNamesAndTitlesWithEmptyNamesAsEmptyRows) {
  FormHarness h;
  config::MenuConfig c = testing_support::sample_config();
  c.menu(2).name = "  Games  ";
  c.menu(5).name = "";
  c.menu(6).name = " ";
  c.title(1) = "   Office  ";
  c.title(3) = "";
  h.dir.write(config::file_name, config::serialise(c));
  h.dir.write(password::file_name, testing_support::sample_password_line);
  ASSERT_FALSE(h.start());
  auto expected = sample_menu_names();
  expected[1] = "Games";
  expected[4] = "";
  expected[5] = "";
  EXPECT_EQ(rows(h), expected);
  const std::vector<std::string> titles = {"Office", "Title line 2", "", "Title line 4", "Title line 5"};
  const C title_labels[] = {C::Label5, C::Label6, C::Label7, C::Label8, C::Label9};
  for (int line = 0; line < 5; ++line)
    EXPECT_EQ(control(h, title_labels[line]).caption(), titles[static_cast<std::size_t>(line)]);
  EXPECT_EQ(control(h, C::Label1).caption(), " Zelt Menu ");
  EXPECT_EQ(control(h, C::Label2).caption(), " Standard Edition ");
  EXPECT_EQ(control(h, C::Label3).caption(), " Version 2.11 ");
  EXPECT_EQ(form1(h).caption(), "M A I N  M E N U ");
  // The entries of a menu keep their blanks.
  c.entry(2, 1).name = "  spaced  ";
  // The running form still holds the old texts. The new file counts only once F4 has rebuilt the
  // screen from it, which also puts the highlight on row 0, so one Down reaches menu 2.
  h.dir.write(config::file_name, config::serialise(c));
  h.terminal.key(Key::F4).key(Key::Down).key(Key::Enter);
  ASSERT_FALSE(h.resume());
  EXPECT_EQ(form1(h).caption(), "Games Menu");
  EXPECT_EQ(rows(h)[0], "  spaced  ");
  EXPECT_EQ(control(h, C::Label10).caption(), "  spaced  ");
}

// The caption inside a menu is the trimmed name followed by " Menu": "Games" gives "Games Menu",
// and a name of one blank leaves just " Menu". The menu opens all the same, with its ten entries.
TEST(Form1Screen, EmptyMenuNameOpensAMenuCaptionedWithBlankAndWord) {
  FormHarness h;
  config::MenuConfig c = testing_support::sample_config();
  c.menu(4).name = " ";
  h.dir.write(config::file_name, config::serialise(c));
  h.dir.write(password::file_name, testing_support::sample_password_line);
  down(h, 3);
  h.terminal.key(Key::Enter);
  ASSERT_FALSE(h.start());
  EXPECT_EQ(form1(h).caption(), " Menu");
  EXPECT_EQ(rows(h)[9], "Entry 4.10");
}

// Hours 0 and 12 both show as 12, with AM and PM telling them apart, and 13 shows as 1. Minutes
// and seconds keep two digits, the hour does not, and the date starts with a blank.
TEST(Form1Clock, TwelveHourTimeWithoutLeadingZeroAndEnglishDate) {
  struct Case {
    platform::LocalTime time;
    const char* clock;
    const char* date;
  };
  const Case cases[] = {
      {{1994, 7, 4, 13, 5, 9}, "1:05:09 PM", " July 4, 1994"},
      {{2000, 1, 1, 0, 0, 0}, "12:00:00 AM", " January 1, 2000"},
      {{2023, 12, 31, 12, 0, 0}, "12:00:00 PM", " December 31, 2023"},
      {{1999, 9, 30, 9, 5, 3}, "9:05:03 AM", " September 30, 1999"},
      {{2024, 2, 29, 23, 59, 59}, "11:59:59 PM", " February 29, 2024"},
  };
  for (const Case& c : cases) {
    FormHarness h;
    h.write_sample_files();
    // Has to be set before start, because the labels are checked right after the load, with no
    // tick in between.
    h.clock.time = c.time;
    ASSERT_FALSE(h.start());
    EXPECT_EQ(control(h, C::lblTime).caption(), c.clock);
    EXPECT_EQ(control(h, C::lblDate).caption(), c.date);
  }
}

// Two seconds after 23:59:58 it is midnight of the next day, so the date label has to change along
// with the time. A tick that rewrote only the time would leave July 4 standing.
TEST(Form1Clock, EveryTickRewritesTimeAndDate) {
  FormHarness h;
  h.write_sample_files();
  h.clock.time = {1994, 7, 4, 23, 59, 58};
  ASSERT_FALSE(h.start());
  h.terminal.wait(2000);  // two changes of the second, the second one at midnight
  ASSERT_FALSE(h.resume());
  EXPECT_EQ(control(h, C::lblTime).caption(), "12:00:00 AM");
  EXPECT_EQ(control(h, C::lblDate).caption(), " July 5, 1994");
  // The caption alone would not prove that the change was drawn, so the screen text is searched as
  // well.
  EXPECT_NE(h.screen_text().find("12:00:00 AM"), std::string::npos);
}

TEST(Form1Clock, WhileNothingIsTypedTheClockWakesAtEachChangeOfTheSecondOnly) {
  FormHarness h;
  h.write_sample_files();
  // With 400 ms of the second already gone, the first change is due after 600 ms and not after a
  // full 1000.
  h.clock.wall_ms = 400;  // loaded 0.4 s into 1:05:09 PM
  h.terminal.record_frames();
  h.terminal.wait(4500);
  ASSERT_FALSE(h.start());
  // Wake-ups count from the start: 600 and then every 1000 ms. The next would be at 4600, past the
  // 4500 ms waited, so there are four.
  EXPECT_EQ(h.terminal.wake_ups(), (std::vector<std::int64_t>{600, 1600, 2600, 3600}));
  // One frame at start and one for each new second, each showing it.
  const std::vector<std::string>& frames = h.terminal.recorded_frames();
  const char* const shown[] = {"1:05:09 PM", "1:05:10 PM", "1:05:11 PM", "1:05:12 PM", "1:05:13 PM"};
  // Must stop the test on a mismatch, because the loop below runs over the frames and would read
  // past the end of shown if there were more of them.
  ASSERT_EQ(frames.size(), std::size(shown));
  for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_NE(frames[i].find(shown[i]), std::string::npos) << shown[i];
  // A key between two changes is handled at once; the clock still wakes on the second.
  h.terminal.wait(300).key(ui::Key::Down).wait(1000);
  ASSERT_FALSE(h.resume());
  // The second wait begins at 4500. The change at 4600 comes before the key at 4800, and the one
  // at 5600 falls within the last 1000 ms. The key itself adds no wake-up and does not shift the
  // later ones. In all 5800 ms pass from 1:05:09.4, which gives 1:05:15.
  EXPECT_EQ(h.terminal.wake_ups(), (std::vector<std::int64_t>{600, 1600, 2600, 3600, 4600, 5600}));
  EXPECT_EQ(control(h, C::lblTime).caption(), "1:05:15 PM");
  EXPECT_EQ(select_menu(h).list_index(), 1);
}

// Spells out the expected bytes without calling launch_script, so a change in that function shows
// up here. The drive is passed separately because it is the first two characters of the path, or
// fewer if the path is shorter: "C:\GAMES" gives "C:", "A" gives "A".
std::string script(const std::string& drive, const std::string& path, const std::string& program) {
  return "@ECHO OFF\r\n" + drive + "\r\ncd " + path + "\r\n" + program + "\r\n";
}

// Opening a menu puts the highlight back on row 0, so e - 1 steps reach entry e whatever row the
// menu was picked from. Entry 10 takes nine steps.
TEST(Form1Launch, EveryEntryOfAMenuLaunchesItsOwnPathAndProgram) {
  for (int e = 1; e <= 10; ++e) {
    SCOPED_TRACE("entry " + std::to_string(e));
    FormHarness h;
    h.write_sample_files();
    // The old file is longer than any script written here, so leftover bytes at its end would show
    // in the comparison just as appended ones would.
    h.dir.write("mrun.bat", std::string(200, 'x') + "\r\n");  // replaced, never appended to
    down(h, 2);
    h.terminal.key(Key::Enter);
    down(h, e - 1);
    h.terminal.key(Key::Enter);
    EXPECT_EQ(h.start(), 0);
    const std::string path = "C:\\M3\\E" + std::to_string(e);
    EXPECT_EQ(h.dir.read("mrun.bat"), script("C:", path, "PROG3_" + std::to_string(e) + ".EXE"));
  }
}

// The texts go into the script without trimming or checking for a real drive. A path of " D:\A, B
// " gives the drive line " D" and keeps its outer blanks after "cd ". Blanks and commas must also
// survive being written to the menu file and read back.
TEST(Form1Launch, ScriptTakesTheEntryTextsUnchanged) {
  struct Case {
    const char* what;
    int menu, entry;
    std::string path, program, expected;
  };
  const Case cases[] = {
      {"menu 10 entry 10 (the file's last lines)", 10, 10, "C:\\M10\\E10", "PROG10_10.EXE",
       script("C:", "C:\\M10\\E10", "PROG10_10.EXE")},
      {"drive and directory", 2, 4, "C:\\GAMES", "PLAY.EXE", script("C:", "C:\\GAMES", "PLAY.EXE")},
      {"path shorter than two characters", 1, 1, "A", "GO.BAT", script("A", "A", "GO.BAT")},
      {"empty path", 1, 2, "", "GO.BAT", script("", "", "GO.BAT")},
      {"path starting with a backslash", 5, 7, "\\UTIL\\BIN", "TOOL.COM", script("\\U", "\\UTIL\\BIN", "TOOL.COM")},
      {"entry of single blanks", 7, 3, " ", " ", script(" ", " ", " ")},
      {"blanks and commas kept", 4, 9, " D:\\A, B ", " run it ", script(" D", " D:\\A, B ", " run it ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FormHarness h;
    config::MenuConfig cfg = testing_support::sample_config();
    cfg.entry(c.menu, c.entry).path = c.path;
    cfg.entry(c.menu, c.entry).program = c.program;
    h.dir.write(config::file_name, config::serialise(cfg));
    h.dir.write(password::file_name, testing_support::sample_password_line);
    down(h, c.menu - 1);
    h.terminal.key(Key::Enter);
    down(h, c.entry - 1);
    h.terminal.key(Key::Enter);
    EXPECT_EQ(h.start(), 0);
    EXPECT_EQ(h.dir.read("mrun.bat"), c.expected);
  }
}

// On a button only the space bar presses. The keys open menu 2, highlight its third entry and then
// try Enter on Main Menu and on Select. Had the first Enter worked, the top level would be back;
// had the second, the script would exist.
TEST(Form1Launch, SelectButtonLaunchesButEnterOnAButtonDoesNothing) {
  FormHarness h;
  h.write_sample_files();
  // Entry level: list, Main Menu, Select in tab order.
  h.terminal.key(Key::Down).key(Key::Enter).key(Key::Down).key(Key::Down).key(Key::Tab).key(Key::Enter);
  h.terminal.key(Key::Tab).key(Key::Enter);
  ASSERT_FALSE(h.start());
  EXPECT_EQ(form1(h).focused()->name(), "Command3");
  EXPECT_FALSE(h.dir.exists("mrun.bat"));
  // Leaving the list with Tab keeps the highlight, and Select launches that row. Only coming back
  // to the list resets it.
  EXPECT_EQ(select_menu(h).list_index(), 2);
  h.terminal.type(" ");
  EXPECT_EQ(h.resume(), 0);
  EXPECT_EQ(h.dir.read("mrun.bat"), script("C:", "C:\\M2\\E3", "PROG2_3.EXE"));
}

TEST(Form1Launch, TheScriptGoesWhereTheLoopAsksNotIntoTheMenuDirectory) {
  // Declared before the harness so that it is destroyed after it, and the directory lasts as long
  // as the form that writes into it.
  testing_support::ScratchDir private_dir;
  const std::string launch_path = (private_dir.path() / "mrun.bat").string();
  FormHarness h(platform::FileCalls::system(), {}, launch_path);
  h.write_sample_files();
  h.dir.write("mrun.bat", "planted\r\n");  // someone else's, left alone
  h.terminal.key(Key::Enter).key(Key::Enter);
  EXPECT_EQ(h.start(), 0);
  EXPECT_EQ(testing_support::read_bytes(launch_path), script("C:", "C:\\M1\\E1", "PROG1_1.EXE"));
  EXPECT_EQ(h.dir.read("mrun.bat"), "planted\r\n");
}

// The outer loop's interpreter takes lines up to a length, and a line break
// in a text would make the script's line two: either is refused at the
// launch, with nothing written and the menu left as it was.
TEST(Form1Launch, ALineTooLongOrAControlCharacterIsRefusedAndNothingIsWritten) {
  // The limit counts a line without its line break. The path's line starts with "cd ", three
  // characters, so a path of 37 makes exactly 40 and runs, while 38 makes 41 and is refused. The
  // program stands alone on its line and may use all 40.
  constexpr std::size_t longest = 40;
  struct Case {
    const char* what;
    std::string path, program;
    const char* refusal;  // nullptr: it runs
  };
  const char* too_long = "too long to run: lines of at most 40 characters.";
  const Case cases[] = {
      {"cd line just fits", std::string(longest - 3, 'p'), "PROG", nullptr},
      {"cd line one too long", std::string(longest - 2, 'p'), "PROG", too_long},
      {"program just fits", "C:", std::string(longest, 'x'), nullptr},
      {"program one too long", "C:", std::string(longest + 1, 'x'), too_long},
      {"LF in the path", "C:\\M1\nEVIL.EXE", "PROG", "its path holds a control character"},
      {"CR in the program", "C:", "PROG\rEVIL", "its program holds a control character"},
      {"tab in the path", "C:\\A\tB", "PROG", "its path holds a control character"},
      {"DEL in the program", "C:", "PROG\x7f", "its program holds a control character"},
      {"code page 850 letters run", "C:\\\x82T\x82",
       "\x9a"
       "BER",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FormHarness h;
    // Lowered before start, so that short texts are enough to reach the limit.
    h.interpreter.longest_line = longest;
    config::MenuConfig cfg = testing_support::sample_config();
    cfg.entry(1, 2).path = c.path;
    cfg.entry(1, 2).program = c.program;
    h.dir.write(config::file_name, config::serialise(cfg));
    h.dir.write(password::file_name, testing_support::sample_password_line);
    h.terminal.key(Key::Enter).key(Key::Down).key(Key::Enter);
    if (c.refusal == nullptr) {
      EXPECT_EQ(h.start(), 0);
      EXPECT_EQ(h.dir.read("mrun.bat"), mainscreen::launch_script(c.path, c.program));
      continue;
    }
    ASSERT_FALSE(h.start());
    EXPECT_NE(h.screen_text().find(c.refusal), std::string::npos) << h.screen_text();
    // One refusal must give exactly one log line, which names the menu and the entry; its end
    // gives the reason.
    const std::vector<std::string> logged = h.log.of(platform::LogFacility::User);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].starts_with("launch-script user=tester tty=/dev/pts/9 menu=\"Menu 1\" entry=\"Entry 1.2\" "))
        << logged[0];
    // Compares pointers, not texts. This works because the cases that are too long hold this same
    // pointer; a case with its own literal could be taken for a control character.
    const std::string reason = c.refusal == too_long ? "too-long" : "control-character";
    EXPECT_TRUE(logged[0].ends_with(" result=refused reason=" + reason)) << logged[0];
    // Enter closes the message first. Only then can the checks below show that the menu is still
    // open with the refused entry highlighted.
    h.terminal.key(Key::Enter);
    ASSERT_FALSE(h.resume());
    EXPECT_FALSE(h.dir.exists("mrun.bat"));
    EXPECT_EQ(rows(h)[1], "Entry 1.2");  // still the menu's entries
    EXPECT_EQ(select_menu(h).list_index(), 1);
  }
}

// Going back must also switch what Enter does. Were the form still at the entry level, Enter on
// row 2 would write a script and end the program; instead it has to open menu 3 and leave no
// mrun.bat.
TEST(Form1Levels, EscapeAndMainMenuReturnToTheTopLevelWhereEnterOpensAndNeverLaunches) {
  struct Case {
    const char* what;
    std::vector<ui::Event> keys;
  };
  const Case cases[] = {
      {"Escape in the list", {ui::Event::of(Key::Escape)}},
      {"space on Main Menu", {ui::Event::of(Key::Tab), ui::Event::character(' ')}},
      {"Escape on Main Menu", {ui::Event::of(Key::Tab), ui::Event::of(Key::Escape)}},
      // Main Menu's cell: form interior (1, 3), button at (56, 17), caption row.
      {"click on Main Menu", {ui::Event::click(1 + 56 + 5, 3 + 17 + 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FormHarness h;
    h.write_sample_files();
    down(h, 3);
    h.terminal.key(Key::Enter);
    // Pushed as ready-made events, because the cases mix keys, typed characters and a mouse click.
    for (const ui::Event& e : c.keys) h.terminal.push(e);
    ASSERT_FALSE(h.start());
    expect_top_level(h, {" M A I N  M E N U", 48});
    EXPECT_EQ(form1(h).focused()->name(), "SelectMenu");

    down(h, 2);
    h.terminal.key(Key::Enter);
    ASSERT_FALSE(h.resume());
    EXPECT_EQ(form1(h).caption(), "Menu 3 Menu");
    EXPECT_EQ(rows(h)[0], "Entry 3.1");
    EXPECT_FALSE(h.dir.exists("mrun.bat"));
  }
}

// Escape at the top level fills the list again rather than leaving the program, so the highlight
// drops from row 2 to row 0.
TEST(Form1Levels, EscapeAtTheTopLevelAndOnSelectRefillsTheTopLevel) {
  FormHarness h;
  h.write_sample_files();
  h.terminal.key(Key::Down).key(Key::Down).key(Key::Escape);
  ASSERT_FALSE(h.start());
  expect_top_level(h, {" M A I N  M E N U", 48});
  h.terminal.key(Key::Tab).key(Key::Escape);
  ASSERT_FALSE(h.resume());
  // Select stays visible here, so the focus can remain on it. Escape on Main Menu has to move the
  // focus to the list, since that button is hidden at the top level.
  EXPECT_EQ(form1(h).focused()->name(), "Command1");
  EXPECT_EQ(select_menu(h).list_index(), 0);
  // Space on Select opens the highlighted menu.
  h.terminal.key(Key::BackTab).key(Key::Down).key(Key::Tab).type(" ");
  ASSERT_FALSE(h.resume());
  EXPECT_EQ(form1(h).caption(), "Menu 2 Menu");
  EXPECT_EQ(rows(h)[0], "Entry 2.1");
}

// The two levels use different Select buttons, Command1 at the top and Command3 inside a menu, and
// the one not in use is both hidden and disabled.
TEST(Form1Levels, EntryLevelShowsItsButtonsAndOnlyTheExitTitle) {
  FormHarness h;
  h.write_sample_files();
  h.terminal.key(Key::Down).key(Key::Enter);
  ASSERT_FALSE(h.start());
  EXPECT_FALSE(control(h, C::Command1).visible() || control(h, C::Command1).enabled());
  auto& back = control(h, C::Command2);
  auto& select = control(h, C::Command3);
  EXPECT_TRUE(back.visible() && back.enabled() && select.visible() && select.enabled());
  EXPECT_EQ(std::pair(back.left(), back.top()), std::pair(56, 17));
  EXPECT_EQ(std::pair(select.left(), select.top()), std::pair(39, 17));
  EXPECT_EQ(control(h, C::Label10).caption(), "Entry 2.1");
  // With the other titles hidden, Exit moves to the left end of the bar. The blanks after it show
  // that nothing of the old titles is left on the screen.
  EXPECT_EQ(menu_bar_row(h).substr(1, 8), " Exit   ");
  EXPECT_EQ(menu_bar_row(h).find("Edit"), std::string::npos);
  // Alt-X still opens the one title, with the about item alone in it.
  h.terminal.alt('x');
  ASSERT_FALSE(h.resume());
  const std::string screen = h.screen_text();
  EXPECT_NE(screen.find("About Menu Program"), std::string::npos);
  EXPECT_EQ(screen.find("Shell to DOS"), std::string::npos);
}

// Returning to the list always highlights its first row, and Label10 has to follow. The top level
// has two tab stops, so two Tabs come round; a menu has three, so three BackTabs do, and the
// highlight goes from entry 10 back to entry 1.
TEST(Form1Levels, TabBackToTheListHighlightsRowZeroAndLabel10FollowsTheHighlight) {
  FormHarness h;
  h.write_sample_files();
  h.terminal.key(Key::Down).key(Key::Down);
  ASSERT_FALSE(h.start());
  EXPECT_EQ(control(h, C::Label10).caption(), "Menu 3");
  h.terminal.key(Key::Tab).key(Key::Tab);
  ASSERT_FALSE(h.resume());
  EXPECT_EQ(form1(h).focused()->name(), "SelectMenu");
  EXPECT_EQ(select_menu(h).list_index(), 0);
  EXPECT_EQ(control(h, C::Label10).caption(), "Menu 1");
  // The same at the entry level.
  h.terminal.key(Key::Enter).key(Key::End).key(Key::BackTab).key(Key::BackTab).key(Key::BackTab);
  ASSERT_FALSE(h.resume());
  EXPECT_EQ(form1(h).focused()->name(), "SelectMenu");
  EXPECT_EQ(control(h, C::Label10).caption(), "Entry 1.1");
}

TEST(Form1Menu, EachItemOpensItsScreenAndTheEditorsUnloadTheMainScreen) {
  // For the editors two forms are expected: the password prompt takes the input while the editor
  // already shows beneath it, and Form1 is gone. The other screens open over Form1, which stays
  // loaded.
  struct Case {
    const char* what;
    std::vector<ui::Event> keys;
    const char* active;   // the form that takes input afterwards
    const char* beneath;  // another form loaded and shown, if any
    bool form1_stays;
  };
  // The 8-bit cases use the letter's code plus 0x80, read as a Unicode character: "e" is 0x65 and
  // gives U+00E5, capital "X" is 0x58 and gives U+00D8. Each must open the same menu as the plain
  // Alt key.
  const Case cases[] = {
      {"Add/Edit Entry", {ui::Event::alt_letter('e'), ui::Event::character('a')}, "PassForm", "Editbox", false},
      {"Edit Title Box", {ui::Event::alt_letter('e'), ui::Event::character('e')}, "PassForm", "Titlebox", false},
      {"Format Disk", {ui::Event::alt_letter('d'), ui::Event::of(Key::Enter)}, "Format", nullptr, true},
      {"Change Password", {ui::Event::alt_letter('p'), ui::Event::of(Key::Enter)}, "Chpform", nullptr, true},
      {"About Menu Program", {ui::Event::alt_letter('x'), ui::Event::of(Key::Enter)}, "AboutBox", nullptr, true},
      // Alt+e, Alt+d, Alt+p, Alt+X as a terminal that sets the eighth bit sends them.
      {"8-bit Alt+e", {eight_bit(U'\u00E5'), ui::Event::character('a')}, "PassForm", "Editbox", false},
      {"8-bit Alt+d", {eight_bit(U'\u00E4'), ui::Event::of(Key::Enter)}, "Format", nullptr, true},
      {"8-bit Alt+p", {eight_bit(U'\u00F0'), ui::Event::of(Key::Enter)}, "Chpform", nullptr, true},
      {"8-bit Alt+X", {eight_bit(U'\u00D8'), ui::Event::of(Key::Enter)}, "AboutBox", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FormHarness h;
    h.write_sample_files();
    for (const ui::Event& e : c.keys) h.terminal.push(e);
    ASSERT_FALSE(h.start());
    ASSERT_NE(h.app.active(), nullptr);
    EXPECT_EQ(h.app.active()->name(), c.active);
    if (c.beneath != nullptr) {
      ASSERT_NE(h.app.find(c.beneath), nullptr);
      EXPECT_TRUE(h.app.find(c.beneath)->visible());
    }
    EXPECT_EQ(h.app.find("Form1") != nullptr, c.form1_stays);
    EXPECT_FALSE(h.dir.exists("mrun.bat"));
  }
}

// A screen reader that speaks new output hears the prompt as one block: the
// editor beneath goes out first, whole, in an update of its own.
TEST(Form1Menu, TheEditorGoesOutBeforeThePasswordPromptOverIt) {
  for (const auto& [item, editor] : {std::pair{'a', "Editor"}, std::pair{'e', "Titlebox Editor"}}) {
    SCOPED_TRACE(editor);
    FormHarness h;
    h.write_sample_files();
    ASSERT_FALSE(h.start());
    // Recording starts after the first screen is out, so the frames hold only what the menu and
    // the item draw.
    h.terminal.record_frames();
    h.terminal.alt('e').type(std::string(1, item));
    ASSERT_FALSE(h.resume());
    const auto& frames = h.terminal.recorded_frames();
    // Guards the index below: with fewer than two frames, size() - 2 would wrap round to a huge
    // number.
    ASSERT_GE(frames.size(), 2U);
    const std::string& beneath = frames[frames.size() - 2];
    EXPECT_NE(beneath.find(editor), std::string::npos) << beneath;
    EXPECT_EQ(beneath.find("Enter Password"), std::string::npos) << beneath;
    EXPECT_EQ(beneath.find("M A I N"), std::string::npos) << beneath;
    EXPECT_NE(frames.back().find("Enter Password"), std::string::npos) << frames.back();
  }
}

// An exit and a launch both end with status 0, so the missing mrun.bat is what tells them apart.
// The highlighted row must make no difference.
TEST(Form1Menu, F3ExitsWithStatusZeroAndTouchesNoFile) {
  FormHarness h;
  h.write_sample_files();
  const std::string cfg = h.dir.read("menu.cfg");
  h.terminal.key(Key::Down).key(Key::F3);
  EXPECT_EQ(h.start(), 0);
  EXPECT_EQ(h.dir.read("menu.cfg"), cfg);
  EXPECT_EQ(h.dir.read("menuio.dat"), testing_support::sample_password_line);
  EXPECT_FALSE(h.dir.exists("mrun.bat"));
  EXPECT_TRUE(h.interpreter.runs.empty());
}

TEST(Form1Menu, ExitItemOfTheMenuBarEndsTheSystem) {
  FormHarness h;
  h.write_sample_files();
  // The menu opens with About highlighted, so one Up wraps round to the last item.
  h.terminal.alt('x').key(Key::Up);  // the last item, "Exit"
  h.terminal.key(Key::Enter);
  EXPECT_EQ(h.start(), 0);
  EXPECT_FALSE(h.dir.exists("mrun.bat"));
}

// Were F3 active here, start would return 0; were F4 active, the interpreter would have run and
// the terminal been suspended. After Escape the same F3 ends the program, so the keys are off only
// inside a menu.
TEST(Form1Menu, F3AndF4DoNothingAtTheEntryLevel) {
  FormHarness h;
  h.write_sample_files();
  h.terminal.key(Key::Enter).key(Key::F3).key(Key::F4);
  ASSERT_FALSE(h.start());
  EXPECT_TRUE(h.interpreter.runs.empty());
  EXPECT_EQ(h.terminal.suspends(), 0);
  EXPECT_EQ(form1(h).caption(), "Menu 1 Menu");
  // Back at the top level they act again.
  h.terminal.key(Key::Escape).key(Key::F3);
  EXPECT_EQ(h.resume(), 0);
}

TEST(Form1Menu, ShellRunsTheInterpreterOnceAndRebuildsTheScreenFromScratch) {
  FormHarness h;
  h.write_sample_files();
  // Opens a menu and goes back first, so that the caption, the button position and the highlight
  // all differ from those of a fresh load. Otherwise a mere refill of the list could pass for a
  // rebuilt form.
  h.terminal.key(Key::Enter).key(Key::Escape).key(Key::Down).key(Key::Down);
  ASSERT_FALSE(h.start());
  EXPECT_EQ(form1(h).caption(), " M A I N  M E N U");
  // What the user did in the shell shows at once.
  config::MenuConfig c = testing_support::sample_config();
  c.menu(1).name = "Changed";
  h.dir.write(config::file_name, config::serialise(c));
  h.terminal.key(Key::F4);
  ASSERT_FALSE(h.resume());
  EXPECT_EQ(h.interpreter.runs, std::vector<std::string>{""});
  // The terminal is handed over once for the shell and must be taken back before the form is drawn
  // again.
  EXPECT_EQ(h.terminal.suspends(), 1);
  EXPECT_FALSE(h.terminal.suspended());
  ui::Form& f = form1(h);
  EXPECT_EQ(f.caption(), "M A I N  M E N U ");
  EXPECT_EQ(f.top(), 1);
  EXPECT_EQ(select_menu(h).list(0), "Changed");
  EXPECT_EQ(select_menu(h).list_index(), 0);
  EXPECT_EQ(control(h, C::Label10).caption(), "Changed");
  // 49 is the position after a load; a return from a menu would have left 48.
  EXPECT_EQ(control(h, C::Command1).left(), 49);
  EXPECT_EQ(f.focused()->name(), "SelectMenu");
  // The clock runs on the new form.
  h.clock.time = {1994, 7, 4, 13, 59, 59};
  h.terminal.wait(1000);
  ASSERT_FALSE(h.resume());
  EXPECT_EQ(control(h, C::lblTime).caption(), "2:00:00 PM");
}

TEST(Form1Failures, MissingOrShortFilesEndWithTheFatalError) {
  config::MenuConfig c = testing_support::sample_config();
  std::string short_cfg = config::serialise(c);
  // Cuts the file just before its last text. Five titles, ten menu names and a hundred entries of
  // three texts make 315, so one too few remains.
  short_cfg.resize(short_cfg.rfind("\"PROG10_10.EXE\""));  // 314 items
  struct Case {
    const char* what;
    std::string menu_cfg;  // empty: no file
    bool password_file;
    const char* message;
    const char* file;
  };
  const Case cases[] = {
      {"no menu.cfg", "", true, "File not found", "menu.cfg"},
      {"314 items", short_cfg, true, "Input past end of file", "menu.cfg"},
      {"no menuio.dat", config::serialise(c), false, "File not found", "menuio.dat"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FormHarness h;
    if (!k.menu_cfg.empty()) h.dir.write(config::file_name, k.menu_cfg);
    if (k.password_file) h.dir.write(password::file_name, testing_support::sample_password_line);
    // Caught by hand because both the message and the file name are checked. The name is searched
    // for within e.file(), which may hold a longer path.
    try {
      h.start();
      ADD_FAILURE() << "no error";
    } catch (const platform::Error& e) {
      EXPECT_STREQ(e.what(), k.message);
      EXPECT_NE(e.file().find(k.file), std::string::npos) << e.file();
    }
  }
}

TEST(Form1Failures, AFailedLaunchWriteIsTheFatalError) {
  FormHarness h;
  h.write_sample_files();
  ASSERT_FALSE(h.start());
  // Made after start but before the launch keys, so the form loads normally and only the write of
  // the script fails.
  std::filesystem::create_directory(h.dir.path() / "mrun.bat");  // cannot be replaced by a file
  h.terminal.key(Key::Enter).key(Key::Enter);
  EXPECT_THROW(h.resume(), platform::Error);
  // The entry is named with the failure, not as a script written.
  const std::vector<std::string> logged = h.log.of(platform::LogFacility::User);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_TRUE(logged[0].starts_with("launch-script user=tester tty=/dev/pts/9 menu=\"Menu 1\" entry=\"Entry 1.1\" "))
      << logged[0];
  EXPECT_NE(logged[0].find(" result=failed error="), std::string::npos) << logged[0];
}

}  // namespace

// The first case, with nothing turned off, proves that the items are enabled by default. In the
// others the items not listed must stay enabled, and turned-off items stay visible, so a user
// still sees that they exist.
TEST(Form1Lockdown, EachItemShowsDisabledAndIsOffByMenuAndShortcutAlone) {
  struct Case {
    mainscreen::Lockdown lockdown;
    std::vector<M> off;
  };
  const Case cases[] = {
      {{}, {}},
      {{.shell = true}, {M::ShPull}},
      {{.editors = true}, {M::AddPull, M::EdPull}},
      {{.password = true}, {M::ChPass}},
      {{.format = true}, {M::FDPull}},
      {{.shell = true, .editors = true, .password = true, .format = true},
       {M::ShPull, M::AddPull, M::EdPull, M::ChPass, M::FDPull}},
  };
  for (const Case& c : cases) {
    FormHarness h(platform::FileCalls::system(), c.lockdown);
    h.write_sample_files();
    ASSERT_FALSE(h.start());
    const std::string bar = menu_bar_row(h);
    for (M item : {M::ShPull, M::AddPull, M::EdPull, M::ChPass, M::FDPull, M::about, M::EPull}) {
      const bool off = std::find(c.off.begin(), c.off.end(), item) != c.off.end();
      EXPECT_EQ(form1(h).menu(item).enabled(), !off) << form1(h).menu(item).name();
      EXPECT_TRUE(form1(h).menu(item).visible());
    }
    // The titles stay as they are.
    EXPECT_EQ(bar, [] {
      // A second form without a lock-down supplies the expected bar, so the test does not depend
      // on how the titles are spaced.
      FormHarness plain;
      plain.write_sample_files();
      (void)plain.start();
      return menu_bar_row(plain);
    }());
  }
}

// Where a text (code page 850) shows on the screen; fails when it does not.
std::pair<int, int> place_of(FormHarness& h, std::string_view text) {
  // Searches row by row from the top and returns the first match as column and row. A text split
  // over two rows is not found.
  const ui::Screen& screen = h.app.screen();
  for (int y = 0; y < screen.height(); ++y) {
    std::string row;
    for (int x = 0; x < screen.width(); ++x) row += static_cast<char>(screen.at(x, y).ch);
    if (const std::size_t at = row.find(text); at != std::string::npos) return {static_cast<int>(at), y};
  }
  // Ends the test at once, since a click at a made-up position would prove nothing.
  throw std::runtime_error(std::string(text) + " is not on the screen");
}

TEST(Form1Lockdown, TurnedOffCommandsShowDisabledDoNothingAndAreLoggedByShortcutAcceleratorEnterOrClick) {
  FormHarness h(platform::FileCalls::system(), {.shell = true, .editors = true, .password = true, .format = true});
  h.write_sample_files();
  // A refused letter leaves the menu open, which is why "e" after "a" still reaches the second
  // item. Enter then has no enabled item to press and leaves no log line.
  h.terminal.key(Key::F4).alt('e').type("a").type("e").key(Key::Enter).key(Key::Escape);
  h.terminal.alt('d').type("f").key(Key::Escape).alt('p').type("c").key(Key::Escape);
  // The last Alt-E leaves the Edit menu open, because its items must be on the screen to be
  // checked for style and then clicked.
  h.terminal.alt('x').type("s").key(Key::Escape).alt('e');
  ASSERT_FALSE(h.start());
  for (const char* text : {"Add/Edit Entry", "Edit Title Box"}) {
    const auto [x, y] = place_of(h, text);
    EXPECT_EQ(h.app.screen().at(x, y).style, ui::palette::disabled(ui::palette::field.back)) << text;
  }
  const auto [x, y] = place_of(h, "Add/Edit Entry");
  h.terminal.click(x, y);
  ASSERT_FALSE(h.resume());
  EXPECT_TRUE(h.interpreter.runs.empty());
  EXPECT_EQ(h.terminal.suspends(), 0);
  ASSERT_NE(h.app.active(), nullptr);
  EXPECT_EQ(h.app.active()->name(), "Form1");
  for (const char* other : {"Editbox", "Titlebox", "PassForm", "Format", "Chpform"})
    EXPECT_EQ(h.app.find(other), nullptr) << other;
  // Each press is logged with what was asked: F4, the letters, the click (Enter found nothing to press).
  const auto refused = [](const std::string& item, const std::string& turned_off) {
    return "refused user=tester tty=/dev/pts/9 item=\"" + item + "\" lockdown=" + turned_off;
  };
  // Order and number both count: seven requests give seven lines. Shell to DOS appears twice, for
  // F4 and for its letter, and Add/Edit Entry twice, for its letter and for the click.
  EXPECT_EQ(h.log.of(platform::LogFacility::User),
            (std::vector<std::string>{refused("Shell to DOS", "shell"), refused("Add/Edit Entry", "editors"),
                                      refused("Edit Title Box", "editors"), refused("Format Disk", "format"),
                                      refused("Change Password", "password"), refused("Shell to DOS", "shell"),
                                      refused("Add/Edit Entry", "editors")}));
  // What stays on is untouched: About and Exit.
  h.terminal.key(Key::Escape).alt('x').type("a");
  ASSERT_FALSE(h.resume());
  EXPECT_EQ(h.app.active()->name(), "AboutBox");
}

// The menu name is logged trimmed, the escape character as ^[ and a backslash doubled inside
// quotes, while a text without blanks such as EDIT.COM goes unquoted. A control character in the
// entry's name does not stop the launch, unlike one in its path or program.
TEST(Form1Log, ALaunchAndAShellAreLoggedWithTheEntrysTextsMadeVisible) {
  FormHarness h;
  config::MenuConfig c = testing_support::sample_config();
  c.menu(2).name = "  Office tools ";
  c.entry(2, 3) = {.name = "Edit\x1b[2J it", .path = "C:\\MY DIR", .program = "EDIT.COM"};
  h.dir.write(config::file_name, config::serialise(c));
  h.dir.write(password::file_name, testing_support::sample_password_line);
  h.terminal.key(Key::F4);
  ASSERT_FALSE(h.start());
  // The shell has rebuilt the form, so the highlight is on row 0 again: one step reaches menu 2
  // and two more its third entry.
  down(h, 1);
  h.terminal.key(Key::Enter);
  down(h, 2);
  h.terminal.key(Key::Enter);
  EXPECT_EQ(h.resume(), 0);
  // Must hold before the lines are indexed, and it also shows that opening the menu was not
  // logged.
  ASSERT_EQ(h.log.lines.size(), 2u);
  EXPECT_EQ(h.log.lines[0].second, "shell user=tester tty=/dev/pts/9");
  EXPECT_EQ(h.log.lines[1].second,
            "launch-script user=tester tty=/dev/pts/9 menu=\"Office tools\" entry=\"Edit^[[2J it\" "
            "dir=\"C:\\\\MY DIR\" program=EDIT.COM result=written");
  for (const auto& [facility, line] : h.log.lines) EXPECT_EQ(facility, platform::LogFacility::User) << line;
}
