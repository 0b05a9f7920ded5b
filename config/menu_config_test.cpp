/*
 * Checks how a menu configuration is read from its text file, written back, and merged into a file
 * that has changed. Many tests build a numbered text, where line n holds "Ln", and compare it with
 * labelled(), whose fields carry the numbers of the lines they belong on, so a field tied to the
 * wrong line shows up as a wrong label. The first suite works on files held in memory, and the
 * second on real files, with system calls made to fail. The last suite saves edits onto a file
 * that changed, broke or vanished after it was read.
 */
#include "config/menu_config.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/error.hpp"
#include "testing/errors.hpp"
#include "testing/memory_files.hpp"
#include "testing/menu_lines.hpp"
#include "testing/scratch_dir.hpp"

namespace {

using namespace std::string_literals;

std::string quoted_line(const std::string& text) { return '"' + text + "\"\r\n"; }

std::string label(int line) { return "L" + std::to_string(line); }

// Lines "L1" to "Ln", quoted, with CR LF.
std::string numbered_lines(int count) {
  std::string bytes;
  for (int line = 1; line <= count; ++line) bytes += quoted_line(label(line));
  return bytes;
}

// The configuration whose every text is the label of its line in the file.
config::MenuConfig labelled() {
  // The labels differ from line to line, so a loaded configuration that equals this one cannot
  // have two items swapped.
  config::MenuConfig c;
  for (int t = 1; t <= 5; ++t) c.title(t) = label(t);
  for (int m = 1; m <= 10; ++m) {
    c.menu(m).name = label(testing_support::menu_line(m));
    for (int e = 1; e <= 10; ++e) {
      c.entry(m, e).name = label(testing_support::name_line(m, e));
      c.entry(m, e).path = label(testing_support::path_line(m, e));
      c.entry(m, e).program = label(testing_support::program_line(m, e));
    }
  }
  return c;
}

// The bytes go under "menu.cfg" because load opens that name when it is given no path. An error
// from load passes through to the caller, which the tests of short files rely on.
config::MenuConfig load_bytes(const std::string& bytes) {
  testing_support::MemoryFiles files;
  files.contents["menu.cfg"] = bytes;
  return config::load(files);
}

using testing_support::error_of;

// Reading and writing are each compared with a text or configuration built here, not with each
// other. A mistake made the same way in both directions would cancel out in a round trip, but
// fails here.
TEST(MenuConfigFile, LinesMapToTheirFields) {
  EXPECT_EQ(load_bytes(numbered_lines(315)), labelled());
  EXPECT_EQ(config::serialise(labelled()), numbered_lines(315));
  const config::MenuConfig c = labelled();
  EXPECT_EQ(c.menu(2).name, "L37");
  EXPECT_EQ(c.entry(1, 10).program, "L36");
  EXPECT_EQ(c.entry(10, 10).program, "L315");
}

TEST(MenuConfigFile, EachItemHasItsPlace) {
  const config::MenuConfig c = labelled();
  // Items are numbered from 1 in file order, so the text found at the place of item n must be
  // "Ln".
  for (int item = 1; item <= config::item_count; ++item) {
    EXPECT_EQ(config::text_at(c, config::item_place(item)), label(item)) << item;
  }
  EXPECT_EQ(config::describe(config::item_place(3)), "title line 3");
  EXPECT_EQ(config::describe(config::item_place(37)), "menu 2 name");
  // Item 17 is a path: five titles, one menu name and ten entry names come before it, which is 16
  // items.
  EXPECT_EQ(config::describe(config::item_place(17)), "menu 1 entry 1 path");
  EXPECT_EQ(config::describe(config::item_place(315)), "menu 10 entry 10 program");
  // One past the last item is a mistake of the caller, not of the file, hence a ProgramFault and
  // not an Error.
  EXPECT_THROW(config::item_place(316), platform::ProgramFault);
}

TEST(MenuConfigFile, ASaveOfChangesWithoutItsLockIsAFaultAndWritesNothing) {
  testing_support::MemoryFiles files;
  const config::MenuConfig loaded;
  config::MenuConfig edited;
  edited.title(1) = "changed";
  // A lock made by default holds nothing. The edit above gives the save something to write, so the
  // missing lock is what stops it.
  const platform::FileLock not_held;
  EXPECT_THROW(config::save_changes(files, not_held, loaded, edited, config::file_name), platform::ProgramFault);
  EXPECT_FALSE(files.exists(config::file_name));
}

TEST(MenuConfigFile, WrittenFileReadsBackEqual) {
  config::MenuConfig c = labelled();
  // These texts would change if they were written bare: blanks at the ends, a comma, a line end
  // inside the text. An empty title and a title of one blank must also stay different from each
  // other.
  c.title(1) = "  centred title  ";
  c.title(2) = "";
  c.title(3) = " ";
  c.menu(1).name = "Games, old and new";
  c.entry(1, 1).path = "C:\\A,B";
  c.entry(1, 2).name = "two\r\nlines";
  c.entry(1, 3).name = "\ttabbed\t";
  // Bytes above 127 and control bytes must come back unaltered, with no conversion between
  // character sets.
  c.entry(2, 1).program = "\x82t\x82 \xff\x01\x7f";
  testing_support::MemoryFiles files;
  config::save(files, c);
  EXPECT_EQ(config::load(files), c);
}

TEST(MenuConfigFile, RandomTextsReadBackEqual) {
  // Every byte but the quote, which the format cannot hold, NUL, which reading
  // drops, and Ctrl-Z, which ends the file for reading.
  std::string alphabet;
  for (int b = 0; b < 256; ++b) {
    // The cast may give a negative char for values from 128 up, but the byte stays the same. 253
    // of the 256 values remain.
    if (b != '"' && b != 0 && b != 26) alphabet += static_cast<char>(b);
  }
  // The fixed seed gives the same texts on every run with the same standard library, so a failing
  // round can be repeated by its number.
  std::mt19937 random(20240601);
  std::uniform_int_distribution<std::size_t> length(0, 24);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::bernoulli_distribution blanks(0.2);
  auto text = [&] {
    std::string t = blanks(random) ? "  " : "";
    // The length is drawn once, when the loop starts. With both pairs of blanks a text has at most
    // 2 + 24 + 2 = 28 bytes, and with none it can be empty.
    for (std::size_t n = length(random); n > 0; --n) t += alphabet[pick(random)];
    if (blanks(random)) t += "  ";
    return t;
  };
  for (int round = 0; round < 200; ++round) {
    config::MenuConfig c;
    for (auto& title : c.titles) title = text();
    for (auto& menu : c.menus) {
      menu.name = text();
      // A braced list is evaluated from left to right, so the order of the random draws is fixed.
      // As function arguments the three calls could run in any order.
      for (auto& entry : menu.entries) entry = {text(), text(), text()};
    }
    ASSERT_EQ(load_bytes(config::serialise(c)), c) << "round " << round;
  }
}

TEST(MenuConfigFile, SaveDropsWhatTheFileCannotCarry) {
  // A hand-made bare line can hold a quote; writing it back as it stands
  // would end the item early and shift every later one.
  config::MenuConfig c = labelled();
  c.entry(1, 1).path = "C:\\\"X\"";
  // The literal is split because "\x1ab" would be read as one longer hex escape. The s suffix
  // keeps the text beyond its NUL, which a plain C string would cut off.
  c.entry(1, 2).path =
      "a\x1a"
      "b\0c"s;
  const config::MenuConfig back = load_bytes(config::serialise(c));
  config::MenuConfig expected = labelled();
  // Only the offending bytes go. The rest of the text stays, and every later item keeps its line,
  // because equality covers the whole configuration.
  expected.entry(1, 1).path = "C:\\X";
  expected.entry(1, 2).path = "abc";
  EXPECT_EQ(back, expected);
}

TEST(MenuConfigFile, ShortFilesFailWithHowManyItemsWereFound) {
  std::string lf_only;
  std::string cr_only;
  for (int line = 1; line <= 315; ++line) lf_only += '"' + label(line) + "\"\n";
  for (int line = 1; line <= 314; ++line) cr_only += '"' + label(line) + "\"\r";
  // There are 200 + 115 = 315 lines here, enough for a whole file, but reading stops at the
  // Ctrl-Z, so 200 are found.
  std::string ctrl_z = numbered_lines(200) + "\x1a" + numbered_lines(115);
  // This also has 315 lines, but a lone LF does not end a bare item. "bare" and the line after it
  // become one item, which leaves 314.
  std::string one_lf = numbered_lines(100) + "bare\n" + numbered_lines(214);
  struct Case {
    std::string bytes;
    int found;
    bool names_line_ends;  // the file has a line end other than CR LF
  };
  // Blanks after item 314 do not count as one more item. A lone CR does end an item, so those
  // files come up short only by their missing last line, yet the hint still names the line ends.
  const Case cases[] = {
      {"", 0, false},
      {"   ", 0, false},
      {numbered_lines(314), 314, false},
      {numbered_lines(314) + "   ", 314, false},
      {numbered_lines(313) + "\"last\"\r", 314, true},
      {lf_only, 2, true},
      {cr_only, 314, true},
      {one_lf, 314, true},
      {ctrl_z, 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 40));
    const platform::Error error = error_of([&] { load_bytes(c.bytes); });
    EXPECT_STREQ(error.what(), "Input past end of file");
    EXPECT_EQ(error.file(), "menu.cfg");
    const std::string found = "found " + std::to_string(c.found) + " of the 315 items";
    EXPECT_EQ(error.hint(), c.names_line_ends ? found + "; every line must end in CR LF" : found);
  }
}

TEST(MenuConfigFile, AShortFileInAnotherEncodingIsNamedAsSuch) {
  std::string utf16 = "\xFF\xFE";
  // Each character is followed by a zero byte, which is how UTF-16 with the low byte first stores
  // these characters. The two bytes put in front are its byte-order mark.
  for (const char c : numbered_lines(100)) utf16 += std::string{c, '\0'};
  const std::pair<std::string, const char*> cases[] = {
      {utf16, "menu.cfg looks saved as UTF-16"},
      {"\xEF\xBB\xBF" + numbered_lines(314), "menu.cfg looks saved as UTF-8 with a byte-order mark"},
  };
  for (const auto& c : cases) {
    const platform::Error error = error_of([&] { load_bytes(c.first); });
    EXPECT_STREQ(error.what(), "Input past end of file");
    // Only the start of the hint is fixed here; more text may follow it.
    EXPECT_TRUE(error.hint().starts_with(c.second)) << error.hint();
  }
}

TEST(MenuConfigFile, ItemsAfterThe315thAreIgnored) {
  // The five extra lines are numbered on from 316, so taking any of them for an item would show as
  // a label that labelled() lacks.
  EXPECT_EQ(load_bytes(numbered_lines(320)), labelled());
  EXPECT_EQ(load_bytes(numbered_lines(315) + "\x1a"), labelled());
  EXPECT_EQ(load_bytes(numbered_lines(315) + "junk, more \"junk"), labelled());
  // The last item needs no line end.
  std::string bytes = numbered_lines(315);
  // Takes off the final CR LF, so the file ends right at the closing quote of item 315.
  bytes.resize(bytes.size() - 2);
  EXPECT_EQ(load_bytes(bytes), labelled());
}

TEST(MenuConfigFile, BareLineWithACommaShiftsTheRest) {
  std::string bytes;
  for (int line = 1; line <= 315; ++line) bytes += line == 20 ? "C:\\A,B\r\n" : quoted_line(label(line));
  const config::MenuConfig c = load_bytes(bytes);
  EXPECT_EQ(c.entry(1, 3).path, "L19");
  EXPECT_EQ(c.entry(1, 4).path, "C:\\A");
  EXPECT_EQ(c.entry(1, 5).path, "B");
  EXPECT_EQ(c.entry(1, 6).path, "L21");
  EXPECT_EQ(c.entry(10, 10).program, "L314");
}

TEST(MenuConfigFile, HandMadeLines) {
  std::string bytes =
      "   Bare title   \r\n"
      "\"  Quoted title  \"\r\n"
      "\r\n"
      "\"\"\r\n"
      "     \r\n";
  for (int line = 6; line <= 315; ++line) bytes += label(line) + "\r\n";
  const config::MenuConfig c = load_bytes(bytes);
  EXPECT_EQ(c.title(1), "Bare title");
  EXPECT_EQ(c.title(2), "  Quoted title  ");
  EXPECT_EQ(c.title(3), "");
  EXPECT_EQ(c.title(4), "");
  EXPECT_EQ(c.title(5), "");
  config::MenuConfig rest = labelled();
  // The titles were checked one by one, so they are copied over and the comparison covers the
  // other 310 items.
  rest.titles = c.titles;
  EXPECT_EQ(c, rest);
}

// A source of a head followed by a long tail of one byte, made as it is read.
class TailSource final : public platform::ByteSource {
 public:
  // The counter belongs to the caller and is also the read position. It must outlive the source,
  // and a second source on the same counter would go on where the first one stopped.
  TailSource(std::string head, char tail, std::size_t tail_size, std::size_t& served)
      : head_(std::move(head)), tail_(tail), size_(head_.size() + tail_size), served_(served) {}

  std::size_t read(char* buffer, std::size_t size) override {
    std::size_t n = 0;
    // Fills the buffer as far as it can. A return of 0 for a buffer with room means that head and
    // tail are used up.
    for (; n < size && served_ < size_; ++n, ++served_) {
      buffer[n] = served_ < head_.size() ? head_[served_] : tail_;
    }
    return n;
  }

 private:
  std::string head_;
  char tail_;
  std::size_t size_;
  std::size_t& served_;
};

// A file system where any path opens as the head plus 2^28 bytes of tail. The bytes are made on
// demand, so the large file costs no memory, and served tells afterwards how much of it was asked
// for. One object is meant for one load, because the counter is not set back between opens.
class TailFiles final : public platform::FileSystem {
 public:
  TailFiles(std::string head, char tail) : head_(std::move(head)), tail_(tail) {}
  platform::ByteStream open_read(const std::string&) override {
    return platform::ByteStream(std::make_unique<TailSource>(head_, tail_, std::size_t{1} << 28, served));
  }
  // Loading does not write, so this only has to satisfy the interface.
  void replace(const std::string&, std::string_view, platform::Keep) override {}
  bool exists(const std::string&) override { return true; }
  platform::FileLock try_lock(const std::string&) override {
    return platform::FileLock([] {});
  }

  std::size_t served = 0;

 private:
  std::string head_;
  char tail_;
};

TEST(MenuConfigFile, LoadReadsNothingOfALongTail) {
  std::string without_line_end = numbered_lines(315);
  without_line_end.resize(without_line_end.size() - 2);
  const std::pair<std::string, char> cases[] = {
      {numbered_lines(315), 'x'},
      {numbered_lines(315), '\n'},
      // Blanks after the last closing quote would otherwise be skipped to their end.
      {without_line_end, ' '},
  };
  for (const auto& [head, tail] : cases) {
    TailFiles files(head, tail);
    EXPECT_EQ(config::load(files), labelled());
    // Reading ahead is allowed up to 4096 bytes past the head. A loader that read the file to its
    // end would serve more than 268 million.
    EXPECT_LE(files.served, head.size() + 4096) << "tail of " << int{tail};
  }
}

using testing_support::read_bytes;
using TempDir = testing_support::ScratchDir;

TEST(MenuConfigDisk, SaveAndLoadARealFile) {
  TempDir dir;
  const std::string path = dir.file("menu.cfg");
  platform::SystemFileSystem files;
  config::MenuConfig c = labelled();
  c.title(1) = " a, b ";
  config::save(files, c, path);
  // Comparing raw bytes shows that the CR LF pairs reach the disk without any translation of line
  // ends.
  EXPECT_EQ(read_bytes(path), config::serialise(c));
  EXPECT_EQ(config::load(files, path), c);
}

TEST(MenuConfigDisk, OpenFailuresGiveTheirMessages) {
  TempDir dir;
  platform::SystemFileSystem files;
  const platform::Error missing = error_of([&] { config::load(files, dir.file("menu.cfg")); });
  EXPECT_STREQ(missing.what(), "File not found");
  EXPECT_EQ(missing.file(), dir.file("menu.cfg"));
  // A directory now stands where the file should be. The path exists, so the message must differ
  // from the one for a missing file, and a save onto it fails in the same way.
  std::filesystem::create_directory(dir.file("menu.cfg"));
  const platform::Error directory = error_of([&] { config::load(files, dir.file("menu.cfg")); });
  EXPECT_STREQ(directory.what(), "Path/File access error");
  EXPECT_STREQ(error_of([&] { config::save(files, labelled(), dir.file("menu.cfg")); }).what(),
               "Path/File access error");
}

TEST(MenuConfigDisk, FailedSaveLeavesThePreviousFileWhole) {
  // One way for a save to fail: inject replaces a single system call and leaves the others real,
  // and message is the text the error must carry.
  struct Fault {
    const char* name;
    const char* message;
    std::function<void(platform::FileCalls&)> inject;
  };
  const Fault faults[] = {
      {"open", "Permission denied",
       [](platform::FileCalls& calls) {
         calls.open = [](const char*, int, unsigned) {
           errno = EACCES;
           return -1;
         };
       }},
      {"write part-way", "Disk full",
       [](platform::FileCalls& calls) {
         // The capture copies the real write before the member is overwritten, so the replacement
         // does not call itself. The lambda is mutable because it counts the bytes written over
         // several calls. Its return type is spelled out because -1 is an int and the real call
         // may return another type.
         calls.write = [real = calls.write, written = std::size_t{0}](int fd, const void* bytes,
                                                                      std::size_t size) mutable -> long {
           if (written >= 1000) {
             errno = ENOSPC;
             return -1;
           }
           // Lets exactly 1000 bytes through before the disk is full. The changed file has 2417
           // bytes, so the failure comes with part of it written.
           const std::size_t n = std::min<std::size_t>(size, 1000 - written);
           written += n;
           return real(fd, bytes, n);
         };
       }},
      {"fsync", "Disk full",
       [](platform::FileCalls& calls) {
         calls.fsync = [](int) {
           errno = ENOSPC;
           return -1;
         };
       }},
      {"rename", "Path/File access error",
       [](platform::FileCalls& calls) {
         // By now the new content has been written in full. The old file must still stand, since
         // only the rename puts the new one in its place.
         calls.rename = [](const char*, const char*) {
           errno = EXDEV;
           return -1;
         };
       }},
  };
  for (const Fault& fault : faults) {
    TempDir dir;
    const std::string path = dir.file("menu.cfg");
    platform::SystemFileSystem plain;
    // An ordinary save first, so there is a previous file to lose.
    config::save(plain, labelled(), path);
    const std::string before = read_bytes(path);

    // Made anew for each fault, because inject changes it and one fault must not carry over into
    // the next.
    platform::FileCalls calls = platform::FileCalls::system();
    fault.inject(calls);
    platform::SystemFileSystem failing(calls);
    config::MenuConfig changed = labelled();
    changed.title(1) = "changed";
    const platform::Error error = error_of([&] { config::save(failing, changed, path); });
    EXPECT_STREQ(error.what(), fault.message) << fault.name;
    EXPECT_EQ(error.file(), path) << fault.name;
    EXPECT_EQ(read_bytes(path), before) << fault.name;
    // The one entry is menu.cfg itself.
    EXPECT_EQ(dir.entries(), 1u) << fault.name << ": a temporary file is left behind";
  }
}

}  // namespace

namespace saves_of_changes {

// A file that another editor's save changed after this one read it.
struct TwoEditors {
  // The order of the members matters: edited is copied from loaded, so loaded must be declared
  // before it.
  testing_support::MemoryFiles files;
  config::MenuConfig loaded = labelled();
  config::MenuConfig edited = loaded;

  TwoEditors() { files.contents["menu.cfg"] = config::serialise(loaded); }
  // Does a whole load, change and save through the same files, as a second editor would between
  // this one's reading and its saving.
  void other_save(const std::function<void(config::MenuConfig&)>& change) {
    config::MenuConfig other = config::load(files);
    change(other);
    config::save(files, other);
  }
  config::MenuConfig on_file() { return config::load(files); }
};

TEST(SaveChanges, KeepsWhatAnotherSaveWroteMeanwhile) {
  TwoEditors t;
  t.other_save([](config::MenuConfig& c) {
    c.entry(1, 2).name = "theirs";
    c.title(3) = "their title";
  });
  // The two editors touch different items, so both sets of changes must end up in the file.
  t.edited.entry(1, 1).name = "mine";
  t.edited.menu(1).name = "my menu";
  const config::SavedChanges saved = config::save_changes(t.files, t.loaded, t.edited);
  config::MenuConfig expected = labelled();
  expected.entry(1, 1).name = "mine";
  expected.menu(1).name = "my menu";
  expected.entry(1, 2).name = "theirs";
  expected.title(3) = "their title";
  EXPECT_EQ(t.on_file(), expected);
  // The result reports what the file now holds, the other editor's items included, and not just
  // the edited copy.
  EXPECT_EQ(saved.written, expected);
  EXPECT_FALSE(saved.found_damaged);
}

TEST(SaveChanges, OnTheSameItemTheLaterSaveWinsAndAnUnchangedItemIsNotWrittenBack) {
  TwoEditors t;
  t.other_save([](config::MenuConfig& c) {
    c.entry(2, 2).path = "theirs";
    c.entry(2, 2).program = "their program";
  });
  t.edited.entry(2, 2).path = "mine";
  // Equal to the loaded text, so it does not count as a change, although the file meanwhile holds
  // something else.
  t.edited.entry(2, 2).program = t.loaded.entry(2, 2).program;  // as read: not a change
  config::save_changes(t.files, t.loaded, t.edited);
  EXPECT_EQ(t.on_file().entry(2, 2).path, "mine");
  EXPECT_EQ(t.on_file().entry(2, 2).program, "their program");
}

TEST(SaveChanges, AloneItWritesTheEditedCopyAsASaveWould) {
  TwoEditors t;
  t.loaded.title(1) = "  padded  ";
  // The extra item is not part of a configuration, so a save that goes through drops it.
  t.files.contents["menu.cfg"] = config::serialise(t.loaded) + "\"a 316th item\"\r\n";
  t.edited = t.loaded;
  // Only the outer blanks differ from what was read. That counts as a change too, because the
  // texts are compared as they stand.
  t.edited.title(1) = "padded";
  config::save_changes(t.files, t.loaded, t.edited);
  EXPECT_EQ(t.files.contents["menu.cfg"], config::serialise(t.edited));
  // A file gone meanwhile is written whole from the edited copy.
  t.files.contents.clear();
  config::save_changes(t.files, t.loaded, t.edited);
  EXPECT_EQ(t.files.contents["menu.cfg"], config::serialise(t.edited));
}

// A file cut short or turned LF-only while the editor was open no longer
// reads whole: its items are not where they belong, so the save writes the
// editor's whole copy and says so.
TEST(SaveChanges, AFileFoundDamagedIsWrittenWholeFromTheEditedCopy) {
  // The lambdas capture nothing, so they convert to plain function pointers.
  const struct {
    const char* what;
    std::string (*damage)(std::string);
  } cases[] = {
      {"cut short", [](std::string bytes) { return bytes.substr(0, bytes.size() / 2); }},
      {"LF only",
       [](std::string bytes) {
         std::erase(bytes, '\r');
         return bytes;
       }},
      {"emptied", [](std::string) { return std::string(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TwoEditors t;
    // The damage is done after the fixture has filled loaded and edited, so the editor's copies
    // are whole.
    t.files.contents["menu.cfg"] = c.damage(t.files.contents["menu.cfg"]);
    t.edited.entry(3, 4).name = "mine";
    const config::SavedChanges saved = config::save_changes(t.files, t.loaded, t.edited);
    EXPECT_TRUE(saved.found_damaged);
    EXPECT_EQ(saved.written, t.edited);
    EXPECT_EQ(t.files.contents["menu.cfg"], config::serialise(t.edited));
  }
}

// A file that cannot be read is not a damaged one: the error, nothing written.
TEST(SaveChanges, AFileThatCannotBeReadIsAnErrorAndNeverOverwritten) {
  // Opening fails with an error that is not about the content, and each attempt to write is
  // counted.
  struct Unreadable final : platform::FileSystem {
    platform::ByteStream open_read(const std::string& path) override {
      throw platform::Error(platform::ErrorCode::permission_denied, path);
    }
    void replace(const std::string&, std::string_view, platform::Keep) override { ++writes; }
    bool exists(const std::string&) override { return true; }
    platform::FileLock try_lock(const std::string&) override {
      return platform::FileLock([] {});
    }
    int writes = 0;
  } files;
  config::MenuConfig edited;
  edited.title(1) = "mine";
  // The empty configuration stands for what was read, so the title set above is a real change that
  // the save would want to write.
  EXPECT_STREQ(testing_support::error_of([&] { config::save_changes(files, {}, edited); }).what(), "Permission denied");
  EXPECT_EQ(files.writes, 0);
}

}  // namespace saves_of_changes
