#include "ui/timer_queue.hpp"

#include <algorithm>
#include <cmath>

#include "ui/controls.hpp"

namespace ui {

namespace {

// The period of a timer that ticks now, 0 for one that does not.
double running_period(const Timer& timer) { return timer.enabled() ? timer.period_ms() : 0; }

}  // namespace

void TimerQueue::add(Timer& timer, double now, double next_second) {
  entries_.push_back({&timer, timer.each_second() ? next_second : now + timer.period_ms()});
}

void TimerQueue::remove(const Form& form) {
  std::erase_if(entries_, [&form](const Entry& entry) { return &entry.timer->form() == &form; });
}

bool TimerQueue::contains(const Timer& timer) const {
  return std::any_of(entries_.begin(), entries_.end(), [&timer](const Entry& entry) { return entry.timer == &timer; });
}

int TimerQueue::timeout_ms(double now) const {
  double due = -1;
  for (const Entry& entry : entries_)
    if (running_period(*entry.timer) > 0 && (due < 0 || entry.next_due < due)) due = entry.next_due;
  if (due < 0) return -1;
  const double wait = due - now;
  return wait <= 0 ? 0 : static_cast<int>(std::ceil(wait));
}

std::vector<Timer*> TimerQueue::collect_due(double now, double next_second) {
  std::vector<Timer*> due;
  for (Entry& entry : entries_) {
    const double period = running_period(*entry.timer);
    if (period <= 0 || entry.next_due > now) continue;
    if (entry.timer->each_second()) {
      // Taken from the clock anew each time, so it follows the clock when it is set.
      entry.next_due = next_second;
    } else {
      entry.next_due += period;
      if (entry.next_due <= now) entry.next_due = now + period;
    }
    due.push_back(entry.timer);
  }
  return due;
}

}  // namespace ui
