#include "ui/ncurses/keyboard.hpp"

#include <cstdlib>
#include <vector>

#include "ui/ncurses/curses.hpp"
#include "ui/ncurses/key_decoding.hpp"

namespace ui::ncurses {

namespace {

WINDOW* input_pad = nullptr;  // keys are read from a pad: reading never refreshes it

// Sequences terminals send for the toolkit's keys whatever their description
// says (cursor keys in either mode, the several Home and End, the vt220 and
// console function keys); each is added only where the description has none.
void add_common_keys() {
  struct Sequence {
    const char* bytes;
    int key;
  };
  static const Sequence sequences[] = {
      {"\033[A", KEY_UP},      {"\033[B", KEY_DOWN},    {"\033[C", KEY_RIGHT},   {"\033[D", KEY_LEFT},
      {"\033OA", KEY_UP},      {"\033OB", KEY_DOWN},    {"\033OC", KEY_RIGHT},   {"\033OD", KEY_LEFT},
      {"\033[H", KEY_HOME},    {"\033[F", KEY_END},     {"\033OH", KEY_HOME},    {"\033OF", KEY_END},
      {"\033[1~", KEY_HOME},   {"\033[4~", KEY_END},    {"\033[7~", KEY_HOME},   {"\033[8~", KEY_END},
      {"\033[2~", KEY_IC},     {"\033[3~", KEY_DC},     {"\033[5~", KEY_PPAGE},  {"\033[6~", KEY_NPAGE},
      {"\033[Z", KEY_BTAB},    {"\033OM", KEY_ENTER},   {"\033OP", KEY_F(1)},    {"\033OQ", KEY_F(2)},
      {"\033OR", KEY_F(3)},    {"\033OS", KEY_F(4)},    {"\033[11~", KEY_F(1)},  {"\033[12~", KEY_F(2)},
      {"\033[13~", KEY_F(3)},  {"\033[14~", KEY_F(4)},  {"\033[[A", KEY_F(1)},   {"\033[[B", KEY_F(2)},
      {"\033[[C", KEY_F(3)},   {"\033[[D", KEY_F(4)},   {"\033[[E", KEY_F(5)},   {"\033[15~", KEY_F(5)},
      {"\033[17~", KEY_F(6)},  {"\033[18~", KEY_F(7)},  {"\033[19~", KEY_F(8)},  {"\033[20~", KEY_F(9)},
      {"\033[21~", KEY_F(10)}, {"\033[23~", KEY_F(11)}, {"\033[24~", KEY_F(12)},
  };
  for (const auto& sequence : sequences)
    if (::key_defined(sequence.bytes) == 0) ::define_key(sequence.bytes, sequence.key);
}

}  // namespace

void open_keyboard() {
  ::raw();  // Ctrl-C, Ctrl-Z, Ctrl-S are ordinary keys
  ::noecho();
  ::nonl();
  ::intrflush(stdscr, FALSE);
  if (std::getenv("ESCDELAY") == nullptr) ::set_escdelay(25);
  input_pad = ::newpad(1, 1);
  ::keypad(input_pad, TRUE);
  ::nodelay(input_pad, TRUE);
  ::meta(input_pad, TRUE);
  add_common_keys();
  // Every report of the buttons is an event to curses, and read_keys() keeps
  // the presses of the first: after a report that is no event of its mask,
  // curses waits for more input, however long, even without delay.
  ::mousemask(ALL_MOUSE_EVENTS, nullptr);
  ::mouseinterval(0);
}

void close_keyboard() {
  if (input_pad != nullptr) ::delwin(input_pad);
  input_pad = nullptr;
}

KeysRead read_keys(std::deque<Event>& queue) {
  std::vector<Input> batch;
  KeysRead read;
  for (;; ++read.reads) {
    wint_t ch = 0;
    const int got = ::wget_wch(input_pad, &ch);
    if (got == ERR) break;
    if (got != KEY_CODE_YES) {
      batch.push_back({.kind = Input::Kind::Char, .code = static_cast<int>(ch)});
    } else if (ch == KEY_RESIZE) {
      read.resized = true;
      batch.push_back({.kind = Input::Kind::Resize, .x = COLS, .y = LINES});
    } else if (ch == KEY_MOUSE) {
      // Releases (also of a press handled before the screen was away), other
      // buttons and the wheel are dropped.
      MEVENT mouse{};
      const int clicks = ::getmouse(&mouse) == OK ? button1_clicks(mouse.bstate) : 0;
      if (clicks > 0) batch.push_back({.kind = Input::Kind::Click, .code = clicks, .x = mouse.x, .y = mouse.y});
    } else {
      batch.push_back({.kind = Input::Kind::Key, .code = static_cast<int>(ch)});
    }
  }
  for (const Event& event : decode(batch)) queue.push_back(event);
  return read;
}

}  // namespace ui::ncurses
