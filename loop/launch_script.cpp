/*
 * Splits a launch script into its directory and program, and turns a directory as typed into one
 * for chdir; the functions are pure and keep no state.
 */
#include "loop/launch_script.hpp"

#include <vector>

namespace loop {

std::optional<Launch> read_launch_script(std::string_view script) {
  std::vector<std::string_view> lines;
  while (!script.empty()) {
    const std::size_t end = script.find('\n');
    std::string_view line = script.substr(0, end);
    // Without a newline, end is npos: line took the whole rest and script becomes empty, which
    // ends the loop. A final newline leaves nothing behind it, so "a\nb\n" is two lines.
    script = end == std::string_view::npos ? std::string_view{} : script.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
  }
  constexpr std::string_view cd = "cd ";
  if (lines.size() != 4 || !lines[2].starts_with(cd)) return std::nullopt;
  return Launch{std::string(lines[2].substr(cd.size())), std::string(lines[3])};
}

std::string entry_directory(std::string_view path, std::string_view home) {
  if (path.find_first_not_of(' ') == std::string_view::npos) return ".";
  if (path == "-") return "./-";  // a directory, never "the previous one"
  if (!home.empty()) {
    if (path == "~") return std::string(home);
    if (path.starts_with("~/")) return std::string(home) + std::string(path.substr(1));
  }
  return std::string(path);
}

bool plain_ascii(std::string_view text) {
  for (const char c : text)
    if (c < ' ' || c > '~') return false;
  return true;
}

}  // namespace loop
