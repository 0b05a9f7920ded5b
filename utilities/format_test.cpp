#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/forms.hpp"
#include "config/menu_config.hpp"
#include "password/stored_password.hpp"
#include "platform/shell.hpp"
#include "testing/form_harness.hpp"
#include "testing/golden.hpp"

namespace {

using ui::Key;

// Notes each command line and what was loaded and shown while it ran.
class ProbeInterpreter final : public platform::CommandInterpreter {
 public:
  struct Run {
    std::string line;
    bool forms_loaded;
    bool screen_put_away;
  };

  void watch(const ui::Application& app, const testing_support::ScriptedTerminal& terminal) {
    app_ = &app;
    terminal_ = &terminal;
  }
  void run_interactive() override { ADD_FAILURE() << "the format screen never runs the interpreter interactively"; }
  void run_command(const std::string& line) override {
    runs.push_back({line, app_->find("Form1") != nullptr || app_->find("Format") != nullptr, terminal_->suspended()});
  }

  std::vector<Run> runs;

 private:
  const ui::Application* app_ = nullptr;
  const testing_support::ScriptedTerminal* terminal_ = nullptr;
};

// The harness's setting with an interpreter that looks at the system while it runs.
struct FormatRig {
  testing_support::TempDir dir;
  testing_support::FakeClock clock;
  testing_support::ScriptedTerminal terminal{80, 25, clock};
  platform::SystemFileSystem files;
  ProbeInterpreter interpreter;
  platform::Services services{files, clock, interpreter};
  password::StoredPassword stored;
  ui::Application app{terminal, clock};

  FormatRig() {
    interpreter.watch(app, terminal);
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
  std::optional<int> resume() { return testing_support::run_script(app); }

  ui::Form& format() { return testing_support::form(app, "Format"); }
  ui::Control& control(std::string_view name) { return testing_support::control(format(), name); }
  ui::TextBox& drive() { return static_cast<ui::TextBox&>(control("Text1")); }
  ui::CheckBox& system_disk() { return static_cast<ui::CheckBox&>(control("Check1")); }
  bool selected(std::string_view option) { return static_cast<ui::OptionButton&>(control(option)).value(); }
  // A mouse press inside the control (on the caption row of a button).
  void click(std::string_view name) {
    ui::Control& c = control(name);
    terminal.click(format().origin_x() + c.left() + 1, format().origin_y() + c.top() + (c.height() >= 3 ? 1 : 0));
  }
  std::string first_menu_row() {
    for (const auto& c : app.find("Form1")->controls())
      if (c->name() == "SelectMenu") return static_cast<ui::ListBox&>(*c).list(0);
    return {};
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
  EXPECT_EQ(rig.format().focused(), &rig.control("Text1"));
  EXPECT_EQ(rig.drive().text(), "A");
  EXPECT_EQ(rig.drive().sel_length(), 1);
  testing_support::expect_golden("format", rig.app.screen());
}

TEST(Format, CommandLineOfEachChoiceAndRefusedDriveFields) {
  struct Case {
    const char* what;
    std::optional<std::string> typed;  // nothing: the field keeps its "A"
    bool system_disk;
    const char* option;
    std::optional<std::string> line;  // nothing: no command runs
  };
  const Case cases[] = {
      {"OK at once", std::nullopt, false, "Option1", "format A: /f:1.2"},
      {"1.44", "B", false, "Option2", "format B: /f:1.44"},
      {"360", "A", false, "Option3", "format A: /f:360"},
      {"720", "A", false, "Option4", "format A: /f:720"},
      {"system 1.2", std::nullopt, true, "Option1", "Format A: /f:1.2 /s "},
      {"system 1.44", "A", true, "Option2", "Format A: /f:1.44 /s "},
      {"system 360", "z", true, "Option3", "Format z: /f:360 /s "},
      {"system 720", "A", true, "Option4", "Format A: /f:720 /s "},
      {"lower case kept", "b", false, "Option1", "format b: /f:1.2"},
      {"empty", "", false, "Option1", std::nullopt},
      {"two letters", "AB", false, "Option1", std::nullopt},
      {"digit", "1", false, "Option1", std::nullopt},
      {"colon", ":", true, "Option1", std::nullopt},
      {"letter and colon", "A:", false, "Option1", std::nullopt},
      {"blank", " ", false, "Option1", std::nullopt},
      {"letter and blank", "A ", false, "Option2", std::nullopt},
      {"shell characters", ";", false, "Option1", std::nullopt},
      {"accented letter", "\x82", false, "Option1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FormatRig rig;
    rig.start_with_format_open();
    // The field's text is selected on entry, so typing replaces it.
    if (c.typed) {
      if (c.typed->empty()) rig.terminal.key(Key::Delete);
      rig.terminal.type(*c.typed);
    }
    if (c.system_disk) rig.click("Check1");
    rig.click(c.option);
    rig.click("Command1");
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
  rig.click("Check1");
  rig.click("Option4");
  ASSERT_FALSE(rig.resume());
  EXPECT_TRUE(rig.selected("Option4"));
  EXPECT_FALSE(rig.selected("Option1"));
  rig.rename_first_menu("Rebuilt");
  rig.click("Command1");
  rig.terminal.alt('d').type("f");
  ASSERT_FALSE(rig.resume());
  ASSERT_EQ(rig.interpreter.runs.size(), 1u);
  EXPECT_EQ(rig.interpreter.runs[0].line, "Format c: /f:720 /s ");
  EXPECT_EQ(rig.first_menu_row(), "Rebuilt") << "the main screen ran its start-up again";
  EXPECT_EQ(rig.drive().text(), "A");
  EXPECT_EQ(rig.drive().sel_length(), 1);
  EXPECT_EQ(rig.system_disk().value(), 0);
  EXPECT_TRUE(rig.selected("Option1"));
  for (const char* other : {"Option2", "Option3", "Option4"}) EXPECT_FALSE(rig.selected(other)) << other;
}

TEST(Format, ChosenAgainWhileCoveredItOpensWithItsInitialValues) {
  FormatRig rig;
  rig.start_with_format_open();
  rig.terminal.type("q");
  rig.click("Check1");
  rig.click("Option3");
  rig.terminal.click(70, 20);  // the main screen beside the form comes to the front
  ASSERT_FALSE(rig.resume());
  ASSERT_EQ(rig.app.active(), rig.app.find("Form1"));
  ASSERT_EQ(rig.drive().text(), "q") << "only covered, it keeps its values";
  rig.terminal.alt('d').type("f");
  ASSERT_FALSE(rig.resume());
  EXPECT_EQ(rig.app.active(), &rig.format());
  EXPECT_EQ(rig.format().focused(), &rig.control("Text1"));
  EXPECT_EQ(rig.drive().text(), "A");
  EXPECT_EQ(rig.drive().sel_length(), 1);
  EXPECT_EQ(rig.system_disk().value(), 0);
  EXPECT_TRUE(rig.selected("Option1"));
  EXPECT_FALSE(rig.selected("Option3"));
  EXPECT_TRUE(rig.interpreter.runs.empty());
}

TEST(Format, CancelRunsNothingAndLeavesTheMainScreenAsItWas) {
  FormatRig rig;
  rig.start_with_format_open();
  ui::Form* main_screen = rig.app.find("Form1");
  rig.terminal.type("b");
  rig.rename_first_menu("Not read");
  rig.click("Command2");
  ASSERT_FALSE(rig.resume());
  EXPECT_TRUE(rig.interpreter.runs.empty());
  EXPECT_EQ(rig.terminal.suspends(), 0);
  EXPECT_EQ(rig.app.find("Format"), nullptr);
  EXPECT_EQ(rig.app.find("Form1"), main_screen);
  EXPECT_EQ(rig.first_menu_row(), "Menu 1") << "the main screen is not reloaded";
  EXPECT_EQ(rig.app.active(), main_screen);

  rig.terminal.alt('d').type("f");
  ASSERT_FALSE(rig.resume());
  EXPECT_EQ(rig.drive().text(), "A");
}

TEST(Format, TabOrderArrowKeysAndKeysThatDoNothing) {
  struct Step {
    Key key;
    const char* focused;
    const char* selected;
  };
  const Step steps[] = {
      {Key::Enter, "Text1", "Option1"},      {Key::Escape, "Text1", "Option1"},   {Key::Tab, "Check1", "Option1"},
      {Key::Tab, "Command1", "Option1"},     {Key::Enter, "Command1", "Option1"}, {Key::Escape, "Command1", "Option1"},
      {Key::Tab, "Command2", "Option1"},     {Key::Tab, "Option1", "Option1"},    {Key::Down, "Option2", "Option2"},
      {Key::Down, "Option3", "Option3"},     {Key::Tab, "Text1", "Option3"},      {Key::BackTab, "Option3", "Option3"},
      {Key::Up, "Option2", "Option2"},       {Key::Up, "Option1", "Option1"},     {Key::Up, "Option4", "Option4"},
      {Key::BackTab, "Command2", "Option4"},
  };
  FormatRig rig;
  rig.start_with_format_open();
  for (const Step& step : steps) {
    rig.terminal.key(step.key);
    ASSERT_FALSE(rig.resume());
    ASSERT_NE(rig.app.find("Format"), nullptr);
    ASSERT_NE(rig.format().focused(), nullptr);
    EXPECT_EQ(rig.format().focused()->name(), step.focused);
    EXPECT_TRUE(rig.selected(step.selected)) << step.selected;
  }
  EXPECT_TRUE(rig.interpreter.runs.empty());
}

}  // namespace
