#pragma once
// A clock that moves only when told to; its wall time moves with it.

#include <cstdint>

#include "platform/clock.hpp"

namespace testing_support {

class FakeClock final : public platform::Clock {
 public:
  platform::LocalTime now() override { return time; }
  std::int64_t monotonic_ms() override { return monotonic; }
  int ms_to_next_second() override { return 1000 - wall_ms; }
  // Moves both clocks on; the wall time's seconds carry into the date.
  void advance(std::int64_t ms) {
    monotonic += ms;
    const std::int64_t ms_total = wall_ms + ms;
    for (std::int64_t s = 0; s < ms_total / 1000; ++s) next_second();
    wall_ms = static_cast<int>(ms_total % 1000);
  }

  platform::LocalTime time{1994, 7, 4, 13, 5, 9};
  int wall_ms = 0;  // into time's second, 0 to 999
  std::int64_t monotonic = 0;

 private:
  void next_second() {
    if (++time.second < 60) return;
    time.second = 0;
    if (++time.minute < 60) return;
    time.minute = 0;
    if (++time.hour < 24) return;
    time.hour = 0;
    if (++time.day <= days_in_month()) return;
    time.day = 1;
    if (++time.month <= 12) return;
    time.month = 1;
    ++time.year;
  }
  int days_in_month() const {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (time.year % 4 == 0 && time.year % 100 != 0) || time.year % 400 == 0;
    return time.month == 2 && leap ? 29 : days[time.month - 1];
  }
};

}  // namespace testing_support
