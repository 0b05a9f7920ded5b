#include "loop/lockdown_environment.hpp"

namespace loop {

namespace {

// One row a variable; a new pager's switch is one more row.
constexpr EnvironmentSetting settings[] = {
    {"SHELL", "/bin/false"},             // programs that start $SHELL for !command
    {"LESSSECURE", "1"},                 // less: no !, |, v, :e, log files
    {"LESSKEYIN", "/dev/null"},          // less reads no ~/.lesskey, whose #env sets variables
    {"PAGER", "less"},                   // whatever a program pages with is that less
    {"MANPAGER", "less"},                // man
    {"GIT_PAGER", "less"},               // git
    {"SYSTEMD_PAGERSECURE", "1"},        // systemctl, journalctl: less in its secure mode
    {"SYSTEMD_PAGER", "less"},           //
    {"GIT_CONFIG_GLOBAL", "/dev/null"},  // no core.pager or core.fsmonitor of the user's own
    {"LESSOPEN", std::nullopt},          // less's input preprocessor runs a command
    {"LESSCLOSE", std::nullopt},         //
};

static_assert(settings[0].name == "SHELL", "SHELL comes first: it is the one every shell escape reads");

}  // namespace

std::span<const EnvironmentSetting> lockdown_environment() { return settings; }

}  // namespace loop
