#include "platform/secret.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <string.h>
#endif

namespace platform {

void wipe(void* data, std::size_t size) noexcept {
#ifdef _WIN32
  ::SecureZeroMemory(data, size);
#else
  ::explicit_bzero(data, size);
#endif
}

void wipe(std::string& text) noexcept {
  // The buffer holds one byte more than its capacity, for the closing zero.
  wipe(text.data(), text.capacity() + 1);
  text.clear();
}

}  // namespace platform
