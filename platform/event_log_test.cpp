#include "platform/event_log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "testing/recording_log.hpp"

namespace {

// Quoted wherever a shell-like reader (Python's shlex) would otherwise split
// the value or take a backslash or a quote as its own.
TEST(LogValue, ShowsControlsAndHighBytesAndQuotesWhatHoldsABlankAQuoteOrABackslash) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"C:\\DOS", "\"C:\\\\DOS\""},
      {"it's", "\"it's\""},
      {"two words", "\"two words\""},
      {"C:\\MY DIR", "\"C:\\\\MY DIR\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\"b", "\"a\\\"b\""},
      {"", "\"\""},
      {"tab\there", "tab^Ihere"},
      {std::string("esc\x1b[2J", 7), "esc^[[2J"},
      {std::string("nul\0end", 7), "nul^@end"},
      {"del\x7f", "del^?"},
      {"Caf\x82", "\"Caf\\\\x82\""},
      {"\xff\x80", "\"\\\\xFF\\\\x80\""},
      {"line\r\nnext x", "\"line^M^Jnext x\""},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::log_value(c.bytes), c.shown) << c.shown;
}

TEST(EventLog, TheEventWordThenTheSessionsFieldsThenTheEventsOwn) {
  testing_support::RecordingLog log;
  log.log(platform::LogFacility::User, "launch", {{"menu", "Office"}, {"program", "ls -l"}});
  // An empty key drops the equals sign too, so the value stands as a word.
  log.log(platform::LogFacility::User, "save", {{"", "title"}});
  log.log(platform::LogFacility::AuthPriv, "password-change", {{"result", "done"}});
  // An ASSERT, since the checks below index into the lines.
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[0].second, "launch user=tester tty=/dev/pts/9 menu=Office program=\"ls -l\"");
  EXPECT_EQ(log.lines[1].second, "save user=tester tty=/dev/pts/9 title");
  EXPECT_EQ(log.lines[2].first, platform::LogFacility::AuthPriv);
  EXPECT_EQ(log.lines[0].first, platform::LogFacility::User);
}

// The one rule for an id, whether it comes as --session or from the
// environment: nothing that could end the word or pass for another id.
TEST(SessionId, AsciiLettersAndDigitsUpTo64) {
  for (const std::string_view good : {"6b3c1f2a9d21", "A", "Zz09"})
    EXPECT_TRUE(platform::valid_session_id(good)) << good;
  EXPECT_TRUE(platform::valid_session_id(std::string(64, 'a')));
  for (const std::string_view bad : {"", "a b", "x\"y", "a=b", "a\nb", "caf\xe9", "\xc3\xa9t\xc3\xa9", "abc-1"})
    EXPECT_FALSE(platform::valid_session_id(bad)) << bad;
  EXPECT_FALSE(platform::valid_session_id(std::string(65, 'a')));
}

}  // namespace
