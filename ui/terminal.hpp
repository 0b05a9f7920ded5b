#pragma once
// The terminal as the toolkit needs it; only backends know a real one.

#include <optional>

#include "ui/event.hpp"
#include "ui/screen.hpp"

namespace ui {

struct Cursor {
  int x = 0;
  int y = 0;
  bool visible = false;

  bool operator==(const Cursor&) const = default;
};

struct Size {
  int width = 80;
  int height = 25;
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // The terminal's size in cells.
  virtual Size size() = 0;
  // Shows the screen; only cells that differ from the last shown are sent.
  virtual void present(const Screen& screen, Cursor cursor) = 0;
  // The same, where the cells outside the part are as last shown, so that a
  // backend need not look at them.
  virtual void present_part(const Screen& screen, Cursor cursor, Rect) { present(screen, cursor); }
  // True when an event can be read without waiting.
  virtual bool pending() = 0;
  // The next event, waiting at most timeout_ms (forever when negative);
  // nothing when the time ran out.
  virtual std::optional<Event> wait_event(int timeout_ms) = 0;
  // Puts the screen away for another program; resume() takes it back and
  // the next present() repaints everything.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // Sounds the bell.
  virtual void beep() = 0;
  // Forgets what the terminal shows (line noise or another program may have
  // written over it): the next present() clears it and sends every cell.
  virtual void repaint() {}
};

}  // namespace ui
