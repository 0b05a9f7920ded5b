#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cfgtool/setting.hpp"

namespace cfgtool {

namespace {

// A login's PATH where /etc/login.defs does not set one: login's and sshd's own.
constexpr const char* login_default_path = "/usr/local/bin:/usr/bin:/bin:/usr/games";

// The PATH login gives a user who is not root, from its ENV_PATH line.
std::optional<std::string> login_defs_path() {
  std::ifstream defs("/etc/login.defs");
  std::string line;
  while (std::getline(defs, line)) {
    std::istringstream words(line);
    std::string key;
    std::string value;
    if (!(words >> key >> value) || key != "ENV_PATH") continue;
    if (value.starts_with("PATH=")) value.erase(0, 5);
    if (!value.empty()) return value;
  }
  return std::nullopt;
}

class SystemProbe final : public SettingProbe {
 public:
  PathFacts facts(const std::string& path) override {
    struct stat info {};
    // Every failure, a parent directory that may not be searched included, looks like a missing
    // path.
    if (::stat(path.c_str(), &info) != 0) return {};
    PathFacts facts;
    facts.type = S_ISREG(info.st_mode)   ? PathFacts::Type::file
                 : S_ISDIR(info.st_mode) ? PathFacts::Type::directory
                                         : PathFacts::Type::other;
    facts.mode = info.st_mode & 07777;
    facts.uid = info.st_uid;
    facts.gid = info.st_gid;
    // Judged for the effective user; a directory that may be searched passes too.
    facts.executable = ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
    return facts;
  }

  Interpreter interpreter() override { return Interpreter::posix_shell; }

  // As zmenu-loop makes it: the login's PATH, after the folder of the menu's
  // own helpers (format) beside the installed programs.
  SearchPath users_path() override {
    const std::optional<std::string> defs = login_defs_path();
    SearchPath search{.path = defs.value_or(login_default_path),
                      .extensions = {},
                      .source = defs ? "a login's, from /etc/login.defs, as zmenu-loop gives it"
                                     : "a login's default, as zmenu-loop gives it"};
    std::error_code error;
    const std::filesystem::path helpers =
        std::filesystem::canonical("/proc/self/exe", error).parent_path().parent_path() / "lib/zmenu/bin";
    if (!error && std::filesystem::is_directory(helpers, error)) search.path = helpers.string() + ":" + search.path;
    return search;
  }
};

}  // namespace

std::unique_ptr<SettingProbe> system_probe() { return std::make_unique<SystemProbe>(); }

}  // namespace cfgtool
