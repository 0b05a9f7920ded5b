#include "mainscreen/launch.hpp"

namespace mainscreen {

std::string launch_script(std::string_view path, std::string_view program) {
  constexpr std::string_view line_end = "\r\n";
  std::string script = "@ECHO OFF";
  script += line_end;
  script += path.substr(0, 2);
  script += line_end;
  script += "cd ";
  script += path;
  script += line_end;
  script += program;
  script += line_end;
  return script;
}

}  // namespace mainscreen
