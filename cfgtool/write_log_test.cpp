/*
 * Checks the lines WriteLog produces by running it against a recording log and comparing facility
 * and text in full. The cases cover writes, failures, dry runs, commands that only read, and
 * password checks.
 */
#include "cfgtool/write_log.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/recording_log.hpp"

namespace {

using platform::LogFacility;

// WriteLog adds neither user nor terminal itself, so this part of an expected line has to come
// from the log it writes to.
const std::string session = "user=tester tty=/dev/pts/9";

// The file= of a line: the path from the current directory, made whole.
std::string file_here(const std::string& relative) {
  // The path goes through platform::log_value so that one with a space, as in "my menu/menu.cfg",
  // is expected in the form the log gives such values.
  return "file=" + platform::log_value((std::filesystem::current_path() / relative).lexically_normal().string());
}

// The import case passes sub/../menu.cfg and expects the plain menu.cfg path, which pins the
// normalising; the password case pins the AuthPriv facility.
TEST(WriteLog, EachWriteNamesItsCommandTheWholePathAndWhetherItChanged) {
  struct Case {
    const char* command;
    const char* path;
    bool changed;
    LogFacility facility;
    std::string line;
  };
  const Case cases[] = {
      {"set", "menu.cfg", true, LogFacility::User, "set " + session + " " + file_here("menu.cfg") + " result=changed"},
      {"import", "sub/../menu.cfg", false, LogFacility::User,
       "import " + session + " " + file_here("menu.cfg") + " result=unchanged"},
      {"new", "my menu/menu.cfg", true, LogFacility::User,
       "new " + session + " " + file_here("my menu/menu.cfg") + " result=changed"},
      {"password", "menuio.dat", true, LogFacility::AuthPriv,
       "password " + session + " " + file_here("menuio.dat") + " result=changed"},
  };
  for (const Case& c : cases) {
    testing_support::RecordingLog log;
    cfgtool::WriteLog(log, c.command, c.path).written({.changed = c.changed, .diff = {}}, {});
    // Comparing the whole list also proves that a write gives exactly one line.
    const std::vector<std::pair<LogFacility, std::string>> expected = {{c.facility, c.line}};
    EXPECT_EQ(log.lines, expected) << c.command;
  }
}

// Five calls, one line: the two dry runs are stopped by the mode, export and check by their
// absence from the table of writing commands.
TEST(WriteLog, AFailureIsLoggedWithItsErrorButADryRunOrAReadLogsNothing) {
  testing_support::RecordingLog log;
  cfgtool::WriteLog(log, "set-title", "menu.cfg").failed("menu.cfg: Permission denied", {});
  cfgtool::WriteLog(log, "set", "menu.cfg").written({.changed = true, .diff = {}}, {.dry_run = true});
  cfgtool::WriteLog(log, "set", "menu.cfg").failed("menu.cfg: File not found", {.dry_run = true});
  cfgtool::WriteLog(log, "export", "menu.cfg").failed("menu.cfg: File not found", {});
  cfgtool::WriteLog(log, "check", "menu.cfg").written({}, {});
  EXPECT_EQ(log.of(LogFacility::User),
            std::vector<std::string>{"set-title " + session + " " + file_here("menu.cfg") +
                                     " result=failed error=\"menu.cfg: Permission denied\""});
  // Looks at the other facility too, so that a line sent astray would not go unnoticed.
  EXPECT_TRUE(log.of(LogFacility::AuthPriv).empty());
}

// The command here is the one with its option, which the table does not list, so failed logs
// nothing while both calls of checked do.
TEST(WriteLog, APasswordCheckGoesToAuthprivAndWritesNothingEvenWhenItFails) {
  testing_support::RecordingLog log;
  cfgtool::WriteLog verify(log, "password --verify", "menuio.dat");
  verify.checked(false);
  verify.failed("menuio.dat: File not found", {});
  verify.checked(true);
  const std::vector<std::pair<LogFacility, std::string>> expected = {
      {LogFacility::AuthPriv, "password-check " + session + " " + file_here("menuio.dat") + " result=failed"},
      {LogFacility::AuthPriv, "password-check " + session + " " + file_here("menuio.dat") + " result=accepted"},
  };
  // The order counts as well: the refused check comes before the accepted one, with no line
  // between them for the failure.
  EXPECT_EQ(log.lines, expected);
}

}  // namespace
