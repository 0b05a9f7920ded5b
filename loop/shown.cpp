/*
 * Rewrites a text byte by byte into printable characters; with raw, byte 233 becomes \xe9, one hex
 * digit from each half.
 */
#include "loop/shown.hpp"

namespace loop {

std::string shown(std::string_view text, bool raw) {
  constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32) {
      out += '^';
      // Byte 27 gives 91, so it prints as ^[.
      out += static_cast<char>(byte + 64);
    } else if (byte == 127) {
      out += "^?";
    } else if (byte > 127 && raw) {
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace loop
