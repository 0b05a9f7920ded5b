#pragma once
// The command interpreter: interactive, or with one command line.

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace platform {

class CommandInterpreter {
 public:
  virtual ~CommandInterpreter() = default;
  // Runs the interpreter for the user and waits until they leave it.
  virtual void run_interactive() = 0;
  // Runs one command line through the interpreter and waits for it; the
  // command's own status is not examined.
  virtual void run_command(const std::string& line) = 0;
  // The longest line of a launch script that the outer loop can hand to
  // this interpreter whole; a longer one it would cut or choke on.
  virtual std::size_t longest_launch_line() const { return std::numeric_limits<std::size_t>::max(); }
};

// The interpreter named by COMSPEC, else SHELL, else /bin/sh; a command line
// is passed as "-c LINE". On Windows: COMSPEC, else cmd.exe, with the line
// passed as /s /c "LINE". A program that cannot be started throws Error
// ("Out of memory" when the system says so, else "Illegal function call").
class SystemCommandInterpreter final : public CommandInterpreter {
 public:
  void run_interactive() override;
  void run_command(const std::string& line) override;
  std::size_t longest_launch_line() const override;

  // The program that would be run.
  static std::string program();
};

}  // namespace platform
