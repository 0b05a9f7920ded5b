#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/process.hpp"
#include "platform/win32.hpp"

namespace platform {

void prepare_process() {}

void end_by_signal(int) { ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT)); }

// main()'s argv is in the ANSI code page, which lacks most characters: the
// wide command line has them all.
std::vector<std::string> program_arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return {argv + (argc > 0 ? 1 : 0), argv + argc};
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(win32::narrow(wide[i], CP_UTF8));
  ::LocalFree(wide);
  return arguments;
}

}  // namespace platform
