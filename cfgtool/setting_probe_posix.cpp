/*
 * Answers the setting check's questions about a path on POSIX systems, with stat and faccessat.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cfgtool/setting.hpp"

namespace cfgtool {

namespace {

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
};

}  // namespace

std::unique_ptr<SettingProbe> system_probe() { return std::make_unique<SystemProbe>(); }

}  // namespace cfgtool
