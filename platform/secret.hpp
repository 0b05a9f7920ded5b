#pragma once
// Passwords and every copy of them are overwritten before their memory is
// given back, so none is left for a core dump or a later allocation.

#include <cstddef>
#include <string>

namespace platform {

// Overwrites the whole buffer of a text, also the room past its end, and
// empties it.
void wipe(std::string& text) noexcept;
// Sets the bytes to zero, even when nothing reads them afterwards.
void wipe(void* data, std::size_t size) noexcept;

// Wipes a text when the scope ends, however it is left.
class WipeOnExit {
 public:
  explicit WipeOnExit(std::string& text) noexcept : text_(text) {}
  ~WipeOnExit() { wipe(text_); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  std::string& text_;
};

}  // namespace platform
