#pragma once
// The launch script that the outer loop carries out.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mainscreen {

inline constexpr const char* launch_file_name = "mrun.bat";

// The four CR LF lines of the script: "@ECHO OFF", the drive (the path's
// first two characters), "cd " and the path, the program file; texts unchanged.
std::string launch_script(std::string_view path, std::string_view program);
// The length of the script's longest line, its line end left out.
std::size_t longest_launch_line(std::string_view path, std::string_view program);
// Why an entry cannot be launched: a line longer than the interpreter takes
// (longest), or a control character (CR, LF, ...) that would split or bend
// the script's lines. Empty when it can.
struct LaunchRefusal {
  std::string reason;   // for the log: too-long, control-character
  std::string message;  // for the message box
};
std::optional<LaunchRefusal> launch_refusal(std::string_view path, std::string_view program, std::size_t longest);

}  // namespace mainscreen
