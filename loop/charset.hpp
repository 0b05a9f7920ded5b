#pragma once
// The texts of a launch script are code page 850; names on this system are
// in the locale's character set.

#include <optional>
#include <string>
#include <string_view>

namespace loop {

// The locale's character set; empty for ASCII (the C locale), where the
// bytes are taken as they are.
std::string locale_charset();

// The text in that character set; nothing when it cannot hold the text.
std::optional<std::string> from_cp850(std::string_view text, const std::string& charset);

}  // namespace loop
