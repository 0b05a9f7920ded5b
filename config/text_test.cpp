/*
 * Runs trim over a table of inputs and results: tabs count as text, so a blank stays once a tab
 * encloses it.
 */
#include "config/text.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Trim, RemovesOuterBlanksOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"    ", ""},
      {"  Games  ", "Games"},
      {"a  b", "a  b"},
      {"\tGames\t", "\tGames\t"},
      {" \t x \t ", "\t x \t"},
      {"x", "x"},
  };
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(config::trim(text), trimmed) << '[' << text << ']';
}

}  // namespace
