#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/error.hpp"
#include "platform/files.hpp"
#include "platform/shell.hpp"
#include "testing/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

using TempDir = testing_support::ScratchDir;
using testing_support::read_bytes;

TEST(ErrnoMessage, MapsToTheSystemsMessages) {
  const std::pair<int, const char*> cases[] = {
      {ENOENT, "File not found"},
      {EACCES, "Permission denied"},
      {EROFS, "Permission denied"},
      {ENOSPC, "Disk full"},
      {EDQUOT, "Disk full"},
      {ENOMEM, "Out of memory"},
      {EISDIR, "Path/File access error"},
      {ENOTDIR, "Path not found"},
      {EIO, "Device I/O error"},
  };
  for (auto [error, message] : cases) EXPECT_EQ(platform::errno_message(error), message) << error;
}

TEST(ReplaceFile, AFailureAtAnyStepLeavesTheOldFileWholeAndNoTemporary) {
  enum Step { Open, Write, ShortWrite, Fsync, Close, Rename };
  for (Step failing : {Open, Write, ShortWrite, Fsync, Close, Rename}) {
    TempDir dir;
    const std::string path = dir.file("menu.cfg");
    std::ofstream(path, std::ios::binary) << "old contents";
    platform::FileCalls calls = platform::FileCalls::system();
    auto fail = [](int error) {
      errno = error;
      return -1;
    };
    if (failing == Open) calls.open = [&](const char*, int, unsigned) { return fail(EACCES); };
    if (failing == Write) calls.write = [&](int, const void*, std::size_t) { return static_cast<long>(fail(ENOSPC)); };
    if (failing == ShortWrite) {
      // The disk fills after the first few bytes.
      calls.write = [written = 0L, &fail](int fd, const void* b, std::size_t n) mutable -> long {
        if (written > 0) return fail(ENOSPC);
        written = static_cast<long>(::write(fd, b, std::min<std::size_t>(n, 3)));
        return written;
      };
    }
    if (failing == Fsync) calls.fsync = [&](int) { return fail(EIO); };
    if (failing == Close)
      calls.close = [&](int fd) {
        ::close(fd);
        return fail(ENOSPC);
      };
    if (failing == Rename) calls.rename = [&](const char*, const char*) { return fail(EACCES); };
    platform::SystemFileSystem files(calls);
    try {
      files.replace(path, "new contents that are longer");
      ADD_FAILURE() << "step " << failing << " did not fail";
    } catch (const platform::Error& e) {
      EXPECT_EQ(e.file(), path);
    }
    EXPECT_EQ(read_bytes(path), "old contents") << failing;
    EXPECT_EQ(dir.entries(), 1) << failing;
  }
}

TEST(ReplaceFile, WritesNewFilesAndKeepsTheModeOfOldOnes) {
  TempDir dir;
  platform::SystemFileSystem files;
  const std::string path = dir.file("mrun.bat");
  files.replace(path, "one");
  EXPECT_EQ(read_bytes(path), "one");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  // Saved by root, a user's file stays the user's.
  const uid_t owner = ::geteuid() == 0 ? 65534 : ::geteuid();
  ASSERT_EQ(::chown(path.c_str(), owner, static_cast<gid_t>(-1)), 0);
  files.replace(path, "two");
  EXPECT_EQ(read_bytes(path), "two");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, owner);
}

TEST(ReplaceFile, AGoodSaveClearsOldTemporariesThatAKilledSaveLeftBehind) {
  TempDir dir;
  platform::SystemFileSystem files;
  const std::string path = dir.file("menu.cfg");
  for (const char* name : {"menu.cfg.tmpoldstale", "menu.cfg.tmpfreshone", "menuio.dat.tmpoldstale", "menu.cfg.tmpno"})
    std::ofstream(dir.file(name)) << "left";
  const auto hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const char* name : {"menu.cfg.tmpoldstale", "menuio.dat.tmpoldstale", "menu.cfg.tmpno"})
    fs::last_write_time(dir.path() / name, hour_ago);
  files.replace(path, "new");
  EXPECT_FALSE(fs::exists(dir.path() / "menu.cfg.tmpoldstale"));
  EXPECT_TRUE(fs::exists(dir.path() / "menu.cfg.tmpfreshone"));    // may be a save under way
  EXPECT_TRUE(fs::exists(dir.path() / "menuio.dat.tmpoldstale"));  // another file's
  EXPECT_TRUE(fs::exists(dir.path() / "menu.cfg.tmpno"));          // not one of ours
  EXPECT_EQ(read_bytes(path), "new");
}

TEST(ReplaceFile, ALinkStaysALinkAndTheFileItNamesIsReplaced) {
  TempDir dir;
  platform::SystemFileSystem files;
  fs::create_directory(dir.path() / "shared");
  const std::string real = dir.file("shared/menu.cfg");
  std::ofstream(real, std::ios::binary) << "old";
  fs::create_symlink("shared/menu.cfg", dir.path() / "menu.cfg");
  files.replace(dir.file("menu.cfg"), "new");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "menu.cfg"));
  EXPECT_EQ(read_bytes(real), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "shared"), fs::directory_iterator{}), 1);
}

TEST(OpenRead, MissingFileAndDirectoryGiveTheirMessages) {
  TempDir dir;
  platform::SystemFileSystem files;
  try {
    files.open_read(dir.file("absent"));
    FAIL();
  } catch (const platform::Error& e) {
    EXPECT_STREQ(e.what(), "File not found");
  }
  // A directory, a pipe nobody writes to and an endless device all refuse at once.
  fs::create_directory(dir.path() / "menu.cfg");
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir.path() / "zero");
  for (const char* name : {"menu.cfg", "fifo", "zero"}) {
    try {
      files.open_read(dir.file(name));
      ADD_FAILURE() << name;
    } catch (const platform::Error& e) {
      EXPECT_STREQ(e.what(), "Path/File access error") << name;
    }
  }
}

TEST(ByteStream, ReadsInBlocksAndStopsWhereTheReaderStops) {
  platform::ByteStream stream = platform::ByteStream::from_string(std::string(100000, 'x'));
  EXPECT_EQ(stream.peek(), 'x');
  EXPECT_EQ(stream.get(), 'x');
  EXPECT_LE(stream.bytes_read(), 4096u);
}

TEST(CommandInterpreter, RunsComspecWithDashCAndReportsAProgramThatCannotStart) {
  TempDir dir;
  const std::string script = dir.file("record.sh");
  std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/args\"\n";
  fs::permissions(script, fs::perms::owner_all);
  ::setenv("COMSPEC", script.c_str(), 1);
  platform::SystemCommandInterpreter interpreter;
  interpreter.run_command("format A: /f:1.2");
  EXPECT_EQ(read_bytes(dir.file("args")), "-c|format A: /f:1.2|");
  ::setenv("COMSPEC", dir.file("no-such-program").c_str(), 1);
  try {
    interpreter.run_interactive();
    FAIL();
  } catch (const platform::Error& e) {
    EXPECT_STREQ(e.what(), "Illegal function call");
  }
  ::unsetenv("COMSPEC");
}

}  // namespace
