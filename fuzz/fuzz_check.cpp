// Bytes as a menu.cfg through zmenu-cfg's check: it reads the same items as
// config::load, says the file loads as intended only when load takes it, and
// its report never carries a control byte to the terminal.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cfgtool/check.hpp"
#include "config/menu_config.hpp"
#include "platform/error.hpp"
#include "testing/memory_files.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const cfgtool::CheckReport report = cfgtool::check(bytes);

  testing_support::MemoryFiles files;
  files.contents[config::file_name] = bytes;
  bool loaded = true;
  config::MenuConfig config;
  try {
    config = config::load(files);
  } catch (const platform::Error&) {
    loaded = false;
  }
  require(loaded == (report.items_found >= static_cast<std::size_t>(config::item_count)));
  if (loaded) {
    for (int item = 1; item <= config::item_count; ++item) {
      require(config::text_at(config, config::item_place(item)) == report.items[static_cast<std::size_t>(item - 1)]);
    }
  }
  if (report.as_intended()) require(loaded);

  for (const cfgtool::Finding& finding : report.findings) {
    require(finding.line >= 0 && finding.column >= 0);
    require(finding.line <= report.lines + 1);
  }
  for (const char c : cfgtool::format(report, "menu.cfg")) {
    const auto byte = static_cast<unsigned char>(c);
    require(byte >= 0x20 || byte == '\n');
    require(byte != 0x7F);
  }
  return 0;
}
