/*
 * Splits a byte stream into items, quoted or bare, one per call. Both public calls go through
 * read(), which skips leading blanks, notes where the item begins and hands over to quoted() or
 * bare(). Every byte is taken through get(), so the offset, a Ctrl-Z and odd line ends are tracked
 * in one place. The span is filled on the way: read() sets its begin and next, the two parsers its
 * end and ending.
 */
#include "config/item_reader.hpp"

#include <algorithm>

#include "platform/secret.hpp"

namespace config {

namespace {

constexpr int end = platform::ByteStream::end;
constexpr int nul = 0;
constexpr int tab = '\t';
constexpr int lf = '\n';
constexpr int cr = '\r';
constexpr int ctrl_z = 26;
constexpr int blank = ' ';
constexpr int quote = '"';
constexpr int comma = ',';

// Makes room for more bytes. An item may be a password, so a text that must
// move leaves no copy of itself behind.
void make_room(std::string& text, std::size_t more) {
  if (text.capacity() - text.size() >= more) return;
  std::string bigger;
  bigger.reserve(std::max(2 * text.capacity(), text.size() + more));
  bigger.append(text);
  // Wiped before the swap: afterwards the old buffer belongs to bigger, which frees it on return.
  platform::wipe(text);
  text.swap(bigger);
}

}  // namespace

std::optional<std::string> ItemReader::next() { return read(false); }

std::optional<std::string> ItemReader::last() { return read(true); }

int ItemReader::peek() {
  int c = ended_ ? end : stream_.peek();
  if (c == ctrl_z) {
    ended_ = true;
    c = end;
  }
  // A CR as the last byte has no LF after it either, and get() returns at the end before its own
  // test.
  if (c == end && previous_ == cr) other_line_end_ = true;
  return c;
}

int ItemReader::get() {
  const int c = peek();
  if (c == end) return c;
  stream_.get();
  ++offset_;
  // A lone LF shows at once, a lone CR only when the byte after it is taken: in "a\rb" the b sets
  // the flag.
  if ((c == lf && previous_ != cr) || (c != lf && previous_ == cr)) other_line_end_ = true;
  previous_ = c;
  return c;
}

std::optional<std::string> ItemReader::read(bool last) {
  while (peek() == blank) get();
  const int first = peek();
  if (first == end) return std::nullopt;
  span_ = ItemSpan{.begin = offset_, .quoted = first == quote};
  std::string text;
  if (first == quote) {
    get();
    text = quoted(last);
  } else {
    text = bare(last);
  }
  span_.next = offset_;
  return text;
}

std::string ItemReader::quoted(bool last) {
  std::string text;
  int c = get();
  for (; c != end && c != quote; c = get()) {
    if (c == nul) continue;
    make_room(text, 1);
    text += static_cast<char>(c);
  }
  span_.closed = c == quote;
  span_.end = offset_;
  if (c == end) return text;
  span_.ending = ItemSpan::Ending::left;
  // With last() the ending stays left whatever follows, since nothing past the quote is looked at.
  if (last) return text;
  while (peek() == blank) get();
  if (peek() == comma) {
    get();
    span_.ending = ItemSpan::Ending::comma;
  } else if (peek() == cr) {
    get();
    span_.ending = ItemSpan::Ending::lone_cr;
    if (peek() == lf) {
      get();
      span_.ending = ItemSpan::Ending::line_end;
    }
  } else if (peek() == end) {
    span_.ending = ItemSpan::Ending::end_of_file;
  }
  return text;
}

std::string ItemReader::bare(bool last) {
  std::string text;
  // Blanks are held back as a count until something follows them, so
  // trailing blanks are never stored.
  std::size_t blanks = 0;
  int c = get();
  for (; c != end && c != comma; c = get()) {
    if (c == cr) {
      span_.ending = peek() == lf ? ItemSpan::Ending::line_end : ItemSpan::Ending::lone_cr;
      // The CR is already counted, so one comes off: for "a\r\n" offset_ is 2 here and end becomes
      // 1.
      span_.end = offset_ - 1;
      if (!last && peek() == lf) get();
      return text;
    }
    if (c == lf || c == nul) continue;
    if (text.empty() && (c == blank || c == tab)) continue;
    if (c == blank) {
      ++blanks;
      continue;
    }
    make_room(text, blanks + 1);
    text.append(blanks, ' ');
    blanks = 0;
    text += static_cast<char>(c);
  }
  span_.ending = c == comma ? ItemSpan::Ending::comma : ItemSpan::Ending::end_of_file;
  span_.end = c == comma ? offset_ - 1 : offset_;
  return text;
}

}  // namespace config
