#pragma once
// What each zmenu-cfg command does, apart from its arguments: every read is
// config::load's and every write config::save's or the password writer's.
// Each throws platform::Error, InputError, TextError or CommandError.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cfgtool/check.hpp"
#include "config/menu_config.hpp"
#include "platform/files.hpp"

namespace cfgtool {

// A command refused for a reason of its own ("menu.cfg exists ...").
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class DocumentFormat { toml, json };

// The configuration of the file as a document.
std::string export_document(platform::FileSystem& files, const std::string& path, DocumentFormat format);

// Replaces the file with the configuration a TOML document describes;
// nothing is written when the document has a fault.
void import_document(platform::FileSystem& files, std::string_view document, const std::string& path);

// The file read by zmenu's rules and explained.
CheckReport check_file(platform::FileSystem& files, const std::string& path);

// Writes a file of 315 empty items; an existing file is replaced only when
// force is set.
void new_config(platform::FileSystem& files, const std::string& path, bool force);

// The new texts of an entry, in UTF-8; a text not given stays as it is.
struct EntryTexts {
  std::optional<std::string> name;
  std::optional<std::string> path;
  std::optional<std::string> program;
};

// Change single items of the file; texts are UTF-8.
void set_entry(platform::FileSystem& files, const std::string& path, int menu, int entry, const EntryTexts& texts);
void set_menu(platform::FileSystem& files, const std::string& path, int menu, std::string_view name);
void set_title(platform::FileSystem& files, const std::string& path, int line, std::string_view text);

// Writes a new password record of a UTF-8 password; a new file gets mode 0600.
void set_password(platform::FileSystem& files, const std::string& path, std::string_view password);

}  // namespace cfgtool
