/*
 * Compares whole diff texts byte for byte, from equal inputs to one empty side and a last line
 * without its end.
 */
#include "cfgtool/diff.hpp"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* name;
  const char* before;
  const char* after;
  const char* diff;
};

// The expected texts are what diff -u prints for the same two files.
const Case cases[] = {
    {"same", "a\nb\n", "a\nb\n", ""},
    {"far apart changes make two hunks", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn\n",
     "a\nB\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nM\nn\no\n",
     "--- x\n+++ y\n@@ -1,5 +1,5 @@\n a\n-b\n+B\n c\n d\n e\n@@ -10,5 +10,6 @@\n j\n k\n l\n-m\n+M\n n\n+o\n"},
    {"near changes share one, a last line without its end", "a\nb\nc\nd\ne\nf\ng\nh\n", "a\nb\nX\nd\ne\nf\nY\nh",
     "--- x\n+++ y\n@@ -1,8 +1,8 @@\n a\n b\n-c\n+X\n d\n e\n f\n-g\n-h\n+Y\n+h\n\\ No newline at end of file\n"},
    {"from nothing", "", "a\nb\n", "--- x\n+++ y\n@@ -0,0 +1,2 @@\n+a\n+b\n"},
    {"to nothing", "a\n", "", "--- x\n+++ y\n@@ -1 +0,0 @@\n-a\n"},
};

TEST(UnifiedDiff, IsWhatDiffPrints) {
  for (const Case& c : cases) {
    EXPECT_EQ(cfgtool::unified_diff(c.before, c.after, "x", "y"), c.diff) << c.name;
  }
}

}  // namespace
