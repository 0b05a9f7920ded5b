#pragma once
// Where an entry runs and what its program line starts, by the rules of the
// interpreter that runs it: a POSIX shell (the loop's sh) or cmd.exe. Pure:
// the file system is asked through a function, so both rules are tested on
// either system.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cfgtool {

enum class Interpreter { posix_shell, cmd };

// The PATH a program is looked for on, and what it is.
struct SearchPath {
  std::string path;        // directories, split at ':' (POSIX) or ';' (cmd)
  std::string extensions;  // cmd's PATHEXT, tried after a name without one
  std::string source;      // for a person: "a login's default", "--path", ...
};

// The directory an entry runs in: an empty path (or one of blanks) is the
// menu directory, a relative one is taken from there. Nothing when it is not
// known here: each user's home ("~") for the shell, a %VARIABLE% for cmd.
std::optional<std::string> entry_directory(Interpreter rules, std::string_view path, const std::string& menu_directory);

struct ProgramLookup {
  enum class Outcome {
    found,
    not_checked,    // the interpreter runs it itself, or expands it first
    not_a_program,  // a path that names no program
    not_on_path,
  };
  Outcome outcome = Outcome::not_checked;
  std::string word;  // the program's name as the line gives it
};

// The program a shell's command line starts: its first word that is not an
// assignment, or nothing when there is none or the shell would expand it.
std::optional<std::string> program_word(std::string_view line);

// The programs of each command of a shell's pipelines and lists
// ("ls -l | less" starts ls and less), as program_word finds them.
std::vector<std::string> line_programs(std::string_view line);

// True when the file there is a program the users can start.
using IsProgram = std::function<bool(const std::string& path)>;

// What the program line starts: its first word (after assignments for the
// shell, after "@" for cmd), looked for as the interpreter does. cmd looks
// in the directory it runs in first, then on PATH, trying each of PATHEXT.
ProgramLookup look_up_program(Interpreter rules, std::string_view line, const std::optional<std::string>& directory,
                              const SearchPath& search, const IsProgram& is_program);

// A file's name in a directory, with the system's separator.
std::string path_in(Interpreter rules, const std::string& directory, const std::string& name);

}  // namespace cfgtool
