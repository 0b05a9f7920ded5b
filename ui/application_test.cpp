/*
 * Drives a ui::Application through a scripted terminal and a fake clock and checks events, focus,
 * timers, menus and drawn cells, with no real screen or waiting. A test queues keys, clicks, waits
 * and resizes on the terminal, then run_script plays them through the application's loop. The
 * first call also names the form to show, and later calls go on from the state the last one left.
 * Handlers in the sample form write to a shared log, which the tests compare with the exact order
 * of events they expect. Screen positions are written as sums of form, border and control offsets,
 * so changing a design table moves the expected numbers too.
 */
#include "ui/application.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/error.hpp"
#include "testing/golden.hpp"
#include "testing/scripted_terminal.hpp"
#include "testing/wiped.hpp"
#include "ui/cp850.hpp"

namespace {

using ui::Event;
using ui::Key;

// Both form designs take their ids from this enum, so C::Text1 and C::Button1 mean a different
// control depending on which form is asked.
enum class C { List1, Button1, Button2, Text1, Check1, Option1, Option2, Label1, Frame1, Timer1, Hidden1 };
enum class M { FileTitle, OpenItem, Separator, QuitItem, HelpTitle, AboutItem };

// clang-format off
constexpr ui::ControlDesign sample_controls[] = {
    {.id = ui::id(C::Frame1), .name = "Frame1", .kind = ui::Kind::Frame, .left = 40, .top = 0, .width = 28, .height = 8, .back = ui::Color::LightGrey},
    {.id = ui::id(C::List1), .name = "List1", .kind = ui::Kind::ListBox, .left = 1, .top = 1, .width = 20, .height = 6, .tab_index = 0, .back = ui::Color::LightGrey},
    {.id = ui::id(C::Button1), .name = "Button1", .kind = ui::Kind::CommandButton, .caption = "OK", .left = 1, .top = 8, .width = 10, .height = 3, .tab_index = 1},
    {.id = ui::id(C::Hidden1), .name = "Hidden1", .kind = ui::Kind::CommandButton, .caption = "Hidden", .left = 12, .top = 8, .width = 10, .height = 3, .tab_index = 2, .visible = false},
    {.id = ui::id(C::Button2), .name = "Button2", .kind = ui::Kind::CommandButton, .caption = "Cancel", .left = 23, .top = 8, .width = 10, .height = 3, .tab_index = 3},
    {.id = ui::id(C::Text1), .name = "Text1", .kind = ui::Kind::TextBox, .caption = "abc", .left = 23, .top = 1, .width = 12, .height = 3, .tab_index = 4, .bordered = true, .back = ui::Color::LightGrey},
    {.id = ui::id(C::Check1), .name = "Check1", .kind = ui::Kind::CheckBox, .caption = "Check", .left = 41, .top = 1, .width = 12, .height = 1, .tab_index = 5, .back = ui::Color::LightGrey},
    {.id = ui::id(C::Option1), .name = "Option1", .kind = ui::Kind::OptionButton, .caption = "One", .left = 41, .top = 3, .width = 10, .height = 1, .tab_index = 6, .back = ui::Color::LightGrey, .value = 1},
    {.id = ui::id(C::Option2), .name = "Option2", .kind = ui::Kind::OptionButton, .caption = "Two", .left = 41, .top = 4, .width = 10, .height = 1, .tab_index = 7, .back = ui::Color::LightGrey},
    {.id = ui::id(C::Label1), .name = "Label1", .kind = ui::Kind::Label, .caption = "Centred", .left = 41, .top = 6, .width = 26, .height = 1, .align = ui::Align::Centre, .back = ui::Color::LightGrey},
    {.id = ui::id(C::Timer1), .name = "Timer1", .kind = ui::Kind::Timer, .interval_ms = 2},
};
// clang-format on
static_assert(ui::unique_ids(sample_controls) && ui::unique_tab_indexes(sample_controls) &&
              ui::names_match<C>(sample_controls));

// A row of level 1 belongs to the nearest title above it: Open, the separator and Quit drop from
// File, About from Help. The ampersand marks the letter that Alt opens a title with, or that
// chooses an item in an open menu. The text F3 in the Quit caption is only shown; the shortcut
// field is what names the key.
constexpr ui::MenuDesign sample_menu[] = {
    {.id = ui::id(M::FileTitle), .name = "FileTitle", .caption = "&File"},
    {.id = ui::id(M::OpenItem), .name = "OpenItem", .caption = "&Open", .level = 1},
    {.id = ui::id(M::Separator), .name = "Separator", .caption = "-", .level = 1},
    {.id = ui::id(M::QuitItem), .name = "QuitItem", .caption = "&Quit\tF3", .level = 1, .shortcut = Key::F3},
    {.id = ui::id(M::HelpTitle), .name = "HelpTitle", .caption = "&Help"},
    {.id = ui::id(M::AboutItem), .name = "AboutItem", .caption = "&About", .level = 1},
};

// Checked at compile time, so a table that no longer fits the enum stops the build instead of
// failing some test later.
static_assert(ui::names_match<M>(sample_menu));

// Most expected coordinates start here. The border takes one cell and the menu bar one row, so the
// interior begins at column 2 + 1 = 3 and row 1 + 1 + 1 = 3. The right and bottom edges need a
// screen of 2 + 72 = 74 by 1 + 16 = 17, the size the too-small test relies on.
constexpr ui::FormDesign sample_design{.name = "Sample",
                                       .caption = "Sample",
                                       .border = ui::Border::Double,
                                       .control_box = true,
                                       .min_button = true,
                                       .max_button = true,
                                       .left = 2,
                                       .top = 1,
                                       .width = 72,
                                       .height = 16,
                                       .controls = sample_controls,
                                       .menu = sample_menu};

// clang-format off
constexpr ui::ControlDesign other_controls[] = {
    {.id = ui::id(C::Text1), .name = "Text1", .kind = ui::Kind::TextBox, .left = 1, .top = 1, .width = 14, .height = 3, .tab_index = 0, .bordered = true, .back = ui::Color::LightGrey, .password = true},
    {.id = ui::id(C::Button1), .name = "Button1", .kind = ui::Kind::CommandButton, .caption = "Close", .left = 1, .top = 4, .width = 10, .height = 3, .tab_index = 1},
};
// clang-format on
static_assert(ui::names_match<C>(other_controls));
// Has no menu, so no shortcut of its own. The top of 5 does not last: on_load centres the form,
// which on the 80 by 25 screen gives left (80 - 20) / 2 = 30 and top (25 - 9) / 2 = 8.
constexpr ui::FormDesign other_design{.name = "Other",
                                      .caption = "Other",
                                      .border = ui::Border::Single,
                                      .left = 30,
                                      .top = 5,
                                      .width = 20,
                                      .height = 9,
                                      .controls = other_controls};

// Records every event it gets, so tests can see what was raised and when.
struct Log {
  // Event lines in the order raised. Tests often clear them after the first script, since showing
  // the form already logs List1_GotFocus.
  std::vector<std::string> lines;
  // Counts on_load calls over all instances of the form, so a second build after an unload makes
  // it 2.
  int loads = 0;
  int ticks = 0;
};

// The form most tests work on. The constructor only wires handlers; the rows are added in on_load,
// so each newly built instance starts with the same six rows and no row highlighted.
class SampleForm final : public ui::Form {
 public:
  SampleForm(ui::Application& application, Log& log) : ui::Form(application, sample_design), log_(log) {
    auto& list = list_box(C::List1);
    list.on_click = [this] { log_.lines.push_back("List1_Click " + std::to_string(list_box(C::List1).list_index())); };
    list.on_got_focus = [this] { log_.lines.push_back("List1_GotFocus"); };
    // KeyPress gets the key code by reference; this handler only records it, so the key goes on to
    // its usual effect, such as Space pressing a button.
    list.on_key_press = [this](int& key) { log_.lines.push_back("List1_KeyPress " + std::to_string(key)); };
    button(C::Button1).on_click = [this] { log_.lines.push_back("Button1_Click"); };
    button(C::Button1).on_key_press = [this](int& key) {
      log_.lines.push_back("Button1_KeyPress " + std::to_string(key));
    };
    button(C::Button2).on_click = [this] {
      // Unloads its own form and goes on working with it.
      app().unload(name());
      // Reads the form after its own unload, so the object has to stay alive until the handler has
      // returned. The unload test changes the caption first and expects the changed text here.
      log_.lines.push_back("Button2_Click after unload " + caption());
    };
    text_box(C::Text1).on_change = [this] { log_.lines.push_back("Text1_Change " + text_box(C::Text1).text()); };
    // Selecting the text on focus is why the first typed character replaces the initial "abc"
    // instead of adding to it. The insertion point then stands after the last character.
    text_box(C::Text1).on_got_focus = [this] { text_box(C::Text1).select_all(); };
    timer(C::Timer1).on_timer = [this] { ++log_.ticks; };
    menu(M::OpenItem).on_click = [this] { log_.lines.push_back("OpenItem_Click"); };
    // The status given here comes back from run_script, so a test sees 7 when Quit ran and an
    // empty result while the application goes on.
    menu(M::QuitItem).on_click = [this] { app().end(7); };
    menu(M::AboutItem).on_click = [this] { app().message_box("About this"); };
  }
  void on_load() override {
    ++log_.loads;
    // Six rows, numbered 0 to 5. Adding them raises no Click, so they leave nothing in the log.
    for (const char* row : {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"}) list_box(C::List1).add_item(row);
  }

 private:
  // The log belongs to the fixture, so what one instance recorded can still be read after that
  // form is gone.
  Log& log_;
};

// The second window, used as a plain overlapping form, as an exclusive prompt and as the holder of
// a password field.
class OtherForm final : public ui::Form {
 public:
  explicit OtherForm(ui::Application& application) : ui::Form(application, other_design) {
    // Hides the form where Button2 of the sample form unloads its own.
    button(C::Button1).on_click = [this] { app().hide(name()); };
  }
  // Centring here also makes the form follow later resizes: on 120 by 40 it moves to (50, 15),
  // while the sample form keeps its designed place.
  void on_load() override { centre(); }
};

// Member order matters: the terminal is built from the clock, and the application from both, so
// each has to be declared after what it uses.
struct Fixture : ::testing::Test {
  testing_support::FakeClock clock;
  testing_support::ScriptedTerminal terminal{80, 25, clock};
  ui::Application app{terminal, clock};
  Log log;

  // Registers a factory for each form and builds none yet. The factory runs when a form is first
  // shown and again after an unload, which is how a fresh instance comes about.
  Fixture() {
    app.add_form(sample_design, [this](ui::Application& a) { return std::make_unique<SampleForm>(a, log); });
    app.add_form(other_design, [](ui::Application& a) { return std::make_unique<OtherForm>(a); });
  }
  // Valid only while the sample form is loaded, since find gives null after an unload. The
  // reference belongs to that one instance, so fetch it again after the form is rebuilt.
  SampleForm& sample() { return static_cast<SampleForm&>(*app.find("Sample")); }
  // Needs an active form with a focused control; neither pointer is checked.
  std::string focused() { return std::string(app.active()->focused()->name()); }
};

// Focus starts on List1, which has tab index 0, so the one queued Tab ends on Button1.
TEST_F(Fixture, TabVisitsVisibleEnabledTabStopsInOrderAndWraps) {
  terminal.key(Key::Tab);
  ASSERT_FALSE(testing_support::run_script(app, "Sample"));
  EXPECT_EQ(focused(), "Button1");
  std::vector<std::string> seen;
  // The cycle has six stops, so six presses come round to Button1 again. Running the script after
  // each press records every stop, not just the last.
  for (int i = 0; i < 6; ++i) {
    terminal.key(Key::Tab);
    testing_support::run_script(app);
    seen.push_back(focused());
  }
  // Hidden1 is hidden, Option2 is not the selected option, labels and frames never take the focus.
  EXPECT_EQ(seen, (std::vector<std::string>{"Button2", "Text1", "Check1", "Option1", "List1", "Button1"}));
  terminal.key(Key::BackTab);
  testing_support::run_script(app);
  EXPECT_EQ(focused(), "List1");
  // From List1 the first Tab goes to Button1, and the second passes over the disabled Button2 to
  // Text1.
  sample().button(C::Button2).set_enabled(false);
  terminal.key(Key::Tab).key(Key::Tab);
  testing_support::run_script(app);
  EXPECT_EQ(focused(), "Text1");
}

TEST_F(Fixture, FocusToHiddenOrDisabledControlAndRowPastLastAreFaultsWithTheirMessages) {
  testing_support::run_script(app, "Sample");
  sample().button(C::Button2).set_enabled(false);
  auto& list = sample().list_box(C::List1);
  struct Case {
    std::function<void()> call;
    const char* message;
    const char* detail;
  };
  // The list has rows 0 to 5, so 6 is the first index too far and -2 the first too low. Reading
  // row -1 faults although setting the index to -1 is allowed, because -1 means no highlighted row
  // and there is no text to return.
  const Case cases[] = {
      {[&] { sample().button(C::Hidden1).set_focus(); }, "Illegal function call",
       "focus to Hidden1 of Sample, which is hidden"},
      {[&] { sample().button(C::Button2).set_focus(); }, "Illegal function call",
       "focus to Button2 of Sample, which is disabled"},
      {[&] { list.set_list_index(6); }, "Invalid property value", "row 6 of List1, which has 6"},
      {[&] { list.set_list_index(-2); }, "Invalid property value", "row -2 of List1, which has 6"},
      {[&] { (void)list.list(-1); }, "Invalid property value", "row -1 of List1, which has 6"},
      {[&] { app.show("Nowhere"); }, "Illegal function call", "no form named Nowhere"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // Reached only when the call did not throw. It records a failure without throwing, so the
      // remaining cases still run.
      ADD_FAILURE() << c.detail;
    } catch (const platform::ProgramFault& fault) {
      EXPECT_STREQ(fault.what(), c.message);
      EXPECT_EQ(fault.detail(), c.detail);
    }
  }
  // The two ends of the allowed range, 5 for the last row and -1 for no row, next to the values
  // that fault above.
  EXPECT_NO_THROW(list.set_list_index(5));
  EXPECT_NO_THROW(list.set_list_index(-1));
}

// The codes are 13 for Enter, 27 for Escape and 32 for Space. The Tab between them leaves no
// KeyPress line, and for Space the KeyPress comes before the Click.
TEST_F(Fixture, EnterAndEscapeReachKeyPressAndNeverPressAButtonSpaceDoes) {
  terminal.key(Key::Enter).key(Key::Escape).key(Key::Tab).key(Key::Enter).key(Key::Escape).type(" ");
  testing_support::run_script(app, "Sample");
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"List1_GotFocus", "List1_KeyPress 13", "List1_KeyPress 27", "Button1_KeyPress 13",
                                      "Button1_KeyPress 27", "Button1_KeyPress 32", "Button1_Click"}));
}

TEST_F(Fixture, ListClickOnUserMovesAndProgramHighlightsNotOnAdd) {
  testing_support::run_script(app, "Sample");
  log.lines.clear();
  auto& list = sample().list_box(C::List1);
  // Makes seven rows, so the last index is now 6. No Click may follow, as the first expected line
  // is the one for row 2.
  list.add_item("eta");
  list.set_list_index(2);
  list.set_list_index(2);  // same row: no Click
  list.set_list_index(0);
  // From row 0, Down goes to 1 and End to 6; the second End stays there and logs nothing. Home
  // goes back to 0, where Up has nowhere to go and logs nothing either. Five keys therefore give
  // three Clicks.
  terminal.key(Key::Down).key(Key::End).key(Key::End).key(Key::Home).key(Key::Up);
  testing_support::run_script(app);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"List1_Click 2", "List1_Click 0", "List1_Click 1", "List1_Click 6",
                                                 "List1_Click 0"}));
}

TEST_F(Fixture, ClickOnAListRowFocusesTheListAndHighlightsThatRow) {
  // Row 3 of the list: form interior starts at (3, 3) below the menu bar; list at (1, 1); first row inside the box.
  terminal.key(Key::Tab).click(3 + 1 + 1, 3 + 1 + 1 + 3);
  testing_support::run_script(app, "Sample");
  // The Tab before the click had moved the focus to Button1, so this holds only if the click
  // itself brought it back.
  EXPECT_EQ(focused(), "List1");
  EXPECT_EQ(sample().list_box(C::List1).list_index(), 3);
}

TEST_F(Fixture, UnloadFromOwnHandlerThenShowAgainBuildsAFreshFormThatRunsLoad) {
  // Two Tabs put the focus on Button2, whose handler unloads the form when Space presses it.
  terminal.key(Key::Tab).key(Key::Tab);
  testing_support::run_script(app, "Sample");
  SampleForm* first = &sample();
  // Marks the old instance. The handler must still see this caption after the unload, and the
  // rebuilt form must show the designed one.
  first->set_caption("changed");
  terminal.type(" ");
  testing_support::run_script(app);
  EXPECT_EQ(log.lines.back(), "Button2_Click after unload changed");
  EXPECT_EQ(app.find("Sample"), nullptr);
  app.show("Sample");
  EXPECT_EQ(log.loads, 2);
  EXPECT_EQ(sample().caption(), "Sample");
  // Six and not twelve: the rows belong to a new list filled by a second on_load, not to the old
  // one filled twice.
  EXPECT_EQ(sample().list_box(C::List1).list_count(), 6);
  app.unload("Sample");
  app.unload("Sample");  // not loaded: nothing happens
}

TEST_F(Fixture, ExclusiveShowBlocksKeysAndClicksToOtherForms) {
  testing_support::run_script(app, "Sample");
  // From here keys belong to the prompt until it is hidden, though the sample form stays visible
  // around it.
  app.show_exclusive("Other");
  log.lines.clear();
  // A click on the sample form's button and keys: none reach the sample form.
  terminal.click(3 + 1 + 2, 3 + 8 + 1).key(Key::Down).type("pw");
  testing_support::run_script(app);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(app.find("Other")->text_box(C::Text1).text(), "pw");
  EXPECT_EQ(app.active()->name(), "Other");
  // Tab moves from the text field to the Close button and Space presses it, which hides the
  // prompt. The Down in the same script must then reach the sample form again.
  terminal.key(Key::Tab).type(" ").key(Key::Down);
  testing_support::run_script(app);
  EXPECT_EQ(app.active()->name(), "Sample");
  // Row 0 shows that the earlier Down never reached the list, or this one would have gone on to
  // row 1. Coming back to the form logs no second List1_GotFocus.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"List1_Click 0"}));
}

TEST_F(Fixture, ShortcutWorksOnlyWhileItemAndTitleAreVisibleAndEnabled) {
  testing_support::run_script(app, "Sample");
  auto& item = sample().menu(M::QuitItem);
  auto& title = sample().menu(M::FileTitle);
  // Each case turns off just one of the four flags and sets all four anew, so no case depends on
  // the one before. F3 must then do nothing, and the application goes on.
  for (auto [item_visible, item_enabled, title_visible, title_enabled] : {std::tuple{false, true, true, true},
                                                                          {true, false, true, true},
                                                                          {true, true, false, true},
                                                                          {true, true, true, false}}) {
    item.set_visible(item_visible);
    item.set_enabled(item_enabled);
    title.set_visible(title_visible);
    title.set_enabled(title_enabled);
    terminal.key(Key::F3);
    EXPECT_FALSE(testing_support::run_script(app));
  }
  // With all four flags on again the same key ends the application, so the cases above were silent
  // because of the flags.
  item.set_visible(true);
  item.set_enabled(true);
  title.set_visible(true);
  title.set_enabled(true);
  terminal.key(Key::F3);
  EXPECT_EQ(testing_support::run_script(app), 7);
}

TEST_F(Fixture, MenusOpenByAltAndF10AndChooseByKeysOrMouse) {
  terminal.alt('f').key(Key::Enter);
  // Alt+F opens the menu with its first item highlighted, so Enter alone chooses Open.
  testing_support::run_script(app, "Sample");
  EXPECT_EQ(log.lines.back(), "OpenItem_Click");
  // F10 opens the first title; Down skips the separator; Escape closes.
  terminal.key(Key::F10).key(Key::Down).key(Key::Escape).key(Key::Down);
  testing_support::run_script(app);
  // Escape closed the menu without running Quit, so the second Down went to the list and moved it
  // from no row to row 0.
  EXPECT_EQ(log.lines.back(), "List1_Click 0");
  // Alt+letter with no such title does nothing; the accelerator letter chooses in an open menu.
  terminal.alt('z').alt('f').type("o");
  testing_support::run_script(app);
  EXPECT_EQ(log.lines.back(), "OpenItem_Click");
  // Click the title "File" on the bar row, then its first item.
  terminal.click(3 + 1, 2).click(3 + 1, 2 + 2);
  // The bar is on row 2 and the top edge of the drop-down on row 3, so Open is on row 4, which is
  // the 2 + 2 of the second click.
  testing_support::run_script(app);
  EXPECT_EQ(log.lines.back(), "OpenItem_Click");
  // One Down goes from Open over the separator to Quit, so Enter ends with status 7.
  terminal.alt('f').key(Key::Down).key(Key::Enter);
  EXPECT_EQ(testing_support::run_script(app), 7);
}

// A terminal that sets the eighth bit for Alt (xterm's default) sends Alt+f
// as U+00E6 and, with Shift or Caps Lock, Alt+F as U+00C6.
TEST_F(Fixture, EightBitAltLettersOpenMenusWhereNoTextFieldHasTheFocus) {
  // The event carries the code page 850 byte, not the Unicode value: U+00E6 arrives as 0x91. The
  // conversion result is used unchecked, so pass only characters that code page has.
  const auto eight_bit = [](char32_t u) { return Event::character(*ui::cp850::from_unicode(u)); };
  terminal.push(eight_bit(U'\u00E6')).key(Key::Enter);  // Alt+f, Enter: Open
  testing_support::run_script(app, "Sample");
  EXPECT_EQ(log.lines.back(), "OpenItem_Click");
  // H is 0x48, and the eighth bit makes it 0xC8, the È sent here. The letter f gives 0x66 + 0x80 =
  // 0xE6 in the same way.
  terminal.push(eight_bit(U'\u00C8')).key(Key::Enter);  // Alt+H, Enter: About
  testing_support::run_script(app);
  EXPECT_NE(terminal.frame().to_text().find("About this"), std::string::npos);
  // Queued only; it dismisses the message box at the start of the next script, before F10 is
  // played.
  terminal.key(Key::Enter);
  // In an open menu it moves to the title, as Alt+letter does.
  terminal.key(Key::F10).push(eight_bit(U'\u00E8')).key(Key::Enter);
  testing_support::run_script(app);
  EXPECT_NE(terminal.frame().to_text().find("About this"), std::string::npos);
  terminal.key(Key::Enter);
  testing_support::run_script(app);

  // In a text field the same characters are text, and no menu opens.
  sample().set_focus(sample().text_box(C::Text1));
  terminal.push(eight_bit(U'\u00E6')).push(eight_bit(U'\u00C8')).push(eight_bit(U'\u00F0'));
  testing_support::run_script(app);
  // "abc" is gone because taking the focus selected it, so the first character replaced it.
  EXPECT_EQ(sample().text_box(C::Text1).text(), "\x91\xD4\xD0");  // æÈð in code page 850
  EXPECT_FALSE(sample().menu_bar().is_open());
  EXPECT_EQ(log.lines.back(), "Text1_Change \x91\xD4\xD0");
}

TEST_F(Fixture, TimersTickAtTheClockRateAlsoWhileAMessageBoxWaits) {
  testing_support::run_script(app, "Sample");
  // A tick lasts about 54.95 ms, so 1000 ms hold 18 whole ticks and part of the next.
  terminal.wait(1000);
  testing_support::run_script(app);
  EXPECT_EQ(log.ticks, 18);  // 2 ms rounds up to one tick of 1/18.2 s
  terminal.alt('h').key(Key::Enter).wait(1000);
  testing_support::run_script(app);
  EXPECT_NE(terminal.frame().to_text().find("About this"), std::string::npos);
  // The clock now stands at 2000 ms, and 2000 / 54.95 is 36.4. The remainder of the first second
  // is carried over and the box holds up no tick.
  EXPECT_EQ(log.ticks, 36);
  // The extra millisecond is too short for tick 37, due near 2033 ms, so the count of 36 after the
  // unload is still exact.
  terminal.type("x").key(Key::Enter).wait(1);
  testing_support::run_script(app);
  EXPECT_EQ(terminal.frame().to_text().find("About this"), std::string::npos);
  app.unload("Sample");
  terminal.wait(1000);
  testing_support::run_script(app);
  EXPECT_EQ(log.ticks, 36);  // an unloaded form's timers stop
}

TEST_F(Fixture, IdleTicksThatChangeNothingDrawNothing) {
  testing_support::run_script(app, "Sample");
  int ticks = 0;
  // Replaces the form's counting handler with one that changes the label only at every 18th tick,
  // so most ticks leave the screen as it was.
  sample().timer(C::Timer1).on_timer = [&] {
    if (++ticks % 18 == 0) sample().label(C::Label1).set_caption("tick " + std::to_string(ticks / 18));
  };
  const int before = terminal.presents();
  terminal.wait(3000);
  testing_support::run_script(app);
  // 3000 / 54.95 is 54.6, so 54 ticks. The caption changes at 18, 36 and 54, which accounts for
  // the three frames.
  EXPECT_EQ(ticks, 54);
  EXPECT_EQ(terminal.presents() - before, 3);  // one frame a changed caption, none for the other ticks
  EXPECT_NE(terminal.frame().to_text().find("tick 3"), std::string::npos);
}

// A still screen (screen readers, slow lines): timers run only with what the user does.
TEST_F(Fixture, TimersOnInputOnlyTickWithAKeyAndNeverByThemselves) {
  app.set_timers_on_input_only(true);
  testing_support::run_script(app, "Sample");
  sample().timer(C::Timer1).on_timer = [&] {
    ++log.ticks;
    sample().label(C::Label1).set_caption("tick " + std::to_string(log.ticks));
  };
  // Counted after the form's first drawing, so that only frames sent during the wait would show
  // up.
  const int before = terminal.presents();
  terminal.wait(3000);
  testing_support::run_script(app);
  EXPECT_EQ(log.ticks, 0);
  EXPECT_EQ(terminal.presents(), before);
  EXPECT_TRUE(terminal.wake_ups().empty());  // nothing woke the loop
  // A key runs what fell due once, and its frame shows it.
  terminal.key(Key::Down);
  testing_support::run_script(app);
  // More than fifty periods passed during the wait, yet the timer runs once: missed ticks are not
  // made up one by one.
  EXPECT_EQ(log.ticks, 1);
  EXPECT_NE(terminal.frame().to_text().find("tick 1"), std::string::npos);
  EXPECT_EQ(log.lines.back(), "List1_Click 0");
  // A key before the next tick is due runs nothing more.
  terminal.key(Key::Down);
  // The script has no wait between the two keys, so the clock has not moved and no new period has
  // run out.
  testing_support::run_script(app);
  EXPECT_EQ(log.ticks, 1);
}

TEST_F(Fixture, AChangedCaptionDrawsOnlyItsLabelAndWhatIsOverIt) {
  testing_support::run_script(app, "Sample");
  app.show("Other");  // centred, it covers the right end of Label1's left half
  sample().timer(C::Timer1).on_timer = [this] { sample().label(C::Label1).set_caption("a longer caption here"); };
  // Long enough for one tick at about 55 ms and too short for a second at about 110.
  terminal.wait(60);
  testing_support::run_script(app);
  // The label's whole row, columns 44 to 69 on row 9. The other form covers columns 30 to 49
  // there, so its cells in columns 44 to 49 are part of the update.
  const ui::Rect label{2 + 1 + 41, 1 + 1 + 1 + 6, 26, 1};
  EXPECT_EQ(terminal.last_part(), label);
  // The terminal was sent only that part, and shows what drawing everything gives.
  const ui::Screen shown = terminal.frame();
  // Forces a full drawing to compare with the copy just taken. Text, backgrounds and foregrounds
  // are compared apart, since a wrong colour would not show in the text.
  app.invalidate();
  app.render();
  EXPECT_EQ(terminal.last_part(), terminal.frame().bounds());
  EXPECT_EQ(shown.to_text(), terminal.frame().to_text());
  EXPECT_EQ(shown.backgrounds(), terminal.frame().backgrounds());
  EXPECT_EQ(shown.foregrounds(), terminal.frame().foregrounds());
  // The start of the caption lies under the other form, so only its tail can be looked for.
  EXPECT_NE(shown.to_text().find("caption here"), std::string::npos);
}

TEST_F(Fixture, AMessageBoxIsShownEvenWhenTypedAheadKeysDismissIt) {
  testing_support::run_script(app, "Sample");
  terminal.record_frames();
  // The first Enter opens the box and the second, already queued, dismisses it. The box must still
  // get a frame, and just one.
  terminal.alt('h').key(Key::Enter).key(Key::Enter).key(Key::Down);
  testing_support::run_script(app);
  const auto& frames = terminal.recorded_frames();
  EXPECT_EQ(std::count_if(frames.begin(), frames.end(),
                          [](const std::string& f) { return f.find("About this") != std::string::npos; }),
            1);
  EXPECT_EQ(frames.back().find("About this"), std::string::npos);
}

// The frame's cells, row by row, each the UTF-8 bytes of its glyph.
std::vector<std::vector<std::string>> cells(const std::string& frame) {
  // Starts with one empty row, so text without a newline is one row and a final newline leaves an
  // empty last row.
  std::vector<std::vector<std::string>> rows(1);
  for (const char c : frame) {
    if (c == '\n') {
      rows.emplace_back();
    } else if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) {
      // A UTF-8 continuation byte has the top bits 10 and joins the cell before it, so the three
      // bytes E2 95 90 of a box-drawing line count as one column. A row must not start with such a
      // byte, as there would be no cell to add it to.
      rows.back().back() += c;
    } else {
      rows.back().emplace_back(1, c);
    }
  }
  return rows;
}

// True when the two frames differ only in cells inside area.
bool differ_only_inside(const std::string& before, const std::string& after, ui::Rect area) {
  const auto a = cells(before);
  const auto b = cells(after);
  // Frames of different shape count as different. The size checks also keep the indexing below
  // inside both frames.
  if (a.size() != b.size()) return false;
  for (std::size_t y = 0; y < a.size(); ++y) {
    if (a[y].size() != b[y].size()) return false;
    for (std::size_t x = 0; x < a[y].size(); ++x)
      if (a[y][x] != b[y][x] && !area.contains(static_cast<int>(x), static_cast<int>(y))) return false;
  }
  return true;
}

// A screen reader that speaks new output hears a box that opens over a form
// as one block: the form's own changes go out first, in their own update.
TEST_F(Fixture, APromptOrAMessageBoxGoesOutAfterTheFormsChangesInAnUpdateOfItsOwn) {
  testing_support::run_script(app, "Sample");
  terminal.record_frames();
  // One handler changes the form and opens the prompt, with no return to the loop between, so the
  // two updates must come from opening the prompt itself.
  sample().button(C::Button1).on_click = [this] {
    sample().label(C::Label1).set_caption("Changed");
    app.show_exclusive("Other");
  };
  terminal.key(Key::Tab).type(" ");
  testing_support::run_script(app);
  const auto& frames = terminal.recorded_frames();
  // Stops the test here when there are too few frames, since size() - 2 is unsigned and would wrap
  // round.
  ASSERT_GE(frames.size(), 2U);
  const std::string& beneath = frames[frames.size() - 2];
  const std::string& prompt = frames.back();
  EXPECT_NE(beneath.find("Changed"), std::string::npos) << beneath;
  EXPECT_EQ(beneath.find("Other"), std::string::npos) << beneath;
  EXPECT_NE(prompt.find("Other"), std::string::npos) << prompt;
  // The prompt's update may touch only the prompt's own rectangle; a form change still pending
  // would show up outside it.
  EXPECT_TRUE(differ_only_inside(beneath, prompt, app.find("Other")->outer())) << beneath << prompt;
  // Each update leaves the cursor on what has the focus then: the list, then the field.
  app.hide("Other");
  // Puts the focus back on the list so that the next Tab reaches Button1 as it did the first time.
  sample().set_focus(sample().list_box(C::List1));

  sample().button(C::Button1).on_click = [this] {
    sample().label(C::Label1).set_caption("Again");
    app.message_box("Boxed");
  };
  terminal.key(Key::Tab).type(" ");
  testing_support::run_script(app);
  // frames refers to the terminal's growing record, so the size is read after the second script
  // and gives the message box's frame. The same handler pattern is checked for message_box as for
  // show_exclusive.
  const std::size_t boxed = frames.size() - 1;
  ASSERT_NE(frames[boxed].find("Boxed"), std::string::npos);
  EXPECT_NE(frames[boxed - 1].find("Again"), std::string::npos) << frames[boxed - 1];
  EXPECT_EQ(frames[boxed - 1].find("Boxed"), std::string::npos) << frames[boxed - 1];
}

TEST_F(Fixture, WhileAMessageBoxWaitsOnlyItTakesInputItFollowsAResizeAndASignalEnds) {
  testing_support::run_script(app, "Sample");
  log.lines.clear();
  // A click on Button1 behind the box, a list key, and Tab reach no form.
  terminal.alt('h').key(Key::Enter).click(3 + 1 + 2, 3 + 8 + 1).key(Key::Down).key(Key::Tab).resize(120, 40);
  testing_support::run_script(app);
  EXPECT_TRUE(log.lines.empty());
  // "About this" in a box 14 by 5 centred on 120 by 40, so its text starts at column 53 + 2, row 17 + 1.
  std::string shown;
  // Ten columns, 55 to 64, for the ten characters of the text. They are plain ASCII, so the cast
  // to char keeps them.
  for (int x = 55; x < 65; ++x) shown += static_cast<char>(terminal.frame().at(x, 18).ch);
  EXPECT_EQ(shown, "About this");
  // Sent while the box still waits, so the exit has to come out through the waiting message box as
  // an exception and not as a return value.
  terminal.push(Event::signal(15));
  try {
    testing_support::run_script(app);
    ADD_FAILURE() << "a signal must end the system";
  } catch (const ui::SystemExit& exit) {
    EXPECT_EQ(exit.signal, 15);
    // 128 plus the signal number, here 143, is how shells report a process ended by a signal.
    EXPECT_EQ(exit.status, 128 + 15);
  }
}

TEST_F(Fixture, CtrlLRepaintsTheWholeScreenFromScratchAlsoOverAMessageBox) {
  terminal.key(Key::Tab);  // Button1, whose KeyPress logs every key
  testing_support::run_script(app, "Sample");
  log.lines.clear();
  // The first round repaints the form alone and the second the form with the box over it. The
  // repaint count runs on through both, hence 1 and then 2.
  for (bool over_message : {false, true}) {
    if (over_message) terminal.alt('h').key(Key::Enter);
    // 0x0c is the code Ctrl-L sends. The wait first lets clock ticks pass, so the full-screen part
    // checked below must come from the key.
    terminal.wait(100).type("\x0c");
    testing_support::run_script(app);
    EXPECT_EQ(terminal.repaints(), over_message ? 2 : 1);
    EXPECT_EQ(terminal.last_part(), terminal.frame().bounds());
    EXPECT_EQ(terminal.frame().to_text().find("About this") != std::string::npos, over_message);
  }
  EXPECT_TRUE(log.lines.empty()) << "Ctrl-L is the toolkit's, no KeyPress sees it";
  terminal.type(" ");  // the box is still open: Space dismisses it
  testing_support::run_script(app);
  EXPECT_EQ(terminal.frame().to_text().find("About this"), std::string::npos);
}

// Builds a timer straight from a design row, without the fixture, so only the period's calculation
// is tested.
TEST(TimerPeriod, RoundsToWholeTicksAndAtLeastOne) {
  struct Case {
    int interval;
    double ticks;
  };
  // Intervals round to the nearest tick of about 54.95 ms: 82 is 1.49 ticks and gives 1, 83 is
  // 1.51 and gives 2. An interval of 1 would round to none and is raised to one tick, while 0
  // stays 0.
  for (auto [interval, ticks] :
       {Case{1, 1}, Case{2, 1}, Case{55, 1}, Case{82, 1}, Case{83, 2}, Case{1000, 18}, Case{0, 0}}) {
    ui::ControlDesign row{.kind = ui::Kind::Timer, .interval_ms = interval};
    testing_support::FakeClock clock;
    testing_support::ScriptedTerminal terminal(80, 25, clock);
    ui::Application app(terminal, clock);
    ui::FormDesign design{.name = "T", .width = 10, .height = 5};
    ui::Form form(app, design);
    ui::Timer timer(form, row);
    EXPECT_NEAR(timer.period_ms(), ticks * ui::Timer::tick_ms, 1e-9) << interval;
  }
}

TEST_F(Fixture, TextBoxTypingReplacesTheSelectionAndRaisesChange) {
  // Three Tabs pass Button1 and Button2 and reach Text1, whose text is then selected.
  for (int i = 0; i < 3; ++i) terminal.key(Key::Tab);
  // Typing x replaces "abc" and y follows. Left puts the insertion point between them, Backspace
  // removes the x, and End with z leaves "yz".
  terminal.type("xy").key(Key::Left).key(Key::Backspace).key(Key::End).type("z");
  testing_support::run_script(app, "Sample");
  auto& text = sample().text_box(C::Text1);
  EXPECT_EQ(text.text(), "yz");
  EXPECT_EQ(log.lines.back(), "Text1_Change yz");
  // A long text scrolls so the caret stays in the box.
  terminal.type("0123456789ABCDEFGHIJ");
  testing_support::run_script(app);
  EXPECT_EQ(terminal.cursor().visible, true);
  // The box covers columns 26 to 37. The text is now 22 characters long, more than the 10 cells
  // inside the border, so the cursor stays between these limits only if the text scrolls.
  EXPECT_LT(terminal.cursor().x, 3 + 23 + 12);
  EXPECT_GT(terminal.cursor().x, 3 + 23);
}

TEST_F(Fixture, PasswordBoxEchoesStars) {
  testing_support::run_script(app, "Sample");
  app.show("Other");
  terminal.type("hunter2");
  testing_support::run_script(app);
  const std::string screen = terminal.frame().to_text();
  EXPECT_EQ(screen.find("hunter2"), std::string::npos);
  EXPECT_NE(screen.find("*******"), std::string::npos);
}

TEST_F(Fixture, APasswordFieldIsWipedWhenItsFormStopsTakingInputAndWhenItUnloads) {
  testing_support::run_script(app, "Sample");
  app.show("Other");
  // Long enough to need memory outside the string object, while "short" below can fit inside it,
  // so both ways of storing the text are tested.
  terminal.type("a password longer than a short string");
  testing_support::run_script(app);
  ui::Form& other = *app.find("Other");
  auto& field = static_cast<ui::TextBox&>(other.control(C::Text1));
  ASSERT_EQ(field.text(), "a password longer than a short string");
  // The point lies inside the sample form, which reaches to column 73 and row 16, and right of the
  // other form, which ends at column 49.
  terminal.click(70, 14);  // the form beneath comes to the front
  testing_support::run_script(app);
  ASSERT_EQ(app.active(), app.find("Sample"));
  EXPECT_TRUE(testing_support::wiped(field.text()));
  EXPECT_EQ(sample().text_box(C::Text1).text(), "abc") << "a field that is no password keeps its text";

  // Hiding and showing is not involved here: the form was only behind, so field still refers to
  // the same text box.
  app.show("Other");
  terminal.type("short");
  testing_support::run_script(app);
  ASSERT_EQ(field.text(), "short");
  // field is read after this unload, so no script may run in between; the loop would destroy the
  // form and leave the reference dangling.
  app.unload("Other");  // destroyed only once the loop runs again
  EXPECT_TRUE(testing_support::wiped(field.text()));
}

TEST_F(Fixture, OptionButtonsAreOneGroupMovedByArrows) {
  // Five Tabs lead through Button1, Button2, Text1 and Check1 to Option1, the selected button of
  // the group.
  for (int i = 0; i < 5; ++i) terminal.key(Key::Tab);
  // An arrow moves focus and selection together: Option2 becomes selected and Option1 is cleared.
  terminal.key(Key::Down);
  testing_support::run_script(app, "Sample");
  EXPECT_EQ(focused(), "Option2");
  EXPECT_FALSE(sample().option(C::Option1).value());
  EXPECT_TRUE(sample().option(C::Option2).value());
  terminal.key(Key::Down);  // wraps to the first
  testing_support::run_script(app);
  EXPECT_TRUE(sample().option(C::Option1).value());
  EXPECT_FALSE(sample().option(C::Option2).value());
}

TEST_F(Fixture, ControlBoxClosesItsForm) {
  // Column 4 on row 1 lies on the form's top border, where the control box is drawn.
  terminal.click(2 + 2, 1);
  testing_support::run_script(app, "Sample");
  EXPECT_EQ(app.find("Sample"), nullptr);
}

TEST_F(Fixture, ResizeCentresCentredFormsAgain) {
  testing_support::run_script(app, "Sample");
  app.show("Other");
  EXPECT_EQ(app.find("Other")->left(), 30);
  terminal.resize(120, 40);
  testing_support::run_script(app);
  // (120 - 20) / 2 = 50 across and (40 - 9) / 2 = 15 down, rounded down. The sample form was never
  // centred and stays at column 2.
  EXPECT_EQ(app.find("Other")->left(), 50);
  EXPECT_EQ(app.find("Other")->top(), 15);
  EXPECT_EQ(app.find("Sample")->left(), 2);
  // Too small for the forms: they wait, centred by the same rule, and F3 still ends.
  terminal.resize(10, 4);
  testing_support::run_script(app);
  // Brings the sample form to the front, since the other form has no menu and therefore no F3
  // shortcut.
  app.show("Sample");
  terminal.key(Key::F3);
  EXPECT_EQ(testing_support::run_script(app), 7);
  // The centring rule has no lower limit: (10 - 20) / 2 = -5, so a form may lie partly off a small
  // screen.
  EXPECT_EQ(app.find("Other")->left(), -5);
}

// After every frame the cursor rests on what has the focus, hidden but for a text field.
TEST_F(Fixture, TheCursorRestsOnTheFocusAfterEveryFrame) {
  // Cases run in order and build on each other, so adding or removing one shifts those after it.
  // The list shows four rows inside its border, so End puts row 5 on the fourth line, 5 + 3 = 8.
  // The message box is 14 by 5 on 80 by 25, which puts its corner at (33, 10).
  struct Case {
    const char* state;
    std::vector<Event> keys;  // from the form as it was left by the case before
    int x, y;
    const char* shown;  // the cells from the cursor on
    bool visible;
  };
  // The form's interior starts at (3, 3), below its menu bar on row 2.
  const Case cases[] = {
      {"the list, no row highlighted", {}, 3 + 1 + 1, 3 + 1 + 1, "alpha", false},
      {"a move in the list", {Event::of(Key::Down), Event::of(Key::Down)}, 5, 6, "beta", false},
      {"the list scrolled", {Event::of(Key::End)}, 5, 3 + 1 + 1 + 3, "zeta", false},
      {"a button's caption", {Event::of(Key::Tab)}, 3 + 1 + 1 + 3, 3 + 8 + 1, "OK", false},
      {"the text field's insertion point",
       {Event::of(Key::Tab), Event::of(Key::Tab)},
       3 + 23 + 1 + 3,
       3 + 1 + 1,
       "",
       true},
      {"the check box", {Event::of(Key::Tab)}, 3 + 41 + 1, 3 + 1, " ] Check", false},
      {"the selected option", {Event::of(Key::Tab)}, 3 + 41 + 1, 3 + 3, "\x07) One", false},
      {"an open drop-down's first item", {Event::of(Key::F10)}, 3 + 2, 2 + 2, "Open", false},
      {"past the separator", {Event::of(Key::Down)}, 3 + 2, 2 + 4, "Quit", false},
      {"the next title's drop-down", {Event::of(Key::Right)}, 3 + 6 + 2, 2 + 2, "About", false},
      {"the message box's OK", {Event::of(Key::Enter)}, 33 + 4 + 2, 10 + 3, "OK ]", false},
      {"back on the option once it is dismissed", {Event::of(Key::Enter)}, 3 + 41 + 1, 3 + 3, "\x07) One", false},
  };
  testing_support::run_script(app, "Sample");
  for (const Case& c : cases) {
    for (const Event& key : c.keys) terminal.push(key);
    terminal.wait(1000);  // read after clock ticks, which draw the timer's form again
    testing_support::run_script(app);
    const ui::Cursor at = terminal.cursor();
    EXPECT_EQ((ui::Cursor{c.x, c.y, c.visible}), at) << c.state << ": at " << at.x << "," << at.y;
    // Reads as many cells as the expected text has bytes, which works because each of these
    // characters is a single byte.
    EXPECT_EQ(testing_support::cells_at(terminal.frame(), at.x, at.y, static_cast<int>(std::strlen(c.shown))), c.shown)
        << c.state;
  }
  // The text field's cursor is just past its text, selected when it got the focus.
  EXPECT_EQ(testing_support::cells_at(terminal.frame(), 3 + 23 + 1, 3 + 1 + 1, 3), "abc");
}

TEST_F(Fixture, AnOpenTitleWithNothingToChooseHoldsTheCursor) {
  testing_support::run_script(app, "Sample");
  // About is the only item under Help, so with it disabled the drop-down has nothing to highlight
  // and the cursor stays on the title.
  sample().menu(M::AboutItem).set_enabled(false);
  terminal.alt('h').wait(100);
  testing_support::run_script(app);
  EXPECT_EQ(terminal.cursor(), (ui::Cursor{3 + 7, 2, false}));
  EXPECT_EQ(testing_support::cells_at(terminal.frame(), 3 + 7, 2, 4), "Help");
}

TEST_F(Fixture, AScreenTooSmallForTheShownFormsSaysSoTakesOnlyShortcutsAndGrowsBack) {
  testing_support::run_script(app, "Sample");  // 72 by 16 at (2, 1), where it stays: it needs 74x17
  app.show("Other");                           // centred, 20 by 9: it needs no more
  sample().timer(C::Timer1).on_timer = [this] { sample().label(C::Label1).set_caption("tick"); };
  log.lines.clear();
  // Wide enough but one row short of the 17 the sample form needs, so the height alone brings up
  // the message.
  terminal.resize(74, 16).wait(100);
  testing_support::run_script(app);
  const std::string line = "The terminal is 74x16, too small: zmenu needs 74x17";
  // The line has 51 characters, so it starts at column (74 - 51) / 2 = 11; row 8 is half of the 16
  // rows.
  const int x = (74 - static_cast<int>(line.size())) / 2;
  EXPECT_EQ(testing_support::cells_at(terminal.frame(), x, 8, static_cast<int>(line.size())), line);
  std::string text = terminal.frame().to_text();
  // With blanks and line ends removed, the whole screen must equal the message, so any leftover
  // piece of a form would show as extra characters.
  std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
  std::string bare = line;
  std::erase(bare, ' ');
  EXPECT_EQ(text, bare) << "the line alone is on the screen";
  EXPECT_EQ(terminal.cursor(), (ui::Cursor{x, 8, false}));

  // Ticks that change a form send nothing; keys and clicks reach no form.
  const int presents = terminal.presents();
  // The click lands on a list row and Space would press a button, so either one reaching a form
  // would leave a line in the log.
  terminal.wait(2000).key(Key::Down).key(Key::Tab).type(" ").click(3 + 1 + 1, 3 + 1 + 1 + 3).wait(100);
  testing_support::run_script(app);
  EXPECT_EQ(terminal.presents() - presents, 1) << "one frame: the first key's, none for the ticks";
  EXPECT_TRUE(log.lines.empty());
  // The click did not bring the sample form to the front either.
  EXPECT_EQ(app.active()->name(), "Other");

  // Large enough again: every form, drawn whole.
  terminal.resize(74, 17).wait(100);
  testing_support::run_script(app);
  const std::string shown = terminal.frame().to_text();
  EXPECT_NE(shown.find("Sample"), std::string::npos);
  EXPECT_EQ(shown.find("too small"), std::string::npos);
  app.invalidate();
  app.render();
  // What was drawn on growing back must equal a full drawing, so nothing of the message or of an
  // outdated form remains.
  EXPECT_EQ(shown, terminal.frame().to_text());

  // However small, it says what it can; F3, the sample's shortcut, still ends.
  for (auto [width, height, said] : {std::tuple{20, 5, "74x17"}, {3, 1, "nee"}, {0, 0, ""}}) {
    terminal.resize(width, height).wait(100);
    testing_support::run_script(app);
    EXPECT_NE(terminal.frame().to_text().find(said), std::string::npos) << width << "x" << height;
  }
  // F3 is looked up in the front form's menu, so the sample form has to be there first.
  app.show("Sample");
  terminal.key(Key::F3);
  EXPECT_EQ(testing_support::run_script(app), 7);
}

TEST_F(Fixture, GoldenScreenOfEveryControlKind) {
  terminal.key(Key::Down).key(Key::Down);
  // The two Down keys highlight the second row, so the picture also holds a highlighted list row.
  testing_support::run_script(app, "Sample");
  sample().check_box(C::Check1).set_value(1);
  sample().button(C::Button2).set_enabled(false);  // drawn in the disabled colour
  app.show("Other");
  app.find("Other")->text_box(C::Text1).set_text("secret");
  // The changes above were made outside the loop, so they have to be drawn here before the frame
  // is compared.
  app.render();
  testing_support::expect_golden("toolkit_sample", terminal.frame());
}

TEST_F(Fixture, GoldenScreenOfAnOpenMenuAndAMessageBox) {
  terminal.alt('f');
  testing_support::run_script(app, "Sample");
  testing_support::expect_golden("toolkit_menu", terminal.frame());
  // Escape closes the File menu first, so Alt+H starts from the plain form and the second picture
  // shows the box without a drop-down.
  terminal.key(Key::Escape).alt('h').key(Key::Enter);
  testing_support::run_script(app);
  testing_support::expect_golden("toolkit_message", terminal.frame());
}

}  // namespace
