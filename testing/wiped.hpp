#pragma once
// Whether a password field's text is gone from its memory.

#include <algorithm>
#include <string>

namespace testing_support {

// True when the text is empty and no byte of its buffer, also past its end, is left.
inline bool wiped(const std::string& text) {
  return text.empty() && std::all_of(text.data(), text.data() + text.capacity(), [](char c) { return c == 0; });
}

}  // namespace testing_support
