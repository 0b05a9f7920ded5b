/*
 * Checks the message box without a terminal: its geometry and wrapping through the rectangles and
 * a screen held in memory, then its drawn cells and the events that close it. Positions for clicks
 * come from the box itself, so those cases hold wherever it is centred.
 */
#include "ui/message_box.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using ui::Event;
using ui::Key;

TEST(ModalMessage, IsCentredAndWrapsAtTheScreensWidth) {
  const ui::ModalMessage box("two\nlines", 80, 25);
  const ui::Rect r = box.rect();
  EXPECT_EQ(r.width, 10);  // "[ OK ]" is wider than the text, plus border and margins
  EXPECT_EQ(r.height, 6);
  EXPECT_EQ(r.left, 35);
  EXPECT_EQ(r.top, 9);
  // The button is 6 wide in a box of 10, so it starts at 35 + 2; its row is 9 + 6 - 2. The cursor
  // rests on the O, two columns further.
  const ui::Rect ok = box.ok_rect();
  EXPECT_EQ(ok.left, 37);
  EXPECT_EQ(ok.top, 13);
  EXPECT_EQ(box.cursor(), (ui::Cursor{39, 13, false}));

  ui::ModalMessage wide(std::string(100, 'x'), 40, 10);
  EXPECT_EQ(wide.rect().width, 40);
  EXPECT_EQ(wide.rect().height, 7);  // 36 + 36 + 28 bytes
  // Refitting wraps the original text again, not the rows cut before: 116 columns now hold all 100
  // bytes in one row.
  wide.fit(120, 10);
  EXPECT_EQ(wide.rect().width, 104);
  EXPECT_EQ(wide.rect().left, 8);

  // A long sentence breaks at its blanks, and a word too long for a line at the width.
  ui::ModalMessage words("the lock file menu.cfg.lock is refused " + std::string(20, 'y'), 24, 25);
  // Wrapped at 24 - 4 = 20 columns. Matching the border, a margin and a blank after each piece
  // shows that the row starts and ends there.
  ui::Screen screen(24, 25);
  words.draw(screen);
  const std::string text = screen.to_text();
  for (const char* line : {"the lock file", "menu.cfg.lock is", "refused", "yyyyyyyyyyyyyyyyyyyy"})
    EXPECT_NE(text.find(std::string("\u2502 ") + line + " "), std::string::npos) << line << "\n" << text;
}

TEST(ModalMessage, DrawsTheTextAndTheButtonWhereAClickOnItDismisses) {
  const ui::ModalMessage box("Saved", 80, 25);
  ui::Screen screen(80, 25);
  box.draw(screen);
  const ui::Rect r = box.rect();
  const ui::Rect ok = box.ok_rect();
  EXPECT_EQ(screen.at(r.left + 2, r.top + 1).ch, 'S');
  EXPECT_EQ(screen.at(ok.left, ok.top).ch, '[');
  EXPECT_EQ(screen.at(ok.left + ok.width - 1, ok.top).ch, ']');

  struct Case {
    Event event;
    bool dismisses;
  };
  // The click cases straddle the button's edges: its last column is inside, the next one outside.
  // Alt with Space must not count as Space.
  const Case cases[] = {
      {Event::click(ok.left, ok.top), true},
      {Event::click(ok.left + ok.width - 1, ok.top), true},
      {Event::click(ok.left - 1, ok.top), false},
      {Event::click(ok.left + ok.width, ok.top), false},
      {Event::click(ok.left, ok.top - 1), false},
      {Event::of(Key::Enter), true},
      {Event::of(Key::Escape), true},
      {Event::character(' '), true},
      {Event::character('o'), false},
      {Event::alt_letter(' '), false},
      {Event::of(Key::Tab), false},
      {Event::resize(80, 25), false},
  };
  for (const Case& test : cases)
    EXPECT_EQ(box.dismissed_by(test.event), test.dismisses)
        << static_cast<int>(test.event.kind) << " " << test.event.x << "," << test.event.y;
}

}  // namespace
