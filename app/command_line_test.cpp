/*
 * Checks the parser from outside, through argument lists and the Arguments they give. Two tables
 * carry the --disable lists and most refusals; the other tests take the remaining options one by
 * one. Accepted lines are compared field by field, while refusals in the table are checked for a
 * piece of their message, so its other words may change.
 */
#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

using Action = app::Arguments::Action;
using mainscreen::Lockdown;

// The vector owns the views for the length of the call, which is as long as the parser's span
// needs them.
app::Arguments parse(std::vector<std::string_view> arguments) { return app::parse_arguments(arguments); }

// The rows cover no option, one item, several items in one list, several options, and "all" alone
// or among items it already includes.
TEST(CommandLine, DisableListsAddUp) {
  struct Case {
    std::vector<std::string_view> arguments;
    Lockdown expected;
  };
  const Case cases[] = {
      {{}, {}},
      {{"--disable=shell"}, {.shell = true}},
      {{"--disable=editors,password"}, {.editors = true, .password = true}},
      {{"--disable=format", "--disable=shell"}, {.shell = true, .format = true}},
      {{"--disable=all"}, {.shell = true, .editors = true, .password = true, .format = true}},
      {{"--disable=shell,all,format"}, {.shell = true, .editors = true, .password = true, .format = true}},
  };
  for (const Case& c : cases) {
    const app::Arguments parsed = parse(c.arguments);
    EXPECT_EQ(parsed.action, Action::Run) << parsed.error;
    // The row without arguments has no front(), hence the test for empty before the label is
    // taken.
    EXPECT_EQ(parsed.lockdown, c.expected) << (c.arguments.empty() ? "" : c.arguments.front());
  }
}

TEST(CommandLine, UnknownItemsAndArgumentsAreRefusedWithTheReason) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::string_view reason;
  };
  // Each reason is the part that tells one refusal from another: the quoted item for a bad list,
  // the quoted argument for an unexpected one, the usage form for a lacking value.
  // "--disable=shell," expects '' because the comma leaves an empty item after it. Each row needs
  // at least one argument, as the failure label takes front().
  const Case cases[] = {
      {{"--disable=shell,editor"}, "'editor'"},
      {{"--disable=Shell"}, "'Shell'"},
      {{"--disable="}, "''"},
      {{"--disable=shell,"}, "''"},
      {{"--disable"}, "--disable=LIST"},
      {{"--disable", "shell"}, "--disable=LIST"},
      {{"--disabled=shell"}, "'--disabled=shell'"},
      {{"--disable=shell", "--help"}, "'--help'"},
      {{"--version", "--help"}, "'--version'"},
      {{"menu.cfg"}, "'menu.cfg'"},
      {{"--launch-script="}, "--launch-script=FILE"},
      {{"--launch-script"}, "'--launch-script'"},
  };
  for (const Case& c : cases) {
    const app::Arguments parsed = parse(c.arguments);
    EXPECT_EQ(parsed.action, Action::Refuse) << c.arguments.front();
    EXPECT_NE(parsed.error.find(c.reason), std::string::npos) << parsed.error;
  }
}

TEST(CommandLine, TheLaunchScriptIsMrunBatUnlessTheLoopNamesAnother) {
  EXPECT_EQ(parse({}).launch_script, "mrun.bat");
  // The path must come back unchanged, backslashes included, and the option before it must still
  // count.
  const app::Arguments parsed = parse({"--disable=shell", "--launch-script=C:\\Temp\\zmenu-1\\mrun.bat"});
  EXPECT_EQ(parsed.action, Action::Run) << parsed.error;
  EXPECT_EQ(parsed.launch_script, "C:\\Temp\\zmenu-1\\mrun.bat");
  EXPECT_EQ(parsed.lockdown, (Lockdown{.shell = true}));
}

TEST(CommandLine, TheStillClockIsAskedForByItsOption) {
  EXPECT_FALSE(parse({}).still_clock);
  const app::Arguments parsed = parse({"--still-clock", "--disable=format"});
  EXPECT_EQ(parsed.action, Action::Run) << parsed.error;
  EXPECT_TRUE(parsed.still_clock);
  EXPECT_EQ(parsed.lockdown, (Lockdown{.format = true}));
  // The flag takes no value, so even a "yes" is refused.
  EXPECT_EQ(parse({"--still-clock=yes"}).action, Action::Refuse);
}

TEST(CommandLine, TheLoopsSessionAndIdleTimeout) {
  const app::Arguments parsed = parse({"--session=6b3c1f2a9d21", "--idle-timeout=15"});
  EXPECT_EQ(parsed.action, Action::Run);
  EXPECT_EQ(parsed.session_id, "6b3c1f2a9d21");
  EXPECT_EQ(parsed.idle_minutes, 15);
  EXPECT_EQ(parse({}).idle_minutes, 0);
  // An id that would forge fields of the log's line is refused.
  for (const std::string_view bad :
       {"--session=", "--session=a b", "--session=x\"y", "--session=a=b", "--idle-timeout=0",
        "--idle-timeout=", "--idle-timeout=9x", "--idle-timeout=525601"})
    EXPECT_EQ(parse({bad}).action, Action::Refuse) << bad;
}

TEST(CommandLine, HelpAndVersionAlone) {
  EXPECT_EQ(parse({"--help"}).action, Action::Help);
  EXPECT_EQ(parse({"-h"}).action, Action::Help);
  EXPECT_EQ(parse({"--version"}).action, Action::Version);
}

}  // namespace
