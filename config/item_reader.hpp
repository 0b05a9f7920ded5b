#pragma once
// The item reader shared by menu.cfg and menuio.dat.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/files.hpp"

namespace config {

// Where an item lay in the stream and what ended it, for tools that explain
// a file; offsets count the bytes the reader has taken from the stream.
struct ItemSpan {
  enum class Ending {
    comma,        // a comma, consumed
    line_end,     // a CR and the LF after it, consumed
    lone_cr,      // a CR without an LF after it, consumed
    end_of_file,  // the physical end or a Ctrl-Z
    left,         // a quoted item followed by another character, left unread
  };

  std::size_t begin = 0;  // the opening quote, or the bare item's first character
  std::size_t end = 0;    // just past the closing quote, or where the bare item stopped
  std::size_t next = 0;   // where reading goes on
  bool quoted = false;
  bool closed = false;  // a quoted item met its closing quote
  Ending ending = Ending::end_of_file;
};

// Takes items one at a time from a stream, never reading past the item it
// returns (beyond the stream's own small buffer).
class ItemReader {
 public:
  explicit ItemReader(platform::ByteStream& stream) : stream_(stream) {}

  // The next item, or nothing when the file ends (physical end or Ctrl-Z)
  // before the item's first character.
  std::optional<std::string> next();
  // The same item as next(), for a caller that reads no further: it stops at
  // the item's end and leaves what follows (blanks, a comma, a line end) unread.
  std::optional<std::string> last();
  // True when a line end other than CR LF (a lone LF or a lone CR) has been read.
  bool saw_other_line_end() const noexcept { return other_line_end_; }

  // Where the item last returned lay.
  const ItemSpan& span() const noexcept { return span_; }
  // Bytes taken from the stream so far.
  std::size_t offset() const noexcept { return offset_; }
  // True once a Ctrl-Z has ended the file; it lies at offset().
  bool ended_by_ctrl_z() const noexcept { return ended_; }

 private:
  std::optional<std::string> read(bool last);
  std::string quoted(bool last);
  std::string bare(bool last);
  // The stream's next byte, with a Ctrl-Z taken as the end for good.
  int peek();
  int get();

  platform::ByteStream& stream_;
  bool ended_ = false;  // a Ctrl-Z has been met
  int previous_ = -1;   // the byte read last
  bool other_line_end_ = false;
  std::size_t offset_ = 0;
  ItemSpan span_;
};

}  // namespace config
