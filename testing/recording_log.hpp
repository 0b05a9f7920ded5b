#pragma once
// A system log that keeps its lines, for tests.

#include <string>
#include <utility>
#include <vector>

#include "platform/event_log.hpp"

namespace testing_support {

class RecordingLog final : public platform::EventLog {
 public:
  // The session's fields of every line: user=tester tty=/dev/pts/9.
  RecordingLog() : EventLog({{"user", "tester"}, {"tty", "/dev/pts/9"}}) {}

  // The lines logged, in order, with their facility.
  std::vector<std::pair<platform::LogFacility, std::string>> lines;

  // The lines logged to one facility, in order.
  std::vector<std::string> of(platform::LogFacility facility) const {
    std::vector<std::string> found;
    for (const auto& [logged_to, line] : lines)
      if (logged_to == facility) found.push_back(line);
    return found;
  }

 protected:
  void write(platform::LogFacility facility, const std::string& line) override { lines.emplace_back(facility, line); }
};

}  // namespace testing_support
