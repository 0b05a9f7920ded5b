/*
 * Checks upper() and StoredPassword against menuio.dat contents held in memory and on a real disk.
 * Plain lines go through load() and check() to fix how a line is parsed and compared; change()
 * then turns passwords into yescrypt records, which are read back, altered or damaged. The failure
 * cases look at the error and, where a change was tried, also at the file's bytes and the value
 * the object still holds. At the end two objects share one file, so that change_from() meets a
 * value it did not load.
 */
#include "password/stored_password.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/error.hpp"
#include "testing/errors.hpp"
#include "testing/memory_files.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/stored_password.hpp"

namespace {

using namespace std::string_literals;

using testing_support::stored_from;

using testing_support::error_of;

TEST(Upper, CodePage850Letters) {
  EXPECT_EQ(password::upper("abc xyz ABC 09 {}~"), "ABC XYZ ABC 09 {}~");
  // Each pair is tried both ways: the first number must give the second, and the second must stay
  // as it is. 152, 166 and 167 end at plain ASCII letters, not at another code above 127.
  const std::pair<int, int> pairs[] = {
      {129, 154}, {130, 144}, {131, 182}, {132, 142}, {133, 183}, {134, 143}, {135, 128}, {136, 210},
      {137, 211}, {138, 212}, {139, 216}, {140, 215}, {141, 222}, {145, 146}, {147, 226}, {148, 153},
      {149, 227}, {150, 234}, {151, 235}, {155, 157}, {160, 181}, {161, 214}, {162, 224}, {163, 233},
      {164, 165}, {198, 199}, {228, 229}, {231, 232}, {236, 237}, {152, 'Y'}, {166, 'A'}, {167, 'O'},
  };
  for (const auto& [lower, capital] : pairs) {
    EXPECT_EQ(password::upper(std::string(1, static_cast<char>(lower))), std::string(1, static_cast<char>(capital)))
        << lower;
    EXPECT_EQ(password::upper(std::string(1, static_cast<char>(capital))), std::string(1, static_cast<char>(capital)))
        << capital;
  }
  // Sharp s, box drawing, the non-breaking space and control bytes have no capital.
  const std::string others = "\xe1\xb0\xc4\xff\x7f\x01\t\0"s;
  // The s literal keeps its closing NUL, so this also shows that upper() goes by the length of the
  // text and does not stop at character 0.
  EXPECT_EQ(password::upper(others), others);
}

TEST(PlainPassword, CheckMatchesAsTheFileSays) {
  struct Case {
    std::string file;
    std::string typed;
    bool matches;
  };
  // The line is read as one field: blanks around it and enclosing quotes go, a tab stays, and an
  // unquoted comma ends it, so pass,word holds the password pass. Typed text is not trimmed, hence
  // "secret " fails against a trimmed secret. An empty line is an empty password. The \xa4 literal
  // is split because the a of "and" would otherwise be read as another hex digit.
  const Case cases[] = {
      {"secret\r\n", "SECRET", true},
      {"secret\r\n", "secret", true},
      {"secret\r\n", "SeCrEt", true},
      {"SECRET\r\n", "secret", true},
      {"secret\r\n", "secre", false},
      {"secret\r\n", "secrets", false},
      {"secret\r\n", "", false},
      {"secret", "secret", true},
      {"  secret  \r\n", "secret", true},
      {"  secret  \r\n", "  secret  ", false},
      {"  secret  \r\n", "secret ", false},
      {"\"  secret  \"\r\n", "secret", true},
      {"\"  secret  \"\r\n", "  secret  ", false},
      {"secret\t\r\n", "secret", false},
      {"secret\t\r\n", "secret\t", true},
      {"pass,word\r\n", "pass", true},
      {"pass,word\r\n", "pass,word", false},
      {"\"pass,word\"\r\n", "pass,word", true},
      {"\"pass,word\"\r\n", "pass", false},
      {"\r\n", "", true},
      {"\r\n", " ", false},
      {"      \r\n", "", true},
      {"\"\"\r\n", "", true},
      {"\"   \"\r\n", "", true},
      {"first\r\nsecond\r\n", "second", false},
      {"Yescrypt:abc\r\n", "YESCRYPT:ABC", true},
      {"\x82t\x82\r\n", "\x90T\x90", true},
      {"\x82t\x82\r\n", "\x82T\x82", true},
      {"\x90T\x90\r\n", "\x82t\x82", true},
      {"\xa4"
       "and\x98\r\n",
       "\xa5"
       "ANDY",
       true},
      {"\xe1\r\n", "SS", false},
  };
  for (const Case& c : cases) {
    const password::StoredPassword p = stored_from(c.file);
    EXPECT_FALSE(p.is_record()) << c.file;
    EXPECT_EQ(p.check(c.typed), c.matches) << "file [" << c.file << "] typed [" << c.typed << ']';
  }
}

TEST(PasswordFile, ReadFailures) {
  // Blanks without a line end count as no value, unlike the blank line that holds an empty
  // password. Byte 0x1a ends the input, so the secret behind it is not read.
  for (const std::string& empty : {""s, "    "s, "\x1a"s,
                                   "  \x1a"
                                   "secret\r\n"s}) {
    const platform::Error error = error_of([&] { stored_from(empty); });
    EXPECT_STREQ(error.what(), "Input past end of file");
    EXPECT_EQ(error.file(), "menuio.dat");
  }
  testing_support::MemoryFiles none;
  password::StoredPassword p;
  const platform::Error missing = error_of([&] { p.load(none); });
  EXPECT_STREQ(missing.what(), "File not found");
  EXPECT_EQ(missing.file(), "menuio.dat");

  const testing_support::ScratchDir directory;
  platform::SystemFileSystem files;
  EXPECT_STREQ(error_of([&] { p.load(files, directory.path().string()); }).what(), "Path/File access error");
}

// A record is written without quotes and read back by the rules for a plain line, where a comma or
// a line end would cut it short.
bool holds_only_record_characters(const std::string& line) {
  return line.find_first_of(" ,\"\r\n\t") == std::string::npos;
}

TEST(PasswordRecord, WrittenReadBackAndCheckedInAnyCase) {
  testing_support::MemoryFiles files;
  files.contents["menuio.dat"] = "old\r\n";
  password::StoredPassword p;
  p.load(files);
  p.change(files, "  Open Sesame  ");

  const std::string file = files.contents["menuio.dat"];
  ASSERT_TRUE(file.ends_with("\r\n"));
  const std::string line = file.substr(0, file.size() - 2);
  EXPECT_TRUE(line.starts_with("yescrypt:$y$")) << line;
  EXPECT_TRUE(holds_only_record_characters(line)) << line;
  for (const char* clear : {"Open Sesame", "OPEN SESAME", "open sesame", "SESAME", "Sesame"}) {
    EXPECT_EQ(file.find(clear), std::string::npos) << clear;
  }
  EXPECT_TRUE(p.is_record());
  EXPECT_EQ(p.value(), line);

  password::StoredPassword read;
  read.load(files);
  EXPECT_EQ(read.value(), line);
  EXPECT_TRUE(read.is_record());
  for (const char* typed : {"OPEN SESAME", "open sesame", "oPeN sEsAmE"}) EXPECT_TRUE(read.check(typed)) << typed;
  // change() trimmed the new password but check() does not trim, so the very text given to
  // change() fails here. The replaced password "old" fails too.
  for (const char* typed : {"  Open Sesame  ", "Open Sesame ", "Open Sesam", "", "old"}) {
    EXPECT_FALSE(read.check(typed)) << typed;
  }
}

TEST(PasswordRecord, AccentedLettersMatchInEitherCase) {
  testing_support::MemoryFiles files;
  password::StoredPassword p;
  p.change(files, "\x82t\x82");
  EXPECT_TRUE(p.check("\x90T\x90"));
  EXPECT_TRUE(p.check("\x82t\x82"));
  p.change(files, "\x90T\x90");
  EXPECT_TRUE(p.check("\x82t\x82"));
}

// menuio.dat moves between the Linux and the Windows build: a record either
// made verifies on both, and no other password matches it.
TEST(PasswordRecord, RecordsMadeByEitherBuildVerifyOnBoth) {
  struct Case {
    const char* made_by;
    std::string line;
    std::string typed;
  };
  // These records are fixed, not made during the run, so they also guard the upper-casing before
  // the hash: if that changed, records already on disk would stop matching while freshly made ones
  // still passed.
  const Case cases[] = {
      {"Linux, libxcrypt", "yescrypt:$y$j9T$6wIDXc/W6h.Xor9UVb95q0$UyWVnrTi0IHzeYe6.rKP2el84iOoPnGgP3Q3khKqFU3",
       "paris 1994"},
      {"Linux, libxcrypt", "yescrypt:$y$j9T$0SWfiQeyJ.YtIXpbto.PL1$svi0hD9gKV05gGwjm1VbllBd1vj88QH87SyU4Vg3x/9",
       "caf\x82"},
      {"Windows, under wine", "yescrypt:$y$j9T$sUSTPK2eeLAkl/uww2V1N/$PliBhHhrsblmqZ63nrJTO8nJyIC93raqhZ1ZjzyiwV8",
       "Paris 1994"},
  };
  for (const Case& c : cases) {
    const password::StoredPassword p = stored_from(c.line + "\r\n");
    EXPECT_TRUE(p.check(c.typed)) << c.made_by << ": " << c.line;
    EXPECT_FALSE(p.check(c.typed + "x")) << c.made_by << ": " << c.line;
    EXPECT_FALSE(p.check("")) << c.made_by << ": " << c.line;
  }
}

TEST(PasswordRecord, EveryChangeHasItsOwnSalt) {
  testing_support::MemoryFiles files;
  password::StoredPassword p;
  p.change(files, "same");
  const std::string first = p.value();
  p.change(files, "same");
  EXPECT_NE(p.value(), first);
  EXPECT_TRUE(p.check("same"));
}

TEST(PasswordRecord, TamperedHashDoesNotMatch) {
  testing_support::MemoryFiles files;
  password::StoredPassword p;
  p.change(files, "secret");
  std::string line = p.value();
  // A final A becomes B and anything else becomes A, so the line is sure to differ from the real
  // one.
  line.back() = line.back() == 'A' ? 'B' : 'A';
  EXPECT_FALSE(stored_from(line + "\r\n").check("secret"));
  // A setting without its hash hashes to something longer: never a match.
  const std::string setting_only = line.substr(0, line.rfind('$'));
  EXPECT_FALSE(stored_from(setting_only + "\r\n").check("secret"));
}

TEST(PasswordRecord, DamagedRecordIsAnErrorNeverAMatch) {
  // The prefix alone makes each of these a record, so none falls back to being compared as a plain
  // password. $1$abc$def has the form of another crypt method and is refused as well. The last
  // line shows that quotes are taken off before the prefix is looked for.
  for (const std::string& line : {"yescrypt:"s, "yescrypt:garbage"s, "yescrypt:$1$abc$def"s, "yescrypt:ab12345678901"s,
                                  "yescrypt:$y$zzz$abc$def"s, "yescrypt:$y$j9T$a*b$c"s, "\"yescrypt:$y$ j9T\""s}) {
    const password::StoredPassword p = stored_from(line + "\r\n");
    ASSERT_TRUE(p.is_record()) << line;
    // crypt can report failure with a string starting with *, such as *0, so typing that token
    // must not count as matching a failed hash.
    for (const char* typed : {"", "x", "*0"}) {
      const platform::Error error = error_of([&] { (void)p.check(typed); });
      EXPECT_STREQ(error.what(), "Illegal function call") << line;
      EXPECT_EQ(error.file(), "menuio.dat") << line;
    }
  }
}

TEST(PasswordRecord, PasswordsCryptCannotTake) {
  testing_support::MemoryFiles files;
  files.contents["menuio.dat"] = "old\r\n";
  password::StoredPassword p;
  p.load(files);
  // The NUL sits inside the text, where trimming cannot remove it, and 600 characters exceed
  // longest_password (511). Both must be refused before the file or the stored value is touched.
  for (const std::string& bad : {"ab\0cd"s, std::string(600, 'x')}) {
    EXPECT_STREQ(error_of([&] { p.change(files, bad); }).what(), "Illegal function call");
    EXPECT_EQ(files.contents["menuio.dat"], "old\r\n");
    EXPECT_EQ(p.value(), "old");
  }
  // crypt stops at a NUL, so a typed NUL must not shorten the password.
  p.change(files, "ab");
  // Hashed only as far as the NUL, this text would be ab and would match. For text that change()
  // throws on, check() just answers false.
  EXPECT_FALSE(p.check("ab\0cd"s));
  EXPECT_FALSE(p.check(std::string(600, 'x')));
  EXPECT_TRUE(p.check("ab"));
}

using testing_support::read_bytes;
using TempDir = testing_support::ScratchDir;

TEST(PasswordDisk, RecordOnARealFile) {
  TempDir dir;
  const std::string path = dir.file("menuio.dat");
  platform::SystemFileSystem files;
  password::StoredPassword p;
  p.change(files, "secret", path);
  EXPECT_EQ(read_bytes(path), p.value() + "\r\n");
  password::StoredPassword read;
  read.load(files, path);
  EXPECT_TRUE(read.check("Secret"));
}

TEST(PasswordDisk, FailedWriteLeavesFileAndStoredValue) {
  TempDir dir;
  const std::string path = dir.file("menuio.dat");
  std::ofstream(path, std::ios::binary) << "oldpass\r\n";

  platform::FileCalls calls = platform::FileCalls::system();
  // Half the bytes really reach the disk before the call reports failure, so the test covers a
  // partly written record, not just a refused write.
  calls.write = [real = calls.write](int fd, const void* bytes, std::size_t size) -> long {
    (void)real(fd, bytes, size / 2);
    errno = ENOSPC;
    return -1;
  };
  platform::SystemFileSystem failing(calls);
  password::StoredPassword p;
  p.load(failing, path);
  const platform::Error error = error_of([&] { p.change(failing, "newpass", path); });
  EXPECT_STREQ(error.what(), "Disk full");
  EXPECT_EQ(error.file(), path);
  EXPECT_EQ(read_bytes(path), "oldpass\r\n");
  EXPECT_EQ(p.value(), "oldpass");
  EXPECT_TRUE(p.check("oldpass"));
  EXPECT_FALSE(p.check("newpass"));
  // Only menuio.dat is left. Its old bytes survived, so the partial record went to another file,
  // and that file has been removed.
  EXPECT_EQ(dir.entries(), 1);
}

}  // namespace

namespace two_changes {

// Two password change screens opened on the same menuio.dat: the second
// one's old password was checked against the value before the first change.
TEST(PasswordChangeFrom, AChangeThatCameFirstMustBeMatchedByTheOldPassword) {
  testing_support::MemoryFiles files;
  files.contents["menuio.dat"] = "secret\r\n";
  password::StoredPassword first;
  password::StoredPassword second;
  first.load(files);
  second.load(files);
  ASSERT_TRUE(first.change_from(files, "SECRET", "first"));
  const std::string after_first = files.contents["menuio.dat"];
  // The old password is the password no more: nothing is written, and the
  // file's value is the stored one.
  EXPECT_FALSE(second.change_from(files, "SECRET", "second"));
  EXPECT_EQ(files.contents["menuio.dat"], after_first);
  // This object never loaded the new record itself: the refused call took it over from the file,
  // which is why the next attempt can succeed.
  EXPECT_TRUE(second.check("FIRST"));
  // Typed as it is now, it is accepted.
  EXPECT_TRUE(second.change_from(files, "FIRST", "second"));
  password::StoredPassword reread;
  reread.load(files);
  EXPECT_TRUE(reread.check("second"));
  // Alone, as before: the file is what was loaded, so nothing is checked again.
  EXPECT_TRUE(reread.change_from(files, "not checked here", "third"));
  files.contents.clear();  // a file gone meanwhile is written anew
  EXPECT_TRUE(reread.change_from(files, "", "fourth"));
  EXPECT_TRUE(reread.check("fourth"));
  EXPECT_TRUE(files.contents.contains("menuio.dat"));
}

}  // namespace two_changes
