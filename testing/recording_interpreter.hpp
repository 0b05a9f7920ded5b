#pragma once
// A command interpreter that records what it was asked to run.

#include <string>
#include <vector>

#include "platform/shell.hpp"

namespace testing_support {

class RecordingCommandInterpreter final : public platform::CommandInterpreter {
 public:
  void run_interactive() override { runs.emplace_back(); }
  void run_command(const std::string& line) override { runs.push_back(line); }

  // One entry a run: empty for an interactive run, else the command line.
  std::vector<std::string> runs;
};

}  // namespace testing_support
