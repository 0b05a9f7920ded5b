/*
 * Holds the wording of zmenu-cfg that depends on the system, in its POSIX form: the usage
 * examples, the help for the group option and the name of the null device. The Windows table
 * defines the same object, so a program can hold only one of them.
 */
#include "cfgtool/system_texts.hpp"

namespace cfgtool {

// Null in group_refused means there is no refusal text here, so code that shows it has to test for
// null first.
const SystemTexts system_texts = {
    .examples =
        "Examples:\n"
        "  zmenu-cfg export > menus.toml      edit menus.toml, then: zmenu-cfg import menus.toml\n"
        "  zmenu-cfg check                    explain what zmenu makes of ./menu.cfg\n"
        "  zmenu-cfg recode menu.cfg          a menu.cfg saved in UTF-8 or UTF-16 back in code page 850\n"
        "  zmenu-cfg set 1 1 --name Mail --path /home/me --program mutt\n"
        "  printf '%s\\n' \"$PASS\" | zmenu-cfg password\n"
        "Every write prints \"FILE: changed\" or \"FILE: unchanged\" and leaves a file that would not change\n"
        "untouched; --check only says what it would do, --diff shows it.\n"
        "See zmenu-cfg(1).",
    .group_option = "give a new file this group and mode 0640 (else 0644)",
    .group_refused = nullptr,
    .no_file = "/dev/null",
};

}  // namespace cfgtool
