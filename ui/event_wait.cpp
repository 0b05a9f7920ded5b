#include "ui/event_wait.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace ui {

namespace {

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::optional<Event> next_event(const EventSources& sources, int timeout_ms) {
  const std::int64_t start = timeout_ms > 0 ? now_ms() : 0;
  int wait = timeout_ms;
  bool timed_out = false;
  for (;;) {
    if (const int signal = sources.end_signal()) return Event::signal(signal);
    if (!sources.queue.empty()) {
      const Event event = sources.queue.front();
      sources.queue.pop_front();
      return event;
    }
    if (timed_out) return std::nullopt;
    const bool quiet = sources.poll(wait);
    if (timeout_ms < 0) continue;
    // A wait that ran out with nothing to read took all the time left: an
    // idle tick reads the clock once.
    const std::int64_t left = quiet ? 0 : timeout_ms - (now_ms() - start);
    wait = static_cast<int>(std::max<std::int64_t>(0, left));
    timed_out = left <= 0;
  }
}

}  // namespace ui
