#include "config/item_reader.hpp"

#include <gtest/gtest.h>

#include <string>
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
  std::string bytes;
  std::vector<std::string> items;
};

class ItemRule : public testing::TestWithParam<Case> {};

std::string case_name(const testing::TestParamInfo<Case>& param_info) { return param_info.param.name; }

TEST_P(ItemRule, ReadsTheItems) { EXPECT_EQ(items_of(GetParam().bytes), GetParam().items); }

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
    EXPECT_EQ(items_of(c.bytes).front(), c.item) << c.bytes;
  }
}

}  // namespace
