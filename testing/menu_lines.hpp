#pragma once
// Where each item of menu.cfg lies, counted as the file's lines from 1, and the
// file cut into its lines.

#include <string>
#include <vector>

namespace testing_support {

// Five title lines, then per menu its name, ten entry names, ten paths and ten programs.
constexpr int menu_line(int m) { return 6 + 31 * (m - 1); }
constexpr int name_line(int m, int e) { return menu_line(m) + e; }
constexpr int path_line(int m, int e) { return menu_line(m) + 10 + e; }
constexpr int program_line(int m, int e) { return menu_line(m) + 20 + e; }

// The file's lines without their CR LF.
inline std::vector<std::string> lines(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    out.push_back(bytes.substr(start, end - start));
  if (start < bytes.size()) out.push_back(bytes.substr(start));
  return out;
}

}  // namespace testing_support
