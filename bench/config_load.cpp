// Loading menu.cfg from disk: a plain file of 315 items, and the same file
// followed by 100 MB that load must never read. Saving it: whole, and as an
// editor saves (under the lock, read again, only the changed items).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "config/menu_config.hpp"
#include "platform/files.hpp"

namespace {

constexpr std::size_t tail_size = 100'000'000;

config::MenuConfig sample() {
  config::MenuConfig c;
  for (int t = 1; t <= config::title_count; ++t) c.title(t) = "    Title line " + std::to_string(t) + "    ";
  for (int m = 1; m <= config::menu_count; ++m) {
    c.menu(m).name = "Menu " + std::to_string(m);
    for (int e = 1; e <= config::entry_count; ++e) {
      const std::string id = std::to_string(m) + "-" + std::to_string(e);
      c.entry(m, e) = {"Program " + id, "C:\\APPS\\DIR" + id, "RUN" + id + ".EXE"};
    }
  }
  return c;
}

// Two files in a scratch directory, removed at exit.
class Files {
 public:
  Files() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zmenu-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    const std::string bytes = config::serialise(sample());
    std::ofstream(plain(), std::ios::binary) << bytes;
    std::ofstream tail(with_tail(), std::ios::binary);
    tail << bytes;
    // More items, which a reader that did not stop at the 315th would take.
    const std::string line = "\"an item past the last one, never read\"\r\n";
    for (std::size_t written = 0; written < tail_size; written += line.size()) tail << line;
  }
  ~Files() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  std::string plain() const { return (dir_ / "plain.cfg").string(); }
  std::string with_tail() const { return (dir_ / "tail.cfg").string(); }

 private:
  std::filesystem::path dir_;
};

const Files& files() {
  static const Files made;
  return made;
}

void load(benchmark::State& state, const std::string& path) {
  platform::SystemFileSystem disk;
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
  for (auto _ : state) benchmark::DoNotOptimize(config::load(disk, path));
}

void BM_LoadPlainMenuCfg(benchmark::State& state) { load(state, files().plain()); }
void BM_LoadMenuCfgWith100MBTail(benchmark::State& state) { load(state, files().with_tail()); }

BENCHMARK(BM_LoadPlainMenuCfg)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadMenuCfgWith100MBTail)->Unit(benchmark::kMicrosecond);

void BM_SaveWhole(benchmark::State& state) {
  platform::SystemFileSystem disk;
  const config::MenuConfig c = sample();
  for (auto _ : state) config::save(disk, c, files().plain());
}

void BM_SaveChangesUnderTheLock(benchmark::State& state) {
  platform::SystemFileSystem disk;
  const config::MenuConfig loaded = sample();
  config::MenuConfig edited = loaded;
  edited.entry(3, 4).name = "Renamed";
  for (auto _ : state) benchmark::DoNotOptimize(config::save_changes(disk, loaded, edited, files().plain()));
}

BENCHMARK(BM_SaveWhole)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveChangesUnderTheLock)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
