/*
 * Turns an entry's path and program into the text of a small batch script, and tells beforehand
 * why an entry would not survive that. launch_script copies both texts unchecked, so
 * launch_refusal has to be asked first. The length check counts the same constants the script is
 * built from, so the two must change together.
 */
#include "mainscreen/launch.hpp"

#include <algorithm>
#include <cstddef>

namespace mainscreen {

namespace {

constexpr std::string_view echo_off = "@ECHO OFF";
constexpr std::string_view change_directory = "cd ";

// Bytes 0-31 and 127: a CR or LF ends the script's line early, and the rest
// would run as a line of its own.
bool holds_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, a byte from 128 up would be negative and count as below 32 without the
    // cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 32 || byte == 127;
  });
}

}  // namespace

std::string launch_script(std::string_view path, std::string_view program) {
  constexpr std::string_view line_end = "\r\n";
  std::string script(echo_off);
  script += line_end;
  script += path.substr(0, 2);
  script += line_end;
  script += change_directory;
  script += path;
  script += line_end;
  script += program;
  script += line_end;
  return script;
}

std::size_t longest_launch_line(std::string_view path, std::string_view program) {
  // The drive line has at most two characters, so it never wins. A path of 20 characters gives 23;
  // 9 is the least result.
  return std::max({echo_off.size(), change_directory.size() + path.size(), program.size()});
}

std::optional<LaunchRefusal> launch_refusal(std::string_view path, std::string_view program, std::size_t longest) {
  const char* field = holds_control_character(path) ? "path" : holds_control_character(program) ? "program" : nullptr;
  if (field != nullptr)
    return LaunchRefusal{"control-character", std::string("This entry cannot run: its ") + field +
                                                  " holds a control character (a line break, a tab, ...). Mend it in "
                                                  "the editor."};
  if (longest_launch_line(path, program) > longest)
    return LaunchRefusal{"too-long",
                         "This entry is too long to run: lines of at most " + std::to_string(longest) + " characters."};
  return std::nullopt;
}

}  // namespace mainscreen
