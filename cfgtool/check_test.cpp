/*
 * Runs the menu.cfg checker over damaged copies of one generated file and compares what it reports
 * with a table of expected findings. The helpers build a file of 315 quoted items, one to a line,
 * and each case replaces, drops, inserts or re-ends something in it. Two parameterized tests then
 * go over the same table: one pins kind, place and verdict, the other holds the checker's items
 * against what config::load reads. Plain tests at the end cover UTF-16 input and the text that
 * format writes.
 */
#include "cfgtool/check.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "config/menu_config.hpp"
#include "platform/error.hpp"
#include "testing/memory_files.hpp"

namespace {

using Kind = cfgtool::Finding::Kind;
using namespace std::string_literals;

// Lines "L1" to "L315", each quoted, to be damaged by a case.
std::vector<std::string> standard_lines() {
  std::vector<std::string> lines;
  for (int n = 1; n <= config::item_count; ++n) lines.push_back("\"L" + std::to_string(n) + "\"");
  return lines;
}

std::string joined(const std::vector<std::string>& lines, const std::string& ending = "\r\n") {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + ending;
  return bytes;
}

// The standard file with line n (from 1) replaced by text (its CR LF kept).
std::string with_line(int n, const std::string& text) {
  std::vector<std::string> lines = standard_lines();
  lines[static_cast<std::size_t>(n - 1)] = text;
  return joined(lines);
}

// Kind and place are all that is compared for a finding. Its message is left to the plain tests,
// and its severity shows only through as_intended.
struct Expected {
  Kind kind;
  long line;
  long column;
};

struct Case {
  const char* name;
  std::string bytes;
  std::vector<Expected> findings;
  // The verdict without strict, so a case may list findings and still be true, as CrOnly does.
  bool as_intended;
};

std::vector<Case> cases() {
  std::string five_lone_lf = joined(standard_lines());
  for (int n : {10, 20, 30, 40, 50}) {
    const std::string line = "\"L" + std::to_string(n) + "\"\r\n";
    five_lone_lf.replace(five_lone_lf.find(line), line.size(), "\"L" + std::to_string(n) + "\"\n");
  }
  std::string tail_ctrl_z = joined(standard_lines()) + "\x1a";
  std::vector<std::string> lines_314 = standard_lines();
  lines_314.pop_back();
  std::vector<std::string> split_quote = standard_lines();
  split_quote[19] = "\"a";
  split_quote[20] = "b\"";
  std::string early_ctrl_z = joined(standard_lines());
  early_ctrl_z.insert(early_ctrl_z.find("\"L101\""), "\x1a");
  return {
      {"Clean", joined(standard_lines()), {}, true},
      {"TooFew", joined(lines_314), {{Kind::too_few_items, 314, 8}}, false},
      {"LfOnly",
       joined(standard_lines(), "\n"),
       {{Kind::lf_only, 1, 5}, {Kind::quote_in_bare_item, 2, 1}, {Kind::too_few_items, 315, 7}},
       false},
      {"LoneLf",
       with_line(10, "\"L10\"\n\"L11\""),
       {{Kind::lone_lf, 10, 6}, {Kind::quote_in_bare_item, 11, 1}, {Kind::extra_items, 316, 1}},
       false},
      {"CrOnly", joined(standard_lines(), "\r"), {{Kind::cr_only, 1, 5}}, true},
      {"LoneCr", with_line(10, "\"L10\"\r\"L11\""), {{Kind::lone_cr, 10, 6}, {Kind::extra_items, 316, 1}}, false},
      {"BareComma",
       with_line(20, "C:\\A,B"),
       {{Kind::bare_comma, 20, 5}, {Kind::items_shifted, 20, 6}, {Kind::extra_items, 315, 1}},
       false},
      {"CommaAfterQuote",
       with_line(20, "\"a\" , \"b\""),
       {{Kind::comma_after_quote, 20, 5}, {Kind::items_shifted, 20, 7}, {Kind::extra_items, 315, 1}},
       false},
      {"TextAfterQuote",
       with_line(20, "\"a\"b"),
       {{Kind::text_after_quote, 20, 4}, {Kind::items_shifted, 20, 4}, {Kind::extra_items, 315, 1}},
       false},
      {"QuoteNeverClosed", with_line(315, "\"L315"), {{Kind::quote_never_closed, 315, 1}}, false},
      {"QuoteSpansLines",
       joined(split_quote),
       {{Kind::quote_spans_lines, 20, 1}, {Kind::items_shifted, 22, 1}, {Kind::too_few_items, 315, 8}},
       false},
      {"QuoteInBareItem", with_line(20, "ab\"cd"), {{Kind::quote_in_bare_item, 20, 3}}, false},
      {"CtrlZEarly", early_ctrl_z, {{Kind::ctrl_z_early, 101, 1}, {Kind::too_few_items, 101, 1}}, false},
      {"CtrlZAfterLast", tail_ctrl_z, {{Kind::ctrl_z_after_last, 316, 1}}, true},
      {"ExtraItems", joined(standard_lines()) + "\"more\"\r\n", {{Kind::extra_items, 316, 1}}, false},
      {"FaultAfterTheLastItem",
       joined(standard_lines()) + "\"more\"x\r\n\"open",
       {{Kind::extra_items, 316, 1}, {Kind::text_after_quote, 316, 7}, {Kind::quote_never_closed, 317, 1}},
       false},
      {"EmptyLineAtTheEnd", joined(standard_lines()) + "\r\n", {{Kind::empty_extra_items, 316, 1}}, true},
      {"Utf8Text", with_line(6, "\"Caf\xc3\xa9\""), {{Kind::looks_like_utf8, 6, 1}}, false},
      {"Utf8WithAMark",
       "\xEF\xBB\xBF" + joined(standard_lines()),
       {{Kind::foreign_encoding, 1, 1}, {Kind::looks_like_utf8, 1, 1}, {Kind::quote_in_bare_item, 1, 4}},
       false},
      {"ControlCharacter", with_line(6, "\"a\tb\""), {{Kind::control_character, 6, 1}}, true},
      {"Nul", with_line(6, "\"a\0b\""s), {{Kind::nul_dropped, 6, 3}}, true},
      {"ManyOfOneKind",
       five_lone_lf,
       {{Kind::lone_lf, 10, 6},
        {Kind::quote_in_bare_item, 11, 1},
        {Kind::lone_lf, 20, 6},
        {Kind::quote_in_bare_item, 21, 1},
        {Kind::lone_lf, 30, 6},
        {Kind::quote_in_bare_item, 31, 1},
        {Kind::more_of_the_same, 0, 0},
        {Kind::more_of_the_same, 0, 0}},
       false},
  };
}

class CheckFindings : public testing::TestWithParam<Case> {};

TEST_P(CheckFindings, ReportsEachFindingAtItsPlace) {
  const Case& c = GetParam();
  const cfgtool::CheckReport report = cfgtool::check(c.bytes);
  // Tuples of plain numbers can be compared whole and printed by the test library, so a missing,
  // surplus or misplaced finding shows in one failure.
  std::vector<std::tuple<int, long, long>> got;
  for (const auto& f : report.findings) got.emplace_back(static_cast<int>(f.kind), f.line, f.column);
  std::vector<std::tuple<int, long, long>> want;
  for (const auto& f : c.findings) want.emplace_back(static_cast<int>(f.kind), f.line, f.column);
  EXPECT_EQ(got, want) << cfgtool::format(report, "menu.cfg");
  EXPECT_EQ(report.as_intended(), c.as_intended) << cfgtool::format(report, "menu.cfg");
}

// check reads what load reads: the same items, and a short file for both.
TEST_P(CheckFindings, AgreesWithLoad) {
  const Case& c = GetParam();
  const cfgtool::CheckReport report = cfgtool::check(c.bytes);
  testing_support::MemoryFiles files;
  files.contents["menu.cfg"] = c.bytes;
  // items stops at 315 entries, so a smaller size means the file is short, and load must throw
  // rather than return a part-filled menu.
  if (report.items.size() < static_cast<std::size_t>(config::item_count)) {
    EXPECT_THROW(config::load(files), platform::Error);
    return;
  }
  const config::MenuConfig loaded = config::load(files);
  for (int item = 1; item <= config::item_count; ++item) {
    // Items count from 1 but the vector from 0. ASSERT stops at the first difference, since one
    // shifted item would make the following ones differ too.
    ASSERT_EQ(config::text_at(loaded, config::item_place(item)), report.items[static_cast<std::size_t>(item - 1)])
        << "item " << item;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CheckFindings, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& param_info) {
                           // The name becomes part of the test's name, so each must be unique and
                           // made of letters, digits or underscores.
                           return std::string(param_info.param.name);
                         });

TEST(CheckReport, AFileInUtf16IsNamedFirstWithItsConversion) {
  std::string utf16 = "\xFF\xFE";
  // A zero byte after each ASCII character gives little-endian UTF-16, matching the FF FE mark
  // before it.
  for (const char c : joined(standard_lines())) utf16 += std::string{c, '\0'};
  const cfgtool::CheckReport report = cfgtool::check(utf16, "menus/menu.cfg");
  ASSERT_FALSE(report.findings.empty());
  // Only the first finding is pinned; others may follow it.
  EXPECT_EQ(report.findings[0].kind, Kind::foreign_encoding);
  EXPECT_NE(report.findings[0].message.find("UTF-16"), std::string::npos);
  EXPECT_NE(report.findings[0].message.find("zmenu-cfg recode menus/menu.cfg"), std::string::npos)
      << report.findings[0].message;
  EXPECT_FALSE(report.as_intended());
}

TEST(CheckReport, FormatsFindingsAndASummary) {
  const std::string text = cfgtool::format(cfgtool::check(with_line(20, "C:\\A,B")), "menu.cfg");
  EXPECT_NE(text.find("menu.cfg:20:5: error: the comma ends the unquoted item 'C:\\A'"), std::string::npos) << text;
  EXPECT_NE(text.find("menu.cfg:20:6: error: from here the items are 1 place off: line 20 is read as menu 1 entry 5 "
                      "path (item 21), which belongs on line 21"),
            std::string::npos)
      << text;
  // B adds one item without adding a line, hence 316 on 315. The three errors are the comma, the
  // shift and the extra item.
  EXPECT_TRUE(text.ends_with("menu.cfg: 316 items on 315 lines, 3 errors: zmenu does not read it as intended\n"))
      << text;
  EXPECT_TRUE(cfgtool::format(cfgtool::check(joined(standard_lines())), "m")
                  .ends_with("m: 315 items on 315 lines: zmenu reads it as intended\n"));
  // A file's control bytes never reach the terminal.
  const std::string escaped = cfgtool::format(cfgtool::check(with_line(6, "\"\x1b[2J\"")), "m");
  EXPECT_EQ(escaped.find('\x1b'), std::string::npos) << escaped;
  // The escaped form must appear as well; the check above would also pass if the text were left
  // out.
  EXPECT_NE(escaped.find("'\\x1B[2J'"), std::string::npos) << escaped;
}

}  // namespace
