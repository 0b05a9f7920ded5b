/*
 * Holds the messages, the refusal and the version line that do not depend on the system; the
 * functions that return int give the process's exit status.
 */
#include "loop/session_common.hpp"

#include <cstdio>

#include "loop/shown.hpp"
#include "platform/event_log.hpp"

namespace loop {

void say(const std::string& text) {
  std::fprintf(stderr, "zmenu-loop: %s\n", text.c_str());
  std::fflush(stderr);
}

int refuse_command(const std::string& command) {
  say("commands are turned off for this login; log in without one for the menu");
  platform::SystemLog log("zmenu-loop", platform::session_fields(platform::new_session_id()));
  log.log(platform::LogFacility::User, "refused", {{"command", command}});
  return 1;
}

int print_version(std::string zmenu_output, bool ran, const std::string& zmenu) {
  constexpr std::string_view prefix = "zmenu ";
  // The prefix is checked even after a clean exit, so another program's output is not passed off
  // as a version; both cases give the same message.
  if (!ran || !zmenu_output.starts_with(prefix)) {
    say("cannot run " + shown(zmenu));
    return 1;
  }
  while (!zmenu_output.empty() && (zmenu_output.back() == '\n' || zmenu_output.back() == '\r')) zmenu_output.pop_back();
  std::printf("zmenu-loop %s\n", zmenu_output.substr(prefix.size()).c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace loop
