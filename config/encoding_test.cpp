#include "config/encoding.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using config::ForeignEncoding;
using Kind = ForeignEncoding::Kind;
using namespace std::string_literals;

TEST(ForeignEncoding, IsFoundByItsMarkOrItsNuls) {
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
  for (const auto& c : cases) EXPECT_EQ(config::foreign_encoding(c.start), c.found) << testing::PrintToString(c.start);
}

TEST(ForeignEncoding, TheHintNamesTheEncodingAndAConversion) {
  const std::string utf8 = config::encoding_hint({Kind::utf8, true}, "menu.cfg");
  EXPECT_NE(utf8.find("UTF-8 with a byte-order mark"), std::string::npos) << utf8;
  EXPECT_NE(utf8.find("tail -c +4 menu.cfg | iconv -f UTF-8 -t CP850 > menu.cfg.new && mv menu.cfg.new menu.cfg"),
            std::string::npos)
      << utf8;
  // With a mark iconv takes the order from it; without one it must be told.
  EXPECT_NE(config::encoding_hint({Kind::utf16_le, true}, "m").find("iconv -f UTF-16 -t CP850 m > m.new"),
            std::string::npos);
  EXPECT_NE(config::encoding_hint({Kind::utf16_le, false}, "m").find("iconv -f UTF-16LE -t CP850 m"),
            std::string::npos);
  EXPECT_NE(config::encoding_hint({Kind::utf16_be, false}, "m").find("iconv -f UTF-16BE"), std::string::npos);
  // A name the shell would split or expand is quoted.
  EXPECT_NE(config::encoding_hint({Kind::utf16_le, true}, "my menu's.cfg")
                .find("CP850 'my menu'\\''s.cfg' > 'my menu'\\''s.cfg.new' && mv"),
            std::string::npos);
}

}  // namespace
