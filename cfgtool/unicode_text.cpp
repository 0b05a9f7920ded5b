/*
 * Turns Unicode bytes into the UTF-8 that the rest of the tool takes. read_marked_unicode lets
 * config::foreign_encoding decide from the start of the bytes, then either drops the UTF-8 mark or
 * transcodes the UTF-16 unit by unit, throwing UnicodeFault with a byte offset into the original
 * input. reads_as_utf8 is a separate test for bytes without a mark and converts nothing.
 */
#include "cfgtool/unicode_text.hpp"

#include "cfgtool/codepage.hpp"
#include "config/encoding.hpp"

namespace cfgtool {

namespace {

using Kind = config::ForeignEncoding::Kind;

constexpr std::size_t utf8_mark_size = 3;
constexpr std::size_t utf16_mark_size = 2;

// Takes a whole code point: surrogates must be paired by the caller, as no range is checked here.
// U+00E9 gives C3 A9, from 0xC0 | 3 and 0x80 | 0x29.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-16 from offset first on, in UTF-8.
std::string utf16_to_utf8(std::string_view bytes, std::size_t first, bool little_endian) {
  // The casts to unsigned char keep bytes from 0x80 up from being sign-extended into the unit.
  // Both i and i + 1 must lie within bytes.
  const auto unit_at = [&](std::size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char32_t>(little_endian ? a | (b << 8) : (a << 8) | b);
  };
  // Once the length after the mark is known to be even, the loop can read two bytes at every i
  // without a further check.
  if ((bytes.size() - first) % 2 != 0)
    throw UnicodeFault{bytes.size() - 1, "the UTF-16 text breaks off in a character"};
  std::string out;
  out.reserve(bytes.size() / 2);
  for (std::size_t i = first; i < bytes.size(); i += 2) {
    const char32_t unit = unit_at(i);
    if (unit >= 0xDC00 && unit <= 0xDFFF) throw UnicodeFault{i, "a lone UTF-16 surrogate"};
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // A high surrogate at the very end gets 0 as its partner, which is outside the low range and
      // so ends in the same fault.
      const char32_t low = i + 3 < bytes.size() ? unit_at(i + 2) : 0;
      if (low < 0xDC00 || low > 0xDFFF) throw UnicodeFault{i, "a lone UTF-16 surrogate"};
      // For example D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
      i += 2;
      continue;
    }
    append_utf8(out, unit);
  }
  return out;
}

}  // namespace

std::optional<UnicodeText> read_marked_unicode(std::string_view bytes) {
  const std::optional<config::ForeignEncoding> encoding = config::foreign_encoding(bytes);
  if (!encoding) return std::nullopt;
  if (encoding->kind == Kind::utf8)
    return UnicodeText{std::string(bytes.substr(utf8_mark_size)), "UTF-8 with a byte-order mark"};
  const std::size_t first = encoding->mark ? utf16_mark_size : 0;
  return UnicodeText{utf16_to_utf8(bytes, first, encoding->kind == Kind::utf16_le),
                     encoding->mark ? "UTF-16 with a byte-order mark" : "UTF-16 without a byte-order mark"};
}

bool reads_as_utf8(std::string_view bytes) {
  bool beyond_ascii = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = utf8_character_at(bytes, i).size();
    // An empty character also has to stop the loop, since i would not move on.
    if (length == 0) return false;
    beyond_ascii = beyond_ascii || length > 1;
    i += length;
  }
  // Plain ASCII and empty input both give false, as neither tells UTF-8 from a code page.
  return beyond_ascii;
}

}  // namespace cfgtool
