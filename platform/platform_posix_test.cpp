// What the files and the interpreter do on a POSIX system: modes, owners,
// links, locks, pipes and devices, and the -c of a shell.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/error.hpp"
#include "platform/event_log.hpp"
#include "platform/files.hpp"
#include "platform/shell.hpp"
#include "testing/errors.hpp"
#include "testing/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

using TempDir = testing_support::ScratchDir;
using testing_support::error_of;
using testing_support::read_bytes;

TEST(ErrnoMessage, AQuotaExceededIsADiskFull) { EXPECT_EQ(platform::errno_message(EDQUOT), "Disk full"); }

TEST(ReplaceFile, WritesNewFilesAndKeepsTheModeOfOldOnes) {
  TempDir dir;
  platform::SystemFileSystem files;
  const std::string path = dir.file("mrun.bat");
  files.replace(path, "one", platform::Keep::OwnerAndMode);
  EXPECT_EQ(read_bytes(path), "one");
  // A new file under umask 022 would get 0644, so finding 0600 after the second save shows that
  // the mode was copied.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  // Saved by root, a user's file stays the user's.
  const uid_t owner = ::geteuid() == 0 ? 65534 : ::geteuid();
  ASSERT_EQ(::chown(path.c_str(), owner, static_cast<gid_t>(-1)), 0);
  files.replace(path, "two", platform::Keep::OwnerAndMode);
  EXPECT_EQ(read_bytes(path), "two");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, owner);
}

TEST(ReplaceFile, ANewFileTakesTheAccessSetForNewFilesAndAnOldOneKeepsItsOwn) {
  TempDir dir;
  platform::SystemFileSystem files;
  // Root may give any group; anyone else one of their own.
  const gid_t group = ::geteuid() == 0 ? 65534 : ::getegid();
  files.set_new_file_access({.mode = 0640, .group = group});
  // This umask would cut 0640 to 0600 if the mode were only given to open. replace sets it with
  // fchmod, which no umask touches.
  const mode_t previous = ::umask(077);
  const std::string path = dir.file("menuio.dat");
  files.replace(path, "new", platform::Keep::OwnerAndMode);
  ::umask(previous);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u) << "whatever the umask";
  EXPECT_EQ(info.st_gid, group);

  ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
  ASSERT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), ::getegid()), 0);
  files.replace(path, "again", platform::Keep::OwnerAndMode);
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  EXPECT_EQ(info.st_gid, ::getegid());

  // A group that cannot be given is an error, and nothing is left behind.
  platform::FileCalls calls = platform::FileCalls::system();
  // For a new file the one fchown a save makes is that for the group asked for. Its failure closes
  // and unlinks the temporary before the error is thrown.
  calls.fchown = [](int, unsigned, unsigned) {
    errno = EPERM;
    return -1;
  };
  platform::SystemFileSystem refusing(calls);
  refusing.set_new_file_access({.mode = 0640, .group = group});
  EXPECT_STREQ(error_of([&] { refusing.replace(dir.file("other.dat"), "x", platform::Keep::OwnerAndMode); }).what(),
               "Permission denied");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ReplaceFile, ALinkStaysALinkAndTheFileItNamesIsReplaced) {
  TempDir dir;
  platform::SystemFileSystem files;
  fs::create_directory(dir.path() / "shared");
  const std::string real = dir.file("shared/menu.cfg");
  std::ofstream(real, std::ios::binary) << "old";
  fs::create_symlink("shared/menu.cfg", dir.path() / "menu.cfg");
  files.replace(dir.file("menu.cfg"), "new", platform::Keep::OwnerAndMode);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "menu.cfg"));
  EXPECT_EQ(read_bytes(real), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "shared"), fs::directory_iterator{}), 1);
}

// The system calls of a replace in order, with the temporary's open flags and mode.
struct CallLog {
  std::vector<std::string> calls;
  int open_flags = 0;
  unsigned open_mode = 0;
  unsigned final_mode = 0;

  // Returns the real calls, some wrapped to note their names first. The wrappers keep a pointer to
  // this log, so it must stay in place and outlive the file system they are given to. Calls not
  // replaced here, such as lstat and close, go unrecorded.
  platform::FileCalls wrap() {
    platform::FileCalls real = platform::FileCalls::system();
    platform::FileCalls calls_made = real;
    calls_made.open = [this, real](const char* path, int flags, unsigned mode) {
      if ((flags & O_CREAT) != 0) {
        open_flags = flags;
        open_mode = mode;
        calls.push_back("open");
      }
      return real.open(path, flags, mode);
    };
    calls_made.write = [this, real](int fd, const void* b, std::size_t n) {
      calls.push_back("write");
      return real.write(fd, b, n);
    };
    calls_made.fsync = [this, real](int fd) {
      calls.push_back("fsync");
      return real.fsync(fd);
    };
    calls_made.fchown = [this, real](int fd, unsigned uid, unsigned gid) {
      calls.push_back("fchown");
      return real.fchown(fd, uid, gid);
    };
    calls_made.fchmod = [this, real](int fd, unsigned mode) {
      calls.push_back("fchmod");
      final_mode = mode;
      return real.fchmod(fd, mode);
    };
    calls_made.rename = [this, real](const char* from, const char* to) {
      calls.push_back("rename");
      return real.rename(from, to);
    };
    return calls_made;
  }
};

// lstat gives a link's own mode, not that of the file it names. ASSERT would not compile here, as
// it returns without a value; after a failed EXPECT the zeroed info yields mode 0.
unsigned mode_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(ReplaceFile, TheTemporaryIsNewAndPrivateUntilItsDataIsOnDisk) {
  TempDir dir;
  const std::string path = dir.file("menu.cfg");
  std::ofstream(path) << "old";
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  CallLog log;
  platform::SystemFileSystem files(log.wrap());
  files.replace(path, "new", platform::Keep::OwnerAndMode);
  // O_EXCL makes the open fail if the name exists, even as a link, so the data cannot land in a
  // file that someone else made.
  EXPECT_EQ(log.open_flags & (O_EXCL | O_NOFOLLOW), O_EXCL | O_NOFOLLOW);
  EXPECT_EQ(log.open_mode, 0600u);
  std::vector<std::string> order = log.calls;
  std::erase(order, "fchown");  // made only when the owner differs
  // The final mode comes after fsync, so others gain access only once the data is flushed. The
  // rename comes last, so the name shows either the old file or the whole new one.
  EXPECT_EQ(order, (std::vector<std::string>{"open", "write", "fsync", "fchmod", "rename"}));
  EXPECT_EQ(mode_of(path), 0640u);
  EXPECT_EQ(read_bytes(path), "new");
}

TEST(ReplaceFile, ALaunchScriptIsAlwaysANewFileOfTheRunningUserWithMode0600) {
  TempDir dir;
  const std::string path = dir.file("mrun.bat");
  std::ofstream(path) << "old";
  fs::permissions(path, fs::perms::all);
  const uid_t other = ::geteuid() == 0 ? 65534 : ::geteuid();
  ASSERT_EQ(::chown(path.c_str(), other, static_cast<gid_t>(-1)), 0);
  CallLog log;
  platform::SystemFileSystem files(log.wrap());
  files.replace(path, "new", platform::Keep::Nothing);
  // Read at once and removed: not flushed to disk, only renamed into place whole.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"open", "write", "fchmod", "rename"}));
  EXPECT_EQ(mode_of(path), 0600u);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, ::geteuid());
  // A new file too, whatever the umask.
  fs::remove(path);
  // Under this umask the open's 0600 becomes 0400, which would keep an ordinary owner from writing
  // the file next time. The later fchmod restores 0600; the descriptor already open for writing is
  // not affected by the mode.
  const mode_t umask_before = ::umask(0277);
  files.replace(path, "fresh", platform::Keep::Nothing);
  ::umask(umask_before);
  EXPECT_EQ(mode_of(path), 0600u);
}

TEST(ReplaceFile, LinksAreFollowedThroughRelativeTargetsButALoopEnds) {
  TempDir dir;
  platform::SystemFileSystem files;
  fs::create_directories(dir.path() / "a" / "b");
  std::ofstream(dir.file("a/b/menu.cfg")) << "old";
  fs::create_directory_symlink("a/b", dir.path() / "dirlink");
  fs::create_symlink("../dirlink/menu.cfg", dir.path() / "a" / "hop");
  fs::create_symlink("a/hop", dir.path() / "menu.cfg");
  // Resolving goes from menu.cfg to a/hop, then from a up by .. to dirlink, then to a/b, and ends
  // at a/b/menu.cfg: three links, each relative target read from the directory its link is in.
  files.replace(dir.file("menu.cfg"), "new", platform::Keep::OwnerAndMode);
  EXPECT_EQ(read_bytes(dir.file("a/b/menu.cfg")), "new");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "menu.cfg"));
  EXPECT_EQ(platform::read_file(files, dir.file("menu.cfg")), "new");
  // A link to a file that does not exist yet creates it, as an open would.
  fs::create_symlink("a/b/new.txt", dir.path() / "dangling");
  // resolve accepts a missing last component and returns its path, here a/b/new.txt. A missing
  // directory on the way would be an error instead.
  files.replace(dir.file("dangling"), "made", platform::Keep::OwnerAndMode);
  EXPECT_EQ(read_bytes(dir.file("a/b/new.txt")), "made");
  fs::create_symlink("loop2", dir.path() / "loop1");
  fs::create_symlink("loop1", dir.path() / "loop2");
  // The links name each other, so resolve would never run out of components. Its count passes 40
  // at the 41st link and it throws ELOOP, which reads as this message.
  EXPECT_STREQ(error_of([&] { files.replace(dir.file("loop1"), "x", platform::Keep::OwnerAndMode); }).what(),
               "Path not found");
  EXPECT_STREQ(error_of([&] { files.open_read(dir.file("loop1")); }).what(), "Path not found");
}

TEST(FileLock, OneSaveAtATimeWhateverThePathAndThroughTheSavesOwnRename) {
  TempDir dir;
  const std::string path = dir.file("menu.cfg");
  std::ofstream(path) << "old";
  fs::create_symlink("menu.cfg", dir.path() / "link.cfg");
  platform::SystemFileSystem first;
  // Two objects in one process are enough to compete: flock ties a lock to the open file
  // description, and each try_lock opens the lock file anew.
  platform::SystemFileSystem second;
  std::optional<platform::FileLock> held = first.try_lock(path);
  ASSERT_TRUE(held->held());
  EXPECT_FALSE(second.try_lock(path).held());
  EXPECT_FALSE(second.try_lock(dir.file("link.cfg")).held()) << "a link finds the lock beside the real file";
  // The holder's save gives the file a new inode; the lock stays.
  first.replace(path, "new", platform::Keep::OwnerAndMode);
  EXPECT_FALSE(second.try_lock(path).held());
  // The bounded wait gives up with the error, never unlocked.
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(error_of([&] { second.lock(path, std::chrono::milliseconds(50)); }).file(), path);
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(50));
  held.reset();
  EXPECT_TRUE(second.try_lock(path).held());
  // A file still to be made has its lock too.
  EXPECT_TRUE(first.lock(dir.file("absent")).held());
}

TEST(FileLock, AReaderCanNeitherOpenNorHoldIt) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const std::string path = dir.file("menu.cfg");
  std::ofstream(path) << "old";
  ::chmod(path.c_str(), 0664);
  // The old kind of lock, a reader's flock on the file itself, holds no save up.
  const int reader = ::open(path.c_str(), O_RDONLY);
  // flock asks for no write access, so a descriptor opened for reading can take even an exclusive
  // lock.
  ASSERT_EQ(::flock(reader, LOCK_EX), 0);
  platform::SystemFileSystem files;
  EXPECT_TRUE(files.lock(path, std::chrono::milliseconds(0)).held());
  ::close(reader);
  // The lock file grants what the file grants, writing only.
  const std::string lock = platform::lock_file_of(path);
  struct stat info {};
  ASSERT_EQ(::stat(lock.c_str(), &info), 0);
  // 0664 & 0222 = 0220: the write bits of owner and group, and no read bit for anybody.
  EXPECT_EQ(info.st_mode & 07777, 0220u);
  if (::geteuid() != 0) return;  // root opens any file: only a child as another user shows it
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    // Others have no bits in 0220, so both opens must fail, and with EACCES, as another errno
    // would mean some other obstacle.
    const bool refused =
        ::open(lock.c_str(), O_RDONLY) < 0 && errno == EACCES && ::open(lock.c_str(), O_WRONLY) < 0 && errno == EACCES;
    ::_exit(refused ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a reader opened the lock file";
}

TEST(FileLock, AFailureToMakeOrTakeItIsTheErrorNamingTheFile) {
  TempDir dir;
  const std::string path = dir.file("menu.cfg");
  std::ofstream(path) << "old";
  struct Case {
    const char* what;
    std::function<void(platform::FileCalls&)> fault;
    const char* message;
  };
  // The comma expression sets errno and yields -1, as a failing system call does. EROFS is not
  // EEXIST, so making the lock file is given up at once. ENOLCK is neither EWOULDBLOCK nor EINTR,
  // so try_lock throws and does not report the lock as merely held.
  const Case cases[] = {
      {"open", [](platform::FileCalls& c) { c.open = [](const char*, int, unsigned) { return errno = EROFS, -1; }; },
       "Permission denied"},
      {"flock", [](platform::FileCalls& c) { c.flock = [](int, int) { return errno = ENOLCK, -1; }; },
       "Path/File access error"},
  };
  for (const Case& c : cases) {
    platform::FileCalls calls = platform::FileCalls::system();
    c.fault(calls);
    platform::SystemFileSystem files(calls);
    const platform::Error error = error_of([&] { files.try_lock(path); });
    EXPECT_STREQ(error.what(), c.message) << c.what;
    EXPECT_EQ(error.file(), path) << c.what;
    EXPECT_NE(error.hint().find("menu.cfg.lock"), std::string::npos) << c.what;
  }
}

// Runs f in a child process as uid with groups (the first its own): a
// test of what another user's save does. True when f returned true.
bool as_user(unsigned uid, std::vector<gid_t> groups, const std::function<bool()>& f) {
  const pid_t child = ::fork();
  if (child == 0) {
    // The order matters: setgroups and setgid need root's rights, which setuid gives up for good.
    // Exit status 2 marks a change of user that failed.
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(groups.front()) != 0 || ::setuid(uid) != 0)
      ::_exit(2);
    // An exception that left this function would let the child run on as a second copy of the test
    // program. It becomes status 3, and so false for the caller.
    try {
      ::_exit(f() ? 0 : 1);
    } catch (...) {
      ::_exit(3);
    }
  }
  int status = -1;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A lock file's mode is the locked file's write bits, never the umask's:
// under umask 000 a lock of 0222 let any reader hold every save up.
TEST(FileLock, ItsModeIsTheFilesWriteBitsWhateverTheUmask) {
  TempDir dir;
  platform::SystemFileSystem files;
  files.set_new_file_access({.mode = 0644});
  const mode_t previous = ::umask(0);
  const std::string absent = dir.file("menu.cfg");
  { EXPECT_TRUE(files.try_lock(absent).held()); }
  // The file does not exist, so the mode set for new files counts: 0644 & 0222 = 0200.
  EXPECT_EQ(mode_of(platform::lock_file_of(absent)), 0200u) << "the mode the file is about to get";
  const std::string shared = dir.file("menuio.dat");
  std::ofstream(shared) << "x";
  ::chmod(shared.c_str(), 0664);
  { EXPECT_TRUE(files.try_lock(shared).held()); }
  EXPECT_EQ(mode_of(platform::lock_file_of(shared)), 0220u);
  // One an older save made under that umask is set right by its owner's next save.
  ::chmod(platform::lock_file_of(absent).c_str(), 0222);
  { EXPECT_TRUE(files.try_lock(absent).held()); }
  // try_lock found the lock file with 0222. Since it belongs to the running user and would pass
  // with 0200, its mode was set right before it was judged.
  EXPECT_EQ(mode_of(platform::lock_file_of(absent)), 0200u);
  ::umask(previous);
}

TEST(FileLock, WhoMayHoldALockFileFoundBesideTheFile) {
  constexpr unsigned owner = 1000, member = 1001, stranger = 1002, group = 500, other_group = 501;
  struct Case {
    const char* what;
    platform::Ownership file, lock;
    const char* fault;  // a part of the reason, or nullptr: it may be taken
  };
  // The lock's owner must be root, the file's owner, or anybody if the lock has the file's group
  // and that group may write the file. Its mode may hold no bit beyond the file's write bits:
  // against 0644, 0220 leaves 0020 and 04200 leaves 04000; against 0664, 0666 leaves 0446. The
  // last case breaks both rules, so its reason has two parts.
  const Case cases[] = {
      {"the owner's, the file's write bits", {owner, group, 0644}, {owner, group, 0200}, nullptr},
      {"root's", {owner, group, 0644}, {0, 0, 0200}, nullptr},
      {"fewer bits than the file's", {owner, group, 0664}, {owner, group, 0200}, nullptr},
      {"a member's where the group writes", {owner, group, 0664}, {member, group, 0220}, nullptr},
      {"a stranger's", {owner, group, 0664}, {stranger, other_group, 0220}, "belongs to user"},
      {"a member's where the group only reads", {owner, group, 0644}, {member, group, 0200}, "belongs to user"},
      {"the owner's, readable", {owner, group, 0644}, {owner, group, 0644}, "its mode 0644 grants more"},
      {"the owner's, group-writable beyond the file", {owner, group, 0644}, {owner, group, 0220}, "0220 grants more"},
      {"the owner's, setuid", {owner, group, 0644}, {owner, group, 04200}, "grants more"},
      {"a stranger's, every bit", {owner, group, 0664}, {stranger, other_group, 0666}, ", and its mode 0666"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> fault = platform::lock_file_fault(c.file, c.lock);
    if (c.fault == nullptr) {
      EXPECT_EQ(fault, std::nullopt) << c.what;
    } else {
      EXPECT_NE(fault.value_or("").find(c.fault), std::string::npos) << c.what << ": " << fault.value_or("none");
    }
  }
}

// Another user who may write the directory makes the lock file first: the
// save refuses it at once, naming it and saying how to mend it, never
// waiting on a lock that user holds.
TEST(FileLock, APlantedLockFileIsRefusedAtOnceNamingIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's files";
  constexpr unsigned saver = 65534, planter = 4243;
  TempDir dir;
  ::chmod(dir.path().c_str(), 0777 | S_ISVTX);
  const std::string path = dir.file("menu.cfg");
  const std::string lock = platform::lock_file_of(path);
  std::ofstream(path) << "old";
  // With the file the saver's and its mode 0644, a lock file made by its save would be the saver's
  // with 0200. The planter is neither that owner nor root.
  ASSERT_EQ(::chown(path.c_str(), saver, saver), 0);
  ::chmod(path.c_str(), 0644);
  struct Case {
    const char* what;
    std::function<void()> plant;
  };
  // Each case takes another way through open_lock_file. The first file opens and is judged by its
  // descriptor; the second gives EACCES and is judged through lstat; the link is turned down by
  // O_NOFOLLOW and then named as a link.
  const Case cases[] = {
      {"writable by all",
       [&] {
         std::ofstream(lock) << "";
         ::chown(lock.c_str(), planter, planter);
         ::chmod(lock.c_str(), 0666);
       }},
      {"the saver may not open it",
       [&] {
         std::ofstream(lock) << "";
         ::chown(lock.c_str(), planter, planter);
         ::chmod(lock.c_str(), 0644);
       }},
      {"a link",
       [&] {
         ::symlink(path.c_str(), lock.c_str());
         ::lchown(lock.c_str(), planter, planter);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(lock.c_str());
    c.plant();
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(as_user(saver, {saver}, [&] {
      platform::SystemFileSystem files;
      try {
        // The refusal is thrown from inside the first try_lock, so the waiting loop around it
        // never gets to sleep.
        files.lock(path);
      } catch (const platform::Error& error) {
        const std::string& hint = error.hint();
        return std::string(error.what()) == "Permission denied" && error.file() == path &&
               hint.find(lock) != std::string::npos && hint.find("rm '" + lock + "'") != std::string::npos;
      }
      return false;
    }));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3)) << "refused at once, not waited on";
  }
  // Root's save refuses one it did not make as well, and sets its own right.
  ::unlink(lock.c_str());
  std::ofstream(lock) << "";
  ASSERT_EQ(::chown(lock.c_str(), planter, planter), 0);
  platform::SystemFileSystem files;
  // Root could change the mode of any file, but a lock file's mode is mended only if its owner and
  // group would then pass. The planter's would not, so it is refused unchanged.
  EXPECT_NE(error_of([&] { files.try_lock(path); }).hint().find("belongs to user"), std::string::npos);
  ASSERT_EQ(::chown(lock.c_str(), saver, saver), 0);
  ::chmod(lock.c_str(), 0666);
  // The lock file now belongs to the file's owner and only its mode is wrong: 0666 becomes 0644 &
  // 0222 = 0200, and the lock is taken.
  EXPECT_TRUE(files.try_lock(path).held());
  EXPECT_EQ(mode_of(lock), 0200u);
}

// A menu kept by a group: each member's save becomes that member's file,
// but keeps the group and mode, so the next member may save it too.
TEST(ReplaceFile, MembersOfTheFilesGroupSaveInTurnAndItKeepsItsGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two members of a group";
  constexpr unsigned first = 65534, second = 65533, group = 4242;
  TempDir dir;
  ASSERT_EQ(::chown(dir.path().c_str(), 0, group), 0);
  ::chmod(dir.path().c_str(), 0775);
  const std::string path = dir.file("menu.cfg");
  std::ofstream(path) << "old";
  ASSERT_EQ(::chown(path.c_str(), 0, group), 0);
  ::chmod(path.c_str(), 0664);
  // The third turn matters: by then the file is the second member's and the lock file still the
  // first's, which passes only because both have the group and the file is group-writable.
  for (const unsigned member : {first, second, first}) {
    SCOPED_TRACE(member);
    // The member's own group comes first and is the effective one, so a new temporary starts out
    // with it. The shared group has to be set by fchown.
    EXPECT_TRUE(as_user(member, {member, group}, [&] {
      platform::SystemFileSystem files;
      // Must live until replace is done, since its destruction releases the lock. No patience is
      // needed: the turn before ended with its process, and its lock with it.
      const platform::FileLock held = files.lock(path, std::chrono::milliseconds(0));
      files.replace(path, "by " + std::to_string(member), platform::Keep::OwnerAndMode);
      return true;
    }));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(read_bytes(path), "by " + std::to_string(member));
    EXPECT_EQ(info.st_uid, member) << "only root may give a file away";
    EXPECT_EQ(info.st_gid, group);
    EXPECT_EQ(info.st_mode & 07777, 0664u);
  }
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
  // Opened for reading without O_NONBLOCK, this pipe would wait for a writer and hang the test.
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir.path() / "zero");
  for (const char* name : {"menu.cfg", "fifo", "zero"}) {
    try {
      files.open_read(dir.file(name));
      ADD_FAILURE() << name;
    } catch (const platform::Error& e) {
      // Opening alone does not turn these away; fstat then shows that none is a regular file, and
      // open_read reports EISDIR for all three.
      EXPECT_STREQ(e.what(), "Path/File access error") << name;
    }
  }
}

TEST(CommandInterpreter, RunsComspecWithDashCAndReportsAProgramThatCannotStart) {
  TempDir dir;
  const std::string script = dir.file("record.sh");
  // The script writes its arguments into a file beside it, each followed by a bar. Two bars
  // therefore mean two arguments, with the command passed whole despite its spaces.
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

namespace session {

TEST(SessionFields, UserFromTheUidNotFromUserAndTheClientFromSshConnection) {
  const char* saved_user = std::getenv("USER");
  // Copied, since setenv may invalidate the pointer from getenv. saved_user is afterwards only
  // compared with null, to tell an unset USER from an empty one.
  const std::string user_before = saved_user != nullptr ? saved_user : "";
  ::setenv("USER", "somebody-else", 1);
  ::setenv("SSH_CONNECTION", "192.0.2.7 50000 192.0.2.1 22", 1);
  const std::vector<platform::LogField> fields = platform::session_fields();
  ::unsetenv("SSH_CONNECTION");
  const std::vector<platform::LogField> local = platform::session_fields();
  // USER is put back before the first ASSERT, which could otherwise leave the test with the
  // variable still changed.
  if (saved_user != nullptr)
    ::setenv("USER", user_before.c_str(), 1);
  else
    ::unsetenv("USER");
  ASSERT_FALSE(fields.empty());
  EXPECT_EQ(fields.front().key, "user");
  EXPECT_NE(fields.front().value, "somebody-else");
  const passwd* account = ::getpwuid(::getuid());
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(fields.front().value, account->pw_name);
  EXPECT_EQ(fields.back().key, "from");
  EXPECT_EQ(fields.back().value, "192.0.2.7");
  for (const platform::LogField& field : local) EXPECT_NE(field.key, "from");
}

// A program the loop started logs the loop's session, and a forged id none.
TEST(SessionFields, TheSessionFromTheEnvironmentOnlyWhenItIsAnId) {
  struct Case {
    const char* value;
    std::string id;
  };
  // The second value has a space and an equals sign: copied into a log line, it could read as a
  // field of its own. It gives an empty id, as do an empty and an unset variable.
  const Case cases[] = {{"6b3c1f2a9d21", "6b3c1f2a9d21"}, {"x user=root", ""}, {"", ""}, {nullptr, ""}};
  for (const Case& c : cases) {
    if (c.value != nullptr)
      ::setenv(platform::session_variable, c.value, 1);
    else
      ::unsetenv(platform::session_variable);
    EXPECT_EQ(platform::inherited_session_id(), c.id) << (c.value != nullptr ? c.value : "unset");
  }
  ::setenv(platform::session_variable, "6b3c1f2a9d21", 1);
  const std::vector<platform::LogField> fields = platform::session_fields(platform::inherited_session_id());
  ::unsetenv(platform::session_variable);
  ASSERT_FALSE(fields.empty());
  // The session goes before the user, which comes first when no id is passed.
  EXPECT_EQ(fields.front().key, "session");
  EXPECT_EQ(fields.front().value, "6b3c1f2a9d21");
}

}  // namespace session
