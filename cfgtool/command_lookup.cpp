#include "cfgtool/command_lookup.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace cfgtool {

namespace {

using Outcome = ProgramLookup::Outcome;

// Words the shell runs itself, never looked up on PATH.
constexpr std::array<std::string_view, 38> shell_words = {
    "!",        ".",    ":",     "[",    "alias",  "bg",     "break",  "case",     "cd",     "command",
    "continue", "echo", "eval",  "exec", "exit",   "export", "false",  "fg",       "for",    "getopts",
    "hash",     "if",   "jobs",  "kill", "printf", "pwd",    "read",   "readonly", "return", "set",
    "shift",    "test", "times", "trap", "true",   "type",   "ulimit", "umask",
};

// The commands cmd.exe carries out itself (in lower case): none is a file.
constexpr std::array<std::string_view, 44> cmd_words = {
    "assoc", "break",    "call",  "cd",    "chdir",  "cls",   "color", "copy", "date",   "del",    "dir",
    "echo",  "endlocal", "erase", "exit",  "for",    "ftype", "goto",  "if",   "md",     "mkdir",  "mklink",
    "move",  "path",     "pause", "popd",  "prompt", "pushd", "rd",    "rem",  "ren",    "rename", "rmdir",
    "set",   "setlocal", "shift", "start", "time",   "title", "type",  "ver",  "verify", "vol",    "dpath",
};

// cmd's own default when PATHEXT is not set.
constexpr std::string_view default_extensions = ".COM;.EXE;.BAT;.CMD";

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The parts of a list, empty ones left out and a part's outer double
// quotes dropped (a PATH entry may be quoted).
std::vector<std::string> split(std::string_view list, char separator) {
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t end = std::min(list.find(separator, start), list.size());
    std::string part(list.substr(start, end - start));
    start = end + 1;
    if (part.size() >= 2 && part.front() == '"' && part.back() == '"') part = part.substr(1, part.size() - 2);
    if (!part.empty()) parts.push_back(std::move(part));
  }
  return parts;
}

// The first word of a shell's command line that is not an assignment.
std::string first_word(std::string_view line) {
  std::size_t at = 0;
  std::string word;
  for (;;) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) return {};
    const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
    word = line.substr(at, end - at);
    const std::size_t equals = word.find('=');
    const bool assignment =
        equals != std::string::npos && equals > 0 &&
        word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") == equals &&
        (word[0] < '0' || word[0] > '9');
    if (!assignment) return word;
    at = end;
  }
}

ProgramLookup posix_lookup(std::string_view line, const std::optional<std::string>& directory, const SearchPath& search,
                           const IsProgram& is_program) {
  // A word the shell would expand is not looked for.
  if (first_word(line).empty()) return {};
  const std::optional<std::string> found = program_word(line);
  if (!found) return {Outcome::not_checked, first_word(line)};
  const std::string& word = *found;
  if (std::find(shell_words.begin(), shell_words.end(), word) != shell_words.end()) return {Outcome::not_checked, word};
  if (word.find('/') != std::string::npos) {
    if (!directory && !word.starts_with('/')) return {Outcome::not_checked, word};
    const std::string file = word.starts_with('/') ? word : path_in(Interpreter::posix_shell, *directory, word);
    return {is_program(file) ? Outcome::found : Outcome::not_a_program, word};
  }
  // An empty entry of PATH is the current directory.
  const std::string_view path = search.path;
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t colon = std::min(path.find(':', start), path.size());
    std::string place(path.substr(start, colon - start));
    start = colon + 1;
    if (place.empty()) {
      if (!directory) return {Outcome::not_checked, word};  // each user's home: not to be known here
      place = *directory;
    }
    if (is_program(path_in(Interpreter::posix_shell, place, word))) return {Outcome::found, word};
  }
  return {Outcome::not_on_path, word};
}

// True when cmd takes the word for one of its own commands: the name
// itself, or the name run together with what follows ("echo.", "cd..",
// "cd\").
bool cmd_builtin(const std::string& word) {
  const std::string name = lower(word);
  return std::any_of(cmd_words.begin(), cmd_words.end(), [&](std::string_view builtin) {
    if (!name.starts_with(builtin)) return false;
    return name.size() == builtin.size() || std::string_view(".\\:[]+").find(name[builtin.size()]) != std::string::npos;
  });
}

// The files cmd tries for a name in one directory: the name as it stands
// when it has an extension, then the name with each of PATHEXT.
bool cmd_finds(const std::string& file, const std::vector<std::string>& extensions, const IsProgram& is_program) {
  const std::size_t last_separator = file.find_last_of("\\/:");
  const std::size_t dot = file.rfind('.');
  const bool has_extension = dot != std::string::npos && (last_separator == std::string::npos || dot > last_separator);
  if (has_extension && is_program(file)) return true;
  return std::any_of(extensions.begin(), extensions.end(),
                     [&](const std::string& extension) { return is_program(file + extension); });
}

ProgramLookup cmd_lookup(std::string_view line, const std::optional<std::string>& directory, const SearchPath& search,
                         const IsProgram& is_program) {
  // "@" keeps cmd from echoing the line; blanks and cmd's other separators
  // before the name are skipped.
  const std::size_t at = line.find_first_not_of(" \t@;,=");
  if (at == std::string_view::npos) return {};
  // The name ends where cmd ends it: a blank, a separator, "/" (xcopy/?),
  // "+", or an operator.
  const std::size_t end = std::min(line.find_first_of(" \t;,=/+&|<>()", at), line.size());
  const std::string word(line.substr(at, end - at));
  if (word.empty()) return {};
  // cmd expands %VARIABLES% before it looks; "^" escapes the next
  // character. The loop's cmd runs without delayed expansion, so "!" is an
  // ordinary character there (real cmd; wine's cmd has no delayed
  // expansion at all).
  if (word.find_first_of("%^") != std::string::npos) return {Outcome::not_checked, word};
  if (cmd_builtin(word)) return {Outcome::not_checked, word};
  std::vector<std::string> extensions =
      split(search.extensions.empty() ? default_extensions : std::string_view(search.extensions), ';');
  if (word.find_first_of("\\:") != std::string::npos) {
    const bool absolute = word.starts_with('\\') || (word.size() >= 2 && word[1] == ':');
    if (!absolute && !directory) return {Outcome::not_checked, word};
    const std::string file = absolute ? word : path_in(Interpreter::cmd, *directory, word);
    return {cmd_finds(file, extensions, is_program) ? Outcome::found : Outcome::not_a_program, word};
  }
  // cmd looks in its current directory first, then on PATH.
  if (!directory) return {Outcome::not_checked, word};
  if (cmd_finds(path_in(Interpreter::cmd, *directory, word), extensions, is_program)) return {Outcome::found, word};
  for (const std::string& place : split(search.path, ';')) {
    if (cmd_finds(path_in(Interpreter::cmd, place, word), extensions, is_program)) return {Outcome::found, word};
  }
  return {Outcome::not_on_path, word};
}

}  // namespace

std::string path_in(Interpreter rules, const std::string& directory, const std::string& name) {
  if (rules == Interpreter::posix_shell) {
    if (directory == ".") return name;
    return directory == "/" ? "/" + name : directory + "/" + name;
  }
  if (directory.empty() || directory == ".") return name;
  const char last = directory.back();
  return last == '\\' || last == '/' || last == ':' ? directory + name : directory + "\\" + name;
}

std::optional<std::string> entry_directory(Interpreter rules, std::string_view path,
                                           const std::string& menu_directory) {
  const std::size_t first = path.find_first_not_of(' ');
  if (first == std::string_view::npos) return menu_directory;
  if (rules == Interpreter::posix_shell) {
    if (path == "~" || path.starts_with("~/")) return std::nullopt;
    if (path.starts_with('/')) return std::string(path);
    return path_in(rules, menu_directory, std::string(path));
  }
  // cd /d leaves out the blanks before the path, and expands %VARIABLES%.
  path.remove_prefix(first);
  if (path.find('%') != std::string_view::npos) return std::nullopt;
  const bool absolute = path.starts_with('\\') || path.starts_with('/') || (path.size() >= 2 && path[1] == ':');
  if (absolute) return std::string(path);
  return path_in(rules, menu_directory, std::string(path));
}

ProgramLookup look_up_program(Interpreter rules, std::string_view line, const std::optional<std::string>& directory,
                              const SearchPath& search, const IsProgram& is_program) {
  return rules == Interpreter::cmd ? cmd_lookup(line, directory, search, is_program)
                                   : posix_lookup(line, directory, search, is_program);
}

std::optional<std::string> program_word(std::string_view line) {
  std::string word = first_word(line);
  if (word.empty() || word.find_first_of("$`\"'\\*?[](){}<>|;&~#") != std::string::npos) return std::nullopt;
  return word;
}

std::vector<std::string> line_programs(std::string_view line) {
  std::vector<std::string> programs;
  for (std::size_t at = 0; at <= line.size();) {
    const std::size_t end = std::min(line.find_first_of("|;&", at), line.size());
    if (std::optional<std::string> word = program_word(line.substr(at, end - at))) programs.push_back(std::move(*word));
    at = end + 1;
  }
  return programs;
}

}  // namespace cfgtool
