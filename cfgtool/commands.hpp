#pragma once
// What each zmenu-cfg command does, apart from its arguments: every read is
// config::load's and every write config::save's or the password writer's.
// Each throws platform::Error, InputError, TextError or CommandError.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cfgtool/check.hpp"
#include "cfgtool/setting.hpp"
#include "config/menu_config.hpp"
#include "platform/files.hpp"

namespace cfgtool {

// A command refused for a reason of its own ("menu.cfg exists ...").
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a write goes about it.
struct WriteMode {
  bool dry_run = false;  // nothing is written, only found out
  bool diff = false;     // the change is shown as a diff of the exported documents
};

// What a write did, or would do: the file is written only when its bytes
// change, so a second run of the same write leaves it untouched.
struct WriteOutcome {
  bool changed = false;
  std::string diff;  // for WriteMode::diff, else empty
};

// The line that tells a person or a playbook what happened: "menu.cfg:
// changed", "menu.cfg: unchanged", or with a dry run "menu.cfg: would change".
std::string outcome_line(const std::string& path, const WriteOutcome& outcome, const WriteMode& mode);

enum class DocumentFormat { toml, json };

// The configuration of the file as a document.
std::string export_document(platform::FileSystem& files, const std::string& path, DocumentFormat format);

// Makes the file the configuration a TOML document describes; nothing is
// written when the document has a fault.
WriteOutcome import_document(platform::FileSystem& files, std::string_view document, const std::string& path,
                             const WriteMode& mode = {});

// The file read by zmenu's rules and explained, and the setting around it;
// programs are looked for on search_path when it is given.
CheckReport check_file(platform::FileSystem& files, SettingProbe& probe, const std::string& path,
                       const std::optional<std::string>& search_path = std::nullopt);

// Writes a file of 315 empty items; an existing file that holds anything
// else is replaced only when force is set.
WriteOutcome new_config(platform::FileSystem& files, const std::string& path, bool force, const WriteMode& mode = {});

// The new texts of an entry, in UTF-8; a text not given stays as it is.
struct EntryTexts {
  std::optional<std::string> name;
  std::optional<std::string> path;
  std::optional<std::string> program;
};

// Change single items of the file; texts are UTF-8.
WriteOutcome set_entry(platform::FileSystem& files, const std::string& path, int menu, int entry,
                       const EntryTexts& texts, const WriteMode& mode = {});
WriteOutcome set_menu(platform::FileSystem& files, const std::string& path, int menu, std::string_view name,
                      const WriteMode& mode = {});
WriteOutcome set_title(platform::FileSystem& files, const std::string& path, int line, std::string_view text,
                       const WriteMode& mode = {});

// Makes the file hold a record of a UTF-8 password: a new one with a new
// salt, unless the file's record already matches it (then nothing is
// written). No diff is ever made of it.
WriteOutcome set_password(platform::FileSystem& files, const std::string& path, std::string_view password,
                          const WriteMode& mode = {});

// True when a UTF-8 password, without its outer blanks, is the one the file
// holds. Throws platform::Error when the file cannot be read or its record
// cannot be checked.
bool verify_password(platform::FileSystem& files, const std::string& path, std::string_view password);

}  // namespace cfgtool
