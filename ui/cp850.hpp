#pragma once
// Code page 850: the byte set of every text inside the system.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ui::cp850 {

// The glyph a byte shows as; control bytes (0-31, 127) map to their
// text-mode glyphs, never to control characters.
char32_t to_unicode(std::uint8_t byte);

// The byte for a typed character, or nothing when code page 850 has no
// printable byte for it (control characters included).
std::optional<std::uint8_t> from_unicode(char32_t ch);

// The glyphs of bytes as UTF-8 (goldens, tests, diagnostics).
std::string to_utf8(std::string_view bytes);

// Appends one code point as UTF-8.
void append_utf8(std::string& out, char32_t ch);

}  // namespace ui::cp850
