// zmenu: builds the system on the real terminal and runs it. A fatal error
// ends it with the report on standard error and status 255, always after
// the terminal has been given back.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.hpp"
#include "app/forms.hpp"
#include "app/idle_terminal.hpp"
#include "app/system_terminal.hpp"
#include "config/menu_config.hpp"
#include "mainscreen/form1.hpp"
#include "password/stored_password.hpp"
#include "platform/clock.hpp"
#include "platform/error.hpp"
#include "platform/event_log.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/services.hpp"
#include "platform/shell.hpp"
#include "ui/application.hpp"
#include "ui/form_names.hpp"

namespace {

constexpr int fatal_status = 255;
constexpr int usage_status = 2;

// Prints the fatal report and logs its first line.
void report(platform::EventLog& log, const std::string& message, const std::string& file = {},
            const std::string& hint = {}) {
  std::fputs(platform::error_report("zmenu", message, file, hint).c_str(), stderr);
  std::fflush(stderr);
  log.log(platform::LogFacility::User, "fatal", {{"error", platform::error_text(message, file)}});
}

// What to do when a first start finds no files: a newcomer meets this first.
std::string first_start_hint(const platform::Error& error) {
  // Other errors, and files other than the two below, get an empty hint.
  if (error.code() != platform::ErrorCode::file_not_found) return {};
  const std::string& file = error.file();
  if (file == config::file_name)
    return "run `zmenu-cfg new` here for an empty menu.cfg, or copy the example in " ZMENU_EXAMPLE_DIR;
  if (file == password::file_name)
    return "run `zmenu-cfg password` here to set the password, or copy the example in " ZMENU_EXAMPLE_DIR;
  return {};
}

// A hint the error brings itself wins; the first-start hint fills in when there is none.
void report(platform::EventLog& log, const platform::Error& error) {
  std::string hint = error.hint();
  if (hint.empty()) hint = first_start_hint(error);
  report(log, error.what(), error.file(), hint);
}

// Returns the exit status when the arguments end the run before it starts.
std::optional<int> command_line(const app::Arguments& arguments) {
  // No value means go on and run. Help and version leave the switch for the flush at the end,
  // while a refusal writes to stderr and returns at once.
  switch (arguments.action) {
    case app::Arguments::Action::Run: return std::nullopt;
    case app::Arguments::Action::Help: std::fputs(app::usage_text, stdout); break;
    case app::Arguments::Action::Version: std::printf("zmenu %s\n", ZMENU_VERSION); break;
    case app::Arguments::Action::Refuse:
      std::fprintf(stderr, "zmenu: %s\n", arguments.error.c_str());
      std::fputs(app::usage_text, stderr);
      return usage_status;
  }
  // stdout may be buffered, so a failed write, to a full disk for instance, may show up no earlier
  // than this flush.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int run(ui::SystemTerminal& system_terminal, const app::Arguments& arguments, platform::EventLog& log) {
  platform::SystemClock clock;
  // The main screen times out when asked; every other form waits for its user.
  const ui::Application* running = nullptr;
  // The application needs its terminal first, and the idle terminal needs to ask the application
  // which form is active. Capturing the pointer by reference breaks the circle: it is null until
  // the application exists, and at_menu says false until then.
  const auto at_menu = [&running] {
    const ui::Form* form = running != nullptr ? running->active() : nullptr;
    return form != nullptr && form->name() == ui::form_names::Form1;
  };
  // Widened before the multiplication: the longest timeout, 525600 minutes, is 31,536,000,000 ms
  // and would overflow a 32-bit int.
  app::IdleTerminal idle(system_terminal, clock, std::int64_t{arguments.idle_minutes} * 60'000, at_menu);
  // With 0 minutes the wrapper must stay out of the way, since its time would be up at the first
  // wait on the main screen.
  ui::Terminal& terminal = arguments.idle_minutes > 0 ? static_cast<ui::Terminal&>(idle) : system_terminal;
  platform::SystemFileSystem files;
  platform::SystemCommandInterpreter interpreter;
  platform::Services services{files, clock, interpreter, log};
  password::StoredPassword stored;
  ui::Application application(terminal, clock);
  running = &application;
  app::add_all_forms(application, services, stored, arguments.lockdown, arguments.launch_script);
  application.set_timers_on_input_only(arguments.still_clock);
  return application.run(ui::form_names::Form1);
}

}  // namespace

int main(int argc, char** argv) {
  platform::prepare_process();
  // words owns the characters that given views, so it has to live until the parse is done.
  const std::vector<std::string> words = platform::program_arguments(argc, argv);
  const std::vector<std::string_view> given(words.begin(), words.end());
  const app::Arguments arguments = app::parse_arguments(given);
  // Settled before the log and the terminal are made, so --help, --version and a refusal need
  // neither.
  if (const std::optional<int> status = command_line(arguments)) return *status;
  platform::SystemLog log("zmenu", platform::session_fields(arguments.session_id));

  // Declared outside the try blocks so that the handlers further down can still shut the terminal
  // down. Its construction has a try of its own because a failure there leaves no terminal to shut
  // down.
  std::unique_ptr<ui::SystemTerminal> terminal;
  try {
    terminal = std::make_unique<ui::SystemTerminal>();
  } catch (const platform::Error& error) {
    report(log, error);  // the terminal was never touched
    return fatal_status;
  } catch (const std::bad_alloc&) {
    report(log, platform::error_message(platform::ErrorCode::out_of_memory));
    return fatal_status;
  }

  int status = fatal_status;
  int signal_number = 0;
  try {
    // ui::SystemExit is an ordinary end and not a fatal error: it brings its status, such as
    // idle_status with signal 0, and goes on to the shared shutdown below.
    status = run(*terminal, arguments, log);
  } catch (const ui::SystemExit& exit) {
    status = exit.status;
    signal_number = exit.signal;
  } catch (const platform::Error& error) {
    // The shutdown comes before the report, which would otherwise be written to a screen still in
    // full-screen use.
    terminal->shutdown();
    report(log, error);
    return fatal_status;
  } catch (const std::bad_alloc&) {
    terminal->shutdown();
    report(log, platform::error_message(platform::ErrorCode::out_of_memory));
    return fatal_status;
  } catch (const std::exception& error) {
    // std::bad_alloc is a std::exception too, so its handler has to stay above this one to be
    // reached.
    terminal->shutdown();
    report(log, error.what());
    return fatal_status;
  } catch (...) {
    // What is caught here has no message to read, so a general one stands in.
    terminal->shutdown();
    report(log, platform::error_message(platform::ErrorCode::illegal_function_call));
    return fatal_status;
  }
  terminal->shutdown();
  // A process ended by a signal runs no destructors, so the terminal has to be given back before
  // this call.
  if (signal_number != 0) platform::end_by_signal(signal_number);
  return status;
}
