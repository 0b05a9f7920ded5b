/*
 * Composes the batch script that changes to a program's directory and starts it, and measures its
 * longest line from the same pieces.
 */
#include "mainscreen/launch.hpp"

#include <algorithm>

namespace mainscreen {

namespace {

constexpr std::string_view echo_off = "@ECHO OFF";
constexpr std::string_view change_directory = "cd ";

}  // namespace

std::string launch_script(std::string_view path, std::string_view program) {
  constexpr std::string_view line_end = "\r\n";
  std::string script(echo_off);
  script += line_end;
  // C:\TOOLS gives C: here, because cd alone does not switch the current drive.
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
  return std::max({echo_off.size(), change_directory.size() + path.size(), program.size()});
}

}  // namespace mainscreen
