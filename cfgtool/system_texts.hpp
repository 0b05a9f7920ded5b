#pragma once
// The words of zmenu-cfg's help and messages that differ between systems:
// each system's shells, paths and documentation, one file for each.

namespace cfgtool {

struct SystemTexts {
  const char* examples;       // the help's examples, in this system's shells
  const char* group_option;   // the help of --group
  const char* group_refused;  // why --group cannot be given here, or nullptr where it can
  const char* no_file;        // the name a diff gives a file that is not there
};

extern const SystemTexts system_texts;

}  // namespace cfgtool
