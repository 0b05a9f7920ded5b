// zmenu: builds the system on the real terminal and runs it. A fatal error
// ends it with the report on standard error and status 255, always after
// the terminal has been given back.

#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "app/forms.hpp"
#include "main/form1.hpp"
#include "password/stored_password.hpp"
#include "platform/clock.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/services.hpp"
#include "platform/shell.hpp"
#include "ui/application.hpp"
#include "ui/system_terminal.hpp"

namespace {

constexpr int fatal_status = 255;

void report(const std::string& message, const std::string& file = {}, const std::string& hint = {}) {
  if (file.empty())
    std::fprintf(stderr, "zmenu: %s\n", message.c_str());
  else
    std::fprintf(stderr, "zmenu: %s: %s\n", file.c_str(), message.c_str());
  if (!hint.empty()) std::fprintf(stderr, "zmenu: %s\n", hint.c_str());
  std::fflush(stderr);
}

void report(const platform::Error& error) { report(error.what(), error.file(), error.hint()); }

int run(ui::SystemTerminal& terminal) {
  platform::SystemClock clock;
  platform::SystemFileSystem files;
  platform::SystemCommandInterpreter interpreter;
  platform::Services services{files, clock, interpreter};
  password::StoredPassword stored;
  ui::Application application(terminal, clock);
  app::add_all_forms(application, services, stored);
  return application.run(mainscreen::form1_name);
}

}  // namespace

int main() {
  platform::prepare_process();

  std::unique_ptr<ui::SystemTerminal> terminal;
  try {
    terminal = std::make_unique<ui::SystemTerminal>();
  } catch (const platform::Error& error) {
    report(error);  // the terminal was never touched
    return fatal_status;
  } catch (const std::bad_alloc&) {
    report("Out of memory");
    return fatal_status;
  }

  int status = fatal_status;
  int signal_number = 0;
  try {
    status = run(*terminal);
  } catch (const ui::SystemExit& exit) {
    status = exit.status;
    signal_number = exit.signal;
  } catch (const platform::Error& error) {
    terminal->shutdown();
    report(error);
    return fatal_status;
  } catch (const std::bad_alloc&) {
    terminal->shutdown();
    report("Out of memory");
    return fatal_status;
  } catch (const std::exception& error) {
    terminal->shutdown();
    report(error.what());
    return fatal_status;
  } catch (...) {
    terminal->shutdown();
    report("Illegal function call");
    return fatal_status;
  }
  terminal->shutdown();
  if (signal_number != 0) platform::end_by_signal(signal_number);
  return status;
}
