#pragma once
// A headless application with every form, in a temporary directory.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "app/forms.hpp"
#include "config/menu_config.hpp"
#include "password/stored_password.hpp"
#include "platform/files.hpp"
#include "platform/services.hpp"
#include "testing/fake_clock.hpp"
#include "testing/recording_interpreter.hpp"
#include "testing/recording_log.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/scripted_terminal.hpp"
#include "ui/application.hpp"
#include "ui/form_names.hpp"

namespace testing_support {

// A fresh temporary directory that is the current one while this lives.
class TempDir : public ScratchDir {
 public:
  TempDir() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(path()); }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path() / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const { return read_bytes(path() / name); }
  bool exists(const std::string& name) const { return std::filesystem::exists(path() / name); }

 private:
  std::filesystem::path previous_;
};

// A recognisable configuration: "Menu m", "Entry m.e", "C:\Mm\Ee", "PROGm_e.EXE".
inline config::MenuConfig sample_config() {
  config::MenuConfig c;
  for (int line = 1; line <= config::title_count; ++line) c.title(line) = "Title line " + std::to_string(line);
  for (int m = 1; m <= config::menu_count; ++m) {
    c.menu(m).name = "Menu " + std::to_string(m);
    for (int e = 1; e <= config::entry_count; ++e) {
      auto& entry = c.entry(m, e);
      entry.name = "Entry " + std::to_string(m) + "." + std::to_string(e);
      entry.path = "C:\\M" + std::to_string(m) + "\\E" + std::to_string(e);
      entry.program = "PROG" + std::to_string(m) + "_" + std::to_string(e) + ".EXE";
    }
  }
  return c;
}

// A plain password line, as older files hold it.
inline constexpr const char* sample_password_line = "secret\r\n";

struct FormHarness {
  TempDir dir;
  testing_support::FakeClock clock;
  testing_support::ScriptedTerminal terminal{80, 25, clock};
  platform::SystemFileSystem files;
  testing_support::RecordingCommandInterpreter interpreter;
  testing_support::RecordingLog log;
  platform::Services services{files, clock, interpreter, log};
  password::StoredPassword stored;
  ui::Application app{terminal, clock};

  // Files replaced through the given system calls, so that a test can make them fail.
  // The main screen keeps to the lock-down given; a launch writes its script
  // to launch_script_path.
  explicit FormHarness(platform::FileCalls calls = platform::FileCalls::system(),
                       const mainscreen::Lockdown& lockdown = {},
                       std::string launch_script_path = mainscreen::launch_file_name)
      : files(std::move(calls)) {
    app::add_all_forms(app, services, stored, lockdown, std::move(launch_script_path));
  }

  // Writes the sample menu.cfg and a plain password file.
  void write_sample_files() {
    dir.write(config::file_name, config::serialise(sample_config()));
    dir.write(password::file_name, sample_password_line);
  }
  // Starts the system with the start form; the status when it ended, nothing
  // when the script ran out first.
  std::optional<int> start(std::string_view form = ui::form_names::Form1) {
    return testing_support::run_script(app, form);
  }
  // Goes on with the events pushed since.
  std::optional<int> resume() { return testing_support::run_script(app); }
  std::string screen_text() const { return app.screen().to_text(); }
};

// A loaded form by name; a test that expects it loaded fails loudly when it is not.
inline ui::Form& form(const ui::Application& app, std::string_view name) {
  ui::Form* found = app.find(name);
  if (found == nullptr) throw std::runtime_error(std::string(name) + " is not loaded");
  return *found;
}
inline ui::Form& form(const FormHarness& h, std::string_view name) { return form(h.app, name); }

}  // namespace testing_support
