// Bytes as a menu.cfg: straight through the item reader, then through
// config::load on memory files, checking that both agree and that what
// load returns is written and read back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "config/item_reader.hpp"
#include "config/menu_config.hpp"
#include "platform/error.hpp"
#include "testing/memory_files.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool storable(char c) { return c != '"' && c != '\x1a' && c != '\0'; }

// An item holds no NUL or Ctrl-Z; one with a quote in it can only be bare,
// so it also holds no comma or line end and has no outer blanks.
void check_item(const std::string& item) {
  require(item.find('\0') == std::string::npos);
  require(item.find('\x1a') == std::string::npos);
  if (item.find('"') != std::string::npos) {
    require(item.find_first_of(",\r\n") == std::string::npos);
    require(item.front() != ' ' && item.front() != '\t' && item.back() != ' ');
  }
}

std::string quoted_lines(const std::vector<std::string>& items) {
  std::string bytes;
  for (const std::string& item : items) {
    bytes += '"';
    for (const char c : item) {
      if (storable(c)) bytes += c;
    }
    bytes += "\"\r\n";
  }
  return bytes;
}

config::MenuConfig load_bytes(std::string bytes) {
  testing_support::MemoryFiles files;
  files.contents[config::file_name] = std::move(bytes);
  return config::load(files);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  std::vector<std::string> items;
  {
    platform::ByteStream stream = platform::ByteStream::from_string(bytes);
    config::ItemReader reader(stream);
    while (items.size() < static_cast<std::size_t>(config::item_count)) {
      std::optional<std::string> item = reader.next();
      if (!item) {
        require(!reader.next() && !reader.last());  // the end stays the end
        break;
      }
      check_item(*item);
      items.push_back(std::move(*item));
    }
  }

  config::MenuConfig loaded;
  try {
    loaded = load_bytes(bytes);
  } catch (const platform::Error& error) {
    require(items.size() < static_cast<std::size_t>(config::item_count));
    require(error.code() == platform::ErrorCode::input_past_end);
    require(error.file() == config::file_name);
    return 0;
  }
  require(items.size() == static_cast<std::size_t>(config::item_count));
  // Same items in the same order, the last one read by last().
  const std::string written = config::serialise(loaded);
  require(written == quoted_lines(items));
  // What is written reads back as it was written.
  require(config::serialise(load_bytes(written)) == written);
  return 0;
}
