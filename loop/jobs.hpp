#pragma once
// The loop's children and the terminal: each child in a process group of its
// own that holds the terminal while it runs (when the loop has one), Ctrl-C,
// Ctrl-Z and Ctrl-\ for the child only, a hang-up or SIGTERM that ends the
// child's whole group at once, the terminal as it was after every child.

#include <string>
#include <vector>

namespace loop {

enum class Answer { Enter, Interrupt, End, HangUp };

class Jobs {
 public:
  // Takes the signals the loop handles (SIGHUP, SIGTERM, SIGINT, SIGQUIT)
  // and notes the terminal's settings; one instance a process.
  Jobs();
  ~Jobs();
  Jobs(const Jobs&) = delete;
  Jobs& operator=(const Jobs&) = delete;

  // Runs a program (argv[0] a path) with the environment given ("NAME=VALUE"
  // each) and waits for it: its exit status, or 128 + the signal that ended
  // it. A program stopped by Ctrl-Z is continued: no shell is there to bring
  // it back later. After a hang-up the group is ended within a second.
  int run(const std::vector<std::string>& argv, const std::vector<std::string>& environment);

  // Waits for a line typed at the terminal: Enter, Ctrl-C, the end of input
  // (Ctrl-D), or a hang-up.
  Answer read_line();

  // SIGHUP or SIGTERM when one has come, else 0.
  int hang_up() const;
  // True when standard input and standard error are a terminal.
  bool on_terminal() const { return on_terminal_; }

 private:
  void give_terminal_to(int group) const;
  void end_group(int child);

  bool on_terminal_ = false;
  bool job_control_ = false;  // the loop's group holds the terminal: children get it in turn
  bool own_groups_ = true;    // each child in a process group of its own
  struct Saved;
  Saved* saved_;  // the terminal's settings and the signal mask, as the loop found them
};

}  // namespace loop
