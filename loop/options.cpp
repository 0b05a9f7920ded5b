/*
 * Turns the argument list into one Options value in a single pass from left to right. The loop
 * collects settings until it meets the directory, "--", -c or an error, and what follows the loop
 * takes at most one directory. A refusal comes back as an Options too, with its action set to
 * Refuse and the message in error, so callers must look at action before they use any other field.
 */
#include "loop/options.hpp"

#include <charconv>

#include "loop/shown.hpp"

namespace loop {

#ifdef _WIN32
#define ZMENU_LOOP_MANUAL "Manual: README.txt, beside zmenu-loop.exe in the release.\n"
#else
#define ZMENU_LOOP_MANUAL "Manual: man zmenu-loop.\n"
#endif

const char* const usage_text =
    "usage: zmenu-loop [--disable=LIST]... [--idle-timeout=MINUTES] [--still-clock] [DIR]\n"
    "       zmenu-loop [--disable=LIST]... -c COMMAND [NAME [ARGUMENT...]]\n"
    "       zmenu-loop --help | --version\n"
    "\n"
    "Runs zmenu for the menus of DIR (else the current directory), carries out\n"
    "each launch it leaves and starts it again, until the user chooses Exit.\n"
    "\n"
    "  --disable=LIST  passed on to zmenu: turns off the commands LIST names\n"
    "                  (comma-separated: shell, editors, password, format, all);\n"
    "                  with shell, the programs of the menu run with the pagers'\n"
    "                  escapes turned off (SHELL=/bin/false, LESSSECURE=1, ...)\n"
    "  --idle-timeout=MINUTES  ends the session as Exit does after that long\n"
    "                  without a key at the menu (a running program is not timed out)\n"
    "  --still-clock   passed on to zmenu: the clock does not tick\n"
    "  -c COMMAND      as a login shell: runs COMMAND with /bin/sh, or refuses it\n"
    "                  when the shell is turned off\n"
    "\n" ZMENU_LOOP_MANUAL;

namespace {

constexpr std::string_view disable_option = "--disable";
constexpr std::string_view idle_option = "--idle-timeout";

// Starts from a fresh Options, so settings read before the bad argument are dropped:
// "--still-clock --frob" comes back with still_clock false.
Options refuse(std::string error) {
  Options refused;
  refused.action = Options::Action::Refuse;
  refused.error = std::move(error);
  return refused;
}

// True for "--NAME=VALUE", whose VALUE (perhaps empty) it sets.
bool value_of(std::string_view argument, std::string_view option, std::string_view& value) {
  // The size test must come before the index: for "--disable" itself there is no character after
  // the name. The '=' test keeps a longer name such as "--disabled=x" from matching.
  if (!argument.starts_with(option) || argument.size() <= option.size() || argument[option.size()] != '=') return false;
  value = argument.substr(option.size() + 1);
  return true;
}

// from_chars skips no blanks and takes no plus sign, and reports an overflow as an error. For "5m"
// it reads 5 and stops at the m, so stop differs from end and the text is refused.
bool whole_minutes(std::string_view text, int& minutes) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, minutes);
  return error == std::errc{} && stop == end && minutes >= 1 && minutes <= longest_idle_minutes;
}

}  // namespace

Options parse_options(std::span<const std::string_view> arguments) {
  Options parsed;
  std::size_t next = 0;
  for (; next < arguments.size(); ++next) {
    const std::string_view argument = arguments[next];
    std::string_view value;
    if (argument == "--help" || argument == "-h" || argument == "--version") {
      // Counts the whole list, not just what is left, so "--disable=all --version" is refused as
      // well.
      if (arguments.size() != 1) return refuse("'" + std::string(argument) + "' stands alone");
      parsed.action = argument == "--version" ? Options::Action::Version : Options::Action::Help;
      return parsed;
    }
    if (argument == disable_option) return refuse("--disable needs its list: --disable=LIST");
    if (argument == idle_option) return refuse("--idle-timeout needs its minutes: --idle-timeout=MINUTES");
    if (value_of(argument, disable_option, value)) {
      parsed.disabled.emplace_back(value);
    } else if (value_of(argument, idle_option, value)) {
      if (!whole_minutes(value, parsed.idle_minutes))
        return refuse("--idle-timeout: '" + shown(value) + "' is not a number of minutes from 1 to " +
                      std::to_string(longest_idle_minutes));
    } else if (argument == "--still-clock") {
      parsed.still_clock = true;
    } else if (argument == "-c") {
      if (next + 1 >= arguments.size()) return refuse("-c needs its command");
      parsed.action = Options::Action::Command;
      // Everything after -c is copied unread, so an option meant for the command is never taken
      // for the loop's. Settings given before -c stay in parsed.
      parsed.command.assign(arguments.begin() + static_cast<std::ptrdiff_t>(next) + 1, arguments.end());
      return parsed;
    } else if (argument == "--") {
      ++next;
      break;
    } else if (argument.size() > 1 && argument[0] == '-') {
      return refuse("unexpected argument '" + shown(argument) + "'");
    } else {
      break;
    }
  }
  // The increment moves past the directory, so the next line sees a second one: for "a b" it
  // refuses 'b'. Options after the directory are refused the same way.
  if (next < arguments.size()) parsed.menu_directory = arguments[next++];
  if (next < arguments.size()) return refuse("unexpected argument '" + shown(arguments[next]) + "'");
  return parsed;
}

}  // namespace loop
