#include "cfgtool/command_programs.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// The row an entry's command line finds, by its name, or "" for none.
std::string row_for(const char* program, const char* line) {
  const cfgtool::CommandProgram* row = cfgtool::command_program(program, line);
  return row == nullptr ? "" : std::string(row->name);
}

TEST(CommandPrograms, TheRowsThatRunCommandsAndTheFormsThatDoNot) {
  const struct {
    const char* program;
    const char* line;
    const char* row;
  } cases[] = {
      // Whatever the environment says.
      {"mutt", "mutt", "mutt"},
      {"/usr/bin/mutt", "/usr/bin/mutt -y", "mutt"},
      {"emacs", "emacs notes", "emacs"},
      {"tmux", "tmux attach", "tmux"},
      {"gdb", "gdb ./prog", "gdb"},
      {"lftp", "lftp ftp.example.org", "lftp"},
      {"dc", "dc", "dc"},
      // Their restricted forms.
      {"ed", "ed notes", "ed"},
      {"red", "red notes", ""},
      {"sqlite3", "sqlite3 data.db", "sqlite3"},
      {"sqlite3", "sqlite3 -safe data.db", ""},
      {"vi", "vi notes", "vi"},
      {"vi", "vi -Z notes", ""},
      {"rvim", "rvim notes", ""},
      {"nano", "nano notes", "nano"},
      {"nano", "nano -R notes", ""},
      {"nano", "nano --restricted notes", ""},
      // A word that only looks like the restricting option.
      {"sqlite3", "sqlite3 -safe-not data.db", "sqlite3"},
      // find runs a command only when told to.
      {"find", "find . -name '*.txt'", ""},
      {"find", "find . -name '*.txt' -exec less {} +", "find"},
      {"find", "find . -ok rm {} ;", "find"},
      // A shell or an interpreter alone is the user's; given a script it runs that.
      {"bash", "bash", "bash"},
      {"bash", "bash -l", "bash"},
      {"sh", "sh ./backup.sh", ""},
      {"python3", "python3", "python3"},
      {"python3", "python3 report.py", ""},
      // Closed by the loop's environment, and so not in the table.
      {"less", "less notes", ""},
      {"man", "man ls", ""},
      {"git", "git log", ""},
      {"top", "top", ""},
      // A name that merely begins like a row's.
      {"vimtutor", "vimtutor", ""},
      {"e", "e", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(row_for(c.program, c.line), c.row) << c.line;
}

TEST(CommandPrograms, EachRowSaysHowAndEachRestrictedFormIsNamed) {
  const cfgtool::CommandProgram* sqlite = cfgtool::command_program("sqlite3", "sqlite3");
  ASSERT_NE(sqlite, nullptr);
  EXPECT_EQ(sqlite->restricted, "sqlite3 -safe");
  EXPECT_NE(sqlite->how.find(".shell"), std::string_view::npos);
  const cfgtool::CommandProgram* mutt = cfgtool::command_program("mutt", "mutt");
  ASSERT_NE(mutt, nullptr);
  EXPECT_TRUE(mutt->restricted.empty());
}

}  // namespace
