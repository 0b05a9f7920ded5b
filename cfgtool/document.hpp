#pragma once
// menu.cfg as a TOML or JSON document: the texts in UTF-8, the title lines
// and the menus with their entries named instead of counted by line.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "config/menu_config.hpp"

namespace cfgtool {

// A fault in a document, at its line and column (counted from 1).
struct DocumentFault {
  std::string message;
  long line;
  long column;
};

// The faults of a document, every one found, in the order of the document;
// what(), line() and column() are the first's.
class InputError : public std::runtime_error {
 public:
  explicit InputError(std::vector<DocumentFault> faults)
      : std::runtime_error(faults.at(0).message), faults_(std::move(faults)) {}

  long line() const noexcept { return faults_.front().line; }
  long column() const noexcept { return faults_.front().column; }
  const std::vector<DocumentFault>& faults() const noexcept { return faults_; }

 private:
  std::vector<DocumentFault> faults_;
};

// The configuration as a TOML document, every title line, menu and entry
// written out.
std::string to_toml(const config::MenuConfig& config);

// The same document as JSON.
std::string to_json(const config::MenuConfig& config);

// The configuration a TOML document describes; a title line, menu, entry or
// text it leaves out is empty. Throws InputError with every fault: bad TOML
// (whose parse stops at its first), unknown keys, values of the wrong kind,
// too many lines, menus or entries, texts that menu.cfg cannot store.
config::MenuConfig from_toml(std::string_view document);

}  // namespace cfgtool
