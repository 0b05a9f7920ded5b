#pragma once
// A command interpreter that records what it was asked to run.

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "platform/shell.hpp"

namespace testing_support {

class RecordingCommandInterpreter final : public platform::CommandInterpreter {
 public:
  void run_interactive() override { runs.emplace_back(); }
  void run_command(const std::string& line) override { runs.push_back(line); }
  std::size_t longest_launch_line() const override { return longest_line; }

  // One entry a run: empty for an interactive run, else the command line.
  std::vector<std::string> runs;
  // What longest_launch_line() says; a test sets it to try the refusal.
  std::size_t longest_line = std::numeric_limits<std::size_t>::max();
};

}  // namespace testing_support
