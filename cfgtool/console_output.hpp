#pragma once
// zmenu-cfg's output: UTF-8 text, written as the console shows it.

#include <cstdio>
#include <string_view>

namespace cfgtool {

// Writes UTF-8 text to standard output or standard error: on a Windows
// console by the wide console functions (so that it shows the characters
// whatever the console's code page), else as its bytes. False when the
// write failed.
bool write_text(std::FILE* stream, std::string_view utf8);

}  // namespace cfgtool
