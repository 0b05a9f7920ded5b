#pragma once
// The launch script zmenu leaves, as the loop carries it out.

#include <optional>
#include <string>
#include <string_view>

namespace loop {

struct Launch {
  std::string directory;  // the entry's path, as written
  std::string program;    // the command line
};

// The directory and program of a script of four lines (LF or CR LF) whose
// third is "cd " and the path; lines 1 and 2 (echo off, the drive) mean
// nothing here. Nothing for any other shape.
std::optional<Launch> read_launch_script(std::string_view script);

// The path as users write it, made one the system takes: empty or blanks
// (as the editor stores an empty field) is the menu directory ".", "~" and
// "~/..." are in home (when one is given), "-" is the directory named "-".
std::string entry_directory(std::string_view path, std::string_view home);

// True for a text of printable ASCII only: the same in code page 850 and in
// any locale's character set.
bool plain_ascii(std::string_view text);

}  // namespace loop
