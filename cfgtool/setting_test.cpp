#include "cfgtool/setting.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "config/menu_config.hpp"
#include "password/stored_password.hpp"
#include "testing/memory_files.hpp"

namespace {

using Kind = cfgtool::Finding::Kind;
using Type = cfgtool::PathFacts::Type;

class FakeProbe final : public cfgtool::SettingProbe {
 public:
  cfgtool::PathFacts facts(const std::string& path) override {
    const auto found = paths.find(path);
    return found == paths.end() ? cfgtool::PathFacts{} : found->second;
  }
  std::optional<std::string> environment(const std::string& name) override {
    if (name == "PATH") return "/usr/bin:/bin";
    return std::nullopt;
  }

  std::map<std::string, cfgtool::PathFacts> paths;
};

cfgtool::PathFacts file(unsigned mode, unsigned uid = 0, unsigned gid = 0, bool executable = false) {
  return {.type = Type::file, .mode = mode, .uid = uid, .gid = gid, .executable = executable};
}
cfgtool::PathFacts directory(unsigned mode) {
  return {.type = Type::directory, .mode = mode, .uid = 0, .gid = 0, .executable = true};
}

// A shared menu as root makes it: both files 0644 in a directory of 0755.
struct Setting {
  Setting() {
    config::MenuConfig config;
    config.entry(1, 1) = {"Editor", "", "vi notes"};
    config::save(files, config, "m/menu.cfg");
    password::StoredPassword stored;
    stored.change(files, "secret", "m/menuio.dat");
    probe.paths = {{"m/menu.cfg", file(0644)},
                   {"m/menuio.dat", file(0644)},
                   {"m", directory(0755)},
                   {"/usr/bin/vi", file(0755, 0, 0, true)},
                   {"/bin/ls", file(0755, 0, 0, true)},
                   {"/srv", directory(0755)}};
  }

  std::vector<std::pair<Kind, std::string>> findings() {
    cfgtool::CheckReport report = cfgtool::check(files.contents["m/menu.cfg"], "m/menu.cfg");
    cfgtool::check_setting(files, probe, "m/menu.cfg", report);
    std::vector<std::pair<Kind, std::string>> got;
    for (const cfgtool::Finding& f : report.findings) got.emplace_back(f.kind, f.file);
    return got;
  }

  void set_entry(const config::Entry& entry) {
    config::MenuConfig config = config::load(files, "m/menu.cfg");
    config.entry(2, 3) = entry;
    config::save(files, config, "m/menu.cfg");
  }

  testing_support::MemoryFiles files;
  FakeProbe probe;
};

using Found = std::vector<std::pair<Kind, std::string>>;

TEST(SettingCheck, ASharedMenuAsItShouldBeHasOnlyTheNoteOnTheReadableRecord) {
  Setting setting;
  EXPECT_EQ(setting.findings(), (Found{{Kind::record_readable, "m/menuio.dat"}}));
}

TEST(SettingCheck, ThePasswordFileAndWhoMayReadAndWrite) {
  const struct {
    const char* name;
    void (*change)(Setting&);
    Found found;
  } cases[] = {
      {"missing",
       [](Setting& s) { s.files.contents.erase("m/menuio.dat"), s.probe.paths.erase("m/menuio.dat"); },
       {{Kind::password_file_missing, "m/menuio.dat"}}},
      {"0600 beside a menu.cfg that all read",
       [](Setting& s) { s.probe.paths["m/menuio.dat"] = file(0600); },
       {{Kind::password_file_hidden, "m/menuio.dat"}}},
      {"0640 in another group than menu.cfg's",
       [](Setting& s) {
         s.probe.paths["m/menu.cfg"] = file(0640, 0, 50);
         s.probe.paths["m/menuio.dat"] = file(0640, 0, 0);
       },
       {{Kind::password_file_hidden, "m/menuio.dat"}}},
      {"both 0640 in one group",
       [](Setting& s) {
         s.probe.paths["m/menu.cfg"] = file(0640, 0, 50);
         s.probe.paths["m/menuio.dat"] = file(0640, 0, 50);
       },
       {}},
      {"empty",
       [](Setting& s) { s.files.contents["m/menuio.dat"] = ""; },
       {{Kind::password_file_unreadable, "m/menuio.dat"}}},
      {"saved with a byte-order mark",
       [](Setting& s) { s.files.contents["m/menuio.dat"] = "\xEF\xBB\xBFsecret\r\n"; },
       {{Kind::password_file_unreadable, "m/menuio.dat"}}},
      {"damaged record",
       [](Setting& s) { s.files.contents["m/menuio.dat"] = "yescrypt:$y$x\r\n"; },
       {{Kind::password_record_damaged, "m/menuio.dat"}}},
      {"plain and readable by all",
       [](Setting& s) { s.files.contents["m/menuio.dat"] = "secret\r\n"; },
       {{Kind::plain_password_readable, "m/menuio.dat"}}},
      {"plain and private to the one user",
       [](Setting& s) {
         s.files.contents["m/menuio.dat"] = "secret\r\n";
         s.probe.paths["m/menu.cfg"] = file(0600, 1000);
         s.probe.paths["m/menuio.dat"] = file(0600, 1000);
       },
       {{Kind::plain_password, "m/menuio.dat"}}},
      {"others write menu.cfg",
       [](Setting& s) { s.probe.paths["m/menu.cfg"] = file(0666); },
       {{Kind::record_readable, "m/menuio.dat"}, {Kind::others_write, ""}}},
      {"the group writes menuio.dat",
       [](Setting& s) { s.probe.paths["m/menuio.dat"] = file(0664); },
       {{Kind::record_readable, "m/menuio.dat"}, {Kind::group_writes, "m/menuio.dat"}}},
      {"others write the directory",
       [](Setting& s) { s.probe.paths["m"] = directory(0777); },
       {{Kind::record_readable, "m/menuio.dat"}, {Kind::shared_directory, "m"}}},
      {"others add to a sticky directory",
       [](Setting& s) { s.probe.paths["m"] = directory(01777); },
       {{Kind::record_readable, "m/menuio.dat"}, {Kind::shared_directory, "m"}}},
  };
  for (const auto& c : cases) {
    Setting setting;
    c.change(setting);
    EXPECT_EQ(setting.findings(), c.found) << c.name;
  }
}

TEST(SettingCheck, APasswordFileThatCannotBeReadSaysWhetherItIsOnlyForYou) {
  const std::pair<platform::ErrorCode, const char*> cases[] = {
      {platform::ErrorCode::permission_denied, "Permission denied: zmenu stops with it at every start for you"},
      {platform::ErrorCode::device_io, "Device I/O error: zmenu stops with it at every start"},
  };
  for (const auto& [code, message] : cases) {
    Setting setting;
    setting.files.refusals["m/menuio.dat"] = code;
    cfgtool::CheckReport report = cfgtool::check(setting.files.contents["m/menu.cfg"], "m/menu.cfg");
    cfgtool::check_setting(setting.files, setting.probe, "m/menu.cfg", report);
    ASSERT_EQ(report.findings.size(), 1u) << message;
    EXPECT_EQ(report.findings[0].kind, Kind::password_file_unreadable);
    EXPECT_EQ(report.findings[0].message, message);
  }
}

TEST(SettingCheck, EntriesWhoseDirectoryOrProgramIsMissingAreWarnedOf) {
  const struct {
    config::Entry entry;
    std::optional<Kind> found;
  } cases[] = {
      {{"x", "/srv", "ls -l"}, std::nullopt},
      {{"x", "   ", "FOO=1 ls"}, std::nullopt},  // blanks: the menu directory
      {{"x", "~/work", "ls"}, std::nullopt},     // each user's home: not known here
      {{"x", "~", "./run"}, std::nullopt},
      {{"x", "/srv", "cd /tmp && ls"}, std::nullopt},
      {{"x", "/srv", "$EDITOR notes"}, std::nullopt},
      {{"x", "/nope", "ls"}, Kind::missing_directory},
      {{"x", "C:\\DOS", "ls"}, Kind::missing_directory},
      {{"x", "/srv", "frobnicate --all"}, Kind::program_not_found},
      {{"x", "/srv", "./run.sh"}, Kind::program_not_found},
      {{"x", "/srv", "/usr/bin/vi"}, std::nullopt},
      {{"", "", ""}, std::nullopt},
  };
  for (const auto& c : cases) {
    Setting setting;
    setting.set_entry(c.entry);
    Found want{{Kind::record_readable, "m/menuio.dat"}};
    if (c.found) want.emplace_back(*c.found, "");
    EXPECT_EQ(setting.findings(), want) << c.entry.path << " | " << c.entry.program;
  }
  // A warning is placed on the line of its item and fails only a strict check.
  Setting setting;
  setting.set_entry({"x", "/nope", "ls"});
  cfgtool::CheckReport report = cfgtool::check(setting.files.contents["m/menu.cfg"], "m/menu.cfg");
  cfgtool::check_setting(setting.files, setting.probe, "m/menu.cfg", report);
  ASSERT_EQ(report.findings.back().kind, Kind::missing_directory);
  EXPECT_EQ(report.findings.back().line, 16 + 31 + 3) << "menu 2 entry 3 path";
  EXPECT_TRUE(report.as_intended());
  EXPECT_FALSE(report.as_intended(true));
}

}  // namespace
