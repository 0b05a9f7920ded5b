/*
 * Translates what curses reads into the toolkit's events, and cell bytes and styles into what
 * curses draws, keeping no state of its own. On the way in, decode() walks a batch, joins an
 * escape with the letter after it and hands the rest to decode_one(). On the way out, glyph()
 * looks a byte up in the code page and falls back to stand_in(), while look() cuts a style down to
 * the colours there are. The glyph choice depends on the current locale, so setlocale() has to run
 * before glyph().
 */
#include "ui/ncurses/mapping.hpp"

#include <array>
#include <climits>
#include <cwchar>
#include <optional>
#include <string_view>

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
  // Counts on Key::F1 to Key::F12 being consecutive: KEY_F(3) is two past KEY_F(1), so it gives F1
  // + 2, which is F3.
  if (code >= KEY_F(1) && code <= KEY_F(12)) return static_cast<Key>(static_cast<int>(Key::F1) + (code - KEY_F(1)));
  return std::nullopt;
}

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
  // Control codes skip the code page lookup and keep their number, so Ctrl-C arrives as 3. Those
  // with a key of their own, such as 9 and 27, have returned above.
  if (code < 32) return Event::character(static_cast<std::uint8_t>(code));
  if (const auto byte = cp850::from_unicode(static_cast<char32_t>(code))) return Event::character(*byte);
  return Event::refused();
}

std::optional<Event> decode_one(const Input& input) {
  switch (input.kind) {
    case Input::Kind::Char: return character_event(input.code);
    case Input::Kind::Key:
      if (const auto key = named_key(input.code)) return Event::of(*key);
      return std::nullopt;
    case Input::Kind::Click: return Event::click(input.x, input.y);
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

bool is_control(char32_t u) { return u < 0x20 || (u >= 0x7F && u < 0xA0); }

// An ASCII picture of a glyph for a locale that cannot show it.
char32_t stand_in(char32_t u) {
  // The switch must come before the ranges below: 0x2500 also lies in the box range and would turn
  // into '+'.
  switch (u) {
    case 0x2500:
    case 0x2550:
    case 0x2194:
    case 0x25AC: return '-';
    case 0x2502:
    case 0x2551:
    case 0x2195:
    case 0x21A8: return '|';
    case 0x2191:
    case 0x25B2: return '^';
    case 0x2193:
    case 0x25BC: return 'v';
    case 0x2192:
    case 0x25BA: return '>';
    case 0x2190:
    case 0x25C4: return '<';
    case 0x2022: return '*';
    case 0x25CB: return 'o';
    case 0x25A0: return '#';
    case 0x2017: return '_';
    case 0x00A0: return ' ';
    default: break;
  }
  if (u >= 0x2500 && u <= 0x257F) return '+';
  if (u >= 0x2580 && u <= 0x259F) return '#';
  // Accented letters and signs of the Latin-1 range read as their plain letter.
  static constexpr std::string_view latin1 =
      " !cL*Y|S\"ca<--r-o+23'uP.,1o>424?AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPsaaaaaaaceeeeiiiidnooooo/ouuuuypy";
  // The table holds one character for each code point from 0xA0 to 0xFF, 96 in all, so its order
  // and length must stay. For 0xE9 the index is 73, an 'e'.
  if (u >= 0xA0 && u <= 0xFF) return static_cast<unsigned char>(latin1[u - 0xA0]);
  if (u == 0x0131) return 'i';
  if (u == 0x0192) return 'f';
  return '?';
}

// Tries the conversion and throws the bytes away. The state is new on each call, so an earlier
// failure cannot spoil this one.
bool locale_encodes(char32_t u) {
  std::array<char, MB_LEN_MAX> buffer{};
  std::mbstate_t state{};
  return std::wcrtomb(buffer.data(), static_cast<wchar_t>(u), &state) != static_cast<std::size_t>(-1);
}

}  // namespace

std::vector<Event> decode(std::span<const Input> batch) {
  std::vector<Event> events;
  events.reserve(batch.size());
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const Input& input = batch[i];
    // The last read has no successor, so its ESC becomes Escape; a chord split over two batches is
    // not joined. In ESC ESC e the first ESC finds no letter and stands alone, and the second
    // takes the e.
    if (input.kind == Input::Kind::Char && input.code == ascii::escape && i + 1 < batch.size()) {
      if (const char letter = alt_letter(batch[i + 1])) {
        events.push_back(Event::alt_letter(letter));
        ++i;
        continue;
      }
    }
    if (const auto event = decode_one(input)) events.push_back(*event);
  }
  return events;
}

wchar_t glyph(std::uint8_t byte, bool utf8) {
  char32_t u = cp850::to_unicode(byte);
  // The soft hyphen is drawn zero wide by many terminals, which would shift the row.
  if (u == 0x00AD) u = '-';
  // Judges the glyph and not the byte: byte 27 is a control code but shows as an arrow.
  if (is_control(u)) return L'?';
  if (u < 0x7F) return static_cast<wchar_t>(u);
  // Each cell must fill one column, so a glyph that wcwidth() measures otherwise gives way to its
  // ASCII picture.
  if (utf8)
    return ::wcwidth(static_cast<wchar_t>(u)) == 1 ? static_cast<wchar_t>(u) : static_cast<wchar_t>(stand_in(u));
  const bool line_or_block = u >= 0x2500 && u <= 0x259F;
  if (!line_or_block && locale_encodes(u)) return static_cast<wchar_t>(u);
  return static_cast<wchar_t>(stand_in(u));
}

char line_drawing(char32_t u) {
  switch (u) {
    case 0x2500:
    case 0x2550: return 'q';
    case 0x2502:
    case 0x2551: return 'x';
    case 0x250C:
    case 0x2554: return 'l';
    case 0x2510:
    case 0x2557: return 'k';
    case 0x2514:
    case 0x255A: return 'm';
    case 0x2518:
    case 0x255D: return 'j';
    case 0x251C:
    case 0x2560: return 't';
    case 0x2524:
    case 0x2563: return 'u';
    case 0x252C:
    case 0x2566: return 'w';
    case 0x2534:
    case 0x2569: return 'v';
    case 0x253C:
    case 0x256C: return 'n';
    case 0x2591:
    case 0x2592:
    case 0x2593: return 'a';
    // This is the character '0', code 48, not the 0 that means no letter.
    case 0x2588: return '0';
    default: return 0;
  }
}

short curses_color(Color color) {
  static constexpr std::array<short, 8> low = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  const auto index = static_cast<std::size_t>(color);
  // The low three bits pick the hue from the table, as curses orders the hues differently. Index
  // 12 gives 12 & 7 = 4, COLOR_RED, and then 8 for the bright half.
  return static_cast<short>(low[index & 7] + (index >= 8 ? 8 : 0));
}

Look look(Style style, int colors) {
  Look result;
  if (colors >= 16) {
    result.fore = curses_color(style.fore);
    result.back = curses_color(style.back);
  } else if (colors >= 8) {
    // Masking takes the bright 8 off again: 11 becomes 3, COLOR_YELLOW. A bright background simply
    // loses its brightness.
    result.fore = static_cast<short>(curses_color(style.fore) & 7);
    result.back = static_cast<short>(curses_color(style.back) & 7);
    result.bold = static_cast<int>(style.fore) >= 8;
  } else {
    result.reverse = style.emphasis == Emphasis::Highlight;
    result.underline = style.emphasis == Emphasis::Accelerator;
    result.dim = style.emphasis == Emphasis::Disabled;
  }
  return result;
}

std::string describe(const Event& event) {
  // Indexed by the value of Key, so the names must stay in that enum's order, and a new key needs
  // its name at the same place.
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
