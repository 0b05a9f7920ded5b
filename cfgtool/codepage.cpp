#include "cfgtool/codepage.hpp"

#include <iconv.h>

#include <cstdio>

namespace cfgtool {

namespace {

// One conversion of iconv, opened for each text: the tool converts a few
// hundred short texts, so the cost does not matter.
class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(::iconv_open(to, from)) {
    if (handle_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("no conversion from ") + from + " to " + to + " on this system");
  }
  ~Converter() { ::iconv_close(handle_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // The converted text; failed_at is the offset of the first input byte
  // that has no conversion, or npos.
  std::string convert(std::string_view in, std::size_t& failed_at) {
    std::string out(in.size() * 4 + 4, '\0');
    char* in_next = const_cast<char*>(in.data());
    std::size_t in_left = in.size();
    char* out_next = out.data();
    std::size_t out_left = out.size();
    failed_at = std::string_view::npos;
    if (::iconv(handle_, &in_next, &in_left, &out_next, &out_left) == static_cast<std::size_t>(-1)) {
      failed_at = static_cast<std::size_t>(in_next - in.data());
    }
    out.resize(out.size() - out_left);
    return out;
  }

 private:
  iconv_t handle_;
};

std::string control_name(unsigned char c) {
  char name[8];
  std::snprintf(name, sizeof name, "U+%04X", c);
  return name;
}

}  // namespace

std::string_view utf8_character_at(std::string_view utf8, std::size_t offset) {
  const auto lead = static_cast<unsigned char>(utf8[offset]);
  const std::size_t length = lead < 0x80   ? 1
                             : lead < 0xC2 ? 0
                             : lead < 0xE0 ? 2
                             : lead < 0xF0 ? 3
                             : lead < 0xF5 ? 4
                                           : 0;
  if (length == 0 || offset + length > utf8.size()) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(utf8[offset + i]) & 0xC0) != 0x80) return {};
  }
  return utf8.substr(offset, length);
}

std::string to_utf8(std::string_view cp850) {
  Converter converter("UTF-8", "CP850");
  std::size_t failed_at = 0;
  std::string out = converter.convert(cp850, failed_at);
  // Every byte of code page 850 has a character; a failure is the system's.
  if (failed_at != std::string_view::npos) throw std::runtime_error("code page 850 cannot be converted on this system");
  return out;
}

std::string to_cp850(std::string_view utf8) {
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F)
      throw TextError("the control character " + control_name(byte) + " cannot be stored");
  }
  Converter converter("CP850", "UTF-8");
  std::size_t failed_at = 0;
  std::string out = converter.convert(utf8, failed_at);
  if (failed_at == std::string_view::npos) return out;
  const std::string_view character = failed_at < utf8.size() ? utf8_character_at(utf8, failed_at) : std::string_view{};
  if (!character.empty()) {
    // iconv takes a C1 control character for a character without a form.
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
