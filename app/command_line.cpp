/*
 * Turns the words of the command line into one Arguments value and holds the text of --help. The
 * loop in parse_arguments tries the options on each argument in a fixed order. A match fills its
 * field and goes on to the next argument; the first one that can't be taken ends the parse with a
 * refusal. Nothing is printed here, so the caller has to look at action before it uses the other
 * fields.
 */
#include "app/command_line.hpp"

#include <charconv>

#include "platform/event_log.hpp"

namespace app {

// Where the manual is: Windows has no man pages, its release a README.
#ifdef _WIN32
#define ZMENU_MANUAL "Manual: README.txt, beside zmenu.exe in the release.\n"
#else
#define ZMENU_MANUAL "Manual: man zmenu, man zmenu-cfg.\n"
#endif

// ZMENU_MANUAL has to stay a macro for a literal: the compiler joins neighbouring literals into
// one string, which a variable can't take part in.
const char* const usage_text =
    "usage: zmenu [--disable=LIST]... [--launch-script=FILE] [--session=ID]\n"
    "             [--idle-timeout=MINUTES] [--still-clock] | --help | --version\n"
    "\n"
    "A full-screen menu shell. zmenu reads menu.cfg (the title box and ten menus\n"
    "of ten entries) and menuio.dat (the password that guards the editors) from\n"
    "the current directory, and ends by writing mrun.bat for the entry chosen;\n"
    "zmenu-loop runs that script and starts zmenu again.\n"
    "\n"
    "  --disable=LIST  turn off, for this run, the commands LIST names (comma-\n"
    "                  separated): shell (Shell to DOS, F4), editors (Add/Edit\n"
    "                  Entry, Edit Title Box), password (Change Password), format\n"
    "                  (Format Disk), all. They are shown disabled.\n"
    "  --launch-script=FILE  write the launch script to FILE, not to mrun.bat in\n"
    "                  the current directory (the outer loop's private one).\n"
    "  --still-clock   draw the time only with the screens that keys and clicks\n"
    "                  bring, never by itself: for screen readers and slow lines.\n"
    "  --session=ID    the outer loop's session: every log line says session=ID.\n"
    "  --idle-timeout=MINUTES  after that long without a key at the main screen,\n"
    "                  end as Exit does, with status 3 (the outer loop's idle end).\n"
    "\n"
    "Keys: Up, Down, Home, End move; Enter opens a menu or runs an entry; Esc goes\n"
    "back; Tab moves between controls; Space presses a button; F10 or Alt+letter\n"
    "opens the menu bar; F4 opens a shell; Ctrl+L redraws the screen; F3 leaves.\n"
    "\n"
    "zmenu-cfg makes, checks and changes menu.cfg and menuio.dat.\n" ZMENU_MANUAL;

namespace {

// Without the '=' that the other options with a value carry, so that a bare --disable can get a
// message of its own.
constexpr std::string_view disable_option = "--disable";
constexpr std::string_view launch_script_option = "--launch-script=";
constexpr std::string_view still_clock_option = "--still-clock";
constexpr std::string_view session_option = "--session=";
constexpr std::string_view idle_option = "--idle-timeout=";
constexpr int longest_idle_minutes = 525600;  // a year

// from_chars takes no leading blank or plus sign, and an empty or overflowing text sets error. The
// test of stop turns away trailing text: "9x" yields 9 but stops at the x. minutes may be written
// even when the result is false, as with "0", so a caller must not use it then.
bool whole_minutes(std::string_view text, int& minutes) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, minutes);
  return error == std::errc{} && stop == end && minutes >= 1 && minutes <= longest_idle_minutes;
}

// Starts from a fresh Arguments, so what earlier arguments had set is dropped.
Arguments refuse(std::string error) {
  Arguments refused;
  refused.action = Arguments::Action::Refuse;
  refused.error = std::move(error);
  return refused;
}

}  // namespace

Arguments parse_arguments(std::span<const std::string_view> arguments) {
  Arguments parsed;
  for (const std::string_view argument : arguments) {
    const bool help = argument == "--help" || argument == "-h";
    if (help || argument == "--version") {
      // The count covers the whole line, so --help is refused whether other arguments stand before
      // or after it.
      if (arguments.size() != 1) return refuse("'" + std::string(argument) + "' stands alone");
      parsed.action = help ? Arguments::Action::Help : Arguments::Action::Version;
      return parsed;
    }
    if (argument == disable_option) return refuse("--disable needs its list: --disable=LIST");
    // The bare option has returned above, so a match here is longer than the option and the index
    // is in range. "--disabled=shell" has a 'd' at that place and falls through to the last
    // refusal.
    if (argument.starts_with(disable_option) && argument[disable_option.size()] == '=') {
      if (const auto unknown = mainscreen::add_disabled(parsed.lockdown, argument.substr(disable_option.size() + 1)))
        return refuse("--disable: unknown item '" + *unknown + "' (shell, editors, password, format, all)");
      continue;
    }
    if (argument.starts_with(launch_script_option)) {
      // "--launch-script" without its '=' doesn't match the prefix and is refused below as
      // unexpected.
      if (argument.size() == launch_script_option.size())
        return refuse("--launch-script needs its file: --launch-script=FILE");
      parsed.launch_script = std::string(argument.substr(launch_script_option.size()));
      continue;
    }
    if (argument == still_clock_option) {
      parsed.still_clock = true;
      continue;
    }
    if (argument.starts_with(session_option)) {
      parsed.session_id = std::string(argument.substr(session_option.size()));
      if (!platform::valid_session_id(parsed.session_id))
        return refuse("--session: an id of letters and digits: --session=ID");
      continue;
    }
    if (argument.starts_with(idle_option)) {
      if (!whole_minutes(argument.substr(idle_option.size()), parsed.idle_minutes))
        return refuse("--idle-timeout: whole minutes from 1 to " + std::to_string(longest_idle_minutes));
      continue;
    }
    // Also reached by a flag given a value, such as "--still-clock=yes", since flags are compared
    // whole.
    return refuse("unexpected argument '" + std::string(argument) + "'");
  }
  return parsed;
}

}  // namespace app
