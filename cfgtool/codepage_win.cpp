#include <windows.h>

#include <stdexcept>

#include "cfgtool/codepage.hpp"
#include "cfgtool/codepage_conversion.hpp"

namespace cfgtool {

namespace {

constexpr UINT cp850 = 850;

}  // namespace

std::string convert_to_utf8(std::string_view bytes) {
  std::string out;
  // A byte at a time: each is one character, and none is ever dropped.
  for (const char byte : bytes) {
    wchar_t wide = 0;
    if (::MultiByteToWideChar(cp850, 0, &byte, 1, &wide, 1) != 1)
      throw std::runtime_error("code page 850 cannot be converted on this system");
    char utf8[4];
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, &wide, 1, utf8, sizeof utf8, nullptr, nullptr);
    if (length <= 0) throw std::runtime_error("code page 850 cannot be converted on this system");
    out.append(utf8, static_cast<std::size_t>(length));
  }
  return out;
}

// A character at a time, so that the first one without a code page 850
// byte is known; no best fit ("e" for "ě"): such a character fails.
std::string convert_to_cp850(std::string_view utf8, std::size_t& failed_at) {
  std::string out;
  failed_at = std::string_view::npos;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::string_view character = utf8_character_at(utf8, i);
    wchar_t wide[2];
    const int units = character.empty() ? 0
                                        : ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, character.data(),
                                                                static_cast<int>(character.size()), wide, 2);
    char byte = 0;
    BOOL used_default = FALSE;
    if (units <= 0 ||
        ::WideCharToMultiByte(cp850, WC_NO_BEST_FIT_CHARS, wide, units, &byte, 1, nullptr, &used_default) != 1 ||
        used_default) {
      failed_at = i;
      return out;
    }
    out += byte;
    i += character.size();
  }
  return out;
}

}  // namespace cfgtool
