#include <windows.h>

#include <filesystem>

#include "cfgtool/setting.hpp"
#include "platform/win32.hpp"

namespace cfgtool {

namespace {

// The machine's own environment, which every logon starts from.
constexpr const wchar_t* machine_environment = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// A value of the machine's environment with its %VARIABLES% expanded, or
// nothing when it is not set.
std::optional<std::string> machine_variable(const wchar_t* name) {
  DWORD size = 0;
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, machine_environment, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, machine_environment, name, RRF_RT_REG_SZ, nullptr, value.data(), &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  value.resize(size / sizeof(wchar_t));
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  return platform::win32::narrow(value, CP_UTF8);
}

// Windows keeps who may read and write in access lists, not in mode bits:
// only what is there is told.
class SystemProbe final : public SettingProbe {
 public:
  PathFacts facts(const std::string& path) override {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(std::filesystem::u8path(path), error);
    PathFacts facts;
    if (error || !std::filesystem::exists(status)) return facts;
    facts.type = std::filesystem::is_regular_file(status) ? PathFacts::Type::file
                 : std::filesystem::is_directory(status)  ? PathFacts::Type::directory
                                                          : PathFacts::Type::other;
    facts.executable = facts.type == PathFacts::Type::file;
    return facts;
  }

  Interpreter interpreter() override { return Interpreter::cmd; }

  // The machine's PATH and PATHEXT, which every user's logon starts from
  // (a user's own PATH adds to it): not the PATH of whoever runs the check.
  SearchPath users_path() override {
    const std::optional<std::string> path = machine_variable(L"Path");
    const std::optional<std::string> extensions = machine_variable(L"PATHEXT");
    return {.path = path.value_or("C:\\Windows\\system32;C:\\Windows"),
            .extensions = extensions.value_or(""),
            .source = path ? "the machine's, which every logon starts from" : "Windows' default"};
  }
};

}  // namespace

std::unique_ptr<SettingProbe> system_probe() { return std::make_unique<SystemProbe>(); }

}  // namespace cfgtool
