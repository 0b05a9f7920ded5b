/*
 * Decides which texts may be stored and explains a refusal, while the system does the conversion
 * itself. to_cp850 turns away control bytes, converts, and makes a TextError from the offset where
 * the conversion failed; to_menu_text refuses a double quote before that. utf8_character_at finds
 * the character to name, and the Windows conversion steps through a text with it.
 */
#include "cfgtool/codepage.hpp"

#include <cstdio>

#include "cfgtool/codepage_conversion.hpp"

namespace cfgtool {

namespace {

std::string control_name(unsigned char c) {
  char name[8];
  std::snprintf(name, sizeof name, "U+%04X", c);
  return name;
}

}  // namespace

std::string_view utf8_character_at(std::string_view utf8, std::size_t offset) {
  const auto lead = static_cast<unsigned char>(utf8[offset]);
  // Bytes 80 to C1 begin no sequence, being continuation bytes or leads of overlong forms; F5 and
  // above would lie past U+10FFFF.
  const std::size_t length = lead < 0x80   ? 1
                             : lead < 0xC2 ? 0
                             : lead < 0xE0 ? 2
                             : lead < 0xF0 ? 3
                             : lead < 0xF5 ? 4
                                           : 0;
  // Must come before the loop reads on: a lone C3 at the end needs 2 bytes where 1 is left.
  if (length == 0 || offset + length > utf8.size()) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(utf8[offset + i]) & 0xC0) != 0x80) return {};
  }
  return utf8.substr(offset, length);
}

std::string to_utf8(std::string_view cp850) { return convert_to_utf8(cp850); }

std::string to_cp850(std::string_view utf8) {
  // The bytes of a longer sequence are all 0x80 or above, so a byte test finds just the ASCII
  // controls.
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F)
      throw TextError("the control character " + control_name(byte) + " cannot be stored");
  }
  std::size_t failed_at = 0;
  std::string out = convert_to_cp850(utf8, failed_at);
  if (failed_at == std::string_view::npos) return out;
  const std::string_view character = failed_at < utf8.size() ? utf8_character_at(utf8, failed_at) : std::string_view{};
  if (!character.empty()) {
    // A C1 control character has no form either (iconv fails on it too).
    const bool c1 = character.size() == 2 && static_cast<unsigned char>(character[0]) == 0xC2 &&
                    static_cast<unsigned char>(character[1]) < 0xA0;
    if (c1) throw TextError("a control character cannot be stored");
    throw TextError("'" + std::string(character) + "' has no code page 850 form");
  }
  throw TextError("the text is not UTF-8");
}

std::string to_menu_text(std::string_view utf8) {
  if (utf8.find('"') != std::string_view::npos) throw TextError("a double quote cannot be stored in menu.cfg");
  return to_cp850(utf8);
}

}  // namespace cfgtool
