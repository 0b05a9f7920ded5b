/*
 * Asks the C library for the locale's character set and converts code page 850 text with one iconv
 * call, all or nothing.
 */
#include <iconv.h>
#include <langinfo.h>

#include "loop/charset.hpp"

namespace loop {

std::string locale_charset() {
  const std::string name = ::nl_langinfo(CODESET);
  if (name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII") return {};
  return name;
}

std::optional<std::string> from_cp850(std::string_view text, const std::string& charset) {
  const iconv_t converter = ::iconv_open(charset.c_str(), "CP850");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in(text);
  // Room for four output bytes per input byte, plus 16: a text of 3 bytes gets 28.
  std::string out(text.size() * 4 + 16, '\0');
  char* from = in.data();
  std::size_t left = in.size();
  char* to = out.data();
  std::size_t room = out.size();
  const std::size_t done = ::iconv(converter, &from, &left, &to, &room);
  ::iconv_close(converter);
  if (done == static_cast<std::size_t>(-1) || left != 0) return std::nullopt;
  // iconv counts room down as it writes: 28 with 25 left keeps 3 bytes.
  out.resize(out.size() - room);
  return out;
}

}  // namespace loop
