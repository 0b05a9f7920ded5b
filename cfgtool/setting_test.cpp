/*
 * Checks what cfgtool::check_setting adds to a report, with no real disk or system behind it. A
 * Setting holds file contents in memory and, apart from them, the facts a fake probe tells about
 * paths. A test changes one or both, lets cfgtool::check read the text of menu.cfg into a report,
 * and then hands that same report to check_setting, which appends its findings. What comes out is
 * compared as an ordered list, so the tests fix the order of the findings as well as their kinds.
 */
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

// Answers from plain fields that a test may change before it runs the check. The PATH is fixed, so
// its two folders have to agree with the program paths that Setting puts in the map.
class FakeProbe final : public cfgtool::SettingProbe {
 public:
  // A path that is not in the map gets default facts, whose type is missing. A test therefore
  // takes a file away by erasing its key. Keys are compared as exact strings, so "m/menu.cfg" must
  // be spelled just as the check asks for it.
  cfgtool::PathFacts facts(const std::string& path) override {
    const auto found = paths.find(path);
    return found == paths.end() ? cfgtool::PathFacts{} : found->second;
  }
  cfgtool::Interpreter interpreter() override { return rules; }
  cfgtool::SearchPath users_path() override {
    return {.path = "/usr/bin:/bin", .extensions = {}, .source = "the users'"};
  }

  std::map<std::string, cfgtool::PathFacts> paths;
  cfgtool::Interpreter rules = cfgtool::Interpreter::posix_shell;
};

// The executable flag is given apart from the mode: file(0755) alone is not executable to the
// check, so programs pass true as the fourth argument. The owner and group default to 0, root's.
cfgtool::PathFacts file(unsigned mode, unsigned uid = 0, unsigned gid = 0, bool executable = false) {
  return {.type = Type::file, .mode = mode, .uid = uid, .gid = gid, .executable = executable};
}
cfgtool::PathFacts directory(unsigned mode) {
  return {.type = Type::directory, .mode = mode, .uid = 0, .gid = 0, .executable = true};
}

// A shared menu as root makes it: both files 0644 in a directory of 0755.
struct Setting {
  // Saves through the program's own writers, so both files have the format that the check reads.
  // The entry runs vi with -Z because plain vi would add a runs_commands finding to the tests that
  // compare whole lists.
  Setting() {
    config::MenuConfig config;
    config.entry(1, 1) = {"Editor", "", "vi -Z notes"};
    config::save(files, config, "m/menu.cfg");
    password::StoredPassword stored;
    stored.change(files, "secret", "m/menuio.dat");
    // Modes and existence come from here, contents from the files above, and nothing keeps the two
    // in step. A test that removes a file has to remove it from both, as the "missing" case does.
    probe.paths = {{"m/menu.cfg", file(0644)},
                   {"m/menuio.dat", file(0644)},
                   {"m", directory(0755)},
                   {"/usr/bin/vi", file(0755, 0, 0, true)},
                   {"/bin/ls", file(0755, 0, 0, true)},
                   {"/usr/bin/mutt", file(0755, 0, 0, true)},
                   {"/bin/ed", file(0755, 0, 0, true)},
                   {"/srv", directory(0755)}};
  }

  // The order matters: check makes the report from the text, and check_setting adds to it. With no
  // search_path, programs are looked for on the probe's PATH.
  cfgtool::CheckReport report(const std::optional<std::string>& search_path = std::nullopt) {
    cfgtool::CheckReport report = cfgtool::check(files.contents["m/menu.cfg"], "m/menu.cfg");
    cfgtool::check_setting(files, probe, "m/menu.cfg", report, search_path);
    return report;
  }

  // Leaves out lines and messages, which some tests check on their own. An empty file name stands
  // for menu.cfg itself, as in the others_write case, while other findings name their file or
  // directory.
  std::vector<std::pair<Kind, std::string>> findings() {
    const cfgtool::CheckReport report = this->report();
    std::vector<std::pair<Kind, std::string>> got;
    for (const cfgtool::Finding& f : report.findings) got.emplace_back(f.kind, f.file);
    return got;
  }

  // Changes an entry of menu 2 by loading and saving the whole configuration, so entry 1 of menu 1
  // stays and several calls add up.
  void set_entry(const config::Entry& entry, int number = 3) {
    config::MenuConfig config = config::load(files, "m/menu.cfg");
    config.entry(2, number) = entry;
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

// A group-writable menu changes hands at each member's save: the note says so.
TEST(SettingCheck, AGroupWritableMenuIsNotedAsOneUsersFileThatChangesHands) {
  // The finding at index 0 is the usual note on the readable record, so the one under test is at
  // index 1. The size is asserted first because the indexing would otherwise run past the end.
  Setting setting;
  setting.probe.paths["m/menu.cfg"] = file(0664, 4242, 50);
  cfgtool::CheckReport report = cfgtool::check(setting.files.contents["m/menu.cfg"], "m/menu.cfg");
  cfgtool::check_setting(setting.files, setting.probe, "m/menu.cfg", report);
  ASSERT_EQ(report.findings.size(), 2u);
  EXPECT_EQ(report.findings[1].kind, Kind::group_writes);
  EXPECT_NE(report.findings[1].message.find("belongs to one user (4242)"), std::string::npos)
      << report.findings[1].message;
  EXPECT_NE(report.findings[1].message.find("each member's save makes it that member's"), std::string::npos);
}

TEST(SettingCheck, ThePasswordFileAndWhoMayReadAndWrite) {
  const struct {
    const char* name;
    // A plain function pointer, so the lambdas capture nothing and can change only the Setting
    // they are given.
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
         // Members of group 50 may read menu.cfg, but menuio.dat lets in only its owner and group
         // 0. Someone can thus open the menu and not its password file, which is reported as
         // hidden.
         s.probe.paths["m/menu.cfg"] = file(0640, 0, 50);
         s.probe.paths["m/menuio.dat"] = file(0640, 0, 0);
       },
       {{Kind::password_file_hidden, "m/menuio.dat"}}},
      {"both 0640 in one group",
       [](Setting& s) {
         // With the same group on both files, whoever reads one reads the other. As the last digit
         // of 0640 is 0, others read neither, and even the usual note on the readable record goes
         // away.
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
         // The clear password is still reported here, but as plain_password and not
         // plain_password_readable, since 0600 leaves user 1000 as the only reader.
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
      {"a lock file as a save makes it",
       [](Setting& s) { s.probe.paths["m/menu.cfg.lock"] = file(0200); },
       {{Kind::record_readable, "m/menuio.dat"}}},
      {"a lock file another user planted",
       [](Setting& s) { s.probe.paths["m/menu.cfg.lock"] = file(0200, 1002, 1002); },
       {{Kind::record_readable, "m/menuio.dat"}, {Kind::lock_file_refused, "m/menu.cfg.lock"}}},
      {"a lock file that others may write",
       [](Setting& s) { s.probe.paths["m/menuio.dat.lock"] = file(0222); },
       {{Kind::record_readable, "m/menuio.dat"}, {Kind::lock_file_refused, "m/menuio.dat.lock"}}},
      {"a member's lock file of a group-writable menu.cfg",
       [](Setting& s) {
         // The lock belongs to 1001 and menu.cfg to 1000, yet no lock_file_refused is expected,
         // because group 50 may write menu.cfg. In the case of the planted lock, menu.cfg is 0644
         // and the foreign owner is refused.
         s.probe.paths["m/menu.cfg"] = file(0664, 1000, 50);
         s.probe.paths["m/menu.cfg.lock"] = file(0220, 1001, 50);
       },
       {{Kind::record_readable, "m/menuio.dat"}, {Kind::group_writes, ""}}},
      {"others write the directory",
       [](Setting& s) { s.probe.paths["m"] = directory(0777); },
       {{Kind::record_readable, "m/menuio.dat"}, {Kind::shared_directory, "m"}}},
      {"others add to a sticky directory",
       [](Setting& s) { s.probe.paths["m"] = directory(01777); },
       {{Kind::record_readable, "m/menuio.dat"}, {Kind::shared_directory, "m"}}},
  };
  for (const auto& c : cases) {
    // A new Setting for each case, so that no change leaks into the next one.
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
    // The file still exists with mode 0644 for the probe; only reading it fails. Lacking
    // permission may concern just the user who runs the check, so that message ends in "for you",
    // while a device error does not.
    setting.files.refusals["m/menuio.dat"] = code;
    cfgtool::CheckReport report = cfgtool::check(setting.files.contents["m/menu.cfg"], "m/menu.cfg");
    cfgtool::check_setting(setting.files, setting.probe, "m/menu.cfg", report);
    // The failure stands alone: with no contents read, there is no note on a readable record.
    ASSERT_EQ(report.findings.size(), 1u) << message;
    EXPECT_EQ(report.findings[0].kind, Kind::password_file_unreadable);
    EXPECT_EQ(report.findings[0].message, message);
  }
}

TEST(SettingCheck, EntriesWhoseDirectoryOrProgramIsMissingAreWarnedOf) {
  const struct {
    config::Entry entry;
    // The one finding expected besides the note on the record, or nothing where the entry passes.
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
      {{"x", "/srv", "/usr/bin/vi -Z"}, std::nullopt},
      {{"x", "/srv", "/usr/bin/vi"}, Kind::runs_commands},
      {{"x", "/srv", "TERM=vt100 mutt"}, Kind::runs_commands},
      {{"x", "/srv", "ls && vi -Z"}, std::nullopt},
      {{"x", "/srv", "ls | mutt -H -"}, Kind::runs_commands},
      {{"x", "/srv", "$PREP; mutt"}, Kind::runs_commands},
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

TEST(SettingCheck, AProgramThatRunsCommandsIsNamedWithItsEntryAndItsRestrictedForm) {
  Setting setting;
  setting.set_entry({"Notes", "/srv", "ed notes.txt"});
  cfgtool::CheckReport report = cfgtool::check(setting.files.contents["m/menu.cfg"], "m/menu.cfg");
  cfgtool::check_setting(setting.files, setting.probe, "m/menu.cfg", report);
  ASSERT_EQ(report.findings.back().kind, Kind::runs_commands);
  // The program of an entry is ten lines below its path: 50 + 10 = 60.
  EXPECT_EQ(report.findings.back().line, 16 + 31 + 3 + 10) << "menu 2 entry 3 program";
  EXPECT_NE(report.findings.back().message.find("menu 2 entry 3 runs 'ed'"), std::string::npos)
      << report.findings.back().message;
  EXPECT_NE(report.findings.back().message.find("restricted form is red"), std::string::npos)
      << report.findings.back().message;
}

TEST(SettingCheck, EntryWarningsComeInTheOrderOfTheirLines) {
  Setting setting;
  setting.set_entry({"x", "/srv", "frobnicate"}, 3);  // its program on line 60
  setting.set_entry({"y", "/nope", "ls"}, 4);         // its path on line 51
  std::vector<long> lines;
  // Keeps the findings on menu.cfg itself and drops the note on menuio.dat.
  for (const cfgtool::Finding& f : setting.report().findings)
    if (f.file.empty()) lines.push_back(f.line);
  // Going entry by entry would give 60 and then 51, so this holds only if the findings are ordered
  // by line.
  EXPECT_EQ(lines, (std::vector<long>{51, 60}));
}

TEST(SettingCheck, ProgramsAreLookedForOnTheUsersPathOrTheOneGivenAndTheReportSaysWhich) {
  Setting setting;
  setting.set_entry({"x", "/srv", "tool"});
  // Executable, but in a folder outside the users' PATH, so only the second report finds it.
  setting.probe.paths["/opt/bin/tool"] = file(0755, 0, 0, true);
  const auto not_found = [](const cfgtool::CheckReport& report) {
    std::vector<std::string> words;
    // Cuts the message before " of ", leaving words such as "the program 'tool'" without the entry
    // they belong to.
    for (const cfgtool::Finding& f : report.findings)
      if (f.kind == Kind::program_not_found) words.push_back(f.message.substr(0, f.message.find(" of ")));
    return words;
  };
  cfgtool::CheckReport report = setting.report();
  EXPECT_EQ(not_found(report), (std::vector<std::string>{"the program 'tool'"}));
  EXPECT_EQ(report.search_path, "/usr/bin:/bin (the users')");
  EXPECT_NE(cfgtool::format(report, "m/menu.cfg").find("PATH /usr/bin:/bin (the users')"), std::string::npos);

  // The given path replaces the users' PATH and does not add to it: tool is now found, but vi of
  // menu 1, in /usr/bin, no longer is.
  report = setting.report("/opt/bin");
  EXPECT_EQ(not_found(report), (std::vector<std::string>{"the program 'vi'"}));
  EXPECT_EQ(report.search_path, "/opt/bin (--path)");
}

TEST(SettingCheck, OnWindowsEntriesAreLookedForAsCmdLooks) {
  Setting setting;
  setting.probe.rules = cfgtool::Interpreter::cmd;
  setting.probe.paths["C:\\apps"] = directory(0755);
  // The name as cmd tries it (the fake's names match in one case only).
  setting.probe.paths["C:\\apps\\mybat.CMD"] = file(0755, 0, 0, true);
  // Found in the entry's own directory with .CMD added, although the fake's list of extensions is
  // empty. The cls of the next entry has no file at all and still gives no finding, being a
  // command of cmd itself.
  setting.set_entry({"x", "C:\\apps", "mybat arg"}, 3);
  setting.set_entry({"y", "C:\\apps", "cls"}, 4);
  setting.set_entry({"z", "C:\\apps", "C:\\windows\\nosuch.exe"}, 5);
  // vi of menu 1 is no program on Windows' PATH; nosuch.exe of 2.5 is not there.
  const Found want{
      {Kind::record_readable, "m/menuio.dat"}, {Kind::program_not_found, ""}, {Kind::program_not_found, ""}};
  EXPECT_EQ(setting.findings(), want);
  // The last finding is the one furthest down menu.cfg, so it belongs to entry 5 of menu 2 and not
  // to vi of menu 1.
  EXPECT_NE(setting.report().findings.back().message.find("'C:\\windows\\nosuch.exe' of menu 2 entry 5"),
            std::string::npos);
}

}  // namespace
