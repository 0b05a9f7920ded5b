#pragma once
// What forms and controls may ask of the application that holds them: the
// one way up from a widget, so that a widget lives without an Application.

#include <functional>
#include <string_view>

#include "ui/screen.hpp"
#include "ui/terminal.hpp"

namespace ui {

// Thrown to end the system with a status; nothing but the loop catches it.
struct SystemExit {
  int status = 0;
  int signal = 0;  // the signal that asked for the end, if any
};

class Host {
 public:
  // The screen.
  virtual Size screen_size() const = 0;
  // Marks the whole screen as out of date; it is drawn again before the next wait.
  virtual void invalidate() = 0;
  // Marks a part of the screen as out of date (a control that changed).
  virtual void invalidate(Rect area) = 0;
  // Sounds the bell.
  virtual void beep() = 0;

  // Forms by the name in their design.
  // Loads if needed, makes visible and gives it the keyboard.
  virtual void show(std::string_view name) = 0;
  // As show(), and until it is hidden or unloaded only it takes input.
  virtual void show_exclusive(std::string_view name) = 0;
  // Makes a form invisible; it stays loaded.
  virtual void hide(std::string_view name) = 0;
  // Discards a form and its state (after the running handler returns); a
  // form that is not loaded is left alone.
  virtual void unload(std::string_view name) = 0;
  // The form the system started with (the main screen, which other forms
  // show again when they are done).
  virtual std::string_view start_form() const = 0;

  // The system.
  // Shows a modal message with one "OK" and returns when it is dismissed.
  virtual void message_box(std::string_view text) = 0;
  // Shows a modal box that says what the program waits for, with a Cancel
  // button, and asks ready() every poll_ms until it is true (then returns
  // true) or the user gives up with Escape, Enter, Space or a click on
  // Cancel (then false). Timers keep running; nothing else takes input.
  virtual bool wait_until(std::string_view text, const std::function<bool()>& ready, int poll_ms) = 0;
  // Ends the system with an exit status, unwinding out of the handler (SystemExit).
  [[noreturn]] virtual void end(int status) = 0;
  // Puts the screen away, runs fn (another program), and takes it back.
  virtual void run_outside(const std::function<void()>& fn) = 0;

 protected:
  Host() = default;
  ~Host() = default;
  Host(const Host&) = default;
  Host& operator=(const Host&) = default;
};

}  // namespace ui
