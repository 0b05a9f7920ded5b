// Every file the system writes, with the write failing at each system call:
// the previous file stays whole and nothing reports success. An editor shows
// the error naming the cause and the file and stays open with what was typed,
// so the save can be tried again; every other write ends the system with the
// fatal error.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/forms.hpp"
#include "config/menu_config.hpp"
#include "password/stored_password.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"
#include "platform/services.hpp"
#include "platform/shell.hpp"
#include "testing/form_harness.hpp"
#include "testing/recording_log.hpp"
#include "testing/scripted_terminal.hpp"
#include "ui/application.hpp"

namespace {

using testing_support::TempDir;
using ui::Key;

// The system call of an atomic replace that fails.
enum class Step { None, Access, Open, Write, ShortWrite, WriteNothing, Fsync, Close, Rename };

const char* step_name(Step step) {
  switch (step) {
    case Step::None: return "none";
    case Step::Access: return "access";
    case Step::Open: return "open";
    case Step::Write: return "write";
    case Step::ShortWrite: return "short_write";
    case Step::WriteNothing: return "write_nothing";
    case Step::Fsync: return "fsync";
    case Step::Close: return "close";
    case Step::Rename: return "rename";
  }
  return "?";
}

// Fails one step of the replace of one file; every other call is the real one.
struct Fault {
  std::string file;  // the file whose replace fails
  Step step = Step::None;
  int error = 0;
  int target_fd = -1;  // the temporary file of that replace, once opened
  int writes = 0;
  int injected = 0;  // how often the fault struck

  bool is_file(const char* path) const { return std::filesystem::path(path).filename() == file; }
  bool is_target(const char* temporary) const {
    const std::string name = std::filesystem::path(temporary).filename().string();
    return name.starts_with(file + ".tmp");
  }
  long fail(int error_number) {
    ++injected;
    errno = error_number;
    return -1;
  }
};

platform::FileCalls faulty_calls(const std::shared_ptr<Fault>& fault) {
  const platform::FileCalls real = platform::FileCalls::system();
  platform::FileCalls calls = real;
  calls.open = [fault, real](const char* path, int flags, unsigned mode) {
    if (!fault->is_target(path)) return real.open(path, flags, mode);
    if (fault->step == Step::Open) return static_cast<int>(fault->fail(fault->error));
    fault->target_fd = real.open(path, flags, mode);
    return fault->target_fd;
  };
  calls.write = [fault, real](int fd, const void* bytes, std::size_t size) -> long {
    if (fd != fault->target_fd) return real.write(fd, bytes, size);
    const int call = fault->writes++;
    switch (fault->step) {
      case Step::Write: return fault->fail(fault->error);
      case Step::ShortWrite:
        // Half the bytes go to disk, then the disk is full.
        if (call == 0 && size > 1) return real.write(fd, bytes, size / 2);
        return fault->fail(ENOSPC);
      case Step::WriteNothing: ++fault->injected; return 0;
      default: return real.write(fd, bytes, size);
    }
  };
  calls.fsync = [fault, real](int fd) {
    if (fd == fault->target_fd && fault->step == Step::Fsync) return static_cast<int>(fault->fail(fault->error));
    return real.fsync(fd);
  };
  calls.close = [fault, real](int fd) {
    const int status = real.close(fd);
    if (fd != fault->target_fd) return status;
    fault->target_fd = -1;
    // As on a network file system: the descriptor is gone, the deferred error is reported.
    if (fault->step == Step::Close) return static_cast<int>(fault->fail(fault->error));
    return status;
  };
  // The check that the running user may write the file.
  calls.access = [fault, real](const char* path, int mode) {
    if (fault->is_file(path) && fault->step == Step::Access) return static_cast<int>(fault->fail(fault->error));
    return real.access(path, mode);
  };
  calls.rename = [fault, real](const char* from, const char* to) {
    if (fault->is_target(from) && fault->step == Step::Rename) return static_cast<int>(fault->fail(fault->error));
    return real.rename(from, to);
  };
  return calls;
}

// Passes everything to the scripted terminal and keeps the text of every frame
// shown, so a message that was shown and then covered is still seen.
class FrameLog final : public ui::Terminal {
 public:
  explicit FrameLog(testing_support::ScriptedTerminal& terminal) : terminal_(terminal) {}

  bool ever_showed(std::string_view text) const {
    for (const std::string& frame : frames_)
      if (frame.find(text) != std::string::npos) return true;
    return false;
  }

  ui::Size size() override { return terminal_.size(); }
  void present(const ui::Screen& screen, ui::Cursor cursor) override {
    frames_.push_back(screen.to_text());
    terminal_.present(screen, cursor);
  }
  bool pending() override { return terminal_.pending(); }
  std::optional<ui::Event> wait_event(int timeout_ms) override { return terminal_.wait_event(timeout_ms); }
  void suspend() override { terminal_.suspend(); }
  void resume() override { terminal_.resume(); }
  void beep() override { terminal_.beep(); }

 private:
  testing_support::ScriptedTerminal& terminal_;
  std::vector<std::string> frames_;
};

// The system with every form, in a temporary directory with the sample files,
// on a file system whose replace of one file fails as the fault says.
struct FaultHarness {
  explicit FaultHarness(std::shared_ptr<Fault> f) : fault(std::move(f)) {
    dir.write(config::file_name, config::serialise(testing_support::sample_config()));
    dir.write(password::file_name, testing_support::sample_password_line);
    dir.write(mrun_bat, previous_script);
    app::add_all_forms(app, services, stored);
  }

  // The files of the directory but the save locks, which stay once made.
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& item : std::filesystem::directory_iterator(dir.path()))
      if (item.path().extension() != ".lock") out.insert(item.path().filename().string());
    return out;
  }

  static constexpr const char* mrun_bat = "mrun.bat";
  static constexpr const char* previous_script = "@ECHO OFF\r\nD:\r\ncd D:\\OLD\r\nOLD.EXE\r\n";

  std::shared_ptr<Fault> fault;
  TempDir dir;
  testing_support::FakeClock clock;
  testing_support::ScriptedTerminal script{80, 25, clock};
  FrameLog terminal{script};
  platform::SystemFileSystem files{faulty_calls(fault)};
  testing_support::RecordingCommandInterpreter interpreter;
  testing_support::RecordingLog log;
  platform::Services services{files, clock, interpreter, log};
  password::StoredPassword stored;
  ui::Application app{terminal, clock};
};

// One way the user makes the system write a file.
struct Saver {
  const char* name;
  const char* file;
  std::function<void(testing_support::ScriptedTerminal&)> keys;
  // True when the system showed or did what follows a successful write.
  std::function<bool(FaultHarness&, std::optional<int> status)> succeeded;
  // The editor that stays open after a failed save, where Enter saves again.
  const char* editor = nullptr;
};

constexpr std::string_view password_changed = "Your password has been changed.";

const std::vector<Saver>& savers() {
  static const std::vector<Saver> all = {
      {"EntryEditor", config::file_name,
       [](testing_support::ScriptedTerminal& t) {
         t.alt('e').type("a").type("secret").key(Key::Enter);  // past the prompt
         t.key(Key::Enter).key(Key::Enter);                    // menu 1, entry 1
         t.type("Renamed menu").key(Key::Enter).key(Key::Enter).key(Key::Enter).key(Key::Enter);
       },
       // A save goes back to a freshly loaded main screen.
       [](FaultHarness& h, std::optional<int>) { return h.app.find("Form1") != nullptr; }, "Editbox"},
      {"TitleBoxEditor", config::file_name,
       [](testing_support::ScriptedTerminal& t) {
         t.alt('e').type("e").type("secret").key(Key::Enter);
         t.type("New title");
         for (int field = 0; field < config::title_count; ++field) t.key(Key::Enter);
       },
       [](FaultHarness& h, std::optional<int>) { return h.app.find("Form1") != nullptr; }, "Titlebox"},
      {"PasswordChange", password::file_name,
       [](testing_support::ScriptedTerminal& t) {
         t.alt('p').type("c");
         t.type("secret").key(Key::Enter).type("newpass").key(Key::Enter).type("newpass").key(Key::Enter);
         t.wait(100).key(Key::Enter);  // a confirmation, if one is shown, is drawn and dismissed
       },
       [](FaultHarness& h, std::optional<int>) {
         return h.terminal.ever_showed(password_changed) || h.stored.is_record();
       }},
      {"Launch", FaultHarness::mrun_bat,
       [](testing_support::ScriptedTerminal& t) { t.key(Key::Enter).key(Key::Enter); },  // menu 1, entry 1
       [](FaultHarness&, std::optional<int> status) { return status == 0; }},
  };
  return all;
}

struct StepFault {
  Step step;
  int error;
  const char* message;
};

constexpr StepFault step_faults[] = {
    {Step::Access, EACCES, "Permission denied"}, {Step::Open, EACCES, "Permission denied"},
    {Step::Write, ENOSPC, "Disk full"},          {Step::ShortWrite, ENOSPC, "Disk full"},
    {Step::WriteNothing, 0, "Disk full"},        {Step::Fsync, EIO, "Device I/O error"},
    {Step::Close, ENOSPC, "Disk full"},          {Step::Rename, EROFS, "Permission denied"},
};

struct Case {
  const Saver* saver;
  StepFault fault;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.saver->name << " with " << step_name(c.fault.step) << " failing";
}
void PrintTo(const Saver& saver, std::ostream* out) { *out << saver.name; }

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for (const Saver& saver : savers())
    for (const StepFault& fault : step_faults)
      // The launch script is not flushed to disk: it has no fsync to fail.
      if (std::string_view(saver.file) != FaultHarness::mrun_bat || fault.step != Step::Fsync)
        cases.push_back({&saver, fault});
  return cases;
}

class WriteFault : public testing::TestWithParam<Case> {};

TEST_P(WriteFault, LeavesThePreviousFileWholeShowsNoSuccessAndReportsTheError) {
  const Case& c = GetParam();
  auto fault = std::make_shared<Fault>(Fault{.file = c.saver->file, .step = c.fault.step, .error = c.fault.error});
  FaultHarness h(fault);
  const std::string before = h.dir.read(c.saver->file);
  const std::set<std::string> names_before = h.names();
  c.saver->keys(h.script);

  std::optional<int> status;
  try {
    status = testing_support::run_script(h.app, "Form1");
    if (c.saver->editor == nullptr)
      ADD_FAILURE() << "no fatal error; the script ended with "
                    << (status ? "status " + std::to_string(*status) : std::string("nothing"));
  } catch (const platform::Error& error) {
    if (c.saver->editor != nullptr) ADD_FAILURE() << "the failed save ended the system: " << error.what();
    EXPECT_STREQ(error.what(), c.fault.message);
    EXPECT_EQ(error.file(), c.saver->file);
  }
  EXPECT_GT(fault->injected, 0) << "the script never reached the write";
  EXPECT_EQ(h.dir.read(c.saver->file), before) << "the previous file is not whole";
  EXPECT_EQ(h.names(), names_before) << "a file was added or lost (a temporary left behind?)";
  EXPECT_FALSE(c.saver->succeeded(h, status)) << "a failed write was reported as a success";
  if (c.saver->editor == nullptr) return;

  EXPECT_TRUE(h.terminal.ever_showed(std::string(c.saver->file) + ": " + c.fault.message));
  ASSERT_NE(h.app.find(c.saver->editor), nullptr) << "the editor was closed";
  // The disk mended, the box dismissed: Enter in the last field saves what was typed.
  fault->step = Step::None;
  h.script.key(Key::Enter).key(Key::Enter);
  status = testing_support::run_script(h.app);
  EXPECT_TRUE(c.saver->succeeded(h, status)) << "the second try did not save";
  EXPECT_NE(h.dir.read(c.saver->file), before);
}

INSTANTIATE_TEST_SUITE_P(EverySaveAndStep, WriteFault, testing::ValuesIn(all_cases()),
                         [](const testing::TestParamInfo<Case>& param_info) {
                           return std::string(param_info.param.saver->name) + "_" +
                                  step_name(param_info.param.fault.step);
                         });

// The same scripts without a fault do write, so the faults above are met on
// the road to a real save and not before it.
class WriteWithoutFault : public testing::TestWithParam<Saver> {};

TEST_P(WriteWithoutFault, ReplacesTheFileAndSucceeds) {
  const Saver& saver = GetParam();
  auto fault = std::make_shared<Fault>(Fault{.file = saver.file});
  FaultHarness h(fault);
  const std::string before = h.dir.read(saver.file);
  saver.keys(h.script);
  const std::optional<int> status = testing_support::run_script(h.app, "Form1");
  EXPECT_NE(h.dir.read(saver.file), before);
  EXPECT_TRUE(saver.succeeded(h, status));
  EXPECT_EQ(fault->injected, 0);
}

INSTANTIATE_TEST_SUITE_P(EverySave, WriteWithoutFault, testing::ValuesIn(savers()),
                         [](const testing::TestParamInfo<Saver>& param_info) {
                           return std::string(param_info.param.name);
                         });

// A launch with no previous script leaves none behind when its write fails.
TEST(WriteFaultLaunch, WithoutAPreviousScriptLeavesNone) {
  auto fault = std::make_shared<Fault>(Fault{.file = FaultHarness::mrun_bat, .step = Step::Write, .error = ENOSPC});
  FaultHarness h(fault);
  std::filesystem::remove(h.dir.path() / FaultHarness::mrun_bat);
  h.script.key(Key::Enter).key(Key::Enter);
  EXPECT_THROW(testing_support::run_script(h.app, "Form1"), platform::Error);
  EXPECT_EQ(fault->injected, 1);
  EXPECT_FALSE(h.dir.exists(FaultHarness::mrun_bat));
}

}  // namespace
