/*
 * Tests the detection of foreign encodings on short samples, with and without marks, and then the
 * advice given for them, down to how the file name is quoted in the suggested command.
 */
#include "config/encoding.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using config::ForeignEncoding;
using Kind = ForeignEncoding::Kind;
using namespace std::string_literals;

TEST(ForeignEncoding, IsFoundByItsMarkOrItsNuls) {
  // Samples with NULs need the s suffix, since a plain literal would end at its first NUL when
  // made into a std::string. The code page 850 sample with byte 82 shows that a byte beyond ASCII
  // alone is no sign of another encoding.
  const struct {
    std::string start;
    std::optional<ForeignEncoding> found;
  } cases[] = {
      {"\"Welcome\"\r\n", std::nullopt},
      {"", std::nullopt},
      {"\"Caf\x82\"\r\n\"\"\r\n", std::nullopt},
      {"\xEF\xBB\xBF\"Welcome\"\r\n", ForeignEncoding{Kind::utf8, true}},
      {"\xFF\xFE\"\0W\0\"\0\r\0\n\0"s, ForeignEncoding{Kind::utf16_le, true}},
      {"\xFE\xFF\0\"\0W\0\""s, ForeignEncoding{Kind::utf16_be, true}},
      {"\"\0W\0\"\0\r\0\n\0"s, ForeignEncoding{Kind::utf16_le, false}},
      {"\0\"\0W\0\"\0\r"s, ForeignEncoding{Kind::utf16_be, false}},
      // A NUL here and there is dropped by the reading rules, not UTF-16.
      {"\"a\0b\"\r\n\"cd\"\r\n"s, std::nullopt},
  };
  // PrintToString makes NULs and marks readable in a failure message.
  for (const auto& c : cases) EXPECT_EQ(config::foreign_encoding(c.start), c.found) << testing::PrintToString(c.start);
}

TEST(ForeignEncoding, TheHintNamesTheEncodingAndAConversionThatWorksOnEverySystem) {
  const std::string utf8 = config::encoding_hint({Kind::utf8, true}, "menu.cfg");
  EXPECT_NE(utf8.find("UTF-8 with a byte-order mark"), std::string::npos) << utf8;
  EXPECT_NE(utf8.find("convert it: zmenu-cfg recode menu.cfg"), std::string::npos) << utf8;
  // The hint depends on the kind alone, so the text must hold whether or not there is a mark.
  for (const bool mark : {true, false}) {
    const std::string utf16 = config::encoding_hint({Kind::utf16_le, mark}, "C:\\Menu\\menu.cfg");
    EXPECT_NE(utf16.find("UTF-16"), std::string::npos) << utf16;
    EXPECT_NE(utf16.find("zmenu-cfg recode C:\\Menu\\menu.cfg"), std::string::npos) << utf16;
    EXPECT_EQ(utf16.find("iconv"), std::string::npos) << "no tool Windows lacks: " << utf16;
  }
  // A name sh or cmd would split is quoted for both; one they would expand, for sh.
  EXPECT_NE(config::encoding_hint({Kind::utf16_le, true}, "my menu's.cfg").find("recode \"my menu's.cfg\" "),
            std::string::npos);
  // The dollar sign forces single quotes, while the apostrophe and blank of the name before it
  // stay within double ones.
  EXPECT_NE(config::encoding_hint({Kind::utf16_le, true}, "$x.cfg").find("recode '$x.cfg' "), std::string::npos);
}

}  // namespace
