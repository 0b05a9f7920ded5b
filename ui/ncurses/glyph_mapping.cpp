#include "ui/ncurses/glyph_mapping.hpp"

#include <array>
#include <climits>
#include <cwchar>
#include <string_view>

#include "ui/cp850.hpp"

namespace ui::ncurses {

namespace {

bool is_control(char32_t u) { return u < 0x20 || (u >= 0x7F && u < 0xA0); }

// An ASCII picture of a glyph for a locale that cannot show it.
char32_t stand_in(char32_t u) {
  switch (u) {
    case 0x2500:
    case 0x2550:
    case 0x2194:
    case 0x25AC: return '-';
    case 0x2502:
    case 0x2551:
    case 0x2195:
    case 0x21A8: return '|';
    case 0x2191:
    case 0x25B2: return '^';
    case 0x2193:
    case 0x25BC: return 'v';
    case 0x2192:
    case 0x25BA: return '>';
    case 0x2190:
    case 0x25C4: return '<';
    case 0x2022: return '*';
    case 0x25CB: return 'o';
    case 0x25A0: return '#';
    case 0x2017: return '_';
    case 0x00A0: return ' ';
    default: break;
  }
  if (u >= 0x2500 && u <= 0x257F) return '+';
  if (u >= 0x2580 && u <= 0x259F) return '#';
  // Accented letters and signs of the Latin-1 range read as their plain letter;
  // the fractions get the mark of a character that cannot be shown, since a
  // digit of theirs would read as another number.
  static constexpr std::string_view latin1 =
      " !cL*Y|S\"ca<--r-o+23'uP.,1o>????AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPsaaaaaaaceeeeiiiidnooooo/ouuuuypy";
  if (u >= 0xA0 && u <= 0xFF) return static_cast<unsigned char>(latin1[u - 0xA0]);
  if (u == 0x0131) return 'i';
  if (u == 0x0192) return 'f';
  return '?';
}

bool locale_encodes(char32_t u) {
  std::array<char, MB_LEN_MAX> buffer{};
  std::mbstate_t state{};
  return std::wcrtomb(buffer.data(), static_cast<wchar_t>(u), &state) != static_cast<std::size_t>(-1);
}

}  // namespace

wchar_t glyph(std::uint8_t byte, bool utf8) {
  char32_t u = cp850::to_unicode(byte);
  // The soft hyphen is drawn zero wide by many terminals, which would shift the row.
  if (u == 0x00AD) u = '-';
  if (is_control(u)) return L'?';
  if (u < 0x7F) return static_cast<wchar_t>(u);
  if (utf8)
    return ::wcwidth(static_cast<wchar_t>(u)) == 1 ? static_cast<wchar_t>(u) : static_cast<wchar_t>(stand_in(u));
  const bool line_or_block = u >= 0x2500 && u <= 0x259F;
  if (!line_or_block && locale_encodes(u)) return static_cast<wchar_t>(u);
  return static_cast<wchar_t>(stand_in(u));
}

char line_drawing(char32_t u) {
  switch (u) {
    case 0x2500:
    case 0x2550: return 'q';
    case 0x2502:
    case 0x2551: return 'x';
    case 0x250C:
    case 0x2554: return 'l';
    case 0x2510:
    case 0x2557: return 'k';
    case 0x2514:
    case 0x255A: return 'm';
    case 0x2518:
    case 0x255D: return 'j';
    case 0x251C:
    case 0x2560: return 't';
    case 0x2524:
    case 0x2563: return 'u';
    case 0x252C:
    case 0x2566: return 'w';
    case 0x2534:
    case 0x2569: return 'v';
    case 0x253C:
    case 0x256C: return 'n';
    case 0x2591:
    case 0x2592:
    case 0x2593: return 'a';
    case 0x2588: return '0';
    default: return 0;
  }
}

}  // namespace ui::ncurses
