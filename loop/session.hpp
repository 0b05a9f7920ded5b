#pragma once
// One login's session of the menu: zmenu, each launch it leaves carried out,
// zmenu again, until Exit, a hang-up or the idle timeout; each step logged.

#include "loop/options.hpp"

namespace loop {

// zmenu's exit status when its idle timeout ended it (zmenu --idle-timeout).
inline constexpr int zmenu_idle_status = 3;

// Runs the session the options ask for (their action is Run); returns the
// loop's exit status. shell_off: the --disable lists turn the shell off.
int run_session(const Options& options, bool shell_off);

// --version: zmenu's version, as zmenu-loop's; the exit status.
int show_version();

// -c COMMAND as a login shell runs it: by /bin/sh, or refused (and logged)
// when the shell is turned off. Returns only when it cannot run it.
int run_command(const Options& options, bool shell_off);

}  // namespace loop
