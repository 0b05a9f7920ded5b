/*
 * Decides whether an entry's command line starts a program known to let its user run commands.
 * command_program reduces the program to its file name, finds that name by binary search in a
 * constant table, and then lets the words of the line rule the row out. Two helpers do that scan,
 * splitting at spaces and tabs and giving quotes no meaning. The search relies on the table's
 * order, which is checked at compile time, so a misplaced row stops the build.
 */
#include "cfgtool/command_programs.hpp"

#include <algorithm>
#include <array>

namespace cfgtool {

namespace {

// Rows keep only views of their texts; a literal lasts for the whole run, so these may be shared.
constexpr std::string_view shell = "it is a shell";
constexpr std::string_view interpreter = "its language runs programs (system(), exec)";

// Those that run commands by themselves, whatever SHELL, PAGER and the rest
// say. less, more, man, git and systemd's tools are not here: the loop's
// environment closes their escapes. Sorted by name.
constexpr std::array<CommandProgram, 43> command_programs = {{
    {.name = "ash", .how = shell, .interactive_only = true},
    {.name = "bash", .how = shell, .interactive_only = true},
    {.name = "csh", .how = shell, .interactive_only = true},
    {.name = "dash", .how = shell, .interactive_only = true},
    {.name = "dc", .how = "! runs a command with /bin/sh"},
    {.name = "ed", .how = "!command runs /bin/sh", .restricted = "red"},
    {.name = "emacs", .how = "M-! and M-x shell run a shell"},
    {.name = "ex", .how = ":!command and :set shell= run one", .restricted = "rvim, or vi -Z", .safe_words = "-Z"},
    {.name = "expect", .how = interpreter, .interactive_only = true},
    {.name = "find",
     .how = "-exec and -ok run their command, and that program's own escapes are its user's",
     .only_with = "-exec -execdir -ok -okdir"},
    {.name = "fish", .how = shell, .interactive_only = true},
    {.name = "ftp", .how = "!command runs a shell"},
    {.name = "gdb", .how = "shell and ! run /bin/sh, and the program debugged is the user's to change"},
    {.name = "irb", .how = interpreter, .interactive_only = true},
    {.name = "ksh", .how = shell, .interactive_only = true},
    {.name = "lftp", .how = "!command runs /bin/sh"},
    {.name = "lua", .how = interpreter, .interactive_only = true},
    {.name = "mariadb", .how = "system and \\! run a shell"},
    {.name = "mc", .how = "its command line and user menu run /bin/sh"},
    {.name = "mksh", .how = shell, .interactive_only = true},
    {.name = "mutt", .how = "!command, its mailcap and its editor run /bin/sh whatever SHELL says"},
    {.name = "mysql", .how = "system and \\! run a shell"},
    {.name = "nano",
     .how = "it can write a ~/.nanorc whose speller runs a command",
     .restricted = "nano -R",
     .safe_words = "-R --restricted"},
    {.name = "neomutt", .how = "!command, its mailcap and its editor run /bin/sh whatever SHELL says"},
    {.name = "node", .how = interpreter, .interactive_only = true},
    {.name = "nvim", .how = ":!command and :terminal run a shell", .restricted = "nvim -Z", .safe_words = "-Z"},
    {.name = "perl", .how = interpreter, .interactive_only = true},
    {.name = "php", .how = interpreter, .interactive_only = true},
    {.name = "psql", .how = "\\! and \\o |command run a shell"},
    {.name = "python", .how = interpreter, .interactive_only = true},
    {.name = "python3", .how = interpreter, .interactive_only = true},
    {.name = "ruby", .how = interpreter, .interactive_only = true},
    {.name = "screen", .how = "Ctrl-A c opens a shell"},
    {.name = "sh", .how = shell, .interactive_only = true},
    {.name = "sqlite3", .how = ".shell and .system run commands", .restricted = "sqlite3 -safe", .safe_words = "-safe"},
    {.name = "tclsh", .how = interpreter, .interactive_only = true},
    {.name = "tcsh", .how = shell, .interactive_only = true},
    {.name = "tmux", .how = "Ctrl-B c opens a shell"},
    {.name = "vi", .how = ":!command and :set shell= run one", .restricted = "rvim, or vi -Z", .safe_words = "-Z"},
    {.name = "view", .how = ":!command and :set shell= run one", .restricted = "rview, or view -Z", .safe_words = "-Z"},
    {.name = "vim", .how = ":!command and :set shell= run one", .restricted = "rvim, or vim -Z", .safe_words = "-Z"},
    {.name = "vimdiff", .how = ":!command and :set shell= run one", .restricted = "vim -Z -d", .safe_words = "-Z"},
    {.name = "zsh", .how = shell, .interactive_only = true},
}};

// The array's size is written by hand: a row too many does not compile, and one too few leaves an
// empty row at the end, which the test for an empty name catches.
static_assert(
    [] {
      for (std::size_t i = 0; i < command_programs.size(); ++i) {
        const CommandProgram& row = command_programs[i];
        if (row.name.empty() || row.how.empty()) return false;
        // A name with a slash could never be found, since command_program compares only what
        // follows the last one.
        if (row.name.find_first_of("/ ") != std::string_view::npos) return false;
        // Strictly less, so a duplicate fails as well; the search would only ever reach the first
        // of the two.
        if (i > 0 && !(command_programs[i - 1].name < row.name)) return false;
        // The reverse is allowed: ed names red as its restricted form but has no safe words,
        // because red is another program and not an option of ed.
        if (!row.safe_words.empty() && row.restricted.empty()) return false;
      }
      return true;
    }(),
    "each row a program's file name with its way to a command, sorted, names unique, "
    "and a restricting word only with the restricted form it makes");

// True when one of the blank-separated words is a word of the line.
bool holds_word(std::string_view line, std::string_view words) {
  for (std::size_t at = 0; at < line.size();) {
    at = line.find_first_not_of(" \t", at);
    // Reached when only blanks remain; going on would make substr throw for a start past the end.
    if (at == std::string_view::npos) break;
    const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
    const std::string_view word = line.substr(at, end - at);
    for (std::size_t w = 0; w < words.size();) {
      // The min matters: for the last word find gives npos, and npos + 1 below would wrap to 0 and
      // repeat the loop without end. With "-R --restricted", w runs 0, 3, 16 and stops, as the
      // size is 15.
      const std::size_t w_end = std::min(words.find(' ', w), words.size());
      // Whole words are compared, so "-safe-not" does not count as "-safe".
      if (words.substr(w, w_end - w) == word) return true;
      w = w_end + 1;
    }
    at = end;
  }
  return false;
}

// True when a word after the first does not begin with "-": a script or a
// command for the program to run, not its user's.
bool given_more_than_options(std::string_view line) {
  // The first word is the program itself, which has no dash and would otherwise always count.
  // "bash -l" gives false; "python3 report.py" gives true at the r of report.py.
  bool first = true;
  for (std::size_t at = 0; at < line.size();) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) break;
    if (!first && line[at] != '-') return true;
    first = false;
    at = std::min(line.find_first_of(" \t", at), line.size());
  }
  return false;
}

}  // namespace

const CommandProgram* command_program(std::string_view program, std::string_view line) {
  const std::size_t slash = program.rfind('/');
  // For "/usr/bin/mutt" the last slash is at 8, which leaves "mutt"; a bare name is used whole.
  const std::string_view name = slash == std::string_view::npos ? program : program.substr(slash + 1);
  // Gives the first row not below the name, which on a miss is a neighbour or the end: "vimtutor"
  // lands on zsh.
  const auto* row = std::lower_bound(command_programs.begin(), command_programs.end(), name,
                                     [](const CommandProgram& r, std::string_view n) { return r.name < n; });
  // The end must be ruled out before row is read, and the names compared because a miss still
  // yields a row.
  if (row == command_programs.end() || row->name != name) return nullptr;
  // An empty list means no condition, here and in the next test, but the two work in opposite
  // ways: a safe word on the line drops the row, while a row with only_with is dropped unless one
  // of its words is there. So "nano -R notes" and "find . -name x" both give nothing.
  if (!row->safe_words.empty() && holds_word(line, row->safe_words)) return nullptr;
  if (!row->only_with.empty() && !holds_word(line, row->only_with)) return nullptr;
  if (row->interactive_only && given_more_than_options(line)) return nullptr;
  // Points into the constant table, so the caller may keep it and must not free it.
  return row;
}

}  // namespace cfgtool
