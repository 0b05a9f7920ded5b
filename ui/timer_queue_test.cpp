#include "ui/timer_queue.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "testing/fake_clock.hpp"
#include "testing/scripted_terminal.hpp"
#include "ui/application.hpp"
#include "ui/form.hpp"

namespace {

enum class T { Fast, Slow, Off, Clock };

// One tick (2 ms rounds to 54.9 ms), three ticks, no interval, and one due each second.
constexpr ui::ControlDesign timers[] = {
    {.id = ui::id(T::Fast), .name = "Fast", .kind = ui::Kind::Timer, .interval_ms = 2},
    {.id = ui::id(T::Slow), .name = "Slow", .kind = ui::Kind::Timer, .interval_ms = 165},
    {.id = ui::id(T::Off), .name = "Off", .kind = ui::Kind::Timer, .interval_ms = 0},
    {.id = ui::id(T::Clock), .name = "Clock", .kind = ui::Kind::Timer, .interval_ms = 2, .each_second = true},
};
constexpr ui::FormDesign design{.name = "Timers", .width = 10, .height = 5, .controls = timers};

constexpr double tick = ui::Timer::tick_ms;

struct TimerQueueTest : ::testing::Test {
  testing_support::FakeClock clock;
  testing_support::ScriptedTerminal terminal{80, 25, clock};
  ui::Application app{terminal, clock};
  ui::Form form{app, design};
  ui::Form other{app, design};
  ui::TimerQueue queue;

  ui::Timer& fast() { return form.timer(T::Fast); }
  ui::Timer& slow() { return form.timer(T::Slow); }
  ui::Timer& off() { return form.timer(T::Off); }
  ui::Timer& clock_timer() { return form.timer(T::Clock); }
  void add_all(double now) {
    for (T t : {T::Fast, T::Slow, T::Off}) add(form.timer(t), now);
  }
  // For timers that go by their interval, when the clock's second changes does not matter.
  void add(ui::Timer& timer, double now) { queue.add(timer, now, now + 1000); }
  std::vector<ui::Timer*> collect_due(double now) { return queue.collect_due(now, now + 1000); }
};

TEST_F(TimerQueueTest, TimeoutIsTheWaitForTheNearestRunningTimer) {
  EXPECT_EQ(queue.timeout_ms(0), -1) << "no timer";
  add(off(), 0);
  EXPECT_EQ(queue.timeout_ms(0), -1) << "a timer without an interval never falls due";
  add_all(100);
  EXPECT_EQ(queue.timeout_ms(100), 55);  // one tick, 54.9 ms, rounded up
  EXPECT_EQ(queue.timeout_ms(120), 35);
  EXPECT_EQ(queue.timeout_ms(100 + tick), 0);
  EXPECT_EQ(queue.timeout_ms(1000), 0) << "overdue";
  fast().set_enabled(false);
  EXPECT_EQ(queue.timeout_ms(100), 165) << "a disabled timer does not count";
}

TEST_F(TimerQueueTest, DueTimersComeOutInOrderAndMoveOnByOnePeriodWithoutDrift) {
  add_all(0);
  EXPECT_TRUE(collect_due(tick - 0.5).empty());
  EXPECT_EQ(collect_due(tick), std::vector<ui::Timer*>{&fast()});
  EXPECT_TRUE(collect_due(tick + 1).empty()) << "each due time comes out once";
  // Late by a few ms: the next tick is still at two periods, not late as well.
  EXPECT_EQ(collect_due(2 * tick + 3), std::vector<ui::Timer*>{&fast()});
  EXPECT_EQ(queue.timeout_ms(2 * tick + 3), 52);
  EXPECT_EQ(collect_due(3 * tick), (std::vector<ui::Timer*>{&fast(), &slow()}));
}

TEST_F(TimerQueueTest, AfterAStallATimerTicksOnceAndThenAPeriodLater) {
  add_all(0);
  EXPECT_EQ(collect_due(10'000), (std::vector<ui::Timer*>{&fast(), &slow()}));
  EXPECT_TRUE(collect_due(10'000 + tick - 1).empty());
  EXPECT_EQ(collect_due(10'000 + tick), std::vector<ui::Timer*>{&fast()});
}

TEST_F(TimerQueueTest, DisabledTimersAreSkippedAndRemovingAFormStopsOnlyItsTimers) {
  add_all(0);
  add(other.timer(T::Fast), 0);
  slow().set_enabled(false);
  EXPECT_EQ(collect_due(3 * tick), (std::vector<ui::Timer*>{&fast(), &other.timer(T::Fast)}));
  queue.remove(form);
  EXPECT_FALSE(queue.contains(fast()));
  EXPECT_TRUE(queue.contains(other.timer(T::Fast)));
  EXPECT_EQ(collect_due(10 * tick), std::vector<ui::Timer*>{&other.timer(T::Fast)});
}

TEST_F(TimerQueueTest, ATimerDueEachSecondFallsDueWhenTheSecondChangesNotByItsInterval) {
  // Started 0.4 s into a second, beside a timer of one tick.
  queue.add(clock_timer(), 400, 1000);
  add(fast(), 400);
  EXPECT_EQ(queue.timeout_ms(400), 55);
  EXPECT_EQ(queue.collect_due(400 + tick, 1000), std::vector<ui::Timer*>{&fast()});
  fast().set_enabled(false);
  EXPECT_EQ(queue.timeout_ms(500), 500) << "at the change of the second, not a tick after start";
  EXPECT_TRUE(queue.collect_due(999, 1000).empty());
  EXPECT_EQ(queue.collect_due(1000, 2000), std::vector<ui::Timer*>{&clock_timer()});
  EXPECT_EQ(queue.timeout_ms(1000), 1000);
  // Each due time is the clock's next change as given then: a clock set back
  // by half a second, a stall of several seconds.
  EXPECT_EQ(queue.collect_due(2000, 2500), std::vector<ui::Timer*>{&clock_timer()});
  EXPECT_EQ(queue.timeout_ms(2000), 500);
  EXPECT_EQ(queue.collect_due(7300, 8000), std::vector<ui::Timer*>{&clock_timer()});
  EXPECT_TRUE(queue.collect_due(7999, 9000).empty());
  // Without an interval or disabled, it is never due.
  clock_timer().set_interval(0);
  EXPECT_EQ(queue.timeout_ms(8000), -1);
  clock_timer().set_interval(2);
  clock_timer().set_enabled(false);
  EXPECT_TRUE(queue.collect_due(9000, 10000).empty());
}

}  // namespace
