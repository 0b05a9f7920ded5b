#include "ui/ncurses/glyphs.hpp"

#include <langinfo.h>

#include <cstdint>
#include <cstring>

#include "ui/cp850.hpp"
#include "ui/ncurses/curses.hpp"
#include "ui/ncurses/glyph_mapping.hpp"

namespace ui::ncurses {

bool locale_is_utf8() { return std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0; }

Glyphs take_glyphs(bool utf8) {
  Glyphs glyphs;
  for (std::size_t byte = 0; byte < glyphs.text.size(); ++byte) {
    const auto cell = static_cast<std::uint8_t>(byte);
    glyphs.text[byte] = glyph(cell, utf8);
    // Outside UTF-8, boxes and blocks are drawn with the terminal's own
    // line-drawing set where its description has one (acsc), else in ASCII.
    // Curses takes the set's letter and sends what the terminal needs for it.
    const char letter = utf8 ? 0 : line_drawing(cp850::to_unicode(cell));
    if (letter != 0 && (NCURSES_ACS(letter) & A_ALTCHARSET) != 0) {
      glyphs.text[byte] = static_cast<wchar_t>(letter);
      glyphs.attributes[byte] = A_ALTCHARSET;
    }
  }
  return glyphs;
}

}  // namespace ui::ncurses
