/*
 * Plays scripted keys and clicks to the whole program and then looks at the about box. Input is
 * queued first; start or resume then works through it, and an empty result means that the program
 * is still running. The forms are therefore examined only between runs.
 */
#include <gtest/gtest.h>

#include <string>

#include "testing/form_harness.hpp"
#include "testing/golden.hpp"

namespace {

using testing_support::FormHarness;
using ui::Key;

// "&About Menu Program" under "E&xit".
void open_about(FormHarness& h) { h.terminal.alt('x').type("a"); }

// A form that is not loaded and one that is loaded but hidden both count as not shown.
bool about_shown(const FormHarness& h) {
  const ui::Form* about = h.app.find("AboutBox");
  return about != nullptr && about->visible();
}

TEST(AboutBox, GoldenCentredOverTheMainScreen) {
  FormHarness h;
  h.write_sample_files();
  open_about(h);
  ASSERT_FALSE(h.start());
  const ui::Form* about = h.app.find("AboutBox");
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->left(), (80 - 49) / 2);
  EXPECT_EQ(about->top(), (25 - 9) / 2);
  EXPECT_EQ(h.app.active(), about);
  testing_support::expect_golden("aboutbox", h.app.screen());
}

TEST(AboutBox, OnlyOkClosesItAndTheMainScreenTakesKeysAgain) {
  FormHarness h;
  h.write_sample_files();
  open_about(h);
  // None of these presses OK, not even Enter.
  h.terminal.key(Key::Enter).key(Key::Escape).key(Key::Tab).type("q");
  ASSERT_FALSE(h.start());
  EXPECT_TRUE(about_shown(h));
  EXPECT_EQ(h.app.active(), h.app.find("AboutBox"));

  // The space bar presses OK, which still has the focus after the Tab above.
  h.terminal.type(" ");
  ASSERT_FALSE(h.resume());
  EXPECT_FALSE(about_shown(h));
  EXPECT_NE(h.app.find("AboutBox"), nullptr) << "closing only hides it";
  EXPECT_EQ(h.app.active(), h.app.find("Form1"));
  EXPECT_EQ(h.screen_text().find("Designed and Coded By:"), std::string::npos);

  // F3 reaches the main screen and ends the program with exit code 0.
  h.terminal.key(Key::F3);
  EXPECT_EQ(h.resume(), 0);
}

TEST(AboutBox, ReopensAtTheSamePlaceWithoutLoadAndClosesByAClickOnOk) {
  FormHarness h;
  h.write_sample_files();
  open_about(h);
  ASSERT_FALSE(h.start());
  // Kept to show later that the reopened form is the same object, not a new one.
  ui::Form* first = h.app.find("AboutBox");
  ASSERT_NE(first, nullptr);
  // A Load would centre it again.
  first->move(3, 4);
  h.terminal.type(" ");
  open_about(h);
  ASSERT_FALSE(h.resume());
  EXPECT_EQ(h.app.find("AboutBox"), first);
  EXPECT_TRUE(about_shown(h));
  EXPECT_EQ(first->left(), 3);
  EXPECT_EQ(first->top(), 4);

  // The OK button's caption: interior (18, 5) is the button's corner, its caption a row lower.
  h.terminal.click(first->origin_x() + 18 + 5, first->origin_y() + 5 + 1);
  ASSERT_FALSE(h.resume());
  EXPECT_FALSE(about_shown(h));
}

}  // namespace
