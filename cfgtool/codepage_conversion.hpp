#pragma once
// The system's own conversion between code page 850 and UTF-8, one file for
// each system (iconv on POSIX, the code page functions on Windows); the
// rules of what may be stored are codepage.hpp's.

#include <string>
#include <string_view>

namespace cfgtool {

// The UTF-8 form of code page 850 bytes. Throws std::runtime_error when
// the system cannot convert them.
std::string convert_to_utf8(std::string_view cp850);

// The code page 850 bytes of as much of a UTF-8 text as converts;
// failed_at is the offset of the first byte that does not, or npos.
std::string convert_to_cp850(std::string_view utf8, std::size_t& failed_at);

}  // namespace cfgtool
