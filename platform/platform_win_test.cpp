// What the files and the interpreter do on Windows: read-only files, a
// target another process holds open, devices, and cmd.exe's /c.

#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "platform/error.hpp"
#include "platform/event_log.hpp"
#include "platform/files.hpp"
#include "platform/shell.hpp"
#include "platform/win32.hpp"
#include "testing/errors.hpp"
#include "testing/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

using TempDir = testing_support::ScratchDir;
using testing_support::read_bytes;

// Turns the outcome of an action into a text to compare. If nothing is thrown the result is "no
// error", which matches none of the expected messages, so a missing failure shows up as a
// mismatch. Exceptions of other types pass through.
std::string message_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const platform::Error& e) {
    return e.what();
  }
  return "no error";
}

TEST(Win32Errors, MapToTheMessagesOfTheirErrnoValues) {
  // Each code takes two steps, from Windows error to errno value and from there to the text. Codes
  // that land on the same errno value can't be told apart afterwards, as with a denied access and
  // a sharing violation.
  const std::pair<unsigned long, const char*> cases[] = {
      {ERROR_FILE_NOT_FOUND, "File not found"},
      {ERROR_PATH_NOT_FOUND, "File not found"},
      {ERROR_ACCESS_DENIED, "Permission denied"},
      {ERROR_SHARING_VIOLATION, "Permission denied"},
      {ERROR_DISK_FULL, "Disk full"},
      {ERROR_HANDLE_DISK_FULL, "Disk full"},
      {ERROR_NOT_ENOUGH_MEMORY, "Out of memory"},
      {ERROR_INVALID_NAME, "Path not found"},
      {ERROR_GEN_FAILURE, "Path/File access error"},
  };
  for (auto [error, message] : cases)
    EXPECT_EQ(platform::errno_message(platform::win32::errno_of(error)), message) << error;
}

TEST(WindowsFiles, AReadOnlyFileIsRefusedAndKeptWhole) {
  TempDir dir;
  platform::SystemFileSystem files;
  const std::string path = dir.file("menu.cfg");
  std::ofstream(path, std::ios::binary) << "old";
  // The attribute is taken off again at the end, because Windows won't delete a read-only file and
  // the scratch directory has to go.
  ASSERT_TRUE(::SetFileAttributesW(fs::path(path).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(message_of([&] { files.replace(path, "new", platform::Keep::OwnerAndMode); }), "Permission denied");
  EXPECT_EQ(read_bytes(path), "old");
  EXPECT_EQ(dir.entries(), 1u);
  ::SetFileAttributesW(fs::path(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsFiles, AReplaceWaitsForAReaderThatHoldsTheFileOpen) {
  TempDir dir;
  platform::SystemFileSystem files;
  const std::string path = dir.file("menuio.dat");
  std::ofstream(path, std::ios::binary) << "old";
  // Opened as most programs open a file to read it: others may read, not delete.
  const HANDLE reader = ::CreateFileW(fs::path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // The thread owns the handle from here on and closes it after 300 ms, so replace meets a refusal
  // at first and has to keep trying for longer than that.
  std::thread closer([reader] {
    ::Sleep(300);
    ::CloseHandle(reader);
  });
  files.replace(path, "new\r\n", platform::Keep::OwnerAndMode);
  // A std::thread that is still joinable when destroyed ends the whole program.
  closer.join();
  EXPECT_EQ(read_bytes(path), "new\r\n");
  EXPECT_EQ(dir.entries(), 1u);
}

TEST(WindowsFiles, ALockKeepsOtherSavesWaitingAndItsHolderMayStillReplaceTheFile) {
  TempDir dir;
  const std::string path = dir.file("menu.cfg");
  std::ofstream(path, std::ios::binary) << "old";
  platform::SystemFileSystem first;
  // A second object in the same process stands in for another program's save, so the lock has to
  // work between objects too.
  platform::SystemFileSystem impatient;
  // Kept in an optional so that the lock can be given up at a chosen point, by reset, and not only
  // at the end of the test.
  std::optional<platform::FileLock> held = first.lock(path);
  ASSERT_TRUE(held->held());
  // try_lock reports a taken lock through held(), whereas lock with a time limit throws once the
  // 50 ms are over.
  EXPECT_FALSE(impatient.try_lock(path).held());
  EXPECT_STREQ(testing_support::error_of([&] { impatient.lock(path, std::chrono::milliseconds(50)); }).what(),
               "Path/File access error");
  // The lock stops no reader, and the save under it goes through.
  EXPECT_EQ(platform::read_file(first, path), "old");
  first.replace(path, "new", platform::Keep::OwnerAndMode);
  EXPECT_EQ(read_bytes(path), "new");
  held.reset();
  // The lock returned here is a temporary and ends with the statement.
  EXPECT_TRUE(impatient.try_lock(path).held());
  // A file still to be made has its lock too.
  EXPECT_TRUE(first.try_lock(dir.file("absent")).held());
}

TEST(WindowsFiles, ReadsBytesAsTheyStandAndRefusesDirectoriesAndDevices) {
  TempDir dir;
  platform::SystemFileSystem files;
  const std::string path = dir.file("menu.cfg");
  // The length 9 counts the eight characters written out and the literal's closing zero, so a zero
  // byte is tested as well. In text mode the Windows runtime would turn \r\n into \n and take \x1a
  // for the end of the file; getting the same nine bytes back shows that neither happens.
  files.replace(path, std::string("\"a\"\r\n\x1a\xff\n", 9), platform::Keep::Nothing);
  EXPECT_EQ(platform::read_file(files, path), std::string("\"a\"\r\n\x1a\xff\n", 9));
  EXPECT_EQ(message_of([&] { files.open_read(dir.file("absent")); }), "File not found");
  fs::create_directory(dir.path() / "folder");
  EXPECT_EQ(message_of([&] { files.open_read(dir.file("folder")); }), "Path/File access error");
  // NUL is the null device and an ordinary open of it succeeds, so the refusal has to come from a
  // check of what was opened.
  EXPECT_EQ(message_of([&] { files.open_read("NUL"); }), "Path/File access error");
  EXPECT_TRUE(files.exists(path));
  EXPECT_FALSE(files.exists(dir.file("absent")));
}

TEST(WindowsInterpreter, RunsTheLineThroughComspecAsItStands) {
  TempDir dir;
  const std::string out = dir.file("out.txt");
  ASSERT_EQ(::_putenv_s("COMSPEC", ""), 0);  // unset: cmd.exe is found on the path
  platform::SystemCommandInterpreter interpreter;
  // The & parts two commands and the redirection belongs to the second alone, so the file gets
  // just "two". There is no space before the > because echo would write it out too. A line quoted
  // or escaped on its way to cmd.exe would give another result.
  interpreter.run_command("echo \"quoted\" & echo two>\"" + out + "\"");
  EXPECT_EQ(read_bytes(out), "two\r\n");
  // The interpreter made earlier is used again, so the variable must be read at the run and not
  // once at construction. A program that can't be started ends in an exception.
  ASSERT_EQ(::_putenv_s("COMSPEC", dir.file("no-such-program.exe").c_str()), 0);
  EXPECT_EQ(message_of([&] { interpreter.run_command("echo"); }), "Illegal function call");
  ::_putenv_s("COMSPEC", "");
}

// The Event Log gets the line behind its program's name, as syslog shows it,
// every byte kept, and the passwords' lines under an id of their own.
TEST(WindowsEventLog, FilesTheLineBehindItsProgramUnderItsFacilitysId) {
  using platform::LogFacility;
  // The facility picks the id, 1 for User and 2 for AuthPriv, and the text is the program's name,
  // a colon, a space and the line.
  const platform::WindowsEvent launch = platform::windows_event("zmenu-loop", LogFacility::User, "launch user=ann");
  EXPECT_EQ(launch.id, 1u);
  EXPECT_EQ(launch.text, L"zmenu-loop: launch user=ann");
  const platform::WindowsEvent check =
      platform::windows_event("zmenu-cfg", LogFacility::AuthPriv, "password-check result=failed");
  EXPECT_EQ(check.id, 2u);
  EXPECT_EQ(check.text, L"zmenu-cfg: password-check result=failed");
  // The lone byte E9 is not valid UTF-8; it becomes the character with the same number, U+00E9.
  EXPECT_EQ(platform::windows_event("zmenu", LogFacility::User, "caf\xE9").text, L"zmenu: caf\u00e9");
  // ReportEventW refuses a longer string: the line is cut, not lost.
  const std::wstring cut = platform::windows_event("zmenu", LogFacility::User, std::string(40000, 'x')).text;
  // The prefix "zmenu: " takes 7 characters, so 40007 are cut to 31839 and 31832 of the x's
  // remain. The cut comes off the end, which keeps the program's name.
  EXPECT_EQ(cut.size(), 31839u);
  EXPECT_EQ(cut.substr(0, 8), L"zmenu: x");
}

}  // namespace
