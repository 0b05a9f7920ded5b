/*
 * Drives the password change form with scripted keys over the real main screen, then looks at the
 * drawn screen, the password file, the log and the stored password in memory. A test queues keys
 * on the harness's terminal and calls start(); a false result means that the script ran out while
 * the program was still waiting, so the state can be examined there. resume() goes on from that
 * point with newly queued keys. The sample files have to be written before the start, and their
 * old password is "secret". The last test lets a second holder keep the file's lock.
 */
#include "password/forms/chpform.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/forms.hpp"
#include "config/menu_config.hpp"
#include "config/text.hpp"
#include "password/stored_password.hpp"
#include "platform/error.hpp"
#include "testing/form_harness.hpp"
#include "testing/golden.hpp"
#include "testing/wiped.hpp"
#include "ui/form_names.hpp"

namespace {

using testing_support::FormHarness;
using ui::Key;

// Repeated here and not shared with the form, so a changed wording there fails these tests.
constexpr const char* changed = " Your password has been changed.  Remember it.";
constexpr const char* do_not_match = " Your new passwords do not match";
constexpr const char* too_long = " Password too long.";

// "&Change Password" under "&Password".
void open_chpform(testing_support::ScriptedTerminal& terminal) { terminal.alt('p').type("c"); }

// Types the three fields, moving down with Enter; the last Enter runs the change.
void fill(testing_support::ScriptedTerminal& terminal, const std::string& old_password, const std::string& first,
          const std::string& again) {
  terminal.type(old_password).key(Key::Enter).type(first).key(Key::Enter).type(again).key(Key::Enter);
}

using C = password::ChpformControl;

// Looked up afresh on each call, because an opening may build a new form; a reference kept across
// a close would dangle.
ui::Form& chpform(const ui::Application& app) { return testing_support::form(app, ui::form_names::Chpform); }

ui::TextBox& field(const ui::Application& app, C id) { return chpform(app).text_box(id); }

// Gives an empty name when nothing has the focus, so a comparison fails with a readable text and
// no null pointer is followed.
std::string focused_name(const ui::Application& app) {
  const ui::Control* c = chpform(app).focused();
  return c == nullptr ? std::string() : std::string(c->name());
}

// The message box as drawn: one blank of margin inside its frame on each side.
bool shows_message(const std::string& screen, const std::string& text) {
  // Both frame sides are part of the search, so the text must fill its line. " is not the old
  // password" is therefore found only when no asterisks stand before it.
  return screen.find("│ " + text + " │") != std::string::npos;
}

// A record of the password, as the password change writes it.
std::string record_of(const std::string& password) {
  // The directory is made before the write although it is not passed on: the file name is
  // relative, and the record is read back from this directory.
  testing_support::TempDir dir;
  platform::SystemFileSystem files;
  password::StoredPassword p;
  p.change(files, password);
  return dir.read(password::file_name);
}

// The script stops after three letters, with the form still open. The text is checked in the field
// and again on the screen, since either check alone would miss a mask that fails or a field that
// lost its input.
TEST(Chpform, GoldenAtItsDesignPlaceOverTheMainScreen) {
  FormHarness h;
  h.write_sample_files();
  open_chpform(h.terminal);
  h.terminal.type("abc");
  ASSERT_FALSE(h.start());
  EXPECT_EQ(chpform(h.app).left(), 15);
  EXPECT_EQ(chpform(h.app).top(), 3);
  EXPECT_EQ(focused_name(h.app), "Text1");
  EXPECT_EQ(field(h.app, C::Text1).text(), "abc");
  EXPECT_EQ(h.screen_text().find("abc"), std::string::npos) << "the field echoes '*'";
  testing_support::expect_golden("chpform_over_main", h.app.screen());
}

// Rows cover each check of the form in turn, and a fresh harness per row keeps a written password
// from reaching the next one. No key answers the message box, so it is still on the screen when
// the row is checked.
TEST(Chpform, EachOutcomeShowsItsMessage) {
  struct Case {
    const char* what;
    std::string old_password, first, again;
    std::string message;
    bool written;
    std::string logged;  // the event's own fields
  };
  // Old passwords are not trimmed: "secret " is refused with seven asterisks. New ones are
  // measured without their outer blanks: 511 letters and two blanks make 513 characters and are
  // taken, while 512 letters are refused.
  const Case cases[] = {
      {"wrong old password, masked", "Wrong1", "new", "new", "****** is not the old password", false,
       "result=refused reason=wrong-password"},
      {"one character", "x", "new", "new", "* is not the old password", false, "result=refused reason=wrong-password"},
      {"empty old password", "", "new", "new", " is not the old password", false,
       "result=refused reason=wrong-password"},
      {"old password with a blank", "secret ", "new", "new", "******* is not the old password", false,
       "result=refused reason=wrong-password"},
      {"new entries differ", "secret", "abc", "abd", do_not_match, false, "result=refused reason=mismatch"},
      {"only by a trailing blank", "secret", "abc", "abc ", do_not_match, false, "result=refused reason=mismatch"},
      {"only by a leading blank", "secret", " abc", "abc", do_not_match, false, "result=refused reason=mismatch"},
      {"agree", "secret", "new", "new", changed, true, "result=done"},
      {"agree but for letter case", "SeCrEt", "abc", "ABC", changed, true, "result=done"},
      {"empty twice", "secret", "", "", changed, true, "result=done"},
      {"512 characters", "secret", std::string(512, 'n'), std::string(512, 'n'), too_long, false,
       "result=refused reason=too-long"},
      {"511 characters", "secret", std::string(511, 'n'), std::string(511, 'n'), changed, true, "result=done"},
      {"511 characters and blanks", "secret", std::string(511, 'n') + "  ", std::string(511, 'n') + "  ", changed, true,
       "result=done"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FormHarness h;
    h.write_sample_files();
    open_chpform(h.terminal);
    fill(h.terminal, c.old_password, c.first, c.again);
    // The script runs out while the message box waits.
    ASSERT_FALSE(h.start());
    const std::string screen = h.screen_text();
    EXPECT_TRUE(shows_message(screen, c.message)) << screen;
    // Long enough not to be found in the main screen's own words.
    if (c.old_password.size() >= 5) {
      EXPECT_EQ(screen.find(c.old_password), std::string::npos);
    }
    // The new record is on disk before the confirmation is shown.
    EXPECT_EQ(h.dir.read(password::file_name) != testing_support::sample_password_line, c.written);
    // One line to authpriv, never a password.
    ASSERT_EQ(h.log.lines.size(), 1u);
    EXPECT_EQ(h.log.lines[0].first, platform::LogFacility::AuthPriv);
    // The whole line is compared, so an extra field, such as one with a typed password, would fail
    // the test. User and terminal come from the harness; the row adds only the form's own fields.
    EXPECT_EQ(h.log.lines[0].second, "password-change user=tester tty=/dev/pts/9 " + c.logged);
  }
}

TEST(Chpform, OldPasswordInAnyCaseAgainstAPlainLineAndARecord) {
  // Two plain lines that differ in letter case, and a hashed record of the same password. Each
  // must accept the three typed spellings, which makes nine runs.
  const std::string stored_lines[] = {"secret\r\n", "SECRET\r\n", record_of("secret")};
  for (const std::string& line : stored_lines) {
    for (const char* typed : {"secret", "SECRET", "sEcReT"}) {
      SCOPED_TRACE(line + " typed " + typed);
      FormHarness h;
      h.write_sample_files();
      h.dir.write(password::file_name, line);
      open_chpform(h.terminal);
      fill(h.terminal, typed, "fresh", "fresh");
      // Answers the confirmation, so the form has closed by the time the script runs out.
      h.terminal.key(Key::Enter);
      ASSERT_FALSE(h.start());
      // A plain line becomes a record with its first change, and a record stays one.
      EXPECT_TRUE(h.stored.is_record());
      EXPECT_TRUE(h.stored.check("Fresh"));
      EXPECT_FALSE(h.stored.check("secret"));
      EXPECT_NE(h.dir.read(password::file_name), line);
    }
  }
}

// Follows a new password from the fields to the file and into a second start, checking at both
// ends which spellings are accepted.
TEST(Chpform, TheNewPasswordIsStoredUpperCasedTrimmedAndHashed) {
  struct Case {
    const char* what;
    std::string first, again;
    std::vector<std::string> accepted, refused;
  };
  // Outer blanks are dropped when storing but not when checking: "  new pw  " is stored as "NEW
  // PW", so typing the blanks again is refused. In the accented row \x82 and \x90 count as the
  // small and the capital form of one letter, and unaccented letters do not match them.
  const Case cases[] = {
      {"empty twice", "", "", {""}, {" ", "secret"}},
      {"differing in case", "abc", "ABC", {"abc", "ABC", "aBc"}, {"abc ", "secret"}},
      {"outer blanks", "  new pw  ", "  NEW PW  ", {"new pw", "NEW PW"}, {"  new pw  ", "new pw ", "newpw"}},
      {"accented letters", "\x82t\x82", "\x90T\x90", {"\x82t\x82", "\x90T\x90"}, {"ete"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FormHarness h;
    h.write_sample_files();
    open_chpform(h.terminal);
    fill(h.terminal, "secret", c.first, c.again);
    h.terminal.key(Key::Enter);
    ASSERT_FALSE(h.start());
    // In effect at once for the prompt, which uses the same stored password.
    for (const auto& typed : c.accepted) EXPECT_TRUE(h.stored.check(typed)) << "'" << typed << "'";
    for (const auto& typed : c.refused) EXPECT_FALSE(h.stored.check(typed)) << "'" << typed << "'";

    const std::string line = h.dir.read(password::file_name);
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    const std::string value = line.substr(0, line.size() - 2);
    // The value has to stay one plain word: a blank, comma, quote or line end inside it could
    // break the line when it is read back.
    EXPECT_EQ(value.find_first_of(" ,\"\r\n"), std::string::npos) << value;
    const std::string clear = config::trim(password::upper(c.again));
    // An empty text is found in every string, so the search would fail for the row with two empty
    // entries.
    if (!clear.empty()) {
      EXPECT_EQ(password::upper(value).find(clear), std::string::npos) << value;
    }

    // The next start-up of the main screen reads the record back.
    FormHarness next;
    // The sample files come first, since they include a password file that would replace the
    // record if written afterwards.
    next.write_sample_files();
    next.dir.write(password::file_name, line);
    ASSERT_FALSE(next.start());
    // Reading the record must give back the same value, not hash it a second time.
    EXPECT_EQ(next.stored.value(), value);
    for (const auto& typed : c.accepted) EXPECT_TRUE(next.stored.check(typed)) << "'" << typed << "'";
    for (const auto& typed : c.refused) EXPECT_FALSE(next.stored.check(typed)) << "'" << typed << "'";
  }
}

// The form has to go away after a change, a refusal or a cancel alike, leave the main screen as
// the active form, and come back with nothing typed in it.
TEST(Chpform, EveryOutcomeClosesItAndItReopensEmpty) {
  struct Case {
    const char* what;
    void (*act)(FormHarness&);
    bool written;
  };
  // Rows that raise a message box end with an Enter to answer it; the Cancel and Escape rows raise
  // none. The OK row reaches the button by Tab before Text3 is filled, so "b" is compared with an
  // empty entry and nothing is written.
  const Case cases[] = {
      {"change",
       [](FormHarness& h) {
         fill(h.terminal, "secret", "n", "n");
         h.terminal.key(Key::Enter);
       },
       true},
      {"wrong old password",
       [](FormHarness& h) {
         fill(h.terminal, "bad", "n", "n");
         h.terminal.key(Key::Enter);
       },
       false},
      {"mismatch",
       [](FormHarness& h) {
         fill(h.terminal, "secret", "n", "m");
         h.terminal.key(Key::Enter);
       },
       false},
      {"OK button",
       [](FormHarness& h) {
         h.terminal.type("secret").key(Key::Tab).type("b").key(Key::Tab).type(" ").key(Key::Enter);
       },
       false},
      {"Cancel button",
       [](FormHarness& h) { h.terminal.type("secret").key(Key::Tab).type("n").key(Key::Tab).key(Key::Tab).type(" "); },
       false},
      {"new password too long",
       [](FormHarness& h) {
         fill(h.terminal, "secret", std::string(600, 'n'), std::string(600, 'n'));
         h.terminal.key(Key::Enter);
       },
       false},
      {"Escape in Text1", [](FormHarness& h) { h.terminal.type("secret").key(Key::Escape); }, false},
      {"Escape in Text2", [](FormHarness& h) { h.terminal.type("secret").key(Key::Enter).type("n").key(Key::Escape); },
       false},
      {"Escape in Text3",
       [](FormHarness& h) {
         h.terminal.type("secret").key(Key::Enter).type("n").key(Key::Enter).type("n").key(Key::Escape);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FormHarness h;
    h.write_sample_files();
    ASSERT_FALSE(h.start());
    // The pointer is kept to show later that the main screen is the same object and was not built
    // again.
    ui::Form* main_screen = h.app.find("Form1");
    open_chpform(h.terminal);
    c.act(h);
    ASSERT_FALSE(h.resume());
    EXPECT_EQ(h.app.find("Chpform"), nullptr);
    EXPECT_EQ(h.app.find("Form1"), main_screen) << "the main screen is left as it was";
    EXPECT_EQ(h.app.active(), main_screen);
    EXPECT_EQ(h.dir.read(password::file_name) != testing_support::sample_password_line, c.written);

    // A second opening in the same run, since only that can show text or focus left over from the
    // first.
    open_chpform(h.terminal);
    ASSERT_FALSE(h.resume());
    for (C id : {C::Text1, C::Text2, C::Text3}) EXPECT_EQ(field(h.app, id).text(), "") << field(h.app, id).name();
    EXPECT_EQ(focused_name(h.app), "Text1");
  }
}

// Clicking beside the form covers it without closing it, which is a way out that does not pass
// through change() or cancel().
TEST(Chpform, CoveredItKeepsNoPasswordAndChosenAgainItOpensAfresh) {
  FormHarness h;
  h.write_sample_files();
  open_chpform(h.terminal);
  h.terminal.type("secret").key(Key::Enter).type("a new password of some length").key(Key::Enter);
  h.terminal.click(70, 20);  // the main screen beside the form comes to the front
  ASSERT_FALSE(h.start());
  ASSERT_EQ(h.app.active(), h.app.find("Form1"));
  // Looks at the covered form before it is opened again: the typed characters must be gone
  // already, not just at the next opening.
  for (C id : {C::Text1, C::Text2, C::Text3})
    EXPECT_TRUE(testing_support::wiped(field(h.app, id).text()))
        << field(h.app, id).name() << " still holds what was typed";
  open_chpform(h.terminal);
  // Two Enters tell a fresh start from an old focus: from Text1 they end in Text3, but had the
  // focus stayed in Text3, the first would have run the change.
  h.terminal.key(Key::Enter).key(Key::Enter);
  ASSERT_FALSE(h.resume());
  ASSERT_EQ(h.app.active(), &chpform(h.app));
  for (C id : {C::Text1, C::Text2, C::Text3}) EXPECT_EQ(field(h.app, id).text(), "") << field(h.app, id).name();
  EXPECT_EQ(focused_name(h.app), "Text3") << "Enter moved on from Text1 twice";
  // The third Enter runs the change with an empty old password, so the message has no asterisks
  // before it.
  h.terminal.key(Key::Enter);
  ASSERT_FALSE(h.resume());
  EXPECT_TRUE(shows_message(h.screen_text(), " is not the old password"));
  EXPECT_EQ(h.dir.read(password::file_name), testing_support::sample_password_line);
}

TEST(Chpform, KeysMoveTheFocusAndOnlyTheFieldsActOnEnterAndEscape) {
  struct Step {
    Key key;
    const char* focused;
  };
  // Each step starts from the focus the one before it left. Tab follows the tab indexes, not the
  // places on the screen: Text2 has 2, the buttons 4 and 5, Text3 has 6, so both buttons come
  // before the third field. On a button, Enter and Escape leave the form open and the focus where
  // it is.
  const Step steps[] = {
      {Key::Tab, "Text2"},       {Key::Tab, "Command1"},    {Key::Tab, "Command2"},     {Key::Tab, "Text3"},
      {Key::Tab, "Text1"},       {Key::Enter, "Text2"},     {Key::Enter, "Text3"},      {Key::BackTab, "Command2"},
      {Key::Enter, "Command2"},  {Key::Escape, "Command2"}, {Key::BackTab, "Command1"}, {Key::Enter, "Command1"},
      {Key::Escape, "Command1"},
  };
  FormHarness h;
  h.write_sample_files();
  open_chpform(h.terminal);
  ASSERT_FALSE(h.start());
  EXPECT_EQ(focused_name(h.app), "Text1");
  for (const Step& step : steps) {
    h.terminal.key(step.key);
    ASSERT_FALSE(h.resume());
    ASSERT_NE(h.app.find("Chpform"), nullptr) << "after " << step.focused;
    EXPECT_EQ(focused_name(h.app), step.focused);
  }
  EXPECT_EQ(h.dir.read(password::file_name), testing_support::sample_password_line);
}

TEST(Chpform, EnteringAFieldSelectsItsOwnText) {
  FormHarness h;
  h.write_sample_files();
  open_chpform(h.terminal);
  // BackTab returns to a field that already holds text, the case in which the selection matters.
  h.terminal.type("one").key(Key::Enter).type("four").key(Key::BackTab);
  ASSERT_FALSE(h.start());
  EXPECT_EQ(focused_name(h.app), "Text1");
  EXPECT_EQ(field(h.app, C::Text1).sel_start(), 0);
  EXPECT_EQ(field(h.app, C::Text1).sel_length(), 3);
  // With "one" selected, the typed letter replaces it and leaves "x"; without the selection the
  // other letters would remain. Tab then enters Text2, whose four letters are selected in turn.
  h.terminal.type("x").key(Key::Tab);
  ASSERT_FALSE(h.resume());
  EXPECT_EQ(field(h.app, C::Text1).text(), "x");
  EXPECT_EQ(field(h.app, C::Text2).sel_length(), 4);
}

// Breaks one file call at a time, first the write and then the rename, to show that a failure at
// either point leaves file and memory as they were.
TEST(Chpform, AFailedWriteIsNotConfirmedAndLeavesTheFileWhole) {
  struct Case {
    const char* what;
    void (*inject)(platform::FileCalls&);
    const char* message;
  };
  const Case cases[] = {
      {"write fails",
       [](platform::FileCalls& calls) {
         calls.write = [](int, const void*, std::size_t) -> long {
           errno = ENOSPC;
           return -1;
         };
       },
       "Disk full"},
      {"rename fails",
       [](platform::FileCalls& calls) {
         calls.rename = [](const char*, const char*) {
           errno = EACCES;
           return -1;
         };
       },
       "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts from the system's calls, so that only the one replaced by the row fails.
    platform::FileCalls calls = platform::FileCalls::system();
    c.inject(calls);
    FormHarness rig(calls);
    rig.write_sample_files();
    open_chpform(rig.terminal);
    fill(rig.terminal, "secret", "new", "new");
    // Had the confirmation come first, the script would run out in its message box.
    try {
      testing_support::run_script(rig.app, "Form1");
      // Reached only if the run ends without an error, which would mean that the failure was
      // swallowed on its way out of the form.
      ADD_FAILURE() << "the write error did not escape";
    } catch (const platform::Error& error) {
      EXPECT_STREQ(error.what(), c.message);
      EXPECT_EQ(error.file(), password::file_name);
    }
    EXPECT_EQ(rig.terminal.frame().to_text().find("changed"), std::string::npos);
    EXPECT_EQ(rig.dir.read(password::file_name), testing_support::sample_password_line);
    // Exactly the two sample files remain, so a failed change leaves no half-written file behind.
    EXPECT_EQ(rig.dir.names(), (std::vector<std::string>{config::file_name, password::file_name}));
    EXPECT_TRUE(rig.stored.check("secret")) << "the stored password is unchanged";
  }
}

}  // namespace

namespace lock_wait {

// Plays a second session that holds the lock throughout, so the form can only wait until Escape
// gives up.
TEST(ChpformLock, WhileAnotherChangeHoldsTheLockTheBoxWaitsAndEscChangesNothing) {
  FormHarness h;
  h.write_sample_files();
  platform::SystemFileSystem other;
  // Kept in a local until the test ends; if it were released earlier, the change would get the
  // lock and go through.
  const platform::FileLock held = other.try_lock(password::file_name);
  ASSERT_TRUE(held.held());
  // Turned on before the run because the waiting box is gone from the final screen, where only the
  // message box is left.
  h.terminal.record_frames();
  open_chpform(h.terminal);
  fill(h.terminal, "secret", "new", "new");
  // The pause leaves the waiting box up for a while before Escape, so that a frame showing it can
  // be recorded.
  h.terminal.wait(500).key(Key::Escape);
  // The script runs out while the message box waits.
  ASSERT_FALSE(h.start());
  const auto& frames = h.terminal.recorded_frames();
  EXPECT_TRUE(std::any_of(frames.begin(), frames.end(),
                          [](const std::string& f) { return f.find("Waiting for menuio.dat") != std::string::npos; }));
  EXPECT_TRUE(shows_message(h.screen_text(), " Your password has not been changed.")) << h.screen_text();
  EXPECT_EQ(h.dir.read(password::file_name), testing_support::sample_password_line);
  EXPECT_TRUE(h.stored.check("secret"));
  ASSERT_EQ(h.log.lines.size(), 1u);
  // Giving up has its own reason in the log, apart from a wrong password, since the old password
  // typed here was right.
  EXPECT_EQ(h.log.lines[0].second, "password-change user=tester tty=/dev/pts/9 result=refused reason=cancelled");
}

}  // namespace lock_wait
