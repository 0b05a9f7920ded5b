/*
 * Runs a form against a FakeHost that records what is invalidated, without an Application. It
 * shows that a changed control reports its own screen rectangle, that a menu item reports the
 * whole screen, and that centring uses the size the host gives.
 */
#include "ui/form.hpp"

#include <gtest/gtest.h>

#include "testing/fake_host.hpp"

namespace {

enum class C { List1, Command1 };
enum class M { FileTitle, QuitItem };

// clang-format off
constexpr ui::ControlDesign rows[] = {
    {.id = ui::id(C::List1), .name = "List1", .kind = ui::Kind::ListBox, .left = 3, .top = 2, .width = 10, .height = 5, .tab_index = 0},
    {.id = ui::id(C::Command1), .name = "Command1", .kind = ui::Kind::CommandButton, .caption = "Go", .left = 14, .top = 2, .width = 6, .height = 3, .tab_index = 1},
};
// clang-format on
static_assert(ui::names_match<C>(rows));
constexpr ui::MenuDesign menu[] = {
    {.id = ui::id(M::FileTitle), .name = "FileTitle", .caption = "&File"},
    {.id = ui::id(M::QuitItem), .name = "QuitItem", .caption = "&Quit", .level = 1},
};
// The border and the menu put the controls' origin at column 4 + 1 = 5 and row 2 + 1 + 1 = 4.
constexpr ui::FormDesign design{.name = "Hosted",
                                .border = ui::Border::Single,
                                .left = 4,
                                .top = 2,
                                .width = 30,
                                .height = 12,
                                .controls = rows,
                                .menu = menu};

TEST(FakeHost, AFormAndItsControlsTellTheirHostWhatChangedAndCentreOnItsScreen) {
  testing_support::FakeHost host({100, 31});
  ui::Form form(host, design);
  form.list_box(C::List1).add_item("one");
  // Inside the border (1, 1) and below the menu bar row.
  const ui::Rect list{4 + 1 + 3, 2 + 1 + 1 + 2, 10, 5};
  ASSERT_EQ(host.invalidated, (std::vector<ui::Rect>{list}));
  form.button(C::Command1).move(15, 3);  // where it was and where it is
  EXPECT_EQ(host.invalidated.back(), (ui::Rect{4 + 1 + 15, 2 + 1 + 1 + 3, 6, 3}));
  // One area came from add_item() and two from move(), the old place and then the new one.
  EXPECT_EQ(host.invalidated.size(), 3U);

  const int whole = host.whole_invalidations;
  form.menu(M::QuitItem).set_enabled(false);
  EXPECT_EQ(host.whole_invalidations, whole + 1);

  form.centre();
  // Left is (100 - 30) / 2 = 35; top is (31 - 12) / 2, where 9.5 is cut to 9.
  EXPECT_EQ(form.left(), 35);
  EXPECT_EQ(form.top(), 9);
}

}  // namespace
