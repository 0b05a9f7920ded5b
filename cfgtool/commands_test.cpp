/*
 * Runs the commands with the default WriteMode, so their writes really happen, and compares the
 * loaded configuration or the raw bytes afterwards. All tests but the password one start from
 * demo_like's menu.cfg in memory; that one uses a scratch folder on the real file system, since it
 * looks at a file's mode. LockingFiles wraps the files in memory to see whether a lock is held
 * when a write arrives.
 */
#include "cfgtool/commands.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cfgtool/codepage.hpp"
#include "password/stored_password.hpp"
#include "platform/error.hpp"
#include "testing/memory_files.hpp"
#include "testing/scratch_dir.hpp"

namespace {

// The entry has all three texts, so a change to one shows whether the other two survive.
testing_support::MemoryFiles demo_like() {
  config::MenuConfig config;
  config.title(1) = "Title";
  config.menu(1).name = "Tools";
  config.entry(1, 1) = {"Editor", "/home", "vi"};
  testing_support::MemoryFiles files;
  config::save(files, config, "menu.cfg");
  return files;
}

TEST(Commands, SetChangesOnlyTheItemsGiven) {
  testing_support::MemoryFiles files = demo_like();
  cfgtool::set_entry(files, "menu.cfg", 1, 1, {.program = "vim -R"});
  // The é is two bytes in UTF-8, C3 A9, and the single byte 82 in code page 850, as expected
  // below.
  cfgtool::set_entry(files, "menu.cfg", 10, 10, {.name = "Caf\u00e9", .path = "/srv"});
  cfgtool::set_menu(files, "menu.cfg", 2, " Second ");
  // An empty text is still a text given; title 5 was empty before, so the expected configuration
  // has no line for it.
  cfgtool::set_title(files, "menu.cfg", 5, "");
  const config::MenuConfig got = config::load(files);
  config::MenuConfig want;
  want.title(1) = "Title";
  want.menu(1).name = "Tools";
  want.entry(1, 1) = {"Editor", "/home", "vim -R"};
  want.entry(10, 10) = {"Caf\x82", "/srv", ""};
  want.menu(2).name = " Second ";
  EXPECT_EQ(got, want);
}

TEST(Commands, RefusedTextsWriteNothing) {
  testing_support::MemoryFiles files = demo_like();
  const std::string before = files.contents["menu.cfg"];
  // The first text is good, the second is refused: neither is written.
  EXPECT_THROW(cfgtool::set_entry(files, "menu.cfg", 1, 1, {.name = "ok", .path = "say \"x\""}), cfgtool::TextError);
  EXPECT_THROW(cfgtool::set_menu(files, "menu.cfg", 1, "\u20ac"), cfgtool::TextError);
  EXPECT_THROW(cfgtool::set_title(files, "menu.cfg", 1, "a\tb"), cfgtool::TextError);
  // The array is never closed, so from_toml throws before write_config is reached.
  EXPECT_THROW(cfgtool::import_document(files, "titles = [\"a\"\n", "menu.cfg"), std::exception);
  EXPECT_EQ(files.contents["menu.cfg"], before);
  EXPECT_THROW(cfgtool::set_menu(files, "other.cfg", 1, "x"), platform::Error) << "a missing file is not made";
  EXPECT_FALSE(files.exists("other.cfg"));
}

// Files that note whether each write happened under the file's lock.
class LockingFiles final : public platform::FileSystem {
 public:
  platform::ByteStream open_read(const std::string& path) override { return inner.open_read(path); }
  // A write counts as locked only when the lock is on the very path being written.
  void replace(const std::string& path, std::string_view bytes, platform::Keep keep) override {
    (held == path ? locked_writes : unlocked_writes) += 1;
    inner.replace(path, bytes, keep);
  }
  bool exists(const std::string& path) override { return inner.exists(path); }
  // The lock's release function empties held through this, so the object must outlive the locks it
  // hands out.
  platform::FileLock try_lock(const std::string& path) override {
    held = path;
    return platform::FileLock([this] { held.clear(); });
  }

  testing_support::MemoryFiles inner;
  std::string held;
  int locked_writes = 0;
  int unlocked_writes = 0;
};

TEST(Commands, ChangesAndImportsHoldTheFileLock) {
  LockingFiles files;
  files.inner = demo_like();
  cfgtool::set_entry(files, "menu.cfg", 1, 1, {.name = "x"});
  cfgtool::set_menu(files, "menu.cfg", 1, "y");
  cfgtool::set_title(files, "menu.cfg", 1, "z");
  cfgtool::import_document(files, "titles = ['t']\n", "menu.cfg");
  // Each of the four commands changes the bytes; one that did not would skip its save and leave
  // the count short. The save in demo_like went to the inner files directly and is not counted.
  EXPECT_EQ(files.locked_writes, 4);
  EXPECT_EQ(files.unlocked_writes, 0);
  EXPECT_TRUE(files.held.empty()) << "the lock is given back";
}

TEST(Commands, NewWritesAnEmptyFileAndKeepsAnExistingOne) {
  testing_support::MemoryFiles files = demo_like();
  const std::string before = files.contents["menu.cfg"];
  // The file differs from an empty configuration, which is what makes new_config refuse without
  // force.
  EXPECT_THROW(cfgtool::new_config(files, "menu.cfg", false), cfgtool::CommandError);
  EXPECT_EQ(files.contents["menu.cfg"], before);
  cfgtool::new_config(files, "fresh.cfg", false);
  EXPECT_EQ(config::load(files, "fresh.cfg"), config::MenuConfig{});
  EXPECT_TRUE(cfgtool::check(files.contents["fresh.cfg"]).as_intended());
  cfgtool::new_config(files, "menu.cfg", true);
  EXPECT_EQ(config::load(files), config::MenuConfig{});
}

TEST(Commands, PasswordRecordMatchesAndAnExistingFileKeepsItsMode) {
  testing_support::ScratchDir dir;
  platform::SystemFileSystem files;
  const std::string path = dir.file("menuio.dat");
  EXPECT_TRUE(cfgtool::set_password(files, path, "  s\u00e9same ").changed);
  password::StoredPassword stored;
  stored.load(files, path);
  EXPECT_TRUE(stored.is_record());
  EXPECT_TRUE(stored.check("S\x82SAME")) << "upper-cased, trimmed, in code page 850";
  EXPECT_FALSE(stored.check("sesame"));
  // É is byte 90 and é is byte 82, so this holds only if the record treats both cases as one
  // letter.
  EXPECT_TRUE(cfgtool::verify_password(files, path, " S\u00c9SAME"));
  EXPECT_FALSE(cfgtool::verify_password(files, path, "sesam"));
  // The euro sign has no code page 850 form: verify_password answers false here instead of passing
  // the TextError on.
  EXPECT_FALSE(cfgtool::verify_password(files, path, "s\u00e9same\u20ac"));

  ::chmod(path.c_str(), 0640);
  EXPECT_TRUE(cfgtool::set_password(files, path, "other").changed);
#ifndef _WIN32  // Windows keeps no mode of this kind: a new file takes its folder's access rights
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
#endif

  // Blanks convert without trouble, so the refusal is the empty password's CommandError and not a
  // TextError.
  EXPECT_THROW(cfgtool::set_password(files, path, "   "), cfgtool::CommandError);
  try {
    cfgtool::set_password(files, path, "pass\u20ac");
    // Without this, a password that was accepted would pass the test, as the check sits in the
    // handler.
    ADD_FAILURE() << "accepted";
  } catch (const cfgtool::TextError& error) {
    // The message of to_cp850 quotes the character it refuses; password_text has to replace it.
    EXPECT_EQ(std::string(error.what()).find("\u20ac"), std::string::npos) << "no part of a password in a message";
  }
}

}  // namespace
