// Saves menu.cfg and menuio.dat over and over, for a test that kills it.
//
//   zmenu_save_loop init DIR PROGRESS   writes version A of both files
//   zmenu_save_loop loop DIR PROGRESS   saves the other version of each file,
//                                       and again, until killed
//   zmenu_save_loop check DIR PROGRESS  prints what each file holds and where
//                                       the loop was; status 1 when a file is
//                                       neither version, whole
//
// PROGRESS is a small file shared with the loop through a mapping, so that
// what the loop was doing when it was killed survives the kill.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "config/menu_config.hpp"
#include "password/stored_password.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"

namespace {

constexpr std::string_view password_a = "ALPHA";
constexpr std::string_view password_b = "BETA";

enum Phase : std::uint32_t { Idle, SavingMenu, ChangingPassword };

struct Progress {
  std::uint32_t phase;
  std::uint32_t menu_saves;
  std::uint32_t password_changes;
  std::uint32_t runs;
};

// Version A is short, version B several times longer, so a torn file shows.
config::MenuConfig version(bool b) {
  config::MenuConfig c;
  const std::string mark = b ? std::string(40, 'B') : "A";
  for (int line = 1; line <= config::title_count; ++line) c.title(line) = mark + " title " + std::to_string(line);
  for (int m = 1; m <= config::menu_count; ++m) {
    c.menu(m).name = mark + " menu " + std::to_string(m);
    for (int e = 1; e <= config::entry_count; ++e)
      c.entry(m, e) = {mark + " entry", mark + " C:\\PATH", mark + " PROG.EXE"};
  }
  return c;
}

Progress* map_progress(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
  if (fd < 0 || ::ftruncate(fd, sizeof(Progress)) != 0) {
    std::perror(path.c_str());
    std::exit(2);
  }
  void* mapped = ::mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) {
    std::perror("mmap");
    std::exit(2);
  }
  return static_cast<Progress*>(mapped);
}

const char* phase_name(std::uint32_t phase) {
  switch (phase) {
    case Idle: return "idle";
    case SavingMenu: return "menu.cfg";
    case ChangingPassword: return "menuio.dat";
    default: return "?";
  }
}

int check(platform::FileSystem& files, const Progress& progress) {
  bool whole = true;
  std::string menu = "neither";
  const std::string bytes = platform::read_file(files, config::file_name);
  if (bytes == config::serialise(version(false))) menu = "A";
  if (bytes == config::serialise(version(true))) menu = "B";
  if (menu == "neither") whole = false;

  std::string pass = "neither";
  const std::string line = platform::read_file(files, password::file_name);
  password::StoredPassword stored;
  stored.load(files);
  const bool one_line = line == stored.value() + "\r\n";
  if (one_line && stored.is_record()) {
    if (stored.check(password_a))
      pass = "A";
    else if (stored.check(password_b))
      pass = "B";
  }
  if (pass == "neither") whole = false;

  int temporaries = 0;
  for (const auto& item : std::filesystem::directory_iterator(".")) {
    const std::string name = item.path().filename().string();
    if (name.starts_with(std::string(config::file_name) + ".tmp") ||
        name.starts_with(std::string(password::file_name) + ".tmp"))
      ++temporaries;
  }
  std::printf("menu.cfg=%s menuio.dat=%s temporaries=%d killed_in=%s menu_saves=%u password_changes=%u\n", menu.c_str(),
              pass.c_str(), temporaries, phase_name(progress.phase), progress.menu_saves, progress.password_changes);
  return whole ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s init|loop|check DIR PROGRESS\n", argv[0]);
    return 2;
  }
  const std::string_view mode = argv[1];
  Progress* progress = map_progress(std::filesystem::absolute(argv[3]).string());
  std::filesystem::current_path(argv[2]);
  platform::SystemFileSystem files;
  password::StoredPassword stored;
  try {
    if (mode == "init") {
      *progress = {};
      config::save(files, version(false));
      stored.change(files, password_a);
      return 0;
    }
    if (mode == "check") return check(files, *progress);
    if (mode != "loop") return 2;
    // Each file alternates from the version last saved whole; every other run
    // begins with the password, so that both files are met in every phase.
    auto save_menu = [&] {
      progress->phase = SavingMenu;
      config::save(files, version(progress->menu_saves % 2 == 0));
      progress->phase = Idle;
      ++progress->menu_saves;
    };
    auto change_password = [&] {
      progress->phase = ChangingPassword;
      stored.change(files, progress->password_changes % 2 == 0 ? password_b : password_a);
      progress->phase = Idle;
      ++progress->password_changes;
    };
    const bool password_first = progress->runs++ % 2 == 1;
    for (;;) {
      if (password_first) change_password();
      save_menu();
      if (!password_first) change_password();
    }
  } catch (const platform::Error& error) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], error.file().c_str(), error.what());
    return 1;
  }
}
