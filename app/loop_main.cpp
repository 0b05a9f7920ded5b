// zmenu-loop: the outer loop of zmenu, meant as the last command of a login,
// as sshd's forced command, or as a login shell.

#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "loop/options.hpp"
#include "loop/session.hpp"
#include "loop/shown.hpp"
#include "mainscreen/lockdown.hpp"
#include "platform/process.hpp"

namespace {

constexpr int usage_status = 2;

int refuse_usage(const std::string& error) {
  std::fprintf(stderr, "zmenu-loop: %s\n", error.c_str());
  std::fputs(loop::usage_text, stderr);
  return usage_status;
}

}  // namespace

int main(int argc, char** argv) {
  platform::prepare_process();
  std::setlocale(LC_ALL, "");
  const std::vector<std::string> words = platform::program_arguments(argc, argv);
  const std::vector<std::string_view> given(words.begin(), words.end());
  const loop::Options options = loop::parse_options(given);
  if (options.action == loop::Options::Action::Refuse) return refuse_usage(options.error);
  if (options.action == loop::Options::Action::Help) {
    std::fputs(loop::usage_text, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // Each --disable list is checked as zmenu checks it; all of them go on to
  // every start of zmenu together.
  mainscreen::Lockdown lockdown;
  for (const std::string& list : options.disabled)
    if (const auto unknown = mainscreen::add_disabled(lockdown, list))
      return refuse_usage("--disable: unknown item '" + loop::shown(*unknown) +
                          "' (shell, editors, password, format, all)");
  switch (options.action) {
    case loop::Options::Action::Version: return loop::show_version();
    case loop::Options::Action::Command: return loop::run_command(options, lockdown.shell);
    default: return loop::run_session(options, lockdown.shell);
  }
}
