/*
 * Holds the wording of zmenu-cfg for Windows, under the same object name as the POSIX table, so
 * that callers read one set of fields on either system. The examples use Windows paths and
 * PowerShell piping, and the null device is NUL.
 */
#include "cfgtool/system_texts.hpp"

namespace cfgtool {

// Unlike the POSIX table, group_refused carries a message here. Backslashes are doubled for the
// C++ literal: C:\\Mail reaches the user as C:\Mail.
const SystemTexts system_texts = {
    .examples =
        "Examples (cmd and PowerShell alike):\n"
        "  zmenu-cfg export > menus.toml      edit menus.toml, then: zmenu-cfg import menus.toml\n"
        "  zmenu-cfg check                    explain what zmenu makes of menu.cfg in this folder\n"
        "  zmenu-cfg recode menu.cfg          a menu.cfg saved in UTF-8 or UTF-16 back in code page 850\n"
        "  zmenu-cfg set 1 1 --name Mail --path C:\\Mail --program mail.exe\n"
        "  zmenu-cfg password                 the password, typed twice and not shown\n"
        "  $pass | zmenu-cfg password         from a PowerShell script (see README.txt)\n"
        "Every write prints \"FILE: changed\" or \"FILE: unchanged\" and leaves a file that would not change\n"
        "untouched; --check only says what it would do, --diff shows it.\n"
        "See README.txt beside zmenu-cfg.exe.",
    .group_option = "not on Windows: who may read the files is set with icacls (see README.txt)",
    .group_refused =
        "--group: Windows gives access to files by their access lists, not by a group of the file; give the "
        "menu's users read access to the menu folder with icacls (see \"A menu folder shared read-only\" in "
        "README.txt)",
    .no_file = "NUL",
};

}  // namespace cfgtool
