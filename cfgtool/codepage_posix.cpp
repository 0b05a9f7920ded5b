#include <iconv.h>

#include <stdexcept>

#include "cfgtool/codepage_conversion.hpp"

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

}  // namespace

std::string convert_to_utf8(std::string_view cp850) {
  Converter converter("UTF-8", "CP850");
  std::size_t failed_at = 0;
  std::string out = converter.convert(cp850, failed_at);
  // Every byte of code page 850 has a character; a failure is the system's.
  if (failed_at != std::string_view::npos) throw std::runtime_error("code page 850 cannot be converted on this system");
  return out;
}

std::string convert_to_cp850(std::string_view utf8, std::size_t& failed_at) {
  Converter converter("CP850", "UTF-8");
  return converter.convert(utf8, failed_at);
}

}  // namespace cfgtool
