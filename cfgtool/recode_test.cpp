/*
 * Checks recode on text held in memory and recode_file on an in-memory file system. The utf16
 * helper makes UTF-16 inputs from UTF-8, so one text can be tried in several encodings against one
 * stored form. The file tests also hold that a refused file and a dry run leave the contents as
 * they were, and that a second run changes nothing.
 */
#include "cfgtool/recode.hpp"

#include <gtest/gtest.h>

#include "cfgtool/codepage.hpp"
#include "config/menu_config.hpp"
#include "testing/memory_files.hpp"

namespace {

using namespace std::string_literals;

// UTF-16 of a UTF-8 text of the Basic Multilingual Plane, as PowerShell 5 writes it.
std::string utf16(std::string_view utf8, bool little_endian, bool mark) {
  std::string out = mark ? (little_endian ? "\xFF\xFE" : "\xFE\xFF") : "";
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length: below 0x80 one byte, below 0xE0 two, else three. Four-byte
    // characters are not handled, as they would need surrogate pairs. For é, C3 A9, the lead
    // leaves 3 and the next byte 0x29, so c is 3 * 64 + 41 = 0xE9.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    const char low = static_cast<char>(c & 0xFF);
    const char high = static_cast<char>(c >> 8);
    out += little_endian ? std::string{low, high} : std::string{high, low};
    i += length;
  }
  return out;
}

TEST(Recode, EachUnicodeFormBecomesCodePage850WithItsLineEnds) {
  // UTF-16 without a mark is known by its NULs: the first line is Latin.
  const std::string utf8 = "\"Menus of the front office desk\"\r\n\"Caf\u00e9 \u2500\"\r\n\"\"\r\n\"a\tb\"\r\n";
  // In code page 850 é is 82 and the box line ─ is C4, one byte each.
  const std::string stored = "\"Menus of the front office desk\"\r\n\"Caf\x82 \xC4\"\r\n\"\"\r\n\"a\tb\"\r\n";
  const struct {
    const char* name;
    std::string bytes;
    std::string was;
  } cases[] = {
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + utf8, "UTF-8 with a byte-order mark"},
      {"UTF-8", utf8, "UTF-8"},
      {"UTF-16 LE with a mark", utf16(utf8, true, true), "UTF-16 with a byte-order mark"},
      {"UTF-16 BE with a mark", utf16(utf8, false, true), "UTF-16 with a byte-order mark"},
      {"UTF-16 LE without", utf16(utf8, true, false), "UTF-16 without a byte-order mark"},
      {"code page 850 already", stored, ""},
  };
  for (const auto& c : cases) {
    const cfgtool::Recoded got = cfgtool::recode(c.bytes);
    EXPECT_EQ(got.bytes, stored) << c.name;
    EXPECT_EQ(got.was, c.was) << c.name;
  }
  // Lines that all end in LF alone get their CR; a file with CR LF keeps a lone LF.
  EXPECT_EQ(cfgtool::recode("\"a\"\n\"\u00e9\"\n").bytes, "\"a\"\r\n\"\x82\"\r\n");
  EXPECT_EQ(cfgtool::recode("\"a\nb\"\r\n").bytes, "\"a\nb\"\r\n");
}

TEST(Recode, ACharacterCodePage850LacksOrBrokenUtf16IsRefusedWithNothingWritten) {
  testing_support::MemoryFiles files;
  files.contents["menu.cfg"] = "\xEF\xBB\xBF\"T\u00e9\"\r\n\"5 \u20ac\"\r\n";
  const std::string before = files.contents["menu.cfg"];
  std::string was;
  try {
    cfgtool::recode_file(files, "menu.cfg", {}, was);
    ADD_FAILURE() << "the euro sign was taken";
  } catch (const cfgtool::RecodeError& error) {
    // The second line is "5 €" with its quotes: quote, 5 and space take columns 1 to 3, so the
    // euro sign is at 4, counted in characters.
    EXPECT_EQ(error.line(), 2);
    EXPECT_EQ(error.column(), 4);
    EXPECT_NE(std::string(error.what()).find("'\u20ac' has no code page 850 form"), std::string::npos);
  }
  EXPECT_EQ(files.contents["menu.cfg"], before);
  // The s suffix keeps the NUL bytes: a plain literal would end at the first one. After the mark
  // come three bytes, which is one and a half UTF-16 units.
  EXPECT_THROW(cfgtool::recode("\xFF\xFE\"\0a"s), cfgtool::RecodeError) << "breaks off in a character";
  // D800 opens a surrogate pair, but a quote follows it.
  EXPECT_THROW(cfgtool::recode("\xFF\xFE\x00\xD8\"\0"s), cfgtool::RecodeError) << "a lone surrogate";
}

TEST(Recode, AMenuCfgSavedByPowerShellOrNotepadLoadsAfterwards) {
  config::MenuConfig config;
  config.title(1) = "Caf\x82";
  config.entry(3, 4) = {"B\x81ro", "C:\\B\x81ro", "dir & pause"};
  const std::string stored = config::serialise(config);
  for (const std::string& saved :
       {utf16(cfgtool::to_utf8(stored), true, true), "\xEF\xBB\xBF" + cfgtool::to_utf8(stored)}) {
    testing_support::MemoryFiles files;
    files.contents["menu.cfg"] = saved;
    std::string was;
    // The dry run must report the change that the real run will make.
    EXPECT_TRUE(cfgtool::recode_file(files, "menu.cfg", {.dry_run = true}, was).changed);
    EXPECT_EQ(files.contents["menu.cfg"], saved) << "a dry run writes nothing";
    EXPECT_TRUE(cfgtool::recode_file(files, "menu.cfg", {}, was).changed);
    EXPECT_EQ(config::load(files, "menu.cfg"), config);
    EXPECT_FALSE(cfgtool::recode_file(files, "menu.cfg", {}, was).changed) << "a second run changes nothing";
  }
}

}  // namespace
