/*
 * Turns a pattern and a local time into text by eating the pattern from the front: each turn of
 * the loop takes one token and appends its value, or copies one character unchanged.
 */
#include "mainscreen/clock_format.hpp"

#include <array>

namespace mainscreen {

namespace {

// English whatever the locale.
constexpr std::array<std::string_view, 12> month_names = {"January",   "February", "March",    "April",
                                                          "May",       "June",     "July",     "August",
                                                          "September", "October",  "November", "December"};

std::string two_digits(int value) {
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

// A month outside 1 to 12 gives "?" instead of an index past the array.
std::string_view month_name(int month) {
  return month >= 1 && month <= 12 ? month_names[static_cast<std::size_t>(month - 1)] : std::string_view("?");
}

}  // namespace

std::string format_clock(std::string_view pattern, const platform::LocalTime& time) {
  const bool twelve_hour = pattern.find("AM/PM") != std::string_view::npos;
  std::string out;
  while (!pattern.empty()) {
    const auto take = [&pattern](std::string_view token) {
      if (!pattern.starts_with(token)) return false;
      pattern.remove_prefix(token.size());
      return true;
    };
    // "mmmm" is tried before "mm": the other way round, a month would come out as the minutes
    // twice.
    if (take("AM/PM")) {
      out += time.hour < 12 ? "AM" : "PM";
    } else if (take("mmmm")) {
      out += month_name(time.month);
    } else if (take("yyyy")) {
      out += std::to_string(time.year);
    } else if (take("mm")) {
      out += two_digits(time.minute);
    } else if (take("ss")) {
      out += two_digits(time.second);
    } else if (take("h")) {
      // With "AM/PM" anywhere in the pattern, hours 0 and 12 both give 12, and 13 gives 1.
      const int hour = twelve_hour ? (time.hour % 12 == 0 ? 12 : time.hour % 12) : time.hour;
      out += std::to_string(hour);
    } else if (take("d")) {
      out += std::to_string(time.day);
    } else {
      out += pattern.front();
      pattern.remove_prefix(1);
    }
  }
  return out;
}

}  // namespace mainscreen
