/*
 * Hands the bytes to stdio and flushes, so write errors show now.
 */
#include "cfgtool/console_output.hpp"

namespace cfgtool {

bool write_text(std::FILE* stream, std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
  return std::fflush(stream) == 0 && !std::ferror(stream);
}

}  // namespace cfgtool
