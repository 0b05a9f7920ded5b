#pragma once
// Golden screens: the rendered screen as text, compared with a file under
// tests/golden/. ZMENU_UPDATE_GOLDEN=1 rewrites the files instead.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "ui/screen.hpp"

namespace testing_support {

// The bytes of count cells of a row from column x (fewer at the screen's edge).
inline std::string cells_at(const ui::Screen& screen, int x, int y, int count) {
  std::string bytes;
  for (int i = x; i < x + count && i < screen.width(); ++i) bytes += static_cast<char>(screen.at(i, y).ch);
  return bytes;
}

inline std::string golden_path(std::string_view name) {
  return std::string(ZMENU_SOURCE_DIR) + "/tests/golden/" + std::string(name);
}

inline void expect_golden_text(std::string_view name, const std::string& actual) {
  const std::string path = golden_path(name);
  const char* update = std::getenv("ZMENU_UPDATE_GOLDEN");
  if (update != nullptr && std::string_view(update) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "missing golden " << path << " (run with ZMENU_UPDATE_GOLDEN=1)";
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(expected.str(), actual) << "golden " << name << " differs";
}

// Compares the screen's text with <name>.txt, its background colours with
// <name>.colours, its foreground colours with <name>.fore and its emphasis
// (highlight, accelerator, disabled) with <name>.emphasis.
inline void expect_golden(std::string_view name, const ui::Screen& screen) {
  expect_golden_text(std::string(name) + ".txt", screen.to_text());
  expect_golden_text(std::string(name) + ".colours", screen.backgrounds());
  expect_golden_text(std::string(name) + ".fore", screen.foregrounds());
  expect_golden_text(std::string(name) + ".emphasis", screen.emphases());
}

}  // namespace testing_support
