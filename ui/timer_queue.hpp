#pragma once
// The running timers of the loaded forms and when each is next due.

#include <vector>

namespace ui {

class Form;
class Timer;

class TimerQueue {
 public:
  // Times are monotonic milliseconds; next_second is when the clock's second
  // next changes, on the same scale.

  // Starts a timer: its first tick falls one period after now, or at
  // next_second for a timer due each second.
  void add(Timer& timer, double now, double next_second);
  // Stops every timer of a form.
  void remove(const Form& form);
  // True while a timer is in the queue.
  bool contains(const Timer& timer) const;

  // Milliseconds from now until the next enabled timer is due: 0 when one is
  // overdue, -1 when none runs.
  int timeout_ms(double now) const;
  // The enabled timers due at now, in the order they were added; each is
  // moved on by one period, or to next_second. After a stall longer than a
  // period a timer ticks once, not once for every period missed.
  std::vector<Timer*> collect_due(double now, double next_second);

 private:
  struct Entry {
    Timer* timer;
    double next_due;
  };
  std::vector<Entry> entries_;
};

}  // namespace ui
