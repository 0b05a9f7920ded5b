#include "cfgtool/recode.hpp"

#include <optional>

#include "cfgtool/codepage.hpp"
#include "cfgtool/codepage_conversion.hpp"
#include "cfgtool/unicode_text.hpp"

namespace cfgtool {

namespace {

bool control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// Line and column (in characters) of an offset of UTF-8 text, as an
// editor counts them.
std::pair<long, long> place_of(std::string_view utf8, std::size_t offset) {
  long line = 1;
  long column = 1;
  for (std::size_t i = 0; i < offset && i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c == '\n' || (c == '\r' && (i + 1 >= utf8.size() || utf8[i + 1] != '\n'))) {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && c != '\r') {
      ++column;
    }
  }
  return {line, column};
}

// The code page 850 bytes of UTF-8 text; control characters (CR, LF, tab,
// Ctrl-Z) are the same bytes in both and pass as they are.
std::string utf8_to_cp850(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t start = 0; start < utf8.size();) {
    if (control(utf8[start])) {
      out += utf8[start++];
      continue;
    }
    std::size_t end = start;
    while (end < utf8.size() && !control(utf8[end])) ++end;
    const std::string_view run = utf8.substr(start, end - start);
    std::size_t failed_at = 0;
    out += convert_to_cp850(run, failed_at);
    if (failed_at != std::string_view::npos) {
      const std::size_t at = start + failed_at;
      const auto [line, column] = place_of(utf8, at);
      const std::string_view character = utf8_character_at(utf8, at);
      if (character.empty()) throw RecodeError("the text is not UTF-8 here", line, column);
      throw RecodeError("'" + std::string(character) + "' has no code page 850 form", line, column);
    }
    start = end;
  }
  return out;
}

// Lines that all end in LF alone, as a Linux editor writes them, end in CR LF.
std::string with_cr_lf(std::string text) {
  if (text.find('\r') != std::string::npos || text.find('\n') == std::string::npos) return text;
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

Recoded recode(std::string_view bytes) {
  std::optional<UnicodeText> unicode;
  try {
    unicode = read_marked_unicode(bytes);
  } catch (const UnicodeFault& fault) {
    throw RecodeError(fault.message, 0, 0);
  }
  if (!unicode && reads_as_utf8(bytes)) unicode = UnicodeText{std::string(bytes), "UTF-8"};
  if (!unicode) return {with_cr_lf(std::string(bytes)), ""};
  return {with_cr_lf(utf8_to_cp850(unicode->utf8)), unicode->encoding};
}

WriteOutcome recode_file(platform::FileSystem& files, const std::string& path, const WriteMode& mode,
                         std::string& was) {
  // As every save: under the file's lock, so no editor's save comes between.
  const platform::FileLock lock = mode.dry_run ? platform::FileLock() : files.lock(path);
  const std::string bytes = platform::read_file(files, path);
  const Recoded recoded = recode(bytes);
  was = recoded.was;
  const WriteOutcome outcome{.changed = recoded.bytes != bytes, .diff = {}};
  if (outcome.changed && !mode.dry_run) files.replace(path, recoded.bytes, platform::Keep::OwnerAndMode);
  return outcome;
}

}  // namespace cfgtool
