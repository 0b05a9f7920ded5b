/*
 * Exercises the clock, the error texts, file replacement and the byte stream of the platform
 * layer. The file tests work in a scratch directory, so counting its entries shows whether a
 * temporary was left behind. Failures that are hard to bring about for real are made by swapping
 * one entry of a FileCalls table before the file system is built from it, while the other entries
 * stay the real calls. Thrown errors are then checked by code, text or file name.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/clock.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"
#include "testing/errors.hpp"
#include "testing/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

using TempDir = testing_support::ScratchDir;
using testing_support::read_bytes;

TEST(SystemClock, AWaitUntilTheNextSecondNeverEndsBeforeTheShownSecondChanges) {
  platform::SystemClock clock;
  for (int round = 0; round < 2; ++round) {
    // Read before the wait is asked for: if the second turns over between the two calls, the wait
    // just ends in a later second and the last check still holds.
    const int before = clock.now().second;
    const int wait = clock.ms_to_next_second();
    // A wait of 0 would end the loop below at once, still inside the shown second.
    ASSERT_GE(wait, 1);
    ASSERT_LE(wait, 1001);
    const std::int64_t start = clock.monotonic_ms();
    while (clock.monotonic_ms() - start < wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Tested for a difference, not for before + 1, because second 59 is followed by 0.
    EXPECT_NE(clock.now().second, before) << "round " << round;
  }
}

TEST(ErrnoMessage, MapsToTheSystemsMessages) {
  // Two errno values may share a text: EACCES and EROFS both read as a refused permission.
  const std::pair<int, const char*> cases[] = {
      {ENOENT, "File not found"},  {EACCES, "Permission denied"}, {EROFS, "Permission denied"},
      {ENOSPC, "Disk full"},       {ENOMEM, "Out of memory"},     {EISDIR, "Path/File access error"},
      {ENOTDIR, "Path not found"}, {EIO, "Device I/O error"},     {EFBIG, "File too large"},
  };
  for (auto [error, message] : cases) EXPECT_EQ(platform::errno_message(error), message) << error;
}

TEST(Error, ASystemErrorCarriesTheCodeCallersCompare) {
  TempDir dir;
  platform::SystemFileSystem files;
  const platform::Error missing = testing_support::error_of([&] { files.open_read(dir.file("menu.cfg")); });
  EXPECT_EQ(missing.code(), platform::ErrorCode::file_not_found);
  EXPECT_STREQ(missing.what(), "File not found");
  EXPECT_EQ(missing.file(), dir.file("menu.cfg"));
  // Thrown straight from the errno value, as a full disk can't be arranged here.
  const platform::Error full = testing_support::error_of([] { platform::throw_errno(ENOSPC, "menu.cfg"); });
  EXPECT_EQ(full.code(), platform::ErrorCode::disk_full);
  EXPECT_STREQ(full.what(), "Disk full");
}

TEST(ErrorReport, NamesTheProgramOnEveryLineAndTheFileBeforeTheMessage) {
  // An empty file name drops out together with its colon, and an empty hint adds no second line.
  const struct {
    const char* file;
    const char* hint;
    const char* report;
  } cases[] = {
      {"", "", "zmenu: File not found\n"},
      {"menu.cfg", "", "zmenu: menu.cfg: File not found\n"},
      {"menu.cfg", "run `zmenu-cfg new` here", "zmenu: menu.cfg: File not found\nzmenu: run `zmenu-cfg new` here\n"},
      {"", "a hint", "zmenu: File not found\nzmenu: a hint\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::error_report("zmenu", "File not found", c.file, c.hint), c.report) << c.file << c.hint;
}

TEST(ReplaceFile, AFailureAtAnyStepLeavesTheOldFileWholeAndNoTemporary) {
  enum Step { Open, Write, ShortWrite, Fsync, Close, Rename };
  for (Step failing : {Open, Write, ShortWrite, Fsync, Close, Rename}) {
    TempDir dir;
    const std::string path = dir.file("menu.cfg");
    std::ofstream(path, std::ios::binary) << "old contents";
    const platform::FileCalls real = platform::FileCalls::system();
    platform::FileCalls calls = real;
    // Mimics a failing system call: errno is set first, then -1 returned. The replacements hold
    // this lambda by reference, so it must outlive the file system built in the same round.
    auto fail = [](int error) {
      errno = error;
      return -1;
    };
    if (failing == Open) calls.open = [&](const char*, int, unsigned) { return fail(EACCES); };
    if (failing == Write) calls.write = [&](int, const void*, std::size_t) { return static_cast<long>(fail(ENOSPC)); };
    if (failing == ShortWrite) {
      // The disk fills after the first few bytes.
      calls.write = [written = 0L, &fail, &real](int fd, const void* b, std::size_t n) mutable -> long {
        // With the 28 new bytes, the first call stores "new" and returns 3. A caller that goes on
        // with the other 25 gets ENOSPC here.
        if (written > 0) return fail(ENOSPC);
        written = real.write(fd, b, std::min<std::size_t>(n, 3));
        return written;
      };
    }
    if (failing == Fsync) calls.fsync = [&](int) { return fail(EIO); };
    if (failing == Close)
      calls.close = [&](int fd) {
        // The descriptor is really closed and only the result is false, so no round leaks an open
        // file.
        real.close(fd);
        return fail(ENOSPC);
      };
    if (failing == Rename) calls.rename = [&](const char*, const char*) { return fail(EACCES); };
    platform::SystemFileSystem files(calls);
    try {
      files.replace(path, "new contents that are longer", platform::Keep::OwnerAndMode);
      // Reached only if replace returned normally, which would mean the failure went unnoticed.
      ADD_FAILURE() << "step " << failing << " did not fail";
    } catch (const platform::Error& e) {
      EXPECT_EQ(e.file(), path);
    }
    EXPECT_EQ(read_bytes(path), "old contents") << failing;
    // The one entry is the target itself; a forgotten temporary would make it two.
    EXPECT_EQ(dir.entries(), 1) << failing;
  }
}

TEST(ReplaceFile, AGoodSaveClearsOldTemporariesThatAKilledSaveLeftBehind) {
  TempDir dir;
  platform::SystemFileSystem files;
  const std::string path = dir.file("menu.cfg");
  for (const char* name : {"menu.cfg.tmpoldstale", "menu.cfg.tmpfreshone", "menuio.dat.tmpoldstale", "menu.cfg.tmpno"})
    std::ofstream(dir.file(name)) << "left";
  // Taken from the file system's own clock, so it can be passed to last_write_time. The "freshone"
  // file keeps its new time, leaving age as what sets it apart from "oldstale".
  const auto hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const char* name : {"menu.cfg.tmpoldstale", "menuio.dat.tmpoldstale", "menu.cfg.tmpno"})
    fs::last_write_time(dir.path() / name, hour_ago);
  files.replace(path, "new", platform::Keep::OwnerAndMode);
  EXPECT_FALSE(fs::exists(dir.path() / "menu.cfg.tmpoldstale"));
  EXPECT_TRUE(fs::exists(dir.path() / "menu.cfg.tmpfreshone"));    // may be a save under way
  EXPECT_TRUE(fs::exists(dir.path() / "menuio.dat.tmpoldstale"));  // another file's
  EXPECT_TRUE(fs::exists(dir.path() / "menu.cfg.tmpno"));          // not one of ours
  EXPECT_EQ(read_bytes(path), "new");
}

TEST(ByteStream, ReadsInBlocksAndStopsWhereTheReaderStops) {
  platform::ByteStream stream = platform::ByteStream::from_string(std::string(100000, 'x'));
  EXPECT_EQ(stream.peek(), 'x');
  EXPECT_EQ(stream.get(), 'x');
  // Two calls took one byte of 100000, so the count shows that the rest was not pulled in ahead.
  EXPECT_LE(stream.bytes_read(), 4096u);
}

}  // namespace
