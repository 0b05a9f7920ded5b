#include "ui/ncurses/glyph_mapping.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "ui/cp850.hpp"

namespace ui::ncurses {
namespace {

class LocaleGuard {
 public:
  explicit LocaleGuard(const char* name) : saved_(std::setlocale(LC_ALL, nullptr)) {
    if (std::setlocale(LC_ALL, name) == nullptr) ADD_FAILURE() << "no locale " << name;
  }
  ~LocaleGuard() { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

TEST(Glyph, Utf8ShowsCodePage850GlyphsAndNeverAControlCharacter) {
  LocaleGuard locale("C.UTF-8");
  EXPECT_EQ(glyph('A', true), L'A');
  EXPECT_EQ(glyph(27, true), L'\u2190');  // ESC shows as its arrow
  EXPECT_EQ(glyph(0, true), L' ');
  EXPECT_EQ(glyph(127, true), L'\u2302');
  EXPECT_EQ(glyph(130, true), L'\u00E9');
  EXPECT_EQ(glyph(201, true), L'\u2554');  // a box corner, not the line-drawing set
  EXPECT_EQ(glyph(240, true), L'-');       // soft hyphen: zero wide in many terminals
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
  const std::vector<Case> cases = {
      {'A', L'A'},
      {' ', L' '},
      {196, L'-'},
      {205, L'-'},
      {179, L'|'},
      {186, L'|'},
      {218, L'+'},
      {201, L'+'},
      {197, L'+'},
      {206, L'+'},
      {219, L'#'},
      {176, L'#'},
      {223, L'#'},
      {254, L'#'},
      {24, L'^'},
      {25, L'v'},
      {16, L'>'},
      {17, L'<'},
      {7, L'*'},
      {130, L'e'},
      {144, L'E'},
      {225, L's'},
      {156, L'L'},
      {213, L'i'},
      {159, L'f'},
      {1, L'?'},
      {27, L'<'},
      {255, L' '},
      {127, L'?'},
      // A fraction is no other number: 1/2, 1/4 and 3/4 are drawn as ?.
      {171, L'?'},
      {172, L'?'},
      {243, L'?'},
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
  EXPECT_EQ(glyph(196, false), L'-');
}

// Every box and block glyph of code page 850 has its letter of the
// line-drawing set; nothing else has one.
TEST(LineDrawing, BoxesAndBlocksOfTheCodePage) {
  struct Case {
    char32_t glyph;
    char letter;
  };
  const Case cases[] = {
      {0x2500, 'q'}, {0x2550, 'q'}, {0x2502, 'x'}, {0x2551, 'x'}, {0x250C, 'l'}, {0x2554, 'l'}, {0x2510, 'k'},
      {0x2557, 'k'}, {0x2514, 'm'}, {0x255A, 'm'}, {0x2518, 'j'}, {0x255D, 'j'}, {0x251C, 't'}, {0x2560, 't'},
      {0x2524, 'u'}, {0x2563, 'u'}, {0x252C, 'w'}, {0x2566, 'w'}, {0x2534, 'v'}, {0x2569, 'v'}, {0x253C, 'n'},
      {0x256C, 'n'}, {0x2591, 'a'}, {0x2593, 'a'}, {0x2588, '0'}, {'-', 0},      {0x00C9, 0},   {0x2580, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(line_drawing(c.glyph), c.letter) << std::hex << static_cast<int>(c.glyph);
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t u = cp850::to_unicode(static_cast<std::uint8_t>(byte));
    const bool line = u >= 0x2500 && u <= 0x257F;
    if (line) {
      EXPECT_NE(line_drawing(u), 0) << "byte " << byte;
    }
  }
}

}  // namespace
}  // namespace ui::ncurses
