// The cursor after every frame, clock ticks included, on every form: on the
// highlighted row of the focused list, the open menu item, the focused
// button's caption, the OK of a message box, a text field's insertion point.
// Screen readers read the line at the cursor.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "testing/form_harness.hpp"
#include "testing/golden.hpp"

namespace {

using testing_support::cells_at;
using ui::Event;
using ui::Key;

Event key(Key k) { return Event::of(k); }

std::string cursor_text(const ui::Cursor& at) {
  return std::to_string(at.x) + "," + std::to_string(at.y) + (at.visible ? " shown" : " hidden");
}

TEST(Cursor, StatesOfTheMainScreenItsMenusAndItsBoxesAfterAClockTick) {
  struct Case {
    const char* state;
    std::vector<Event> keys;  // from the state the case before left
    int x, y;
    const char* shown;  // the cells from the cursor on
  };
  // Form1 fills the screen from row 1; its interior starts at (1, 3) below the
  // menu bar on row 2. The about box, 49 by 9 and centred, has its corner at (15, 8).
  const Case cases[] = {
      {"the menu names", {}, 35, 9, "Menu 1"},
      {"a move in the list", {key(Key::Down), key(Key::Down)}, 35, 11, "Menu 3"},
      {"the list's last row", {key(Key::End)}, 35, 18, "Menu 10"},
      {"a menu's entries", {key(Key::Enter)}, 35, 9, "Entry 10.1"},
      {"back on the menu names", {key(Key::Escape)}, 35, 9, "Menu 1"},
      {"the Select button", {key(Key::Tab)}, 52, 21, "Select"},
      {"the Edit drop-down", {key(Key::F10)}, 3, 4, "Add/Edit Entry"},
      {"its second item", {key(Key::Down)}, 3, 5, "Edit Title Box"},
      {"the DOS drop-down", {key(Key::Right)}, 9, 4, "Format Disk"},
      {"the Password drop-down", {key(Key::Right)}, 14, 4, "Change Password"},
      {"the Exit drop-down", {key(Key::Right)}, 24, 4, "About Menu Program"},
      {"past its separator", {key(Key::Down)}, 24, 6, "Shell to DOS"},
      {"the menu closed", {key(Key::Escape)}, 52, 21, "Select"},
      {"the about box's OK", {Event::alt_letter('x'), key(Key::Enter)}, 37, 14, "OK"},
  };
  testing_support::FormHarness h;
  h.write_sample_files();
  h.start();
  for (const Case& c : cases) {
    for (const Event& event : c.keys) h.terminal.push(event);
    h.terminal.wait(1000);  // the clock ticks, and draws its labels again
    h.resume();
    const ui::Cursor at = h.terminal.cursor();
    const std::string shown =
        cells_at(h.terminal.frame(), at.x, at.y, static_cast<int>(std::string_view(c.shown).size()));
    EXPECT_EQ(shown, c.shown) << c.state << ": " << cursor_text(at);
    EXPECT_EQ((ui::Cursor{c.x, c.y, false}), at) << c.state << ": " << cursor_text(at);
    EXPECT_FALSE(at.visible) << c.state;
  }
}

// Tab through every form: the cursor is inside the focused control, on the
// text a screen reader should read there.
TEST(Cursor, EveryFieldAndButtonOfEveryForm) {
  struct Case {
    std::string_view form;
    std::vector<Event> keys;  // from the main screen to the form
    std::size_t stops;        // the tab stops it has now
  };
  const std::vector<Event> password = {Event::character('s'), Event::character('e'), Event::character('c'),
                                       Event::character('r'), Event::character('e'), Event::character('t'),
                                       key(Key::Enter)};
  auto then = [](std::vector<Event> first, const std::vector<Event>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
  };
  const Case cases[] = {
      {"Form1", {}, 2},
      {"AboutBox", {Event::alt_letter('x'), key(Key::Enter)}, 1},
      {"Chpform", {Event::alt_letter('p'), key(Key::Enter)}, 5},
      {"Format", {Event::alt_letter('d'), key(Key::Enter)}, 5},
      {"PassForm", {Event::alt_letter('e'), key(Key::Enter), Event::character('x')}, 3},
      {"Editbox", then({Event::alt_letter('e'), key(Key::Enter)}, password), 3},
      {"Titlebox", then({Event::alt_letter('e'), key(Key::Down), key(Key::Enter)}, password), 7},
  };
  for (const Case& c : cases) {
    testing_support::FormHarness h;
    h.write_sample_files();
    for (const Event& event : c.keys) h.terminal.push(event);
    h.start();
    ui::Form& form = testing_support::form(h, c.form);
    std::set<const ui::Control*> seen;
    for (;;) {
      h.terminal.wait(1000);
      h.resume();
      if (!seen.insert(form.focused()).second) break;
      const ui::Control& focused = *form.focused();
      const ui::Cursor at = h.terminal.cursor();
      const std::string where = std::string(c.form) + "." + std::string(focused.name()) + ": " + cursor_text(at);
      EXPECT_TRUE(focused.place().contains(at.x, at.y)) << where;
      const ui::Screen& frame = h.terminal.frame();
      switch (focused.kind()) {
        case ui::Kind::CommandButton:
          EXPECT_EQ(cells_at(frame, at.x, at.y, static_cast<int>(focused.caption().size())), focused.caption())
              << where;
          EXPECT_FALSE(at.visible) << where;
          break;
        case ui::Kind::TextBox: {
          // Selected whole when it got the focus: the insertion point is just past the text.
          const auto& field = static_cast<const ui::TextBox&>(focused);
          const std::string text = field.password() ? std::string(field.text().size(), '*') : field.text();
          EXPECT_EQ(cells_at(frame, at.x - static_cast<int>(text.size()), at.y, static_cast<int>(text.size())), text)
              << where;
          EXPECT_EQ(cells_at(frame, at.x, at.y, 1), " ") << where;
          EXPECT_TRUE(at.visible) << where;
          break;
        }
        case ui::Kind::ListBox: {
          const auto& list = static_cast<const ui::ListBox&>(focused);
          const std::string row = list.list(std::max(0, list.list_index()));
          EXPECT_EQ(cells_at(frame, at.x, at.y, static_cast<int>(row.size())), row) << where;
          EXPECT_FALSE(at.visible) << where;
          break;
        }
        case ui::Kind::CheckBox: EXPECT_EQ(cells_at(frame, at.x - 1, at.y, 3), "[ ]") << where; break;
        case ui::Kind::OptionButton: EXPECT_EQ(cells_at(frame, at.x - 1, at.y, 1), "(") << where; break;
        default: ADD_FAILURE() << where << " holds the focus";
      }
      h.terminal.key(Key::Tab);
    }
    EXPECT_EQ(seen.size(), c.stops) << c.form;
  }
}

TEST(Cursor, OnTheOkOfAMessageBox) {
  testing_support::FormHarness h;
  h.write_sample_files();
  h.terminal.alt('e').key(Key::Enter).type("wrong").key(Key::Enter).wait(1000);
  h.start();
  const ui::Cursor at = h.terminal.cursor();
  EXPECT_EQ(cells_at(h.terminal.frame(), at.x - 2, at.y, 6), "[ OK ]") << cursor_text(at);
  EXPECT_NE(h.screen_text().find("*****"), std::string::npos);
  EXPECT_FALSE(at.visible);
}

}  // namespace
