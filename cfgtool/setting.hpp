#pragma once
// The setting a menu.cfg works in, checked beside the file: menuio.dat, who
// may read and write the files and their directory, and whether the
// entries' directories and programs are there.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cfgtool/check.hpp"
#include "cfgtool/command_lookup.hpp"
#include "platform/files.hpp"

namespace cfgtool {

// What the check learns of a path, links followed.
struct PathFacts {
  enum class Type { missing, file, directory, other };

  Type type = Type::missing;
  std::optional<unsigned> mode;  // the permission bits, where the system has them
  unsigned uid = 0;
  unsigned gid = 0;
  bool executable = false;  // by the user who runs the check
};

// The system as the setting check sees it, replaced in tests.
class SettingProbe {
 public:
  virtual ~SettingProbe() = default;
  virtual PathFacts facts(const std::string& path) = 0;
  // The rules of the interpreter that runs the entries.
  virtual Interpreter interpreter() = 0;
  // The PATH the menu's users get from the loop, whoever runs the check.
  virtual SearchPath users_path() = 0;
};

// The running system's facts.
std::unique_ptr<SettingProbe> system_probe();

// Adds to the report of a menu.cfg what its setting holds for the users of
// the menu: menuio.dat beside it (there, a record zmenu can check, readable
// by whoever reads menu.cfg, a password in the clear), who besides the owner
// may write the files and the directory, and, for a file that loads,
// entries whose directory is missing, whose program is not on PATH (the
// users' PATH, or search_path when given), or whose program runs commands
// whatever the loop's lock-down environment says.
void check_setting(platform::FileSystem& files, SettingProbe& probe, const std::string& menu_cfg, CheckReport& report,
                   const std::optional<std::string>& search_path = std::nullopt);

}  // namespace cfgtool
