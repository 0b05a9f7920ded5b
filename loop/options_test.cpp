/*
 * Pins down the command line by running parse_options on short argument lists. One test reads
 * lists that are accepted and looks at the fields they set; the other goes through a table of
 * refused lists and compares the messages word for word, so new wording in the parser needs new
 * wording here.
 */
#include "loop/options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using Action = loop::Options::Action;

// The vector converts to the span that parse_options takes and lives until the call returns. The
// result owns its strings, so it may outlive the arguments.
loop::Options parse(std::vector<std::string_view> arguments) { return loop::parse_options(arguments); }

TEST(LoopOptions, TakesTheSettingsTheDirectoryAndTheCommand) {
  const loop::Options all =
      parse({"--disable=shell", "--idle-timeout=15", "--still-clock", "--disable=format", "menus"});
  EXPECT_EQ(all.action, Action::Run);
  // The two lists stay separate entries in the order given; the session joins them with commas
  // later.
  EXPECT_EQ(all.disabled, (std::vector<std::string>{"shell", "format"}));
  EXPECT_EQ(all.idle_minutes, 15);
  EXPECT_TRUE(all.still_clock);
  EXPECT_EQ(all.menu_directory, "menus");

  // -c takes the rest whole, options of the command's own among it.
  const loop::Options command = parse({"--disable=all", "-c", "echo $0", "--name", "-x"});
  EXPECT_EQ(command.action, Action::Command);
  EXPECT_EQ(command.command, (std::vector<std::string>{"echo $0", "--name", "-x"}));
  EXPECT_EQ(command.disabled, std::vector<std::string>{"all"});

  // After -- a directory may begin with a dash.
  EXPECT_EQ(parse({"--", "-menus"}).menu_directory, "-menus");
  EXPECT_EQ(parse({}).menu_directory, "");
  EXPECT_EQ(parse({"--help"}).action, Action::Help);
  EXPECT_EQ(parse({"--version"}).action, Action::Version);
}

TEST(LoopOptions, RefusesWhatIsNotItsCommandLine) {
  // The upper limit is spelled out in these rows, so a change of longest_idle_minutes means
  // changing 525600 and 525601 here too.
  const struct {
    std::vector<std::string_view> arguments;
    std::string error;
  } cases[] = {
      {{"--help", "x"}, "'--help' stands alone"},
      {{"--disable=all", "--version"}, "'--version' stands alone"},
      {{"--disable"}, "--disable needs its list: --disable=LIST"},
      {{"--idle-timeout"}, "--idle-timeout needs its minutes: --idle-timeout=MINUTES"},
      {{"--idle-timeout=0"}, "--idle-timeout: '0' is not a number of minutes from 1 to 525600"},
      {{"--idle-timeout=525601"}, "--idle-timeout: '525601' is not a number of minutes from 1 to 525600"},
      {{"--idle-timeout=5m"}, "--idle-timeout: '5m' is not a number of minutes from 1 to 525600"},
      {{"--idle-timeout=-5"}, "--idle-timeout: '-5' is not a number of minutes from 1 to 525600"},
      {{"--idle-timeout="}, "--idle-timeout: '' is not a number of minutes from 1 to 525600"},
      {{"-c"}, "-c needs its command"},
      {{"--frob"}, "unexpected argument '--frob'"},
      {{"--still-clock=yes"}, "unexpected argument '--still-clock=yes'"},
      {{"a", "b"}, "unexpected argument 'b'"},
      {{"a", "--disable=all"}, "unexpected argument '--disable=all'"},
      {{"--\x1b[2J"}, "unexpected argument '--^[[2J'"},
  };
  for (const auto& c : cases) {
    const loop::Options refused = parse(c.arguments);
    // The expected message is printed to tell which row failed, as the action would be the same
    // for each.
    EXPECT_EQ(refused.action, Action::Refuse) << c.error;
    EXPECT_EQ(refused.error, c.error);
  }
}

}  // namespace
