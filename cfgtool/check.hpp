#pragma once
// What a person would want to know about a menu.cfg: where zmenu's reading
// of it goes other than one item per line, and why.

#include <string>
#include <string_view>
#include <vector>

namespace cfgtool {

struct Finding {
  enum class Kind {
    too_few_items,
    items_shifted,
    lf_only,
    lone_lf,
    cr_only,
    lone_cr,
    bare_comma,
    comma_after_quote,
    text_after_quote,
    quote_never_closed,
    quote_spans_lines,
    quote_in_bare_item,
    ctrl_z_early,
    ctrl_z_after_last,
    extra_items,
    empty_extra_items,
    looks_like_utf8,
    foreign_encoding,
    control_character,
    nul_dropped,
    more_of_the_same,
    // The setting around the file: menuio.dat, who may read and write, entries.
    password_file_missing,
    password_file_unreadable,
    password_record_damaged,
    password_empty,
    plain_password_readable,
    plain_password,
    password_file_hidden,
    record_readable,
    others_write,
    group_writes,
    shared_directory,
    missing_directory,
    program_not_found,
    runs_commands,
    lock_file_refused,
  };
  enum class Severity { error, warning, note };

  Kind kind;
  Severity severity;
  long line;    // counted from 1; every CR LF, lone CR or lone LF ends a line
  long column;  // in bytes, counted from 1
  std::string message;
  std::string file = {};  // the file it is about, when not the one checked
};

// A severity as a report names it: "error", "warning", "note".
std::string severity_name(Finding::Severity severity);

struct CheckReport {
  std::vector<Finding> findings;   // in the order of the file
  std::vector<std::string> items;  // the first 315 items zmenu's reading finds, in order
  std::size_t items_found = 0;     // every item it finds, those after the 315th too
  std::vector<long> item_lines;    // the line each of items holds its text on
  long lines = 0;
  std::string search_path;  // the PATH the entries' programs were looked for on, and whose it is

  // True when zmenu reads the file as intended: no finding is an error
  // (nor, when strict, a warning).
  bool as_intended(bool strict = false) const;
};

// Reads the bytes by zmenu's rules and explains what it finds; file names
// them in the advice on converting a file saved in another encoding.
CheckReport check(std::string_view bytes, const std::string& file = "menu.cfg");

// Whether each kind of finding is an error, a warning or a note.
Finding::Severity severity_of(Finding::Kind kind);

// The report for a person: one line per finding ("menu.cfg:17:12: error:
// ..."), then a summary line, and the PATH the programs were looked for on.
std::string format(const CheckReport& report, const std::string& file);

}  // namespace cfgtool
