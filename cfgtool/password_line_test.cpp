/*
 * Runs unexpanded_variable over a table of lines, those a shell failed to expand beside texts that
 * merely contain $ or %.
 */
#include "cfgtool/password_line.hpp"

#include <gtest/gtest.h>

namespace {

TEST(PasswordLine, AVariableTheShellLeftUnexpandedIsKnown) {
  const struct {
    const char* line;
    bool unexpanded;
  } cases[] = {
      {"\"$PASS\"", true},
      {"$PASS", true},
      {"'${MENU_PASSWORD}'", true},
      {"%PASS%", true},
      {" %pass% ", true},
      {"$env:PASS", true},
      {"\"$env:PASS\"", true},
      {"Se$ame", false},
      {"$", false},
      {"%%", false},
      {"100%", false},
      {"$1abc", false},
      {"%a b%", false},
      {"\"$PASS", false},
      {"$PASS$", false},
      {"", false},
  };
  // The line is streamed after the check so that a failure shows which case it was.
  for (const auto& c : cases) EXPECT_EQ(cfgtool::unexpanded_variable(c.line), c.unexpanded) << c.line;
}

}  // namespace
