#include <windows.h>

#include "platform/clock.hpp"

namespace platform {

LocalTime SystemClock::now() {
  SYSTEMTIME parts{};
  ::GetLocalTime(&parts);
  return LocalTime{parts.wYear, parts.wMonth, parts.wDay, parts.wHour, parts.wMinute, parts.wSecond};
}

// The performance counter, not the tick count: that one moves in steps of
// up to 16 ms, and a wait measured with it could end before its time.
std::int64_t SystemClock::monotonic_ms() {
  LARGE_INTEGER frequency{};
  LARGE_INTEGER count{};
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&count);
  return count.QuadPart / frequency.QuadPart * 1000 + count.QuadPart % frequency.QuadPart * 1000 / frequency.QuadPart;
}

int SystemClock::ms_to_next_second() {
  SYSTEMTIME parts{};
  ::GetLocalTime(&parts);
  // One more for the part of a millisecond both clocks drop.
  return 1000 - parts.wMilliseconds + 1;
}

}  // namespace platform
