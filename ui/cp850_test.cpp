/*
 * Checks the conversions between code page 850 bytes and Unicode: printable bytes survive the
 * round trip, control bytes come out as glyphs, and typed characters without a printable byte are
 * refused.
 */
#include "ui/cp850.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Cp850, EveryPrintableByteRoundTrips) {
  for (int b = 32; b < 256; ++b) {
    if (b == 127) continue;
    const auto back = ui::cp850::from_unicode(ui::cp850::to_unicode(static_cast<std::uint8_t>(b)));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b);
  }
}

TEST(Cp850, ControlBytesShowAsGlyphsNeverAsControls) {
  for (int b : {0, 1, 7, 8, 9, 10, 13, 26, 27, 31, 127}) {
    const char32_t glyph = ui::cp850::to_unicode(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(glyph == U' ' || glyph >= 0x80) << b;
  }
  EXPECT_EQ(ui::cp850::to_unicode(27), U'\u2190');
  // Byte 27 becomes U+2190, three bytes in UTF-8, so an escape sequence inside a text turns into a
  // visible arrow followed by plain "[2J".
  EXPECT_EQ(ui::cp850::to_utf8("\x1b[2J"), "\xe2\x86\x90[2J");
}

TEST(Cp850, TypedCharactersMapToTheirBytesOrAreRefused) {
  struct Case {
    char32_t typed;
    std::optional<std::uint8_t> byte;
  };
  const Case cases[] = {
      {U'a', 'a'},     {U'\u00e9', 130}, {U'\u00c9', 144}, {U'\u00fc', 129}, {U'\u00b6', 244},    {U'\u2500', 196},
      {U'\u20ac', {}}, {U'\u263a', {}},  {U'\x1b', {}},    {U'\x7f', {}},    {U'\U0001F600', {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::cp850::from_unicode(c.typed), c.byte) << static_cast<unsigned>(c.typed);
}

}  // namespace
