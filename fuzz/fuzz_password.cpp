// Bytes as a typed password and a menuio.dat: the reader and the check.
// The first byte gives the length of the typed text (its low five bits) and
// whether to change the password to it as well (its top three bits all set).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/text.hpp"
#include "password/stored_password.hpp"
#include "platform/error.hpp"
#include "testing/memory_files.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool hashable(std::string_view text) { return text.find('\0') == std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t typed_size = std::min<std::size_t>(data[0] & 0x1f, size - 1);
  const bool change = (data[0] & 0xe0) == 0xe0;
  const std::string typed(reinterpret_cast<const char*>(data) + 1, typed_size);
  const std::string file(reinterpret_cast<const char*>(data) + 1 + typed_size, size - 1 - typed_size);

  testing_support::MemoryFiles files;
  files.contents[password::file_name] = file;
  password::StoredPassword stored;
  try {
    stored.load(files);
  } catch (const platform::Error& error) {
    require(error.code() == platform::ErrorCode::input_past_end);
    return 0;
  }
  require(stored.value().find('\0') == std::string::npos);

  if (!stored.is_record()) {
    const std::string normal = password::upper(config::trim(stored.value()));
    require(stored.check(typed) == (password::upper(typed) == normal));
    require(stored.check(config::trim(stored.value())));
  } else if (!stored.value().starts_with("yescrypt:$y$")) {
    bool failed = false;
    try {
      (void)stored.check(typed);
    } catch (const platform::Error&) {
      failed = true;
    }
    require(failed);  // not yescrypt: damaged, never a match
  } else if (stored.value().starts_with("yescrypt:$y$j9T$")) {
    // Only the default cost: the file chooses the cost, and a huge one
    // would measure nothing but yescrypt itself.
    try {
      (void)stored.check(typed);
    } catch (const platform::Error&) {
    }
  }

  if (change && hashable(typed)) {
    stored.change(files, typed);
    const std::string& record = stored.value();
    require(record.starts_with("yescrypt:$y$"));
    require(record.find_first_of(" ,\"\r\n") == std::string::npos);
    require(files.contents[password::file_name] == record + "\r\n");
    password::StoredPassword read;
    read.load(files);
    require(read.value() == record);
    require(read.check(config::trim(typed)));
  }
  return 0;
}
