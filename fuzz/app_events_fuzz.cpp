// The whole system, headless, under a stream of keys, clicks, resizes and
// waits decoded from the input, starting at the main screen with valid files.
//
// An end by the script running out, by Exit or a launch (ui::SystemExit), or
// by the fatal error (platform::Error) is normal; a fault of the program
// (platform::ProgramFault), anything else escaping the loop, a sanitizer
// report or a hang is a finding. After every run the files
// must still be whole: menu.cfg loads and reads back to the same bytes,
// menuio.dat loads, mrun.bat is a whole script, and no temporary file is left.
//
// With ZMENU_FUZZ_STRICT=1 a fatal error is a finding too unless this input
// injected a file fault: valid files and keys alone must never end the system.
//
// Input: byte 0 picks the fixture; then each byte is an event whose high
// nibble is its kind and low nibble its detail, some taking the next bytes.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "app/forms.hpp"
#include "config/menu_config.hpp"
#include "password/stored_password.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"
#include "platform/services.hpp"
#include "testing/fake_clock.hpp"
#include "testing/recording_interpreter.hpp"
#include "testing/recording_log.hpp"
#include "testing/scripted_terminal.hpp"
#include "ui/application.hpp"
#include "ui/event.hpp"

namespace {

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "app_events_fuzz: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

void require(bool condition, const std::string& what) {
  if (!condition) finding(what);
}

bool strict() {
  static const bool on = [] {
    const char* value = std::getenv("ZMENU_FUZZ_STRICT");
    return value != nullptr && std::string_view(value) == "1";
  }();
  return on;
}

std::filesystem::path& work_dir() {
  static std::filesystem::path dir;
  return dir;
}

void remove_work_dir() {
  std::error_code ignored;
  std::filesystem::remove_all(work_dir(), ignored);
}

// The fixtures: plain, long texts with bytes 128-255, and blank or empty texts.
config::MenuConfig fixture(int kind) {
  config::MenuConfig c;
  for (int line = 1; line <= config::title_count; ++line) {
    switch (kind) {
      case 0: c.title(line) = "  Title " + std::to_string(line) + " "; break;
      case 1: c.title(line) = std::string(60, static_cast<char>(0x80 + line)) + ",x"; break;
      default: c.title(line) = line % 2 ? "" : " "; break;
    }
  }
  for (int m = 1; m <= config::menu_count; ++m) {
    auto& menu = c.menu(m);
    switch (kind) {
      case 0: menu.name = m == 3 ? "" : " Menu " + std::to_string(m); break;
      case 1: menu.name = std::string(70, static_cast<char>(0xC0 + m)); break;
      default: menu.name = m % 2 ? "" : "  "; break;
    }
    for (int e = 1; e <= config::entry_count; ++e) {
      auto& entry = c.entry(m, e);
      const std::string me = std::to_string(m) + "." + std::to_string(e);
      switch (kind) {
        case 0: entry = {"Entry " + me, "C:\\M" + me, "PROG" + me + ".EXE"}; break;
        case 1:
          entry = {std::string(50, static_cast<char>(0xE0 + e)) + me, "\\\\" + std::string(80, 'p'),
                   std::string(90, static_cast<char>(0xA0 + e))};
          break;
        default: entry = {e % 2 ? " " : "", e % 3 ? "" : "C", " "}; break;
      }
    }
  }
  return c;
}

// The system's files live in the work directory; the current directory stays
// as it was, for the fuzzer's own corpus and artifacts.
std::string in_work_dir(const std::string& name) { return (work_dir() / name).string(); }

class WorkDirFiles final : public platform::FileSystem {
 public:
  explicit WorkDirFiles(platform::FileCalls calls) : files_(std::move(calls)) {}
  platform::ByteStream open_read(const std::string& path) override { return files_.open_read(in_work_dir(path)); }
  void replace(const std::string& path, std::string_view contents, platform::Keep keep) override {
    try {
      files_.replace(in_work_dir(path), contents, keep);
    } catch (const platform::Error& error) {
      throw platform::Error(error.code(), error.what(), path, error.hint());  // named as the system names it
    }
  }
  bool exists(const std::string& path) override { return files_.exists(in_work_dir(path)); }
  platform::FileLock try_lock(const std::string& path) override { return files_.try_lock(in_work_dir(path)); }

 private:
  platform::SystemFileSystem files_;
};

void write(const std::string& name, const std::string& bytes) {
  std::ofstream out(in_work_dir(name), std::ios::binary | std::ios::trunc);
  out << bytes;
  require(static_cast<bool>(out), "cannot write the fixture " + name);
}

std::string read(const std::string& name) {
  std::ifstream in(in_work_dir(name), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// File faults the input may switch on; every replace meets them from then on.
struct Faults {
  enum class Mode { None, DiskFull, ShortWrite, OpenDenied, FsyncFails, RenameFails };
  Mode mode = Mode::None;
  int struck = 0;
};

platform::FileCalls calls_with(Faults& faults) {
  const platform::FileCalls real = platform::FileCalls::system();
  platform::FileCalls calls = real;
  auto fail = [&faults](int error) {
    ++faults.struck;
    errno = error;
    return -1;
  };
  calls.open = [&faults, real, fail](const char* path, int flags, unsigned mode) {
    if (faults.mode == Faults::Mode::OpenDenied) return fail(EACCES);
    return real.open(path, flags, mode);
  };
  calls.write = [&faults, real, fail](int fd, const void* bytes, std::size_t size) -> long {
    if (faults.mode == Faults::Mode::DiskFull) return fail(ENOSPC);
    if (faults.mode == Faults::Mode::ShortWrite) {
      if (size > 1) return real.write(fd, bytes, size / 2);
      return fail(ENOSPC);
    }
    return real.write(fd, bytes, size);
  };
  // fsync is not wanted for durability here, only for its failure.
  calls.fsync = [&faults, fail](int) { return faults.mode == Faults::Mode::FsyncFails ? fail(EIO) : 0; };
  calls.rename = [&faults, real, fail](const char* from, const char* to) {
    if (faults.mode == Faults::Mode::RenameFails) return fail(EROFS);
    return real.rename(from, to);
  };
  return calls;
}

// Reads the input as events.
class Decoder {
 public:
  Decoder(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool done() const { return at_ >= size_; }
  std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

constexpr ui::Key keys[] = {
    ui::Key::Enter,  ui::Key::Escape, ui::Key::Tab,      ui::Key::BackTab, ui::Key::Backspace, ui::Key::Delete,
    ui::Key::Insert, ui::Key::Left,   ui::Key::Right,    ui::Key::Up,      ui::Key::Down,      ui::Key::Home,
    ui::Key::End,    ui::Key::PageUp, ui::Key::PageDown, ui::Key::F10,
};
constexpr ui::Key function_keys[] = {ui::Key::F1, ui::Key::F2, ui::Key::F3, ui::Key::F4,  ui::Key::F5,  ui::Key::F6,
                                     ui::Key::F7, ui::Key::F8, ui::Key::F9, ui::Key::F10, ui::Key::F11, ui::Key::F12};
// The menu bar's accelerators first, then a few others.
constexpr std::string_view alt_letters = "edpxacfsEDPXbqz1";
// Characters that matter to some form: blank, quote, the accelerators, digits.
constexpr std::string_view useful_characters = " \"aecfsx012*,\\:A";
constexpr std::string_view passwords[] = {"secret", "SECRET", "new", "", "sécret"};

// Whole roads through the menu bar in one byte, so that deep states come early.
void road(testing_support::ScriptedTerminal& terminal, int which) {
  switch (which) {
    case 0: terminal.alt('e').type("a"); break;  // the entry editor behind the prompt
    case 1: terminal.alt('e').type("e"); break;  // the title box editor behind the prompt
    case 2: terminal.alt('d').type("f"); break;  // the format screen
    case 3: terminal.alt('p').type("c"); break;  // the password change
    case 4: terminal.alt('x').type("a"); break;  // the about box
    case 5: terminal.alt('x').type("s"); break;  // the shell
    case 6: terminal.type("abc"); break;
    case 7:
      terminal.alt('e').type("a").type("secret").key(ui::Key::Enter).key(ui::Key::Enter).key(ui::Key::Enter);
      break;
    case 8: terminal.alt('e').type("e").type("secret").key(ui::Key::Enter); break;
    case 9:
      terminal.alt('p').type("c").type("secret").key(ui::Key::Enter);
      terminal.type("new").key(ui::Key::Enter).type("new").key(ui::Key::Enter);
      break;
    case 10: terminal.type(" "); break;
    default:
      for (int i = 10; i < which; ++i) terminal.key(ui::Key::Enter);
      break;
  }
}

// Pushes the events of the input; returns nothing, the terminal holds them.
void script(Decoder& in, testing_support::ScriptedTerminal& terminal, Faults& faults, int& width, int& height) {
  int events = 0;
  while (!in.done() && events++ < 4000) {
    const std::uint8_t op = in.next();
    const int detail = op & 0x0f;
    switch (op >> 4) {
      case 0: terminal.key(keys[detail]); break;
      case 1: terminal.key(function_keys[detail % 12]); break;
      case 2: terminal.key(ui::Key::Enter); break;
      case 3: terminal.key(detail < 8 ? ui::Key::Escape : ui::Key::Tab); break;
      case 4: terminal.key(detail < 8 ? ui::Key::Up : ui::Key::Down); break;
      case 5: terminal.push(ui::Event::character(in.next())); break;  // any byte, '"' and 128-255 included
      case 6: terminal.push(ui::Event::character(static_cast<std::uint8_t>(useful_characters[detail]))); break;
      case 7: terminal.alt(alt_letters[detail]); break;
      case 8: {  // a click inside the screen
        const int x = in.next() % width;
        const int y = in.next() % height;
        terminal.click(x, y);
        break;
      }
      case 9: {  // a click anywhere, even off a screen made smaller
        const int x = in.next() + (detail & 1) * 256 - (detail & 2 ? 3 : 0);
        const int y = in.next() % 104 - (detail & 4 ? 3 : 0);
        terminal.click(x, y);
        break;
      }
      case 10: {
        switch (detail) {
          case 0: width = 1, height = 1; break;
          case 1: width = 300, height = 100; break;
          case 2: width = 80, height = 25; break;
          case 3: width = 79, height = 24; break;
          default:
            width = 1 + in.next() % 300;
            height = 1 + in.next() % 100;
            break;
        }
        terminal.resize(width, height);
        break;
      }
      case 11: terminal.wait(detail < 15 ? detail * 30 : 10 * in.next()); break;
      case 12: {  // a password, typed, and Enter after it when asked
        terminal.type(passwords[detail % 5]);
        if (detail >= 8) terminal.key(ui::Key::Enter);
        break;
      }
      case 13: road(terminal, detail); break;
      case 14: {
        switch (detail) {
          case 0: terminal.push(ui::Event::refused()); break;
          case 1: terminal.push(ui::Event::signal(15)); break;
          case 2: terminal.push(ui::Event::alt_letter(static_cast<char>(in.next()))); break;
          default: terminal.key(ui::Key::Char); break;  // a key with no character
        }
        break;
      }
      case 15: faults.mode = static_cast<Faults::Mode>(detail % 6); break;
    }
  }
}

// The files after any end: whole, readable, no temporary left. The saves'
// lock files stay by design: they hold no data.
void check_files() {
  for (const auto& item : std::filesystem::directory_iterator(work_dir())) {
    const std::string name = item.path().filename().string();
    require(name == config::file_name || name == password::file_name || name == "mrun.bat" ||
                name == platform::lock_file_of(config::file_name) ||
                name == platform::lock_file_of(password::file_name),
            "a file was left behind: " + name);
  }
  WorkDirFiles files{platform::FileCalls::system()};
  const std::string bytes = read(config::file_name);
  try {
    const config::MenuConfig cfg = config::load(files);
    require(config::serialise(cfg) == bytes, "menu.cfg does not read back to its own bytes");
  } catch (const platform::Error& error) {
    finding(std::string("menu.cfg no longer loads: ") + error.what());
  }
  try {
    password::StoredPassword stored;
    stored.load(files);
  } catch (const platform::Error& error) {
    finding(std::string("menuio.dat no longer loads: ") + error.what());
  }
  if (files.exists("mrun.bat")) {
    const std::string launch = read("mrun.bat");
    std::size_t lines = 0;
    for (std::size_t at = launch.find("\r\n"); at != std::string::npos; at = launch.find("\r\n", at + 2)) ++lines;
    require(launch.starts_with("@ECHO OFF\r\n") && launch.ends_with("\r\n") && lines >= 4,
            "mrun.bat is not a whole script");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::filesystem::path base =
      std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
  std::string pattern = (base / "zmenu-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) finding("mkdtemp failed");
  work_dir() = pattern;
  std::atexit(remove_work_dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Decoder in(data, size);
  std::error_code ignored;
  std::filesystem::remove(in_work_dir("mrun.bat"), ignored);
  write(config::file_name, config::serialise(fixture(in.next() % 3)));
  write(password::file_name, "secret\r\n");

  Faults faults;
  {
    testing_support::FakeClock clock;
    testing_support::ScriptedTerminal terminal{80, 25, clock};
    WorkDirFiles files{calls_with(faults)};
    testing_support::RecordingCommandInterpreter interpreter;
    testing_support::RecordingLog log;
    platform::Services services{files, clock, interpreter, log};
    password::StoredPassword stored;
    ui::Application app{terminal, clock};
    app::add_all_forms(app, services, stored);

    int width = 80;
    int height = 25;
    script(in, terminal, faults, width, height);
    try {
      const std::optional<int> status = testing_support::run_script(app, "Form1");
      if (status) require(*status == 0, "ended with status " + std::to_string(*status));
    } catch (const ui::SystemExit& exit) {
      require(exit.signal == 15 && exit.status == 128 + 15, "an end by status " + std::to_string(exit.status));
    } catch (const platform::ProgramFault& fault) {
      finding(std::string("a fault of the program: ") + fault.what() + ", " + fault.detail());
    } catch (const platform::Error& error) {
      if (strict() && faults.struck == 0)
        finding(std::string("fatal error without a file fault: ") + error.what() + " (" + error.file() + ")");
    }
  }
  check_files();
  return 0;
}
