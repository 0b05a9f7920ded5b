#pragma once
// The clock: local wall time for display, a monotonic count for timers.

#include <cstdint>

namespace platform {

struct LocalTime {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;   // 0 to 23
  int minute = 0;
  int second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // The current local date and time.
  virtual LocalTime now() = 0;
  // Milliseconds on a clock that never goes backwards.
  virtual std::int64_t monotonic_ms() = 0;
  // Milliseconds until now()'s second next changes (1 to 1001), rounded up
  // so that a wait this long on the monotonic clock never ends before it.
  virtual int ms_to_next_second() = 0;
};

class SystemClock final : public Clock {
 public:
  LocalTime now() override;
  std::int64_t monotonic_ms() override;
  int ms_to_next_second() override;
};

}  // namespace platform
