/*
 * Checks the translation functions by table, without a terminal. For decoding, ch() and key()
 * build reads, and decoded() runs them through decode() and describe() into one string, so a row
 * compares the events, their number and their order at once; new wording in describe() breaks
 * these rows too. The glyph tests set the process's locale through LocaleGuard, because glyph()
 * answers by it, and two of them walk all 256 byte values.
 */
#include "ui/ncurses/mapping.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "ui/cp850.hpp"
#include "ui/ncurses/curses.hpp"

namespace ui::ncurses {
namespace {

using Kind = Input::Kind;

Input ch(int code) { return {.kind = Kind::Char, .code = code}; }
Input key(int code) { return {.kind = Kind::Key, .code = code}; }

std::string decoded(std::vector<Input> batch) {
  std::string out;
  // The separator goes in only once there is text before it, so a batch without events yields an
  // empty string.
  for (const Event& event : decode(batch)) out += (out.empty() ? "" : " | ") + describe(event);
  return out;
}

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
      {{{.kind = Kind::Click, .x = 4, .y = 7}}, "Click 4,7"},
      {{{.kind = Kind::Resize, .x = 100, .y = 30}}, "Resize 100x30"},
  };
  for (const auto& c : cases) EXPECT_EQ(decoded(c.batch), c.events) << c.events;
}

TEST(Decode, EscapeThenAKeyInTheSameBatchIsAlt) {
  struct Case {
    std::vector<Input> batch;
    std::string events;
  };
  // The row with 'a' and 'b' around the chord shows that ESC uses up one letter and no more: four
  // reads, three events.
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

TEST(Decode, TenThousandKeysKeepTheirOrder) {
  std::vector<Input> batch;
  for (int i = 0; i < 10000; ++i) batch.push_back(ch('0' + i % 10));
  const auto events = decode(batch);
  // Stops here on a wrong count, as the loop below indexes the events without a check.
  ASSERT_EQ(events.size(), 10000u);
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(events[static_cast<std::size_t>(i)].ch, '0' + i % 10) << i;
}

// The locale belongs to the whole process, so without the way back in the destructor later tests
// would run under this one.
class LocaleGuard {
 public:
  // With a null name setlocale() only reports the current setting. The answer is copied into a
  // string because a later call may overwrite it.
  explicit LocaleGuard(const char* name) : saved_(std::setlocale(LC_ALL, nullptr)) {
    // A missing locale is recorded as a failure, but the test goes on under the old one, so more
    // failures may follow from it.
    if (std::setlocale(LC_ALL, name) == nullptr) ADD_FAILURE() << "no locale " << name;
  }
  ~LocaleGuard() { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

TEST(Glyph, Utf8ShowsCodePage850GlyphsAndNeverAControlCharacter) {
  // Needed even though glyph() is told it is UTF-8: wcwidth() measures by the locale in force.
  LocaleGuard locale("C.UTF-8");
  EXPECT_EQ(glyph('A', true), L'A');
  EXPECT_EQ(glyph(27, true), L'\u2190');  // ESC shows as its arrow
  EXPECT_EQ(glyph(0, true), L' ');
  EXPECT_EQ(glyph(127, true), L'\u2302');
  EXPECT_EQ(glyph(130, true), L'\u00E9');
  EXPECT_EQ(glyph(201, true), L'\u2554');  // a box corner, not the line-drawing set
  EXPECT_EQ(glyph(240, true), L'-');       // soft hyphen: zero wide in many terminals
  // A glyph of no width or of two columns would move the rest of its row, so every byte value is
  // measured.
  for (int byte = 0; byte < 256; ++byte) {
    const wchar_t g = glyph(static_cast<std::uint8_t>(byte), true);
    EXPECT_TRUE(g >= 0x20 && !(g >= 0x7F && g < 0xA0)) << byte;
    EXPECT_EQ(::wcwidth(g), 1) << byte;
  }
}

TEST(Glyph, OtherLocalesDrawLinesInAsciiAndLettersWithoutTheirAccents) {
  LocaleGuard locale("C");
  struct Case {
    std::uint8_t byte;
    wchar_t shown;
  };
  // The same character may be reached in different ways: 176 and 219 fall in the block range,
  // while 254 is 0x25A0 and has a case of its own. Byte 1 has no picture and ends as '?'.
  const std::vector<Case> cases = {
      {'A', L'A'}, {' ', L' '}, {196, L'-'}, {205, L'-'}, {179, L'|'}, {186, L'|'}, {218, L'+'}, {201, L'+'},
      {197, L'+'}, {206, L'+'}, {219, L'#'}, {176, L'#'}, {223, L'#'}, {254, L'#'}, {24, L'^'},  {25, L'v'},
      {16, L'>'},  {17, L'<'},  {7, L'*'},   {130, L'e'}, {144, L'E'}, {225, L's'}, {156, L'L'}, {213, L'i'},
      {159, L'f'}, {1, L'?'},   {27, L'<'},  {255, L' '}, {127, L'?'},
  };
  for (const auto& c : cases) EXPECT_EQ(glyph(c.byte, false), c.shown) << int{c.byte};
  for (int byte = 0; byte < 256; ++byte) {
    const wchar_t g = glyph(static_cast<std::uint8_t>(byte), false);
    EXPECT_TRUE(g >= 0x20 && g < 0x7F) << byte;
  }
}

TEST(Glyph, ALocaleThatHasAGlyphShowsIt) {
  LocaleGuard locale("C.UTF-8");
  // Not a UTF-8 terminal, but the locale can encode e-acute: it is drawn; lines still are not.
  EXPECT_EQ(glyph(130, false), L'\u00E9');
  // Byte 196 is 0x2500, which this locale can encode too; glyph() sorts out lines and blocks
  // before it asks the locale.
  EXPECT_EQ(glyph(196, false), L'-');
}

TEST(Colour, PaletteToCursesNumbering) {
  EXPECT_EQ(curses_color(Color::Black), COLOR_BLACK);
  EXPECT_EQ(curses_color(Color::Blue), COLOR_BLUE);
  EXPECT_EQ(curses_color(Color::Green), COLOR_GREEN);
  EXPECT_EQ(curses_color(Color::Cyan), COLOR_CYAN);
  EXPECT_EQ(curses_color(Color::Red), COLOR_RED);
  EXPECT_EQ(curses_color(Color::Magenta), COLOR_MAGENTA);
  // Brown and Yellow share a hue, so they are COLOR_YELLOW without and with the 8.
  EXPECT_EQ(curses_color(Color::Brown), COLOR_YELLOW);
  EXPECT_EQ(curses_color(Color::LightGrey), COLOR_WHITE);
  EXPECT_EQ(curses_color(Color::DarkGrey), COLOR_BLACK + 8);
  EXPECT_EQ(curses_color(Color::LightRed), COLOR_RED + 8);
  EXPECT_EQ(curses_color(Color::Yellow), COLOR_YELLOW + 8);
  EXPECT_EQ(curses_color(Color::White), COLOR_WHITE + 8);
}

TEST(Colour, LookBySixteenEightOrNoColours) {
  // The Highlight in this style must leave no mark while there are colours; the checks on reverse
  // below depend on it.
  const Style bright{Color::Yellow, Color::Blue, Emphasis::Highlight};
  const Look sixteen = look(bright, 16);
  EXPECT_EQ(sixteen.fore, COLOR_YELLOW + 8);
  EXPECT_EQ(sixteen.back, COLOR_BLUE);
  EXPECT_FALSE(sixteen.bold);
  EXPECT_FALSE(sixteen.reverse);

  // Yellow is 11 with sixteen colours; 11 & 7 leaves 3, and bold stands for the lost 8.
  const Look eight = look(bright, 8);
  EXPECT_EQ(eight.fore, COLOR_YELLOW);
  EXPECT_EQ(eight.back, COLOR_BLUE);
  EXPECT_TRUE(eight.bold);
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
  const Case cases[] = {
      {Emphasis::None, Look{}},
      {Emphasis::Highlight, Look{.reverse = true}},
      {Emphasis::Accelerator, Look{.underline = true}},
      {Emphasis::Disabled, Look{.dim = true}},
  };
  // With 0 colours Yellow and Blue must vanish: Look compares all its fields, so fore and back
  // have to be -1 still.
  for (const Case& c : cases)
    EXPECT_EQ(look({Color::Yellow, Color::Blue, c.emphasis}, 0), c.expected) << static_cast<int>(c.emphasis);
}

// Every box and block glyph of code page 850 has its letter of the
// line-drawing set; nothing else has one.
TEST(LineDrawing, BoxesAndBlocksOfTheCodePage) {
  struct Case {
    char32_t glyph;
    char letter;
  };
  // The last four rows expect no letter except the full block's. 0x00C9 is an accented E here, as
  // line_drawing() takes code points; the byte 0xC9 is a box corner, 0x2554.
  const Case cases[] = {
      {0x2500, 'q'}, {0x2550, 'q'}, {0x2502, 'x'}, {0x2551, 'x'}, {0x250C, 'l'}, {0x2554, 'l'}, {0x2510, 'k'},
      {0x2557, 'k'}, {0x2514, 'm'}, {0x255A, 'm'}, {0x2518, 'j'}, {0x255D, 'j'}, {0x251C, 't'}, {0x2560, 't'},
      {0x2524, 'u'}, {0x2563, 'u'}, {0x252C, 'w'}, {0x2566, 'w'}, {0x2534, 'v'}, {0x2569, 'v'}, {0x253C, 'n'},
      {0x256C, 'n'}, {0x2591, 'a'}, {0x2593, 'a'}, {0x2588, '0'}, {'-', 0},      {0x00C9, 0},   {0x2580, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(line_drawing(c.glyph), c.letter) << std::hex << static_cast<int>(c.glyph);
  // Goes through the code page itself, so a box glyph left out of the table above is still
  // checked.
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t u = cp850::to_unicode(static_cast<std::uint8_t>(byte));
    // Ends at 0x257F because half blocks such as 0x2580 have no letter.
    const bool line = u >= 0x2500 && u <= 0x257F;
    if (line) {
      EXPECT_NE(line_drawing(u), 0) << "byte " << byte;
    }
  }
}

}  // namespace
}  // namespace ui::ncurses
