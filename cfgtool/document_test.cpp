/*
 * Checks the conversion between code page 850 and UTF-8 and the trip from menu.cfg through TOML
 * and back, byte for byte. The fault cases feed in documents with errors and compare the reported
 * line, column and part of the message, so moving one character in such a document changes the
 * expected numbers.
 */
#include "cfgtool/document.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfgtool/codepage.hpp"
#include "platform/files.hpp"
#include "testing/memory_files.hpp"
#include "ui/cp850.hpp"

namespace {

std::string file_of(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += '"' + line + "\"\r\n";
  return bytes;
}

// Every byte that a menu text can hold: printable code page 850, no quote.
std::string storable_bytes() {
  std::string bytes;
  // Of the 224 values from 32 to 255 the quote (34) and 127 are left out, which leaves 222 bytes.
  // The counter is an int because an unsigned char could never reach 256 and end the loop.
  for (int b = 32; b < 256; ++b)
    if (b != '"' && b != 127) bytes += static_cast<char>(b);
  return bytes;
}

std::string round_trip(const std::string& file) {
  testing_support::MemoryFiles files;
  files.contents["menu.cfg"] = file;
  return config::serialise(cfgtool::from_toml(cfgtool::to_toml(config::load(files))));
}

TEST(Codepage, EveryStorableByteGoesToUtf8AndBack) {
  for (const char c : storable_bytes()) {
    const std::string byte(1, c);
    const std::string utf8 = cfgtool::to_utf8(byte);
    EXPECT_EQ(cfgtool::to_cp850(utf8), byte) << int(static_cast<unsigned char>(c));
    // The screen shows the same character that a document holds.
    EXPECT_EQ(utf8, ui::cp850::to_utf8(byte)) << int(static_cast<unsigned char>(c));
  }
}

TEST(Codepage, RefusesWhatTheFilesCannotHold) {
  struct Case {
    std::string utf8;
    std::string reason;
  };
  const Case cases[] = {
      {"price \u20ac", "'\u20ac' has no code page 850 form"},
      {"tab\there", "control character U+0009"},
      {"del\x7f", "control character U+007F"},
      {"c1 \u0085", "a control character"},
      {"bad \xff utf8", "not UTF-8"},
      {"cut \xc3", "not UTF-8"},
  };
  for (const Case& c : cases) {
    try {
      cfgtool::to_cp850(c.utf8);
      ADD_FAILURE() << c.utf8 << " was accepted";
    } catch (const cfgtool::TextError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
  }
  // The quote is refused only on the way into a menu text, whose line in the file is itself put
  // between quotes; the plain code page conversion lets it through.
  EXPECT_EQ(cfgtool::to_cp850("say \"hi\""), "say \"hi\"") << "a password may hold a quote";
  EXPECT_THROW(cfgtool::to_menu_text("say \"hi\""), cfgtool::TextError);
}

TEST(Document, ExportThenImportGivesTheSameFile) {
  testing_support::MemoryFiles disk;
  platform::SystemFileSystem real;
  const std::string demo = platform::read_file(real, ZMENU_SOURCE_DIR "/examples/demo/menu.cfg");
  EXPECT_EQ(round_trip(demo), demo);

  // Every storable byte, spread over the items, with outer blanks and commas.
  std::vector<std::string> lines;
  const std::string all = storable_bytes();
  // Slices of varying start and length: the start moves by 7 and wraps at 222, the length runs
  // from 0 to 39. Item 50 starts at 350 % 222 = 128 and takes 10 bytes. The remainder also keeps
  // the start inside the string, as substr throws beyond its end.
  for (int i = 0; i < config::item_count; ++i) lines.push_back(all.substr((i * 7) % all.size(), i % 40));
  lines[0] = all;
  lines[1] = "  blanks, and a comma  ";
  lines[2] = " ";
  EXPECT_EQ(round_trip(file_of(lines)), file_of(lines));
}

TEST(Document, HandWrittenDocumentGivesThe315Lines) {
  const std::string document = R"(
titles = ["Welcome", "", "Caf\u00e9 au lait"]

[[menus]]
name = "Tools"
entries = [
  { name = "Editor", path = '/home/me', program = "vi" },
  {},
  { program = "top" },
]

[[menus]]

[[menus]]
name = "  Third, with blanks  "
)";
  // The 315 lines are 5 titles and then 31 for each of 10 menus: its name, 10 entry names, 10
  // paths and 10 programs. Menu 1's name is therefore index 5 and its paths begin at 5 + 1 + 10 =
  // 16. Lines that the document doesn't mention stay empty.
  std::vector<std::string> lines(config::item_count);
  lines[0] = "Welcome";
  lines[2] = "Caf\x82 au lait";
  lines[5] = "Tools";
  lines[6] = "Editor";                   // menu 1 entry 1 name, line 7
  lines[16] = "/home/me";                // its path, line 17
  lines[26] = "vi";                      // its program, line 27
  lines[28] = "top";                     // entry 3's program, line 29
  lines[67] = "  Third, with blanks  ";  // menu 3's name, line 6 + 2 * 31
  EXPECT_EQ(config::serialise(cfgtool::from_toml(document)), file_of(lines));
}

TEST(Document, FaultsNameTheirLineAndColumn) {
  struct Case {
    std::string document;
    long line;
    long column;
    std::string message;
  };
  const std::string ten_menus = "menus = [{}, {}, {}, {}, {}, {}, {}, {}, {}, {},\n  {}]\n";
  // Columns count from 1. In the case of six titles the first string starts at column 11 and each
  // takes five characters with its comma and blank, so the sixth starts at 11 + 5 * 5 = 36.
  const Case cases[] = {
      {"titles = [\"a\",\n  \"b\"\nmenus = 1\n", 3, 1, "parsing array"},
      {"title = [\"a\"]\n", 1, 1, "unknown key 'title'"},
      {"[[menus]]\nname = \"x\"\nprogramme = \"y\"\n", 3, 1, "unknown key 'programme' in menu 1"},
      {"[[menus]]\n[[menus.entries]]\n[[menus.entries]]\nname = 3\n", 4, 8, "menu 1 entry 2 name must be a string"},
      {ten_menus, 2, 3, "too many menus"},
      {"titles = ['1', '2', '3', '4', '5', '6']\n", 1, 36, "too many titles"},
      {"[[menus]]\n[[menus]]\nname = \"5 \u20ac\"\n", 3, 8, "menu 2 name: '\u20ac' has no code page 850 form"},
      {"[[menus]]\nentries = [{path = 'say \"x\"'}]\n", 2, 20, "menu 1 entry 1 path: a double quote"},
      {"titles = ['', \"tab\\there\"]\n", 1, 15, "title line 2: the control character"},
      {"menus = 'none'\n", 1, 9, "menus must be an array"},
  };
  for (const Case& c : cases) {
    try {
      cfgtool::from_toml(c.document);
      ADD_FAILURE() << c.document << " was accepted";
    } catch (const cfgtool::InputError& error) {
      EXPECT_EQ(error.line(), c.line) << c.document << error.what();
      EXPECT_EQ(error.column(), c.column) << c.document << error.what();
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

TEST(Document, EveryFaultIsReportedInTheOrderOfTheDocument) {
  // The table's keys come sorted ("menus" before "titles"), the faults as written.
  const std::string document =
      "titles = ['5 \u20ac', 7]\n"
      "[[menus]]\n"
      "entries = [{nom = 'x'}, 3]\n"
      "[[menus]]\n"
      "name = 'say \"hi\"'\n";
  try {
    cfgtool::from_toml(document);
    ADD_FAILURE() << "accepted";
  } catch (const cfgtool::InputError& error) {
    std::vector<std::pair<long, long>> places;
    for (const cfgtool::DocumentFault& fault : error.faults()) places.emplace_back(fault.line, fault.column);
    EXPECT_EQ(places, (std::vector<std::pair<long, long>>{{1, 11}, {1, 18}, {3, 13}, {3, 25}, {5, 8}}));
    EXPECT_EQ(error.line(), 1);
  }
}

TEST(Document, JsonHoldsTheSameTexts) {
  config::MenuConfig config;
  config.title(1) = "Caf\x82";
  config.entry(2, 3).path = "C:\\DOS";
  const std::string json = cfgtool::to_json(config);
  EXPECT_NE(json.find("\"Caf\u00e9\""), std::string::npos) << json;
  // JSON escapes the backslash, so the one in the path is looked for as two.
  EXPECT_NE(json.find("\"C:\\\\DOS\""), std::string::npos) << json;
}

}  // namespace
