#include <ctime>

#include "platform/clock.hpp"

namespace platform {

namespace {

// The wall clock itself: time() may still give the last second for a
// scheduler tick after it has changed.
timespec wall_time() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

}  // namespace

LocalTime SystemClock::now() {
  const std::time_t seconds = wall_time().tv_sec;
  std::tm parts{};
  localtime_r(&seconds, &parts);
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

std::int64_t SystemClock::monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int SystemClock::ms_to_next_second() {
  constexpr long ns_per_ms = 1'000'000;
  const long left_ns = 1'000'000'000L - wall_time().tv_nsec;
  // Rounded up, and one more for the part of a millisecond the monotonic clock drops.
  return static_cast<int>((left_ns + ns_per_ms - 1) / ns_per_ms) + 1;
}

}  // namespace platform
