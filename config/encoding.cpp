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
  if (pairs < 2) return false;
  for (std::size_t i = 0; i < pairs; ++i) {
    if (start[2 * i + first] != '\0' || start[2 * i + 1 - first] == '\0') return false;
  }
  return true;
}

// The name as a shell word, quoted when it holds more than letters, digits
// and . _ / - (a person copies the command).
std::string shell_word(const std::string& name) {
  const bool plain = !name.empty() && name.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789._/-") == std::string::npos;
  if (plain) return name;
  std::string quoted = "'";
  for (const char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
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

std::string encoding_hint(const ForeignEncoding& encoding, const std::string& file) {
  const std::string name = shell_word(file);
  const std::string temporary = shell_word(file + ".new");
  // Written beside the file, and renamed over it only when the conversion worked.
  const std::string into = " > " + temporary + " && mv " + temporary + " " + name;
  const std::string or_import = " (or write the menus as a TOML document and load it with zmenu-cfg import)";
  if (encoding.kind == Kind::utf8) {
    return file + " looks saved as UTF-8 with a byte-order mark (as Notepad saves it), but zmenu reads code page " +
           "850; convert it: tail -c +4 " + name + " | iconv -f UTF-8 -t CP850" + into + or_import;
  }
  // iconv's UTF-16 takes the byte order from the mark and drops it.
  const char* from = encoding.mark ? "UTF-16" : encoding.kind == Kind::utf16_le ? "UTF-16LE" : "UTF-16BE";
  return file + " looks saved as UTF-16 (as PowerShell 5's > writes it), but zmenu reads code page 850; " +
         "convert it: iconv -f " + from + " -t CP850 " + name + into + or_import;
}

}  // namespace config
