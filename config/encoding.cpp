/*
 * Recognises from the first bytes of a file that it is not code page 850 text, and words the
 * advice for a person. foreign_encoding tries the byte-order marks first and then the NUL pattern
 * of unmarked UTF-16; encoding_hint turns its answer into a message with a recode command, whose
 * file name command_word quotes.
 */
#include "config/encoding.hpp"

namespace config {

namespace {

using Kind = ForeignEncoding::Kind;

constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";
constexpr std::string_view utf16_le_mark = "\xFF\xFE";
constexpr std::string_view utf16_be_mark = "\xFE\xFF";

// True when the bytes at every second place from first on are NUL and the
// others are not: text of one-byte characters in UTF-16.
bool nul_every_other(std::string_view start, std::size_t first) {
  const std::size_t pairs = start.size() / 2;
  // One pair is too little evidence: two bytes such as A and NUL would otherwise count as UTF-16.
  if (pairs < 2) return false;
  for (std::size_t i = 0; i < pairs; ++i) {
    // With first = 1 the NUL is the second byte of each pair (little endian), with first = 0 the
    // first. A single pair that differs, such as a character beyond U+00FF, rejects the whole
    // sample.
    if (start[2 * i + first] != '\0' || start[2 * i + 1 - first] == '\0') return false;
  }
  return true;
}

}  // namespace

std::optional<ForeignEncoding> foreign_encoding(std::string_view start) {
  start = start.substr(0, encoding_sample_size);
  if (start.starts_with(utf8_mark)) return ForeignEncoding{Kind::utf8, true};
  if (start.starts_with(utf16_le_mark)) return ForeignEncoding{Kind::utf16_le, true};
  if (start.starts_with(utf16_be_mark)) return ForeignEncoding{Kind::utf16_be, true};
  if (nul_every_other(start, 1)) return ForeignEncoding{Kind::utf16_le, false};
  if (nul_every_other(start, 0)) return ForeignEncoding{Kind::utf16_be, false};
  return std::nullopt;
}

std::string command_word(const std::string& name) {
  const bool plain = !name.empty() && name.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789._/\\:-") == std::string::npos;
  if (plain) return name;
  // An apostrophe alone does not lead to single quotes: it is harmless inside double ones.
  if (name.find_first_of("\"$`!%") == std::string::npos) return "\"" + name + "\"";
  std::string quoted = "'";
  // A quote within the name closes the string, adds an escaped quote and opens it again: $it's
  // becomes '$it'\''s'.
  for (const char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string encoding_hint(const ForeignEncoding& encoding, const std::string& file) {
  const std::string convert = "; convert it: zmenu-cfg recode " + command_word(file) +
                              " (or write the menus as a TOML document and load it with zmenu-cfg import)";
  if (encoding.kind == Kind::utf8) {
    return file + " looks saved as UTF-8 with a byte-order mark (as Notepad saves it), but zmenu reads code page 850" +
           convert;
  }
  return file + " looks saved as UTF-16 (as PowerShell 5's > writes it), but zmenu reads code page 850" + convert;
}

}  // namespace config
