/*
 * Pins the colour numbering and the three ways a style is shown, by calling the pure functions
 * directly, so curses is needed for its constants but never started.
 */
#include "ui/ncurses/colour_looks.hpp"

#include <gtest/gtest.h>

#include "ui/ncurses/curses.hpp"

namespace ui::ncurses {
namespace {

TEST(Colour, PaletteToCursesNumbering) {
  EXPECT_EQ(curses_color(Color::Black), COLOR_BLACK);
  EXPECT_EQ(curses_color(Color::Blue), COLOR_BLUE);
  EXPECT_EQ(curses_color(Color::Green), COLOR_GREEN);
  EXPECT_EQ(curses_color(Color::Cyan), COLOR_CYAN);
  EXPECT_EQ(curses_color(Color::Red), COLOR_RED);
  EXPECT_EQ(curses_color(Color::Magenta), COLOR_MAGENTA);
  EXPECT_EQ(curses_color(Color::Brown), COLOR_YELLOW);
  EXPECT_EQ(curses_color(Color::LightGrey), COLOR_WHITE);
  // From here on the bright half: the same base colours, each raised by 8.
  EXPECT_EQ(curses_color(Color::DarkGrey), COLOR_BLACK + 8);
  EXPECT_EQ(curses_color(Color::LightRed), COLOR_RED + 8);
  EXPECT_EQ(curses_color(Color::Yellow), COLOR_YELLOW + 8);
  EXPECT_EQ(curses_color(Color::White), COLOR_WHITE + 8);
}

TEST(Colour, LookBySixteenEightOrNoColours) {
  // Bright foreground and an emphasis together, so one style shows both what 8 colours change and
  // that the emphasis is ignored while there are colours.
  const Style bright{Color::Yellow, Color::Blue, Emphasis::Highlight};
  const Look sixteen = look(bright, 16);
  EXPECT_EQ(sixteen.fore, COLOR_YELLOW + 8);
  EXPECT_EQ(sixteen.back, COLOR_BLUE);
  EXPECT_FALSE(sixteen.bold);
  EXPECT_FALSE(sixteen.reverse);

  const Look eight = look(bright, 8);
  EXPECT_EQ(eight.fore, COLOR_YELLOW);
  EXPECT_EQ(eight.back, COLOR_BLUE);
  EXPECT_TRUE(eight.bold);
  // The bright background is reduced to plain red and must not set bold, which would brighten the
  // black text instead.
  EXPECT_FALSE(look({Color::Black, Color::LightRed}, 8).bold);  // only the foreground brightens
  EXPECT_EQ(look({Color::Black, Color::LightRed}, 8).back, COLOR_RED);

  EXPECT_FALSE(sixteen.underline || sixteen.dim || eight.reverse || eight.underline || eight.dim)
      << "with colours the colours alone tell the roles apart";
}

// Without colour (a monochrome terminal, or NO_COLOR) each emphasis has its attribute.
TEST(Colour, WithoutColourTheEmphasisShowsAsAnAttribute) {
  struct Case {
    Emphasis emphasis;
    Look expected;
  };
  // Whole looks are compared, so each case also requires both colours to stay -1 and the other
  // attributes to stay off, though the style passed in names yellow on blue.
  const Case cases[] = {
      {Emphasis::None, Look{}},
      {Emphasis::Highlight, Look{.reverse = true}},
      {Emphasis::Accelerator, Look{.underline = true}},
      {Emphasis::Disabled, Look{.dim = true}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(look({Color::Yellow, Color::Blue, c.emphasis}, 0), c.expected) << static_cast<int>(c.emphasis);
}

}  // namespace
}  // namespace ui::ncurses
