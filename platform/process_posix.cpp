/*
 * Sets signal actions so that a write past the size limit returns an error and a chosen signal
 * ends the process.
 */
#include <signal.h>

#include <cstdlib>

#include "platform/process.hpp"

namespace platform {

void prepare_process() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

std::vector<std::string> program_arguments(int argc, char** argv) { return {argv + (argc > 0 ? 1 : 0), argv + argc}; }

void end_by_signal(int number) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(number, &standard, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(number);
  // Reached if the raised signal did not end the process: SIGTERM, 15, gives status 143.
  std::_Exit(128 + number);
}

}  // namespace platform
