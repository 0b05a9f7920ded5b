/*
 * Turns a batch of raw keyboard reads into the toolkit's events. decode() walks the batch once,
 * joins an ESC to a letter or digit right behind it, and hands the other reads to decode_one(),
 * which chooses a translation by the read's kind. A read that translates to nullopt leaves no
 * trace, while Refused is an event the caller sees. No state is kept between calls, so an Alt
 * chord is found only when both its reads arrive in one batch.
 */
#include "ui/ncurses/key_decoding.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "ui/cp850.hpp"
#include "ui/ncurses/curses.hpp"

namespace ui::ncurses {

namespace {

std::optional<Key> named_key(int code) {
  switch (code) {
    case KEY_ENTER: return Key::Enter;
    case KEY_BTAB: return Key::BackTab;
    case KEY_BACKSPACE: return Key::Backspace;
    case KEY_DC: return Key::Delete;
    case KEY_IC: return Key::Insert;
    case KEY_LEFT: return Key::Left;
    case KEY_RIGHT: return Key::Right;
    case KEY_UP: return Key::Up;
    case KEY_DOWN: return Key::Down;
    // Some descriptions name Home and End after the keypad or the editing pad.
    case KEY_HOME:
    case KEY_FIND:
    case KEY_A1: return Key::Home;
    case KEY_END:
    case KEY_SELECT:
    case KEY_C1: return Key::End;
    case KEY_PPAGE:
    case KEY_A3: return Key::PageUp;
    case KEY_NPAGE:
    case KEY_C3: return Key::PageDown;
    default: break;
  }
  // Relies on F1 to F12 being consecutive in Key: KEY_F(3) is two past KEY_F(1), so it becomes
  // Key::F1 + 2. KEY_F(13) falls outside and gives nothing.
  if (code >= KEY_F(1) && code <= KEY_F(12)) return static_cast<Key>(static_cast<int>(Key::F1) + (code - KEY_F(1)));
  return std::nullopt;
}

// The codes with a key of their own must be matched before the range test below, or Enter (13)
// would come out as plain character 13.
std::optional<Event> character_event(int code) {
  switch (code) {
    case ascii::enter:
    case ascii::line_feed: return Event::of(Key::Enter);
    case ascii::escape: return Event::of(Key::Escape);
    case ascii::horizontal_tab: return Event::of(Key::Tab);
    case ascii::backspace:
    case ascii::del: return Event::of(Key::Backspace);
    default: break;
  }
  if (code < 0) return std::nullopt;
  if (code == 0) return Event::refused();
  if (code < 32) return Event::character(static_cast<std::uint8_t>(code));
  // Code point 0xE9 becomes byte 130; one without a code page 850 byte, such as 0x20AC, is
  // refused.
  if (const auto byte = cp850::from_unicode(static_cast<char32_t>(code))) return Event::character(*byte);
  return Event::refused();
}

std::optional<Event> decode_one(const Input& input) {
  switch (input.kind) {
    case Input::Kind::Char: return character_event(input.code);
    case Input::Kind::Key:
      if (const auto key = named_key(input.code)) return Event::of(*key);
      return std::nullopt;
    case Input::Kind::Click: return Event::click(input.x, input.y);  // once here; decode() repeats it
    case Input::Kind::Resize: return Event::resize(input.x, input.y);
  }
  return std::nullopt;
}

// The letter of an Alt chord, lower-cased, or 0.
char alt_letter(const Input& input) {
  if (input.kind != Input::Kind::Char) return 0;
  const int c = input.code;
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return static_cast<char>(c);
  return 0;
}

}  // namespace

std::vector<Event> decode(std::span<const Input> batch) {
  std::vector<Event> events;
  events.reserve(batch.size());
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const Input& input = batch[i];
    // A second ESC is no alt_letter(), so it is left for the next round: ESC ESC e gives Escape,
    // then Alt+e.
    if (input.kind == Input::Kind::Char && input.code == ascii::escape && i + 1 < batch.size()) {
      if (const char letter = alt_letter(batch[i + 1])) {
        events.push_back(Event::alt_letter(letter));
        ++i;
        continue;
      }
    }
    if (const auto event = decode_one(input)) {
      // A double click has code 2 and is inserted twice. The floor of 1 keeps a click whose code
      // was left at 0, and keeps a negative count from turning into a huge size.
      const int times = input.kind == Input::Kind::Click ? std::max(1, input.code) : 1;
      events.insert(events.end(), static_cast<std::size_t>(times), *event);
    }
  }
  return events;
}

// Tests the highest count first, so a state with several of these bits set yields the largest.
int button1_clicks(unsigned long state) {
  if ((state & BUTTON1_TRIPLE_CLICKED) != 0) return 3;
  if ((state & BUTTON1_DOUBLE_CLICKED) != 0) return 2;
  if ((state & (BUTTON1_PRESSED | BUTTON1_CLICKED)) != 0) return 1;
  return 0;
}

std::string describe(const Event& event) {
  // Indexed by the numeric value of Key, so the names must stay in the enum's order and grow with
  // it.
  static constexpr std::array<const char*, 29> keys = {
      "None",  "Char", "Enter", "Escape", "Tab", "BackTab", "Backspace", "Delete", "Insert", "Left",
      "Right", "Up",   "Down",  "Home",   "End", "PageUp",  "PageDown",  "F1",     "F2",     "F3",
      "F4",    "F5",   "F6",    "F7",     "F8",  "F9",      "F10",       "F11",    "F12"};
  switch (event.kind) {
    case Event::Kind::Key:
      if (event.key != Key::Char) return keys[static_cast<std::size_t>(event.key)];
      if (event.alt) return std::string("Alt+") + static_cast<char>(event.ch);
      return "Char " + std::to_string(event.ch);
    case Event::Kind::Click: return "Click " + std::to_string(event.x) + "," + std::to_string(event.y);
    case Event::Kind::Resize: return "Resize " + std::to_string(event.width) + "x" + std::to_string(event.height);
    case Event::Kind::Refused: return "Refused";
    case Event::Kind::Signal: return "Signal " + std::to_string(event.signal_number);
  }
  return "?";
}

}  // namespace ui::ncurses
