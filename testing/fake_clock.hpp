#pragma once
// A clock that moves only when told to.

#include <cstdint>

#include "platform/clock.hpp"

namespace testing_support {

class FakeClock final : public platform::Clock {
 public:
  platform::LocalTime now() override { return time; }
  std::int64_t monotonic_ms() override { return monotonic; }
  void advance(std::int64_t ms) { monotonic += ms; }

  platform::LocalTime time{1994, 7, 4, 13, 5, 9};
  std::int64_t monotonic = 0;
};

}  // namespace testing_support
