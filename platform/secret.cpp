#include "platform/secret.hpp"

#include <cstring>

namespace platform {

void wipe(std::string& text) noexcept {
  // The buffer holds one byte more than its capacity, for the closing zero.
#ifdef _WIN32
  volatile char* byte = text.data();
  for (std::size_t i = 0; i <= text.capacity(); ++i) byte[i] = 0;
#else
  explicit_bzero(text.data(), text.capacity() + 1);
#endif
  text.clear();
}

}  // namespace platform
