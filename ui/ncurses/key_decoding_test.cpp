/*
 * Checks the decoder without a terminal, on reads built by hand. Most checks pass a batch through
 * decode() and compare the describe() names of the result with one expected string, which covers
 * the kind, number and order of the events together. A wrong name in describe() would therefore
 * fail here too. The click counts and the long batch are compared as values instead.
 */
#include "ui/ncurses/key_decoding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/ncurses/curses.hpp"

namespace ui::ncurses {
namespace {

using Kind = Input::Kind;

Input ch(int code) { return {.kind = Kind::Char, .code = code}; }
Input key(int code) { return {.kind = Kind::Key, .code = code}; }

// Joins the names with " | ", so two events cannot pass for one; a batch that gives no events
// yields an empty string.
std::string decoded(std::vector<Input> batch) {
  std::string out;
  for (const Event& event : decode(batch)) out += (out.empty() ? "" : " | ") + describe(event);
  return out;
}

// Each batch is decoded by itself, so cases cannot affect each other. Several reads share a case
// where they should translate independently, as 127, 8 and KEY_BACKSPACE do.
TEST(Decode, KeysAndCharacters) {
  struct Case {
    std::vector<Input> batch;
    std::string events;
  };
  const std::vector<Case> cases = {
      {{ch(13)}, "Enter"},
      {{ch(10)}, "Enter"},
      {{key(KEY_ENTER)}, "Enter"},
      {{ch(9), key(KEY_BTAB)}, "Tab | BackTab"},
      {{ch(127), ch(8), key(KEY_BACKSPACE)}, "Backspace | Backspace | Backspace"},
      {{key(KEY_DC), key(KEY_IC)}, "Delete | Insert"},
      {{key(KEY_LEFT), key(KEY_RIGHT), key(KEY_UP), key(KEY_DOWN)}, "Left | Right | Up | Down"},
      {{key(KEY_HOME), key(KEY_FIND), key(KEY_END), key(KEY_SELECT)}, "Home | Home | End | End"},
      {{key(KEY_PPAGE), key(KEY_NPAGE)}, "PageUp | PageDown"},
      {{key(KEY_F(1)), key(KEY_F(3)), key(KEY_F(10)), key(KEY_F(12))}, "F1 | F3 | F10 | F12"},
      // Keys the toolkit does not use give nothing, not a wrong key.
      {{key(KEY_F(13)), key(KEY_MAX + 7), ch(-1)}, ""},
      // Control characters are ordinary keys: Ctrl-C, Ctrl-Z, Ctrl-S; Ctrl-L
      // reaches the toolkit as its byte, which repaints the screen.
      {{ch(3), ch(26), ch(19), ch(12)}, "Char 3 | Char 26 | Char 19 | Char 12"},
      {{ch(0)}, "Refused"},
      {{ch('a'), ch(' '), ch('~')}, "Char 97 | Char 32 | Char 126"},
      // Typed characters become code page 850 bytes, or are refused.
      {{ch(0xE9), ch(0xC7), ch(0x2591)}, "Char 130 | Char 128 | Char 176"},
      {{ch(0x20AC), ch(0x4E2D), ch(0x85)}, "Refused | Refused | Refused"},
      {{{.kind = Kind::Click, .code = 1, .x = 4, .y = 7}}, "Click 4,7"},
      {{{.kind = Kind::Resize, .x = 100, .y = 30}}, "Resize 100x30"},
  };
  // The expected text is also the failure message, to tell which case broke; EXPECT lets the
  // remaining cases run.
  for (const auto& c : cases) EXPECT_EQ(decoded(c.batch), c.events) << c.events;
}

// Covers both sides of the chord rule. With a, ESC, f, b only the f is consumed by the ESC, and b
// stays Char 98.
TEST(Decode, EscapeThenAKeyInTheSameBatchIsAlt) {
  struct Case {
    std::vector<Input> batch;
    std::string events;
  };
  const std::vector<Case> cases = {
      {{ch(27)}, "Escape"},
      {{ch(27), ch('x')}, "Alt+x"},
      {{ch(27), ch('X')}, "Alt+x"},
      {{ch(27), ch('7')}, "Alt+7"},
      {{ch('a'), ch(27), ch('f'), ch('b')}, "Char 97 | Alt+f | Char 98"},
      // Escape twice is two Escapes, and Escape before a named key stays Escape.
      {{ch(27), ch(27)}, "Escape | Escape"},
      {{ch(27), ch(27), ch('e')}, "Escape | Alt+e"},
      {{ch(27), key(KEY_UP)}, "Escape | Up"},
      {{ch(27), ch('.')}, "Escape | Char 46"},
      {{ch(27), ch(13)}, "Escape | Enter"},
      {{ch(27), ch(0xE9)}, "Escape | Char 130"},
  };
  for (const auto& c : cases) EXPECT_EQ(decoded(c.batch), c.events) << c.events;
}

// Curses folds presses in one read into a double or triple click.
TEST(Decode, ADoubleOrTripleClickIsThatManyClicks) {
  struct Case {
    mmask_t state;
    int clicks;
  };
  const Case cases[] = {
      {BUTTON1_PRESSED, 1},  {BUTTON1_CLICKED, 1}, {BUTTON1_DOUBLE_CLICKED, 2}, {BUTTON1_TRIPLE_CLICKED, 3},
      {BUTTON1_RELEASED, 0}, {BUTTON3_PRESSED, 0}, {BUTTON2_DOUBLE_CLICKED, 0}, {BUTTON4_PRESSED, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(button1_clicks(c.state), c.clicks) << c.state;
  // The repeats must come out before the next read's event, so the typed a stays last.
  EXPECT_EQ(decoded({{.kind = Kind::Click, .code = 2, .x = 4, .y = 7}, ch('a')}), "Click 4,7 | Click 4,7 | Char 97");
  EXPECT_EQ(decoded({{.kind = Kind::Click, .code = 3, .x = 1, .y = 2}}), "Click 1,2 | Click 1,2 | Click 1,2");
}

// No read here is an ESC or a click, so each gives exactly one event and the sizes must match.
TEST(Decode, TenThousandKeysKeepTheirOrder) {
  std::vector<Input> batch;
  for (int i = 0; i < 10000; ++i) batch.push_back(ch('0' + i % 10));
  const auto events = decode(batch);
  // The size is asserted first because the loop indexes up to 9999. Digits keep their codes as
  // bytes, 48 to 57, so ch can be compared with the typed character directly.
  ASSERT_EQ(events.size(), 10000u);
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(events[static_cast<std::size_t>(i)].ch, '0' + i % 10) << i;
}

}  // namespace
}  // namespace ui::ncurses
