/*
 * Feeds hand-built console records to an InputDecoder and compares the resulting events field by
 * field, so the mapping is checked without a console. The decoder remembers held buttons and half
 * a surrogate pair between records. The key table therefore makes a new decoder for each row,
 * while the surrogate and mouse tests send a sequence through one decoder, where the order of the
 * lines is part of the test. Screen cells go the other way, straight through cell_info.
 */
#include "ui/win32/mapping.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ui::Event;
using ui::Key;

// By default a single press without modifiers. A vk of 0 makes a record that carries only a
// character, and a ch of 0 a key that types none; fields not set here stay zero.
INPUT_RECORD key(WORD vk, wchar_t ch, DWORD modifiers = 0, bool down = true, WORD repeat = 1) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = repeat;
  record.Event.KeyEvent.wVirtualKeyCode = vk;
  record.Event.KeyEvent.uChar.UnicodeChar = ch;
  record.Event.KeyEvent.dwControlKeyState = modifiers;
  return record;
}

// The buttons are the whole state at the time of the record, not what changed: the decoder finds a
// press by comparing it with the record before.
INPUT_RECORD mouse(SHORT x, SHORT y, DWORD buttons, DWORD flags = 0) {
  INPUT_RECORD record{};
  record.EventType = MOUSE_EVENT;
  record.Event.MouseEvent.dwMousePosition = {x, y};
  record.Event.MouseEvent.dwButtonState = buttons;
  record.Event.MouseEvent.dwEventFlags = flags;
  return record;
}

// Also compares the fields a kind has no use for, so a stray coordinate in a key event counts as a
// difference.
bool same(const Event& a, const Event& b) {
  return a.kind == b.kind && a.key == b.key && a.ch == b.ch && a.alt == b.alt && a.x == b.x && a.y == b.y;
}

std::string show(const std::vector<Event>& events) {
  std::string out;
  for (const Event& e : events)
    out += "{" + std::to_string(int(e.kind)) + " key " + std::to_string(int(e.key)) + " ch " + std::to_string(e.ch) +
           (e.alt ? " alt" : "") + " " + std::to_string(e.x) + "," + std::to_string(e.y) + "}";
  return out;
}

// Takes the decoder by reference so that what one record leaves behind reaches the next call. A
// mismatch does not end the test, so later records of a sequence are still decoded.
void expect_events(ui::win32::InputDecoder& decoder, const INPUT_RECORD& record, const std::vector<Event>& expected,
                   const char* what) {
  const std::vector<Event> got = decoder.decode(record);
  bool equal = got.size() == expected.size();
  // Stops at the first difference and never starts when the sizes differ, so expected is not read
  // past its end.
  for (std::size_t i = 0; equal && i < got.size(); ++i) equal = same(got[i], expected[i]);
  EXPECT_TRUE(equal) << what << ": got " << show(got) << ", expected " << show(expected);
}

TEST(ConsoleKeys, RecordsBecomeTheToolkitsKeys) {
  struct Case {
    const char* what;
    INPUT_RECORD record;
    std::vector<Event> events;
  };
  // Several rows depend on the order of the decoder's branches. Enter carries both VK_RETURN and a
  // carriage return, and the named key wins, giving one event. An Alt chord is tried before that,
  // but not with Ctrl held, so AltGr+Q falls through to its character '@'. Ctrl-L has no named
  // key, and its code 12 passes as a character.
  const Case cases[] = {
      {"F1", key(VK_F1, 0), {Event::of(Key::F1)}},
      {"F12", key(VK_F12, 0), {Event::of(Key::F12)}},
      {"F3", key(VK_F3, 0), {Event::of(Key::F3)}},
      {"Enter", key(VK_RETURN, L'\r'), {Event::of(Key::Enter)}},
      {"keypad Enter", key(VK_RETURN, L'\r', ENHANCED_KEY), {Event::of(Key::Enter)}},
      {"Escape", key(VK_ESCAPE, 27), {Event::of(Key::Escape)}},
      {"Ctrl-L, which asks for a repaint", key('L', 12, LEFT_CTRL_PRESSED), {Event::character(12)}},
      {"Tab", key(VK_TAB, L'\t'), {Event::of(Key::Tab)}},
      {"Shift-Tab", key(VK_TAB, L'\t', SHIFT_PRESSED), {Event::of(Key::BackTab)}},
      {"Backspace", key(VK_BACK, 8), {Event::of(Key::Backspace)}},
      {"Delete", key(VK_DELETE, 0, ENHANCED_KEY), {Event::of(Key::Delete)}},
      {"Insert", key(VK_INSERT, 0), {Event::of(Key::Insert)}},
      {"arrows", key(VK_UP, 0), {Event::of(Key::Up)}},
      {"Home on the keypad, Num Lock off", key(VK_HOME, 0), {Event::of(Key::Home)}},
      {"End", key(VK_END, 0, ENHANCED_KEY), {Event::of(Key::End)}},
      {"PgUp", key(VK_PRIOR, 0), {Event::of(Key::PageUp)}},
      {"PgDn", key(VK_NEXT, 0), {Event::of(Key::PageDown)}},
      {"a letter", key('A', L'a'), {Event::character('a')}},
      {"a capital", key('A', L'A', SHIFT_PRESSED), {Event::character('A')}},
      {"e acute in code page 850", key(0, L'\u00e9'), {Event::character(0x82)}},
      {"one half in code page 850", key(0, L'\u00bd'), {Event::character(0xab)}},
      {"a character code page 850 lacks", key(0, L'\u20ac'), {Event::refused()}},
      {"Ctrl-C as a key", key('C', 3, LEFT_CTRL_PRESSED), {Event::character(3)}},
      {"Alt+x", key('X', L'x', LEFT_ALT_PRESSED), {Event::alt_letter('x')}},
      {"Alt+Shift+X, lower-cased", key('X', L'X', LEFT_ALT_PRESSED | SHIFT_PRESSED), {Event::alt_letter('x')}},
      {"Alt+letter without its character", key('E', 0, RIGHT_ALT_PRESSED), {Event::alt_letter('e')}},
      {"Alt+digit", key('2', L'2', LEFT_ALT_PRESSED), {Event::alt_letter('2')}},
      {"AltGr types its character", key('Q', L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED), {Event::character('@')}},
      {"a held key repeats",
       key(VK_DOWN, 0, 0, true, 3),
       {Event::of(Key::Down), Event::of(Key::Down), Event::of(Key::Down)}},
      {"a release is nothing", key('A', L'a', 0, false), {}},
      {"a lone Shift is nothing", key(VK_SHIFT, 0, SHIFT_PRESSED), {}},
      {"a key with no code and no character (tmux's Home)", key(0, 0), {}},
      {"Alt and keypad digits: the character comes with Alt's release",
       key(VK_MENU, L'\u00e9', 0, false),
       {Event::character(0x82)}},
  };
  for (const Case& c : cases) {
    ui::win32::InputDecoder decoder;
    expect_events(decoder, c.record, c.events, c.what);
  }
}

// 0xD83D and 0xDE00 together encode U+1F600. The first half gives nothing and the second gives the
// one refusal; the letter after them shows that nothing is left over.
TEST(ConsoleKeys, ACharacterBeyondTheBasicPlaneIsRefusedOnce) {
  ui::win32::InputDecoder decoder;
  expect_events(decoder, key(0, 0xD83D), {}, "high surrogate");
  expect_events(decoder, key(0, 0xDE00), {Event::refused()}, "low surrogate");
  expect_events(decoder, key('A', L'a'), {Event::character('a')}, "the next key");
}

TEST(ConsoleMouse, APressOfTheLeftButtonIsAClickAndNothingElseIs) {
  ui::win32::InputDecoder decoder;
  expect_events(decoder, mouse(5, 7, 0, MOUSE_MOVED), {}, "a move");
  expect_events(decoder, mouse(5, 7, FROM_LEFT_1ST_BUTTON_PRESSED), {Event::click(5, 7)}, "press");
  expect_events(decoder, mouse(6, 7, FROM_LEFT_1ST_BUTTON_PRESSED, MOUSE_MOVED), {}, "a drag");
  expect_events(decoder, mouse(6, 7, 0), {}, "release");
  expect_events(decoder, mouse(1, 2, RIGHTMOST_BUTTON_PRESSED), {}, "the right button");
  expect_events(decoder, mouse(1, 2, 0), {}, "its release");
  // A wheel's turn sits in the high word of the button state.
  expect_events(decoder, mouse(3, 3, 0x00780000 | FROM_LEFT_1ST_BUTTON_PRESSED, MOUSE_WHEELED), {}, "the wheel");
  // A click only because the wheel's record was not kept as button state: its left bit would have
  // made the button count as already down, and this press as a drag.
  expect_events(decoder, mouse(3, 3, FROM_LEFT_1ST_BUTTON_PRESSED), {Event::click(3, 3)}, "a press after the wheel");
  expect_events(decoder, mouse(3, 3, 0), {}, "release");
  // DOUBLE_CLICK is not a wheel flag, so this is an ordinary press, and it needs the release
  // before it to count as one.
  expect_events(decoder, mouse(3, 3, FROM_LEFT_1ST_BUTTON_PRESSED, DOUBLE_CLICK), {Event::click(3, 3)},
                "a double click's second press");
}

TEST(ConsoleResize, ABufferSizeRecordIsAResize) {
  ui::win32::InputDecoder decoder;
  INPUT_RECORD record{};
  record.EventType = WINDOW_BUFFER_SIZE_EVENT;
  record.Event.WindowBufferSizeEvent.dwSize = {100, 40};
  expect_events(decoder, record, {Event::resize(100, 40)}, "resize");
  // Only the type changes; the 100 by 40 is still in the record, so the decoder has to go by the
  // type alone.
  record.EventType = FOCUS_EVENT;
  expect_events(decoder, record, {}, "focus");
}

TEST(ConsoleCells, BytesShowAsTheirGlyphsInThePalettesColours) {
  const auto info = [](std::uint8_t ch, ui::Color fore, ui::Color back) {
    return ui::win32::cell_info(ui::Cell{ch, ui::Style{fore, back}});
  };
  EXPECT_EQ(info('A', ui::Color::LightGrey, ui::Color::Black).Char.UnicodeChar, L'A');
  EXPECT_EQ(info(ui::glyph::double_tl, ui::Color::White, ui::Color::Blue).Char.UnicodeChar, L'\u2554');
  EXPECT_EQ(info(0x82, ui::Color::White, ui::Color::Blue).Char.UnicodeChar, L'\u00e9');
  // Control bytes never reach the console as control characters.
  EXPECT_EQ(info(27, ui::Color::White, ui::Color::Blue).Char.UnicodeChar, L'\u2190');
  EXPECT_EQ(info(0xf0, ui::Color::White, ui::Color::Blue).Char.UnicodeChar, L'-');  // soft hyphen
  // Yellow is red 4, green 2 and bright 8, that is 14; blue 1 behind it is shifted by 4 bits to
  // 16, which makes 0x1E.
  EXPECT_EQ(info('A', ui::Color::Yellow, ui::Color::Blue).Attributes,
            FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY | BACKGROUND_BLUE);
  EXPECT_EQ(info('A', ui::Color::Black, ui::Color::LightGrey).Attributes,
            BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE);
  EXPECT_EQ(info('A', ui::Color::Red, ui::Color::Cyan).Attributes, FOREGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE);
}

}  // namespace
