#pragma once
// Input events as the toolkit sees them, whatever the terminal sent.

#include <cstdint>

namespace ui {

// The character codes of the keys that have one, as KeyPress gets them.
namespace ascii {
inline constexpr int backspace = 8;
inline constexpr int horizontal_tab = 9;
inline constexpr int line_feed = 10;
inline constexpr int ctrl_l = 12;  // form feed
inline constexpr int enter = 13;
inline constexpr int escape = 27;
inline constexpr int del = 127;
}  // namespace ascii

enum class Key : std::uint8_t {
  None,
  Char,
  Enter,
  Escape,
  Tab,
  BackTab,
  Backspace,
  Delete,
  Insert,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
};

struct Event {
  enum class Kind : std::uint8_t {
    Key,      // key (and ch for Key::Char; alt for Alt+letter)
    Click,    // mouse button 1 pressed at x, y
    Resize,   // the terminal is now width by height
    Refused,  // a typed character with no code page 850 byte
    Signal,   // the process was asked to end by signal_number
  };

  Kind kind = Kind::Key;
  Key key = Key::None;
  std::uint8_t ch = 0;
  bool alt = false;
  int x = 0;  // a click's cell
  int y = 0;
  int width = 0;  // a resize's new size
  int height = 0;
  int signal_number = 0;

  static Event of(Key key) { return Event{.kind = Kind::Key, .key = key}; }
  static Event character(std::uint8_t ch) { return Event{.kind = Kind::Key, .key = Key::Char, .ch = ch}; }
  static Event alt_letter(char letter) {
    return Event{.kind = Kind::Key, .key = Key::Char, .ch = static_cast<std::uint8_t>(letter), .alt = true};
  }
  static Event click(int x, int y) { return Event{.kind = Kind::Click, .x = x, .y = y}; }
  static Event resize(int width, int height) { return Event{.kind = Kind::Resize, .width = width, .height = height}; }
  static Event refused() { return Event{.kind = Kind::Refused}; }
  static Event signal(int number) { return Event{.kind = Kind::Signal, .signal_number = number}; }
};

}  // namespace ui
