/*
 * Checks the order in which next_event looks at its sources and how long it asks to wait, with no
 * terminal and no real waiting. Each test sets up a ScriptedSource, calls next() and compares both
 * the event returned and the list of waits that were asked for. That list tells an event found at
 * once from one that needed a poll.
 */
#include "ui/event_wait.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

using ui::Event;

// A backend whose waits bring the next of its scripted batches.
struct ScriptedSource {
  std::deque<Event> queue;
  int signal = 0;
  std::vector<std::vector<Event>> batches;  // what each wait takes in
  std::vector<int> waits;                   // the wait of each poll

  std::optional<Event> next(int timeout_ms) {
    // The queue goes in by reference, so what one call pops stays gone for the next call on the
    // same source.
    const ui::EventSources sources{
        .queue = queue,
        .end_signal = [this] { return signal; },
        .poll =
            [this](int wait_ms) {
              // Recorded before the size is compared, so waits.size() is this wait's number
              // counted from 1: the first wait takes batches[0], and with one batch the second
              // finds 2 > 1 and runs out.
              waits.push_back(wait_ms);
              if (waits.size() > batches.size()) return true;  // nothing came
              for (const Event& event : batches[waits.size() - 1]) queue.push_back(event);
              // False for an empty batch too: something was read, though it gave no event.
              return false;
            },
    };
    return ui::next_event(sources, timeout_ms);
  }
};

TEST(NextEvent, AnEndSignalGoesBeforeWhatIsQueued) {
  ScriptedSource source{.queue = {Event::of(ui::Key::Enter)}, .signal = 15};
  const auto event = source.next(-1);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->kind, Event::Kind::Signal);
  EXPECT_EQ(event->signal_number, 15);
  EXPECT_TRUE(source.waits.empty());
}

TEST(NextEvent, WhatIsQueuedComesWithoutAWait) {
  ScriptedSource source{.queue = {Event::of(ui::Key::Up), Event::of(ui::Key::Down)}};
  EXPECT_EQ(source.next(-1)->key, ui::Key::Up);
  EXPECT_EQ(source.next(0)->key, ui::Key::Down);
  EXPECT_TRUE(source.waits.empty());
}

TEST(NextEvent, ATimeoutOfZeroStillTakesInWhatIsThere) {
  ScriptedSource source{.batches = {{Event::of(ui::Key::Tab)}}};
  const auto event = source.next(0);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->key, ui::Key::Tab);
  // The first look finds nothing, poll(0) queues the Tab, and the look after it returns the Tab
  // before the timeout counts.
  EXPECT_EQ(source.waits, std::vector<int>{0});
}

TEST(NextEvent, AWaitThatRanOutEndsWithNothing) {
  ScriptedSource source;
  EXPECT_FALSE(source.next(500));
  // One wait only: a poll that returns true uses up all 500 ms, whatever the clock says.
  EXPECT_EQ(source.waits, std::vector<int>{500});
}

TEST(NextEvent, WithoutATimeoutItWaitsPastReadsThatBroughtNoEvent) {
  // Reads that decode to nothing (a mouse release) leave the wait going.
  ScriptedSource source{.batches = {{}, {}, {Event::of(ui::Key::F3)}}};
  EXPECT_EQ(source.next(-1)->key, ui::Key::F3);
  EXPECT_EQ(source.waits, (std::vector<int>{-1, -1, -1}));
}

}  // namespace
