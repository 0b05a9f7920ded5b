#include "utilities/format.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/forms.hpp"
#include "config/menu_config.hpp"
#include "mainscreen/form1.hpp"
#include "password/stored_password.hpp"
#include "platform/shell.hpp"
#include "testing/form_harness.hpp"
#include "testing/golden.hpp"
#include "testing/recording_log.hpp"
#include "ui/form_names.hpp"

namespace {

using C = utilities::FormatControl;

using ui::Key;

// Notes each command line and what was loaded and shown while it ran.
class ProbeInterpreter final : public platform::CommandInterpreter {
 public:
  // A snapshot from inside the command; screen_put_away is whether the terminal was suspended
  // then.
  struct Run {
    std::string line;
    bool forms_loaded;
    bool screen_put_away;
  };

  // Must come before the first command, because run_command uses both pointers without a check. It
  // is no constructor, since the application is built after the interpreter.
  void watch(const ui::Application& app, const testing_support::ScriptedTerminal& terminal) {
    app_ = &app;
    terminal_ = &terminal;
  }
  void run_interactive() override { ADD_FAILURE() << "the format screen never runs the interpreter interactively"; }
  void run_command(const std::string& line) override {
    // True when either form is still loaded, so a false value proves that both are gone.
    runs.push_back({line, app_->find("Form1") != nullptr || app_->find("Format") != nullptr, terminal_->suspended()});
  }

  std::vector<Run> runs;

 private:
  const ui::Application* app_ = nullptr;
  const testing_support::ScriptedTerminal* terminal_ = nullptr;
};

// The harness's setting with an interpreter that looks at the system while it runs.
struct FormatRig {
  // The order of the members matters: they are built from top to bottom, and the terminal needs
  // the clock, the services need the four members they refer to, and the application needs the
  // terminal and the clock. Destruction runs backwards, so the application goes first.
  testing_support::TempDir dir;
  testing_support::FakeClock clock;
  testing_support::ScriptedTerminal terminal{80, 25, clock};
  platform::SystemFileSystem files;
  ProbeInterpreter interpreter;
  testing_support::RecordingLog log;
  platform::Services services{files, clock, interpreter, log};
  password::StoredPassword stored;
  ui::Application app{terminal, clock};

  FormatRig() {
    interpreter.watch(app, terminal);
    // Registers the forms only; the main screen is loaded when a test starts it, by which time
    // both files below are written.
    app::add_all_forms(app, services, stored);
    dir.write(config::file_name, config::serialise(testing_support::sample_config()));
    dir.write(password::file_name, testing_support::sample_password_line);
  }

  // Starts at the main screen and opens the format screen ("&DOS", "&Format Disk").
  void start_with_format_open() {
    terminal.alt('d').type("f");
    ASSERT_FALSE(testing_support::run_script(app, "Form1"));
    ASSERT_NE(app.find("Format"), nullptr);
  }
  // Carries on with what was queued since the last run. An empty result means that the program has
  // not ended.
  std::optional<int> resume() { return testing_support::run_script(app); }

  ui::Form& format() { return testing_support::form(app, ui::form_names::Format); }
  ui::Control& control(C id) { return format().control(id); }
  ui::TextBox& drive() { return format().text_box(C::Text1); }
  ui::CheckBox& system_disk() { return format().check_box(C::Check1); }
  bool selected(C option) { return format().option(option).value(); }
  // A mouse press inside the control (on the caption row of a button).
  void click(C id) {
    ui::Control& c = control(id);
    terminal.click(format().origin_x() + c.left() + 1, format().origin_y() + c.top() + (c.height() >= 3 ? 1 : 0));
  }
  std::string first_menu_row() {
    return testing_support::form(app, ui::form_names::Form1).list_box(mainscreen::Form1Control::SelectMenu).list(0);
  }
  void rename_first_menu(const std::string& name) {
    config::MenuConfig c = testing_support::sample_config();
    c.menu(1).name = name;
    dir.write(config::file_name, config::serialise(c));
  }
};

TEST(Format, GoldenCentredOverTheMainScreenWithTheDriveSelected) {
  FormatRig rig;
  rig.start_with_format_open();
  EXPECT_EQ(rig.format().left(), (80 - 35) / 2);
  EXPECT_EQ(rig.format().top(), (25 - 17) / 2);
  EXPECT_EQ(rig.format().focused(), &rig.control(C::Text1));
  EXPECT_EQ(rig.drive().text(), "A");
  // The length of the whole text "A", so everything in the field is selected.
  EXPECT_EQ(rig.drive().sel_length(), 1);
  testing_support::expect_golden("format", rig.app.screen());
}

TEST(Format, CommandLineOfEachChoiceAndRefusedDriveFields) {
  struct Case {
    const char* what;
    // No value and an empty string differ: the first leaves the field alone, the second empties
    // it.
    std::optional<std::string> typed;  // nothing: the field keeps its "A"
    bool system_disk;
    C option;
    std::optional<std::string> line;  // nothing: no command runs
  };
  // The expected lines are exact, down to the capital F and the last blank of the system ones.
  // Each row without a line has typed text, which the check of the unchanged field relies on.
  const Case cases[] = {
      {"OK at once", std::nullopt, false, C::Option1, "format A: /f:1.2"},
      {"1.44", "B", false, C::Option2, "format B: /f:1.44"},
      {"360", "A", false, C::Option3, "format A: /f:360"},
      {"720", "A", false, C::Option4, "format A: /f:720"},
      {"system 1.2", std::nullopt, true, C::Option1, "Format A: /f:1.2 /s "},
      {"system 1.44", "A", true, C::Option2, "Format A: /f:1.44 /s "},
      {"system 360", "z", true, C::Option3, "Format z: /f:360 /s "},
      {"system 720", "A", true, C::Option4, "Format A: /f:720 /s "},
      {"lower case kept", "b", false, C::Option1, "format b: /f:1.2"},
      {"empty", "", false, C::Option1, std::nullopt},
      {"two letters", "AB", false, C::Option1, std::nullopt},
      {"digit", "1", false, C::Option1, std::nullopt},
      {"colon", ":", true, C::Option1, std::nullopt},
      {"letter and colon", "A:", false, C::Option1, std::nullopt},
      {"blank", " ", false, C::Option1, std::nullopt},
      {"letter and blank", "A ", false, C::Option2, std::nullopt},
      {"shell characters", ";", false, C::Option1, std::nullopt},
      {"accented letter", "\x82", false, C::Option1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FormatRig rig;
    rig.start_with_format_open();
    // The field's text is selected on entry, so typing replaces it.
    if (c.typed) {
      // Typing an empty string sends no key, so Delete has to remove the selected "A".
      if (c.typed->empty()) rig.terminal.key(Key::Delete);
      rig.terminal.type(*c.typed);
    }
    // The clicks come after the typing, since they take the focus away from the drive field.
    if (c.system_disk) rig.click(C::Check1);
    rig.click(c.option);
    rig.click(C::Command1);
    ASSERT_FALSE(rig.resume());
    if (c.line) {
      ASSERT_EQ(rig.interpreter.runs.size(), 1u);
      const ProbeInterpreter::Run& run = rig.interpreter.runs[0];
      EXPECT_EQ(run.line, *c.line);
      EXPECT_FALSE(run.forms_loaded) << "the main screen and the format screen are unloaded first";
      EXPECT_TRUE(run.screen_put_away);
      EXPECT_EQ(rig.app.find("Format"), nullptr);
      EXPECT_FALSE(rig.terminal.suspended());
      ASSERT_NE(rig.app.find("Form1"), nullptr);
      EXPECT_EQ(rig.app.active(), rig.app.find("Form1"));
    } else {
      EXPECT_TRUE(rig.interpreter.runs.empty());
      // The screen was not put away even for a moment, so the refusal came before any of the work
      // for a command.
      EXPECT_EQ(rig.terminal.suspends(), 0);
      EXPECT_TRUE(rig.format().visible());
      EXPECT_EQ(rig.drive().text(), *c.typed) << "the form stays open as it was";
      EXPECT_EQ(rig.app.active(), &rig.format());
    }
  }
}

TEST(Format, ARunRebuildsTheMainScreenAndTheNextOpeningStartsAfresh) {
  FormatRig rig;
  rig.start_with_format_open();
  rig.terminal.type("c");
  rig.click(C::Check1);
  rig.click(C::Option4);
  ASSERT_FALSE(rig.resume());
  EXPECT_TRUE(rig.selected(C::Option4));
  EXPECT_FALSE(rig.selected(C::Option1));
  // The main screen is already loaded with the old name, so "Rebuilt" can appear only if it reads
  // the file again.
  rig.rename_first_menu("Rebuilt");
  rig.click(C::Command1);
  // Queued behind OK in the same run: the command runs first, and these keys then go to the newly
  // shown main screen.
  rig.terminal.alt('d').type("f");
  ASSERT_FALSE(rig.resume());
  ASSERT_EQ(rig.interpreter.runs.size(), 1u);
  EXPECT_EQ(rig.interpreter.runs[0].line, "Format c: /f:720 /s ");
  EXPECT_EQ(rig.first_menu_row(), "Rebuilt") << "the main screen ran its start-up again";
  EXPECT_EQ(rig.drive().text(), "A");
  EXPECT_EQ(rig.drive().sel_length(), 1);
  EXPECT_EQ(rig.system_disk().value(), 0);
  EXPECT_TRUE(rig.selected(C::Option1));
  for (C other : {C::Option2, C::Option3, C::Option4}) EXPECT_FALSE(rig.selected(other)) << rig.control(other).name();
}

TEST(Format, ChosenAgainWhileCoveredItOpensWithItsInitialValues) {
  FormatRig rig;
  rig.start_with_format_open();
  rig.terminal.type("q");
  rig.click(C::Check1);
  rig.click(C::Option3);
  // The form covers columns 22 to 56 and rows 4 to 20, so column 70 is outside it.
  rig.terminal.click(70, 20);  // the main screen beside the form comes to the front
  ASSERT_FALSE(rig.resume());
  ASSERT_EQ(rig.app.active(), rig.app.find("Form1"));
  ASSERT_EQ(rig.drive().text(), "q") << "only covered, it keeps its values";
  rig.terminal.alt('d').type("f");
  ASSERT_FALSE(rig.resume());
  EXPECT_EQ(rig.app.active(), &rig.format());
  EXPECT_EQ(rig.format().focused(), &rig.control(C::Text1));
  EXPECT_EQ(rig.drive().text(), "A");
  EXPECT_EQ(rig.drive().sel_length(), 1);
  EXPECT_EQ(rig.system_disk().value(), 0);
  EXPECT_TRUE(rig.selected(C::Option1));
  EXPECT_FALSE(rig.selected(C::Option3));
  EXPECT_TRUE(rig.interpreter.runs.empty());
}

TEST(Format, CancelRunsNothingAndLeavesTheMainScreenAsItWas) {
  FormatRig rig;
  rig.start_with_format_open();
  // Compared after Cancel to show that the main screen is the same object as before.
  ui::Form* main_screen = rig.app.find("Form1");
  rig.terminal.type("b");
  rig.rename_first_menu("Not read");
  rig.click(C::Command2);
  ASSERT_FALSE(rig.resume());
  EXPECT_TRUE(rig.interpreter.runs.empty());
  EXPECT_EQ(rig.terminal.suspends(), 0);
  EXPECT_EQ(rig.app.find("Format"), nullptr);
  EXPECT_EQ(rig.app.find("Form1"), main_screen);
  EXPECT_EQ(rig.first_menu_row(), "Menu 1") << "the main screen is not reloaded";
  EXPECT_EQ(rig.app.active(), main_screen);

  // The "b" typed before Cancel is gone, because the form was unloaded and not just hidden.
  rig.terminal.alt('d').type("f");
  ASSERT_FALSE(rig.resume());
  EXPECT_EQ(rig.drive().text(), "A");
}

TEST(Format, TabOrderArrowKeysAndKeysThatDoNothing) {
  struct Step {
    Key key;
    C focused;
    C selected;
  };
  // Each step goes on from where the last one left the form. The options are a single Tab stop,
  // entered at the selected one: Tab from Command2 goes to Option1, and later Shift-Tab from Text1
  // goes back to Option3. The arrows move focus and selection together and wrap, so Up from
  // Option1 reaches Option4. Enter and Escape change nothing, even on a button.
  const Step steps[] = {
      {Key::Enter, C::Text1, C::Option1},    {Key::Escape, C::Text1, C::Option1},
      {Key::Tab, C::Check1, C::Option1},     {Key::Tab, C::Command1, C::Option1},
      {Key::Enter, C::Command1, C::Option1}, {Key::Escape, C::Command1, C::Option1},
      {Key::Tab, C::Command2, C::Option1},   {Key::Tab, C::Option1, C::Option1},
      {Key::Down, C::Option2, C::Option2},   {Key::Down, C::Option3, C::Option3},
      {Key::Tab, C::Text1, C::Option3},      {Key::BackTab, C::Option3, C::Option3},
      {Key::Up, C::Option2, C::Option2},     {Key::Up, C::Option1, C::Option1},
      {Key::Up, C::Option4, C::Option4},     {Key::BackTab, C::Command2, C::Option4},
  };
  FormatRig rig;
  rig.start_with_format_open();
  for (const Step& step : steps) {
    rig.terminal.key(step.key);
    // One run for each key, so that the focus can be checked between steps.
    ASSERT_FALSE(rig.resume());
    ASSERT_NE(rig.app.find("Format"), nullptr);
    ASSERT_NE(rig.format().focused(), nullptr);
    EXPECT_EQ(rig.format().focused(), &rig.control(step.focused)) << rig.format().focused()->name();
    EXPECT_TRUE(rig.selected(step.selected)) << rig.control(step.selected).name();
  }
  EXPECT_TRUE(rig.interpreter.runs.empty());
}

}  // namespace
