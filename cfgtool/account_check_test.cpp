/*
 * Runs the account check against a fake system held in maps, so that a way out of the locked-down
 * menu can be set up without a real user or sshd. FakeProbe starts as an account that gives no
 * findings; a test changes some of its fields and then calls checked(). The findings become lines
 * of severity and message in summary(), compared whole where the exact list matters and through
 * holds() where a part is enough. The last test needs no probe: it saves a menu to memory, checks
 * it and looks at the programs taken from the report.
 */
#include "cfgtool/account_check.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cfgtool/commands.hpp"
#include "config/menu_config.hpp"
#include "testing/memory_files.hpp"

namespace {

using Type = cfgtool::PathFacts::Type;
using Severity = cfgtool::Finding::Severity;

// The user and its primary group share a number, but one is compared as a uid and the other as a
// gid. The separate staff group is there to test write access that comes through a secondary
// group.
constexpr unsigned ann = 1000;
constexpr unsigned ann_group = 1000;
constexpr unsigned staff = 50;

// Root owns the path unless a test says otherwise. Whatever is not a directory is marked
// executable whatever its mode, so a 0644 start-up file is too.
cfgtool::PathFacts owned(Type type, unsigned mode, unsigned uid = 0, unsigned gid = 0) {
  // Fields not named here keep the defaults of PathFacts.
  return {.type = type, .mode = mode, .uid = uid, .gid = gid, .executable = type != Type::directory};
}

// The settings sshd -T gives for the menu's Match block as the manual has it.
constexpr const char* safe_sshd =
    "forcecommand /usr/bin/zmenu-loop --disable=all /srv/menu\n"
    "permituserrc no\n"
    "disableforwarding yes\n"
    "allowtcpforwarding yes\n"
    "x11forwarding no\n"
    "permittunnel no\n"
    "permituserenvironment no\n";

// An account locked down as it should be: dash as its shell, a home and
// start-up files that are root's.
class FakeProbe final : public cfgtool::AccountProbe {
 public:
  // Nothing in this tree is ann's or writable by her groups, and her home holds no start-up files.
  // A case that wants a finding has to open one of these paths or add another.
  FakeProbe() {
    paths = {{"/", owned(Type::directory, 0755)},        {"/bin", owned(Type::directory, 0755)},
             {"/bin/sh", owned(Type::file, 0755)},       {"/bin/bash", owned(Type::file, 0755)},
             {"/usr/bin/dash", owned(Type::file, 0755)}, {"/home", owned(Type::directory, 0755)},
             {"/home/ann", owned(Type::directory, 0755)}};
    // /bin/sh stands in both maps: facts() describes it as the file it leads to, while resolved()
    // gives the name dash, by which the shell is recognised.
    links = {{"/bin/sh", "/usr/bin/dash"}};
  }

  std::optional<cfgtool::Account> account(const std::string& name) override {
    // Any other name is an unknown user, which check_account turns into a CommandError.
    if (name != "ann") return std::nullopt;
    return the_account;
  }
  cfgtool::PathFacts facts(const std::string& path) override {
    const auto found = paths.find(path);
    // A path that was not listed gets a default PathFacts, which in these tests stands for a file
    // that is not there, such as ~/.bashrc in a fresh probe.
    return found == paths.end() ? cfgtool::PathFacts{} : found->second;
  }
  std::string resolved(const std::string& path) override {
    const auto found = links.find(path);
    return found == links.end() ? path : found->second;
  }
  std::string file_start(const std::string& path) override {
    const auto found = scripts.find(path);
    return found == scripts.end() ? "" : found->second;
  }
  cfgtool::SshdAnswer sshd_settings(const cfgtool::SshdQuery& query) override {
    // The query is kept so that a test can see whom sshd was asked about; the answer is the same
    // for every query.
    asked = query;
    return sshd;
  }

  // Because staff is among the groups, a path with gid 50 and the group write bit is open to ann
  // although it is root's.
  cfgtool::Account the_account{
      .name = "ann", .uid = ann, .groups = {ann_group, staff}, .home = "/home/ann", .shell = "/bin/sh"};
  std::map<std::string, cfgtool::PathFacts> paths;
  std::map<std::string, std::string> links;
  std::map<std::string, std::string> scripts;
  cfgtool::SshdAnswer sshd{true, safe_sshd};
  cfgtool::SshdQuery asked;
};

// The query keeps its default address and names no configuration file. The probe is taken by
// reference, so a test can read probe.asked afterwards.
std::vector<cfgtool::AccountFinding> checked(FakeProbe& probe, const std::vector<cfgtool::MenuProgram>& programs = {}) {
  return cfgtool::check_account(probe, cfgtool::SshdQuery{.user = "ann"}, programs);
}

// The findings as "error: the start of its message".
std::vector<std::string> summary(const std::vector<cfgtool::AccountFinding>& findings) {
  std::vector<std::string> out;
  // Whatever is not an error is labelled a warning here.
  for (const auto& f : findings)
    out.push_back(std::string(f.severity == Severity::error ? "error: " : "warning: ") + f.message);
  return out;
}

// True when one line contains the text anywhere, so a test can look for a part of a message
// without fixing its order among the others.
bool holds(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

TEST(AccountCheck, TheAccountOfTheManualHasNoWayOut) {
  FakeProbe probe;
  // less and top stay silent only because the home is root's with mode 0755: ann cannot create the
  // files they would read. The strict check below also rules out warnings.
  const auto findings = checked(probe, {{"menu 1 entry 1", "less"}, {"menu 1 entry 2", "top"}});
  EXPECT_TRUE(findings.empty()) << ::testing::PrintToString(summary(findings));
  EXPECT_TRUE(cfgtool::account_holds(findings, true));
  EXPECT_EQ(cfgtool::format_account("ann", findings), "user ann: no way out found\n");
  EXPECT_EQ(probe.asked.user, "ann");
}

TEST(AccountCheck, EachWayOutIsAnErrorWithItsMend) {
  const struct {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture and each works only on
    // the probe it is given.
    void (*change)(FakeProbe&);
    const char* message;  // a part of the one error found
    const char* mend;     // a part of its mend
  } cases[] = {
      {"bash as the login shell, in a home the user owns",
       [](FakeProbe& p) {
         p.the_account.shell = "/bin/bash";
         // No ~/.bashrc exists here. Owning the home is enough, since ann can then create the
         // file.
         p.paths["/home/ann"] = owned(Type::directory, 0755, ann, ann_group);
       },
       "reads ~/.bashrc before sshd's forced command, and ann may write ~/.bashrc", "usermod -s /bin/sh ann"},
      {"/bin/sh that is bash",
       [](FakeProbe& p) {
         // The shell's name is still /bin/sh, but the link decides what it is. The mend has to
         // name /bin/dash, because moving the user to /bin/sh would leave bash in place.
         p.links["/bin/sh"] = "/bin/bash";
         p.paths["/home/ann/.bashrc"] = owned(Type::file, 0644, ann);
       },
       "reads ~/.bashrc", "usermod -s /bin/dash ann"},
      {"a .bashrc of the user's group",
       [](FakeProbe& p) {
         p.the_account.shell = "/bin/bash";
         // Root owns the file, but mode 0664 with gid 50 lets ann write it as a member of staff.
         p.paths["/home/ann/.bashrc"] = owned(Type::file, 0664, 0, staff);
       },
       "ann may write ~/.bashrc", "usermod -s"},
      {"zsh and a ~/.zshenv it may make in a directory of its group",
       [](FakeProbe& p) {
         p.the_account.shell = "/usr/bin/zsh";
         // The file itself is absent; mode 0775 on a directory of group staff is what allows ann
         // to make it.
         p.paths["/home/ann"] = owned(Type::directory, 0775, 0, staff);
       },
       "~/.zshenv", "usermod -s /bin/sh ann"},
      {"a login shell the user may replace",
       [](FakeProbe& p) {
         p.the_account.shell = "/home/ann/bin/menu";
         p.paths["/home/ann/bin"] = owned(Type::directory, 0755, ann);
         // The script is root's and not writable by ann, but its directory is hers, so she can
         // remove it and put another in its place.
         p.paths["/home/ann/bin/menu"] = owned(Type::file, 0755);
         p.scripts["/home/ann/bin/menu"] = "#!/bin/sh";
       },
       "the login shell /home/ann/bin/menu is ann's to change", "chown root: /home/ann/bin/menu"},
      {"no forced command",
       [](FakeProbe& p) { p.sshd.text = "permituserrc no\ndisableforwarding yes\nforcecommand none\n"; },
       "sshd forces no command on ann", "ForceCommand zmenu-loop --disable=all"},
      {"a forced loop with the shell on",
       [](FakeProbe& p) {
         // The option is there but turns off editors only, so finding --disable= in the command is
         // not enough; its value counts.
         p.sshd.text =
             "forcecommand /usr/bin/zmenu-loop --disable=editors /srv/menu\npermituserrc no\ndisableforwarding yes\n";
       },
       "leaves the menu's shell on", "--disable=all"},
      {"~/.ssh/rc the user may make",
       [](FakeProbe& p) {
         p.sshd.text = std::string(safe_sshd) + "permituserrc yes\n";
         // The erased line is 16 characters with its line feed. Without the removal the text would
         // hold both values of the same key.
         p.sshd.text.erase(p.sshd.text.find("permituserrc no\n"), 16);
         // Only ~/.ssh is ann's while the home stays root's, so the rc file is reachable through
         // that one directory.
         p.paths["/home/ann/.ssh"] = owned(Type::directory, 0700, ann);
       },
       "sshd runs ~/.ssh/rc before the forced command, and ann may write it", "PermitUserRC no"},
      {"forwarding",
       [](FakeProbe& p) {
         // DisableForwarding must be no for the single settings to matter: safe_sshd has
         // allowtcpforwarding yes and still passes, because disableforwarding yes overrides it.
         // Only the setting left open is named in the message. The forced loop uses
         // --disable=shell, which must not bring an error of its own ahead of this one.
         p.sshd.text =
             "forcecommand zmenu-loop --disable=shell /srv/menu\npermituserrc no\ndisableforwarding "
             "no\nallowtcpforwarding local\nallowstreamlocalforwarding no\nx11forwarding no\n";
       },
       "forward past the menu (allowtcpforwarding local)", "DisableForwarding yes"},
      {"a tunnel",
       [](FakeProbe& p) {
         // disableforwarding stays yes in this text and the tunnel is still expected as an error,
         // so the two settings are judged separately.
         p.sshd.text = std::string(safe_sshd) + "permittunnel point-to-point\n";
         p.sshd.text.erase(p.sshd.text.find("permittunnel no\n"), 16);
       },
       "open a tunnel device", "PermitTunnel no"},
      {"the user's environment",
       [](FakeProbe& p) {
         p.sshd.text = std::string(safe_sshd) + "permituserenvironment yes\n";
         p.sshd.text.erase(p.sshd.text.find("permituserenvironment no\n"), 25);
       },
       "~/.ssh/environment", "PermitUserEnvironment no"},
  };
  for (const auto& c : cases) {
    // A fresh probe for each case keeps one change from leaking into the next.
    FakeProbe probe;
    c.change(probe);
    const auto findings = checked(probe);
    const auto lines = summary(findings);
    // The message may be in any finding, but the mend is compared with the first error alone, so
    // the error a case is about has to come first. The assertion below guards the call to front().
    std::vector<cfgtool::AccountFinding> errors;
    for (const auto& f : findings)
      if (f.severity == Severity::error) errors.push_back(f);
    ASSERT_FALSE(errors.empty()) << c.name;
    EXPECT_TRUE(holds(lines, c.message)) << c.name << ": " << ::testing::PrintToString(lines);
    EXPECT_NE(errors.front().mend.find(c.mend), std::string::npos) << c.name << ": " << errors.front().mend;
    EXPECT_FALSE(cfgtool::account_holds(findings)) << c.name;
  }
}

TEST(AccountCheck, AWritableHomeOpensTheMenuProgramsStartupFiles) {
  FakeProbe probe;
  // Owning the home gives one error for the home itself and one for each program with start-up
  // files there. less is started by two entries, once with its full path, and is reported once
  // under the first of them; df reads no such file and is not mentioned.
  probe.paths["/home/ann"] = owned(Type::directory, 0755, ann, ann_group);
  const auto lines = summary(checked(probe, {{"menu 1 entry 1", "/usr/bin/less"},
                                             {"menu 1 entry 2", "git"},
                                             {"menu 2 entry 1", "less"},
                                             {"menu 2 entry 2", "df"}}));
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "error: ann may write the home /home/ann: they can make the start-up files their login shell and "
                "the menu's programs read, and ~/.ssh/rc, whatever the menu allows (an editor or a download is "
                "enough)",
                "error: menu 1 entry 1 runs less, which reads ~/.lesskey and ~/.config/lesskey (its #env "
                "section sets SHELL, LESSOPEN and less's other variables), and ann may write them",
                "error: menu 1 entry 2 runs git, which reads ~/.gitconfig and ~/.config/git/config "
                "(core.pager, core.fsmonitor and aliases with ! run commands), and ann may write them"}));
}

TEST(AccountCheck, OnlyTheStartupFilesTheUserMayChangeAreNamed) {
  FakeProbe probe;
  // A root home with one directory of the user's, and a sticky one where a file of root's cannot be replaced.
  probe.paths["/home/ann/.config"] = owned(Type::directory, 0755, ann);
  // With the sticky bit ann may add files to ~/.vim but not replace root's vimrc, so vim gives no
  // finding. For less only ~/.config/lesskey is named, since ~/.lesskey would lie in root's home.
  probe.paths["/home/ann/.vim"] = owned(Type::directory, 01777);
  probe.paths["/home/ann/.vim/vimrc"] = owned(Type::file, 0644);
  const auto lines = summary(checked(probe, {{"menu 1 entry 1", "less"}, {"menu 1 entry 2", "vim"}}));
  EXPECT_EQ(lines, (std::vector<std::string>{"error: menu 1 entry 1 runs less, which reads ~/.config/lesskey (its #env "
                                             "section sets SHELL, LESSOPEN and less's other variables), and ann may "
                                             "write it"}));
}

TEST(AccountCheck, WhatCannotBeKnownIsAWarning) {
  FakeProbe probe;
  probe.the_account.shell = "/usr/local/bin/oddshell";
  // When sshd gives no answer, the text is its reason, and the message repeats it in parentheses.
  probe.sshd = {false, "sshd: no hostkeys available -- exiting."};
  const auto findings = checked(probe);
  const auto lines = summary(findings);
  // Two warnings and no error: the account holds normally but not when strict.
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_TRUE(holds(lines, "warning: the login shell /usr/local/bin/oddshell is not one zmenu-cfg knows"));
  EXPECT_TRUE(holds(lines, "warning: sshd -T could not be asked (sshd: no hostkeys available -- exiting.)"));
  EXPECT_TRUE(cfgtool::account_holds(findings));
  EXPECT_FALSE(cfgtool::account_holds(findings, true));
  // A script whose interpreter is dash reads nothing; nologin refuses the forced command itself.
  FakeProbe wrapper;
  wrapper.the_account.shell = "/usr/local/bin/zmenu-locked";
  wrapper.paths["/usr/local/bin/zmenu-locked"] = owned(Type::file, 0755);
  // The first line names /bin/sh, which the probe's link leads to dash, so the unfamiliar name of
  // the script gives no warning.
  wrapper.scripts["/usr/local/bin/zmenu-locked"] = "#!/bin/sh";
  EXPECT_TRUE(checked(wrapper).empty()) << ::testing::PrintToString(summary(checked(wrapper)));
  // The manual's wrapper as the login shell: commands are refused, sftp is not; a forced command neither runs.
  wrapper.scripts["/usr/local/bin/zmenu-locked"] =
      "#!/bin/sh\nexec /usr/local/bin/zmenu-loop --disable=all \"$@\" /srv/menu\n";
  wrapper.sshd.text = "forcecommand none\npermituserrc no\ndisableforwarding yes\n";
  // For other shells a missing forced command is an error, as in the table above. Here it is a
  // warning, because the login shell itself runs the locked loop.
  const auto unforced = summary(checked(wrapper));
  ASSERT_EQ(unforced.size(), 1u) << ::testing::PrintToString(unforced);
  EXPECT_TRUE(holds(unforced,
                    "warning: sshd forces no command on ann: the login shell /usr/local/bin/zmenu-locked runs "
                    "the loop locked down and refuses commands, but sftp"));
  // The same wrapper turns into an error once a command is forced: sshd hands that command to the
  // login shell, and this one refuses it.
  wrapper.sshd.text = safe_sshd;
  EXPECT_TRUE(holds(summary(checked(wrapper)),
                    "error: the login shell /usr/local/bin/zmenu-locked refuses every "
                    "command, sshd's forced one too"));
  FakeProbe nologin;
  nologin.the_account.shell = "/usr/sbin/nologin";
  EXPECT_TRUE(holds(summary(checked(nologin)), "refuses every command"));
}

TEST(AccountCheck, AMissingUserOrANameThatWouldAddToSshdsQueryIsRefused) {
  FakeProbe probe;
  EXPECT_THROW(cfgtool::check_account(probe, cfgtool::SshdQuery{.user = "bob"}, {}), cfgtool::CommandError);
  // The user name becomes part of the comma-separated argument of sshd -C, where the rest of this
  // name would be read as another addr.
  EXPECT_THROW(cfgtool::check_account(probe, cfgtool::SshdQuery{.user = "ann,addr=10.0.0.1"}, {}),
               cfgtool::CommandError);
}

TEST(AccountCheck, TheMenuProgramsAreTheEntriesFirstWords) {
  config::MenuConfig config;
  // The assignment before the command is skipped, so the program is less and not LESS=-R.
  config.entry(1, 1) = {"Files", "", "LESS=-R less /srv/notes"};
  // Both sides of the pipe count, giving two programs under the same entry.
  config.entry(2, 1) = {"List", "", "ls -l | less"};
  config.entry(3, 10) = {"Top", "/", "top -d 5"};
  // A program named by a variable cannot be known from the text, so this entry adds nothing to the
  // list.
  config.entry(4, 2) = {"Odd", "", "$EDITOR x"};
  testing_support::MemoryFiles files;
  config::save(files, config, "menu.cfg");
  const auto programs = cfgtool::menu_programs(cfgtool::check(files.contents["menu.cfg"]));
  std::vector<std::string> got;
  for (const auto& p : programs) got.push_back(p.entry + ": " + p.program);
  EXPECT_EQ(got, (std::vector<std::string>{"menu 1 entry 1: less", "menu 2 entry 1: ls", "menu 2 entry 1: less",
                                           "menu 3 entry 10: top"}));
}

}  // namespace
