/*
 * Checks the reading rules by tables: each Case pairs raw bytes with the items expected, and one
 * parameterised test reads the bytes to their end with next() and compares. The three tables take
 * quoted items, bare items and the ways a file can end. The single tests after them cover what a
 * list of items cannot show: where the stream stands after a Ctrl-Z or after last(), and the span
 * of each item.
 */
#include "config/item_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace std::string_literals;

// Every item of the bytes, up to the end.
std::vector<std::string> items_of(const std::string& bytes) {
  platform::ByteStream stream = platform::ByteStream::from_string(bytes);
  config::ItemReader reader(stream);
  std::vector<std::string> items;
  while (auto item = reader.next()) items.push_back(*item);
  return items;
}

struct Case {
  const char* name;
  // A std::string, so that a NUL can stand in the middle; those cases carry the s suffix, because
  // a plain literal would be cut at the NUL.
  std::string bytes;
  std::vector<std::string> items;
};

class ItemRule : public testing::TestWithParam<Case> {};

// googletest takes only letters, digits and underscores in such a name, and no name twice within
// one instantiation.
std::string case_name(const testing::TestParamInfo<Case>& param_info) { return param_info.param.name; }

TEST_P(ItemRule, ReadsTheItems) { EXPECT_EQ(items_of(GetParam().bytes), GetParam().items); }

// In SecondCrIsAnEmptyItem the first CR ends "a" as a lone CR, since no LF follows it. The second
// CR then begins a bare item that stops at once, and the LF goes with it.
INSTANTIATE_TEST_SUITE_P(Quoted, ItemRule,
                         testing::Values(Case{"Plain", "\"Games\"\r\n\"Tools\"\r\n", {"Games", "Tools"}},
                                         Case{"BlanksAndCommasKept", "\"  a, b  \"\r\n", {"  a, b  "}},
                                         Case{"Empty", "\"\"\r\n\"\"\r\n", {"", ""}},
                                         Case{"BlanksBeforeQuoteSkipped", "   \"x\"\r\n", {"x"}},
                                         Case{"HoldsCrLfAndTab", "\"a\r\nb\tc\"\r\n", {"a\r\nb\tc"}},
                                         Case{"NulDropped", "\"a\0b\"\r\n"s, {"ab"}},
                                         Case{"HighBytesKept", "\"\x82t\x82\xff\"\r\n", {"\x82t\x82\xff"}},
                                         Case{"BlanksThenCommaAfterQuote", "\"a\"  ,\"b\"\r\n", {"a", "b"}},
                                         Case{"BlanksThenLineEndAfterQuote", "\"a\"   \r\n\"b\"\r\n", {"a", "b"}},
                                         Case{"LoneCrEndsLine", "\"a\"\r\"b\"\r", {"a", "b"}},
                                         Case{"OtherCharacterBeginsNextItem", "\"a\"b\r\n", {"a", "b"}},
                                         Case{"EndInsideItemEndsIt", "\"abc", {"abc"}},
                                         Case{"NoLineEndAtEnd", "\"a\"", {"a"}},
                                         Case{"SecondCrIsAnEmptyItem", "\"a\"\r\r\n", {"a", ""}}),
                         case_name);

// Only blanks are held back as a count, so a trailing tab is stored while trailing blanks go; a
// leading tab is dropped because the text is still empty. A CR LF met at the start of an item is
// an empty item of its own, so "\r\n\r\n" gives two.
INSTANTIATE_TEST_SUITE_P(
    Bare, ItemRule,
    testing::Values(Case{"Plain", "Games\r\nTools\r\n", {"Games", "Tools"}},
                    Case{"OuterBlanksRemoved", "   C:\\GAMES   \r\n", {"C:\\GAMES"}},
                    Case{"LeadingTabsRemovedTrailingTabKept", " \t \tx y\t\r\n", {"x y\t"}},
                    Case{"InnerBlanksKept", "a   b \r\n", {"a   b"}},
                    Case{"CommaSplits", "C:\\A,B\r\n", {"C:\\A", "B"}}, Case{"EmptyLine", "\r\n\r\n", {"", ""}},
                    Case{"AllBlankLine", "     \r\nx\r\n", {"", "x"}}, Case{"LeadingComma", ",x\r\n", {"", "x"}},
                    Case{"LoneLfDropped", "a\nb\r\n", {"ab"}}, Case{"NulDropped", "a\0b\r\n"s, {"ab"}},
                    Case{"QuoteInsideKept", "ab\"cd\r\n", {"ab\"cd"}}, Case{"LoneCrEndsLine", "a\rb\r", {"a", "b"}},
                    Case{"EndInsideItemEndsIt", "abc", {"abc"}}),
    case_name);

// In LfOnlyLines the LF after "a" is no blank, comma or CR, so it is left and begins a bare item,
// in which LFs are dropped and quotes are plain characters. The literals are split after \x1a
// because a hex escape takes in every hex digit that follows, and c and d are such digits.
INSTANTIATE_TEST_SUITE_P(EndOfFile, ItemRule,
                         testing::Values(Case{"Empty", "", {}}, Case{"OnlyBlanks", "    ", {}},
                                         Case{"BlanksAfterLastLine", "\"a\"\r\n   ", {"a"}},
                                         Case{"CtrlZBetweenItems", "\"a\"\r\n\x1a\"b\"\r\n", {"a"}},
                                         Case{"CtrlZInsideQuoted",
                                              "\"ab\x1a"
                                              "cd\"\r\n\"e\"\r\n",
                                              {"ab"}},
                                         Case{"CtrlZInsideBare",
                                              "ab\x1a"
                                              "cd\r\ne\r\n",
                                              {"ab"}},
                                         Case{"CtrlZAfterBlanks", "\"a\"\r\n  \x1a", {"a"}},
                                         // Without CR the lines run together into one bare item, quotes and all.
                                         Case{"LfOnlyLines", "\"a\"\n\"b\"\n\"c\"\n", {"a", "\"b\"\"c\""}},
                                         Case{"LfOnlyLinesUpToComma", "\"a\"\nb\nc,d\n", {"a", "bc", "d"}}),
                         case_name);

// The Ctrl-Z is met while the first item is read: next() peeks past the closing quote for blanks
// or a comma, which sets the flag before the second call.
TEST(ItemReader, StaysAtTheEndAfterCtrlZ) {
  platform::ByteStream stream = platform::ByteStream::from_string("\"a\"\x1a\"b\"\r\n");
  config::ItemReader reader(stream);
  EXPECT_EQ(reader.next(), "a");
  EXPECT_EQ(reader.next(), std::nullopt);
  EXPECT_EQ(reader.next(), std::nullopt);
  EXPECT_EQ(stream.get(), 26) << "the Ctrl-Z itself stays unread";
}

TEST(ItemReader, LastReadsTheSameItemAndLeavesWhatFollows) {
  struct LastCase {
    std::string bytes;
    std::string item;
    int following;  // the byte the stream is left at
  };
  // A quoted item ends at its quote and leaves even the CR. A bare item has to take its CR or
  // comma to know that it has ended, so the byte left is the LF or the x.
  const LastCase cases[] = {
      {"\"a b\"   ,x", "a b", ' '},
      {"\"a\"\r\nx", "a", '\r'},
      {"  bare  \r\nx", "bare", '\n'},
      {"bare,x", "bare", 'x'},
  };
  for (const auto& c : cases) {
    platform::ByteStream stream = platform::ByteStream::from_string(c.bytes);
    config::ItemReader reader(stream);
    EXPECT_EQ(reader.last(), c.item) << c.bytes;
    EXPECT_EQ(stream.peek(), c.following) << c.bytes;
    // A fresh reader over the same bytes shows that next() gives the same text.
    EXPECT_EQ(items_of(c.bytes).front(), c.item) << c.bytes;
  }
}

// Each item's span: where it began and stopped, where reading went on, what ended it.
TEST(ItemReader, ReportsWhereEachItemLayAndWhatEndedIt) {
  using Ending = config::ItemSpan::Ending;
  struct SpanCase {
    std::string bytes;
    std::vector<config::ItemSpan> spans;
  };
  // The values are begin, end, next, quoted, closed and ending. In the first case b lies at 7 and
  // its span stops at 10, the comma's offset, so the two blanks before the comma are in the span
  // though not in the text.
  const SpanCase cases[] = {
      {"\"a\"\r\n  b  ,c\r",
       {{0, 3, 5, true, true, Ending::line_end},
        {7, 10, 11, false, false, Ending::comma},
        {11, 12, 13, false, false, Ending::lone_cr}}},
      {"\"a\"x\r\n", {{0, 3, 3, true, true, Ending::left}, {3, 4, 6, false, false, Ending::line_end}}},
      {"\"a\"  ,\"open", {{0, 3, 6, true, true, Ending::comma}, {6, 11, 11, true, false, Ending::end_of_file}}},
      {"a\nb\x1a,c", {{0, 3, 3, false, false, Ending::end_of_file}}},
  };
  for (const auto& c : cases) {
    platform::ByteStream stream = platform::ByteStream::from_string(c.bytes);
    config::ItemReader reader(stream);
    std::vector<config::ItemSpan> spans;
    while (reader.next()) spans.push_back(reader.span());
    // Fatal, because the loop below indexes c.spans by the number of spans the reader gave.
    ASSERT_EQ(spans.size(), c.spans.size()) << c.bytes;
    for (std::size_t i = 0; i < spans.size(); ++i) {
      const auto& got = spans[i];
      const auto& want = c.spans[i];
      // ItemSpan has no operator==, so its fields are compared as tuples.
      EXPECT_EQ(std::tie(got.begin, got.end, got.next, got.quoted, got.closed, got.ending),
                std::tie(want.begin, want.end, want.next, want.quoted, want.closed, want.ending))
          << c.bytes << " item " << i + 1;
    }
  }
  // The item and its CR LF take bytes 0 to 4; the Ctrl-Z is seen but not taken, so the offset
  // stays at 5.
  platform::ByteStream stream = platform::ByteStream::from_string("\"a\"\r\n\x1a\"b\"");
  config::ItemReader reader(stream);
  reader.next();
  EXPECT_FALSE(reader.next());
  EXPECT_TRUE(reader.ended_by_ctrl_z());
  EXPECT_EQ(reader.offset(), 5u) << "the offset of the Ctrl-Z";
}

}  // namespace
