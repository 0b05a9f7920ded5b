#pragma once
// The item reader shared by menu.cfg and menuio.dat.

#include <optional>
#include <string>

#include "platform/files.hpp"

namespace config {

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
};

}  // namespace config
