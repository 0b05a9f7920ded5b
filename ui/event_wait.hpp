#pragma once
// The rule by which every backend hands out its next event.

#include <deque>
#include <functional>
#include <optional>

#include "ui/event.hpp"

namespace ui {

// What a backend's wait looks at.
struct EventSources {
  std::deque<Event>& queue;               // events taken in and not yet handed out
  std::function<int()> end_signal;        // the signal that asked the program to end, 0 while none has
  std::function<bool(int wait_ms)> poll;  // waits up to wait_ms (forever when negative) and takes in what
                                          // came; true when the wait ran out with nothing
};

// The next event, waiting at most timeout_ms (forever when negative): an end
// signal before anything queued, the queue before the deadline, and nothing
// once the deadline has passed. The sources are looked at once more after
// the last wait, so that a timeout of 0 still takes in what is there.
std::optional<Event> next_event(const EventSources& sources, int timeout_ms);

}  // namespace ui
