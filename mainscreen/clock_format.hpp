#pragma once
// The main screen's clock texts.

#include <string>
#include <string_view>

#include "platform/clock.hpp"

namespace mainscreen {

// Formats a date and time by a pattern: "h" the hour (12-hour when the
// pattern holds "AM/PM"), "mm" minutes, "ss" seconds, "AM/PM", "mmmm" the
// month's English name, "d" the day, "yyyy" the year; other characters stand.
std::string format_clock(std::string_view pattern, const platform::LocalTime& time);

}  // namespace mainscreen
