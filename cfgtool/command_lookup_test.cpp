/*
 * Tests the lookup rules against a made-up Windows machine, so no result depends on the disk of
 * the system that runs them. One table feeds command lines to look_up_program, whose questions
 * about files are answered from a fixed set of names; the other feeds entry paths to
 * entry_directory for both interpreters. Checks are EXPECTs labelled with their input, so one run
 * shows each row that fails.
 */
#include "cfgtool/command_lookup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

namespace {

using cfgtool::Interpreter;
using Outcome = cfgtool::ProgramLookup::Outcome;

std::string lower(std::string text) {
  // The lambda takes an unsigned char because std::tolower is undefined for a negative value,
  // which a plain char above 127 can be.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A Windows machine's files, whose names match in any case.
struct WindowsFiles {
  // These must stay in lower case: only the path asked about is lowered, so a capital here would
  // never match.
  std::set<std::string> files = {"c:\\windows\\system32\\ping.exe", "c:\\windows\\system32\\xcopy.exe",
                                 "c:\\windows\\notepad.exe", "c:\\menu\\apps\\mybat.cmd", "c:\\tools\\run.bat"};
  cfgtool::IsProgram is_program() {
    // Holds a pointer to this object, which must therefore outlive the function it returns.
    return [this](const std::string& path) { return files.contains(lower(path)); };
  }
};

TEST(CommandLookup, CmdFindsWhatCmdRunsAndOnlyThat) {
  // The empty entry must be passed over, and the last needs its quotes dropped and its backslash
  // not doubled: the set compares whole paths.
  const cfgtool::SearchPath search{
      .path = "C:\\windows\\system32;;\"C:\\windows\\\"", .extensions = ".COM;.EXE;.BAT;.CMD", .source = "test"};
  const struct {
    const char* line;
    Outcome outcome;
    // The word as typed, not the file found: "PING" keeps its case and "xcopy/?" ends at the
    // slash.
    const char* word;
  } cases[] = {
      {"ping", Outcome::found, "ping"},
      {"ping.exe -n 1 host", Outcome::found, "ping.exe"},
      {"PING", Outcome::found, "PING"},
      {"notepad", Outcome::found, "notepad"},  // in a quoted PATH entry
      {"start notepad", Outcome::not_checked, "start"},
      {"cls", Outcome::not_checked, "cls"},
      {"@echo.", Outcome::not_checked, "echo."},
      {"cd.. & dir", Outcome::not_checked, "cd.."},
      {"xcopy /?", Outcome::found, "xcopy"},
      {"xcopy/?", Outcome::found, "xcopy"},
      {"mybat", Outcome::found, "mybat"},  // the entry's folder first, as cmd looks
      {"mybat.cmd arg", Outcome::found, "mybat.cmd"},
      {"C:\\windows\\system32\\nosuch.exe", Outcome::not_a_program, "C:\\windows\\system32\\nosuch.exe"},
      {"C:\\windows\\system32\\ping", Outcome::found, "C:\\windows\\system32\\ping"},
      {"..\\tools\\run", Outcome::not_a_program, "..\\tools\\run"},
      {"\\tools\\run.bat", Outcome::not_a_program, "\\tools\\run.bat"},
      {"nosuch", Outcome::not_on_path, "nosuch"},
      {"notepad.txt", Outcome::not_on_path, "notepad.txt"},
      {"%EDITOR% x", Outcome::not_checked, "%EDITOR%"},
      {"   ", Outcome::not_checked, ""},
  };
  WindowsFiles machine;
  for (const auto& c : cases) {
    // No PATH entry holds mybat.cmd, so "mybat" is found only through the directory given here.
    const cfgtool::ProgramLookup got =
        cfgtool::look_up_program(Interpreter::cmd, c.line, "C:\\menu\\apps", search, machine.is_program());
    EXPECT_EQ(got.outcome, c.outcome) << c.line;
    EXPECT_EQ(got.word, c.word) << c.line;
  }
  // Without PATHEXT cmd tries its own four.
  EXPECT_EQ(cfgtool::look_up_program(Interpreter::cmd, "run", "C:\\tools", {.path = "", .extensions = "", .source = ""},
                                     machine.is_program())
                .outcome,
            Outcome::found);
}

TEST(CommandLookup, EntryDirectoriesByEachInterpretersRules) {
  const struct {
    Interpreter rules;
    const char* path;
    std::optional<std::string> directory;
  } cases[] = {
      {Interpreter::cmd, "", "C:\\menu"},
      {Interpreter::cmd, "   ", "C:\\menu"},
      {Interpreter::cmd, "  D:\\work", "D:\\work"},  // cd /d leaves the blanks out
      {Interpreter::cmd, "apps", "C:\\menu\\apps"},
      {Interpreter::cmd, "\\\\server\\share", "\\\\server\\share"},
      {Interpreter::cmd, "%USERPROFILE%\\x", std::nullopt},
      {Interpreter::cmd, "~", "C:\\menu\\~"},
      {Interpreter::posix_shell, "~/work", std::nullopt},
      {Interpreter::posix_shell, "apps", "C:\\menu/apps"},
      {Interpreter::posix_shell, "/srv", "/srv"},
  };
  // The shell rows get the same menu directory, hence the mixed "C:\menu/apps": only the separator
  // added differs.
  for (const auto& c : cases) EXPECT_EQ(cfgtool::entry_directory(c.rules, c.path, "C:\\menu"), c.directory) << c.path;
}

}  // namespace
