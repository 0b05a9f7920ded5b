/*
 * Checks design tables at compile time and the forms built from them at run time. The
 * static_asserts run names_match over matching and mismatched tables, so a change of its answer
 * stops the build. The fixture then builds forms in an Application that has a fake clock and an 80
 * by 25 scripted terminal.
 */
#include "ui/design.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "platform/error.hpp"
#include "testing/fake_clock.hpp"
#include "testing/scripted_terminal.hpp"
#include "ui/application.hpp"
#include "ui/form.hpp"

namespace {

// names_match compares the row names with the spelling of these enumerators, so renaming one
// breaks the tables below.
enum class C { Label1, Command1, lblTime };

constexpr ui::ControlDesign rows[] = {
    {.id = ui::id(C::Label1), .name = "Label1", .kind = ui::Kind::Label},
    {.id = ui::id(C::Command1), .name = "Command1", .kind = ui::Kind::CommandButton, .tab_index = 0},
    {.id = ui::id(C::lblTime), .name = "lblTime", .kind = ui::Kind::Label},
};
static_assert(ui::names_match<C>(rows));

// A row that names one control and means another, or names none, is refused.
constexpr ui::ControlDesign swapped[] = {
    {.id = ui::id(C::Label1), .name = "Command1"},
    {.id = ui::id(C::Command1), .name = "Label1"},
    {.id = ui::id(C::lblTime), .name = "lblTime"},
};
static_assert(!ui::names_match<C>(swapped));
// The comparison is exact: "lbltime" differs from lblTime only in the case of one letter.
constexpr ui::ControlDesign misspelt[] = {
    {.id = ui::id(C::Label1), .name = "Label1"},
    {.id = ui::id(C::Command1), .name = "Command1"},
    {.id = ui::id(C::lblTime), .name = "lbltime"},
};
static_assert(!ui::names_match<C>(misspelt));
// The first row matches; the second fails because no enumerator has the value 5, which leaves an
// empty name to compare with.
constexpr ui::MenuDesign past_the_enum[] = {{.id = 0, .name = "Label1"}, {.id = 5, .name = "Command1"}};
static_assert(!ui::names_match<C>(past_the_enum));
// A table may hold some of its enum's controls.
constexpr ui::ControlDesign some[] = {{.id = ui::id(C::lblTime), .name = "lblTime"}};
static_assert(ui::names_match<C>(some));

constexpr ui::FormDesign design{.name = "Sample", .width = 20, .height = 5, .controls = rows};
constexpr ui::FormDesign other_design{.name = "Other", .width = 20, .height = 5, .controls = rows};

struct DesignTest : ::testing::Test {
  testing_support::FakeClock clock;
  testing_support::ScriptedTerminal terminal{80, 25, clock};
  // Declared last because it is built from the two members above; destruction runs in reverse, so
  // they outlive it.
  ui::Application app{terminal, clock};
};

TEST_F(DesignTest, AControlAskedForAsAnotherKindIsAFaultOfTheProgram) {
  ui::Form form(app, design);
  EXPECT_EQ(form.button(C::Command1).name(), "Command1");
  EXPECT_EQ(form.label(C::lblTime).name(), "lblTime");
  EXPECT_THROW(form.list_box(C::Command1), platform::ProgramFault);
  EXPECT_THROW(form.button(C::Label1), platform::ProgramFault);
  EXPECT_THROW(form.timer(C::lblTime), platform::ProgramFault);
}

TEST_F(DesignTest, AFormIsKnownByTheNameInItsDesignAndMustBeBuiltFromIt) {
  app.add_form(design, [](ui::Application& a) { return std::make_unique<ui::Form>(a, design); });
  // Registered as "Other" but built from the design named "Sample", which load() refuses without
  // keeping the form.
  app.add_form(other_design, [](ui::Application& a) { return std::make_unique<ui::Form>(a, design); });
  EXPECT_EQ(app.load("Sample").name(), "Sample");
  EXPECT_THROW(app.load("Other"), platform::ProgramFault);
  EXPECT_EQ(app.find("Other"), nullptr);
}

}  // namespace
