#include <windows.h>

#include "platform/clock.hpp"

namespace platform {

LocalTime SystemClock::now() {
  SYSTEMTIME parts{};
  ::GetLocalTime(&parts);
  return LocalTime{parts.wYear, parts.wMonth, parts.wDay, parts.wHour, parts.wMinute, parts.wSecond};
}

std::int64_t SystemClock::monotonic_ms() { return static_cast<std::int64_t>(::GetTickCount64()); }

}  // namespace platform
