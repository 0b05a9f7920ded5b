// zmenu: builds the system on the real terminal and runs it. A fatal error
// ends it with the report on standard error and status 255, always after
// the terminal has been given back.

#include <signal.h>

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
#include "platform/services.hpp"
#include "platform/shell.hpp"
#include "ui/application.hpp"
#include "ui/ncurses/ncurses_terminal.hpp"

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

// Ends the process by the signal that asked for the end, so that the parent sees it.
[[noreturn]] void die_by(int number) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(number, &standard, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(number);
  std::_Exit(128 + number);
}

int run(ui::NcursesTerminal& terminal) {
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
  // A file size limit then makes a write fail with EFBIG, which is reported,
  // instead of killing the program with the terminal left raw.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);

  std::unique_ptr<ui::NcursesTerminal> terminal;
  try {
    terminal = std::make_unique<ui::NcursesTerminal>();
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
  if (signal_number != 0) die_by(signal_number);
  return status;
}
