/*
 * Checks how launch scripts are split, how typed paths are turned into directories and how control
 * characters are displayed. The first two tests walk tables of input and expected result, so a new
 * case is one more row; the third calls shown and plain_ascii directly.
 */
#include "loop/launch_script.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "loop/shown.hpp"

namespace {

TEST(LaunchScript, ReadsTheDirectoryAndProgramOfFourLines) {
  const struct {
    std::string script;
    std::optional<loop::Launch> launch;
  } cases[] = {
      {"@ECHO OFF\r\nC:\r\ncd C:\\GAMES\r\nPLAY.EXE\r\n", loop::Launch{"C:\\GAMES", "PLAY.EXE"}},
      {"@ECHO OFF\n/\ncd /srv\ntop -d 5", loop::Launch{"/srv", "top -d 5"}},  // LF, no last line end
      {"@ECHO OFF\r\n \r\ncd  \r\n \r\n", loop::Launch{" ", " "}},            // blank fields as saved
      {"@ECHO OFF\r\n\r\ncd \r\n\r\n", loop::Launch{"", ""}},
      {"@ECHO OFF\r\n/\r\ncd a\rb\r\nx\r\n", loop::Launch{"a\rb", "x"}},  // only the line end's CR goes
      {"", std::nullopt},
      {"@ECHO OFF\r\n/\r\ncd /\r\n", std::nullopt},            // three lines
      {"@ECHO OFF\r\n/\r\ncd /\r\nx\r\ny\r\n", std::nullopt},  // five
      {"@ECHO OFF\r\n/\r\ncd /\r\nx\r\n\r\n", std::nullopt},   // an empty fifth line is one
      {"@ECHO OFF\r\n/\r\nchdir /\r\nx\r\n", std::nullopt},    // no "cd "
      {"@ECHO OFF\r\n/\r\ncd\r\nx\r\n", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<loop::Launch> read = loop::read_launch_script(c.script);
    // ASSERT, not EXPECT: past this line both optionals are filled or both are empty, so testing
    // read alone is enough before c.launch is dereferenced.
    ASSERT_EQ(read.has_value(), c.launch.has_value()) << loop::shown(c.script);
    if (read) {
      EXPECT_EQ(read->directory, c.launch->directory) << loop::shown(c.script);
      EXPECT_EQ(read->program, c.launch->program) << loop::shown(c.script);
    }
  }
}

TEST(LaunchScript, TakesPathsAsUsersWriteThem) {
  const struct {
    std::string path, home, directory;
  } cases[] = {
      {"", "/home/ann", "."},
      {"   ", "/home/ann", "."},
      {"~", "/home/ann", "/home/ann"},
      {"~/src", "/home/ann", "/home/ann/src"},
      {"~ann", "/home/ann", "~ann"},  // another user's home is not looked up
      {"~", "", "~"},                 // no HOME: the name as it stands
      {"-", "/home/ann", "./-"},
      {"sub/-", "/home/ann", "sub/-"},
      {" /srv", "/home/ann", " /srv"},
  };
  // The input path is printed on failure, as the expected directory alone would not tell the rows
  // apart: two of them give ".".
  for (const auto& c : cases) EXPECT_EQ(loop::entry_directory(c.path, c.home), c.directory) << c.path;
}

TEST(LaunchScript, ShowsTextsWithoutControlCharacters) {
  EXPECT_EQ(loop::shown("a\x1b]0;x\x07\x7f"), "a^[]0;x^G^?");
  // By default shown passes byte 0x94 through; with true as its second argument it writes the four
  // characters \x94 instead.
  EXPECT_EQ(loop::shown("bj\x94rn"), "bj\x94rn");
  EXPECT_EQ(loop::shown("bj\x94rn\xff", true), "bj\\x94rn\\xff");
  EXPECT_TRUE(loop::plain_ascii("cd ~/x y"));
  // Byte 0x82 fails whether char is signed or not: as -126 it is below ' ', as 130 it is above
  // '~'.
  EXPECT_FALSE(loop::plain_ascii("caf\x82"));
  EXPECT_FALSE(loop::plain_ascii("a\tb"));
}

}  // namespace
