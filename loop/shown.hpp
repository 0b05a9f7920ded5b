#pragma once
// Texts from files and arguments as the loop prints them: no byte of them
// can send an escape sequence to the terminal.

#include <string>
#include <string_view>

namespace loop {

// Control characters as ^X (and ^?); with raw (a text not in the locale's
// character set), bytes above 127 as \xhh too.
std::string shown(std::string_view text, bool raw = false);

}  // namespace loop
