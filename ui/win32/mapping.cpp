#include "ui/win32/mapping.hpp"

#include <algorithm>

#include "ui/cp850.hpp"

namespace ui::win32 {

namespace {

struct NamedKey {
  WORD vk;
  Key key;
};

// The console's virtual keys that are keys of the toolkit.
constexpr NamedKey named_keys[] = {
    {VK_RETURN, Key::Enter},  {VK_ESCAPE, Key::Escape}, {VK_TAB, Key::Tab},   {VK_BACK, Key::Backspace},
    {VK_DELETE, Key::Delete}, {VK_INSERT, Key::Insert}, {VK_LEFT, Key::Left}, {VK_RIGHT, Key::Right},
    {VK_UP, Key::Up},         {VK_DOWN, Key::Down},     {VK_HOME, Key::Home}, {VK_END, Key::End},
    {VK_PRIOR, Key::PageUp},  {VK_NEXT, Key::PageDown}, {VK_F1, Key::F1},     {VK_F2, Key::F2},
    {VK_F3, Key::F3},         {VK_F4, Key::F4},         {VK_F5, Key::F5},     {VK_F6, Key::F6},
    {VK_F7, Key::F7},         {VK_F8, Key::F8},         {VK_F9, Key::F9},     {VK_F10, Key::F10},
    {VK_F11, Key::F11},       {VK_F12, Key::F12},
};

constexpr bool each_key_once() {
  for (std::size_t i = 0; i < std::size(named_keys); ++i)
    for (std::size_t j = i + 1; j < std::size(named_keys); ++j)
      if (named_keys[i].vk == named_keys[j].vk || named_keys[i].key == named_keys[j].key) return false;
  return true;
}
static_assert(each_key_once(), "a virtual key or a toolkit key is named twice");

std::optional<Key> named_key(WORD vk) {
  for (const NamedKey& named : named_keys)
    if (named.vk == vk) return named.key;
  return std::nullopt;
}

constexpr DWORD alt_keys = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
constexpr DWORD ctrl_keys = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
// More repeats than a screen has rows would only be thrown away.
constexpr WORD most_repeats = 64;

// A typed character as the toolkit takes it: the control characters that
// have keys of their own are those keys.
Event character_event(char32_t ch) {
  switch (ch) {
    case 13:
    case 10: return Event::of(Key::Enter);
    case 27: return Event::of(Key::Escape);
    case 9: return Event::of(Key::Tab);
    case 8:
    case 127: return Event::of(Key::Backspace);
    default: break;
  }
  if (ch < 32) return Event::character(static_cast<std::uint8_t>(ch));
  if (const auto byte = cp850::from_unicode(ch)) return Event::character(*byte);
  return Event::refused();
}

// The letter or digit of an Alt chord, lower-cased, or 0. AltGr (Ctrl with
// the right Alt) types characters and is no chord.
char alt_letter(const KEY_EVENT_RECORD& key) {
  if ((key.dwControlKeyState & alt_keys) == 0 || (key.dwControlKeyState & ctrl_keys) != 0) return 0;
  wchar_t c = key.uChar.UnicodeChar;
  if (c == 0) c = static_cast<wchar_t>(key.wVirtualKeyCode);  // some consoles leave the character out
  if (c >= L'A' && c <= L'Z') return static_cast<char>(c - L'A' + 'a');
  if ((c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9')) return static_cast<char>(c);
  return 0;
}

}  // namespace

std::vector<Event> InputDecoder::decode(const INPUT_RECORD& record) {
  switch (record.EventType) {
    case KEY_EVENT: return key(record.Event.KeyEvent);
    case MOUSE_EVENT:
      if (const auto click = mouse(record.Event.MouseEvent)) return {*click};
      return {};
    case WINDOW_BUFFER_SIZE_EVENT:
      return {Event::resize(record.Event.WindowBufferSizeEvent.dwSize.X, record.Event.WindowBufferSizeEvent.dwSize.Y)};
    default: return {};
  }
}

std::vector<Event> InputDecoder::key(const KEY_EVENT_RECORD& key) {
  const wchar_t ch = key.uChar.UnicodeChar;
  std::optional<Event> event;
  if (!key.bKeyDown) {
    // A character typed as Alt and digits on the keypad comes with the release of Alt.
    if (key.wVirtualKeyCode == VK_MENU && ch != 0) event = character_event(ch);
  } else if (ch >= 0xD800 && ch < 0xDC00) {
    high_surrogate_ = ch;  // the first half of a character beyond code page 850
    return {};
  } else if (ch >= 0xDC00 && ch < 0xE000) {
    event = Event::refused();
  } else if (const char letter = alt_letter(key)) {
    event = Event::alt_letter(letter);
  } else if (const auto named = named_key(key.wVirtualKeyCode)) {
    const bool shifted = (key.dwControlKeyState & SHIFT_PRESSED) != 0;
    event = Event::of(*named == Key::Tab && shifted ? Key::BackTab : *named);
  } else if (ch != 0) {
    event = character_event(ch);
  }
  high_surrogate_ = 0;
  if (!event) return {};
  const WORD repeats = key.bKeyDown ? std::clamp<WORD>(key.wRepeatCount, 1, most_repeats) : 1;
  return std::vector<Event>(repeats, *event);
}

std::optional<Event> InputDecoder::mouse(const MOUSE_EVENT_RECORD& mouse) {
  // A wheel's record holds its turn in the button state: no button changed.
  if (mouse.dwEventFlags & (MOUSE_WHEELED | MOUSE_HWHEELED)) return std::nullopt;
  const bool was_down = (buttons_ & FROM_LEFT_1ST_BUTTON_PRESSED) != 0;
  buttons_ = mouse.dwButtonState;
  const bool down = (buttons_ & FROM_LEFT_1ST_BUTTON_PRESSED) != 0;
  if (down && !was_down) return Event::click(mouse.dwMousePosition.X, mouse.dwMousePosition.Y);
  return std::nullopt;
}

CHAR_INFO cell_info(const Cell& cell) {
  char32_t u = cp850::to_unicode(cell.ch);
  // The soft hyphen is drawn zero wide by some fonts, which would shift the row.
  if (u == 0x00AD) u = '-';
  CHAR_INFO info{};
  info.Char.UnicodeChar = static_cast<WCHAR>(u);
  // The text-mode palette is the console's: blue 1, green 2, red 4, bright 8.
  info.Attributes =
      static_cast<WORD>(static_cast<unsigned>(cell.style.fore) | (static_cast<unsigned>(cell.style.back) << 4));
  return info;
}

}  // namespace ui::win32
