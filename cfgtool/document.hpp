#pragma once
// menu.cfg as a TOML or JSON document: the texts in UTF-8, the title lines
// and the menus with their entries named instead of counted by line.

#include <stdexcept>
#include <string>
#include <string_view>

#include "config/menu_config.hpp"

namespace cfgtool {

// A fault in a document, at its line and column (counted from 1).
class InputError : public std::runtime_error {
 public:
  InputError(const std::string& message, long line, long column)
      : std::runtime_error(message), line_(line), column_(column) {}

  long line() const noexcept { return line_; }
  long column() const noexcept { return column_; }

 private:
  long line_;
  long column_;
};

// The configuration as a TOML document, every title line, menu and entry
// written out.
std::string to_toml(const config::MenuConfig& config);

// The same document as JSON.
std::string to_json(const config::MenuConfig& config);

// The configuration a TOML document describes; a title line, menu, entry or
// text it leaves out is empty. Throws InputError at the first fault: bad
// TOML, an unknown key, a value of the wrong kind, too many lines, menus or
// entries, or a text that menu.cfg cannot store.
config::MenuConfig from_toml(std::string_view document);

}  // namespace cfgtool
