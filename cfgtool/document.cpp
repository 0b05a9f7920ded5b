/*
 * Turns a configuration into a TOML or JSON document and a TOML document back into a
 * configuration. Export builds one table of UTF-8 texts that both formatters print. Import parses
 * the document, walks down from its root and converts each text to the bytes that menu.cfg stores.
 * The readers don't stop at a fault: they add it with its position to one shared collection, which
 * is thrown once the walk is over. Only a syntax error ends the import before the walk.
 */
#include "cfgtool/document.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <sstream>

#include "cfgtool/codepage.hpp"

namespace cfgtool {

namespace {

using config::Entry;
using config::ItemPlace;
using Field = ItemPlace::Field;

// The document's shape, written once: export and import both follow it.
constexpr std::string_view titles_key = "titles";
constexpr std::string_view menus_key = "menus";
constexpr std::string_view menu_name_key = "name";
constexpr std::string_view entries_key = "entries";

// Ties a key to the member of Entry that holds its text and to the place that fault messages name.
// Export and import both go through these rows; the list of known keys in read_entry's message is
// written by hand and has to be kept in step.
struct EntryField {
  std::string_view key;
  std::string Entry::*text;
  Field field;
};

constexpr std::array<EntryField, 3> entry_fields = {{
    {.key = "name", .text = &Entry::name, .field = Field::entry_name},
    {.key = "path", .text = &Entry::path, .field = Field::entry_path},
    {.key = "program", .text = &Entry::program, .field = Field::entry_program},
}};

// Three keys make three pairs; a fourth row would need three more comparisons. With two equal
// keys, export's insert would keep the first text and drop the second.
static_assert(entry_fields[0].key != entry_fields[1].key && entry_fields[1].key != entry_fields[2].key &&
                  entry_fields[0].key != entry_fields[2].key,
              "each text of an entry has its own key");

constexpr const char* header =
    "# menu.cfg as TOML (texts in UTF-8). `zmenu-cfg import` writes it back;\n"
    "# a title line, menu, entry or text left out is empty.\n\n";

// Empty items are exported as well: an element's position in its array is its number, so leaving
// out an empty menu 2 would turn menu 3 into menu 2 on import.
toml::table to_table(const config::MenuConfig& config) {
  toml::array titles;
  for (const std::string& title : config.titles) titles.push_back(to_utf8(title));
  toml::array menus;
  for (const config::Menu& menu : config.menus) {
    toml::array entries;
    for (const Entry& entry : menu.entries) {
      toml::table fields;
      for (const EntryField& f : entry_fields) fields.insert(f.key, to_utf8(entry.*f.text));
      entries.push_back(std::move(fields));
    }
    toml::table table;
    table.insert(menu_name_key, to_utf8(menu.name));
    table.insert(entries_key, std::move(entries));
    menus.push_back(std::move(table));
  }
  toml::table document;
  document.insert(titles_key, std::move(titles));
  document.insert(menus_key, std::move(menus));
  return document;
}

// The faults found so far, in the order they were found.
class Faults {
 public:
  void add(const toml::source_region& where, const std::string& message) {
    faults_.push_back({message, static_cast<long>(where.begin.line), static_cast<long>(where.begin.column)});
  }

  // Throws InputError with every fault, in the order of the document.
  void throw_any() {
    if (faults_.empty()) return;
    // toml++ hands out a table's keys sorted, so faults under menus are found before those under
    // titles even when titles stands first in the text. Sorting by line, then column, restores the
    // reading order; the stable sort keeps faults at one position in the order found.
    std::stable_sort(faults_.begin(), faults_.end(), [](const DocumentFault& a, const DocumentFault& b) {
      return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    throw InputError(std::move(faults_));
  }

 private:
  std::vector<DocumentFault> faults_;
};

// The text of a node for a place; an empty one and a fault when it cannot be stored.
std::string text_of(const toml::node& node, const ItemPlace& place, Faults& faults) {
  // value_exact converts nothing: a number such as 3 gives no value here and becomes a fault
  // instead of a text.
  const std::optional<std::string> text = node.value_exact<std::string>();
  if (!text) {
    faults.add(node.source(), config::describe(place) + " must be a string");
    return {};
  }
  try {
    return to_menu_text(*text);
  } catch (const TextError& error) {
    faults.add(node.source(), config::describe(place) + ": " + error.what());
    return {};
  }
}

// The array a node must be, cut to its first most elements; nothing when it is none.
const toml::array* array_of(const toml::node& node, std::string_view what, std::size_t most, Faults& faults) {
  // A long array is reported but comes back whole, so callers must bound their loops themselves,
  // as they do with std::min. Null means that the node was no array and the fault is already
  // added.
  const toml::array* array = node.as_array();
  if (array == nullptr) {
    faults.add(node.source(), std::string(what) + " must be an array");
  } else if (array->size() > most) {
    // The fault points at the first element too many: with 11 menus and a limit of 10 that is
    // index 10, the eleventh.
    faults.add((*array)[most].source(), "too many " + std::string(what) + ": " + std::to_string(array->size()) +
                                            " given, at most " + std::to_string(most));
  }
  return array;
}

const toml::table* table_of(const toml::node& node, const std::string& what, Faults& faults) {
  const toml::table* table = node.as_table();
  if (table == nullptr) faults.add(node.source(), what + " must be a table");
  return table;
}

void unknown_key(const toml::key& key, const std::string& where, const std::string& known, Faults& faults) {
  faults.add(key.source(), "unknown key '" + std::string(key.str()) + "' in " + where + " (it has " + known + ")");
}

void read_entry(const toml::table& table, int m, int e, Entry& entry, Faults& faults) {
  for (auto&& [key, node] : table) {
    const std::string_view name = key.str();
    const auto field =
        std::find_if(entry_fields.begin(), entry_fields.end(), [&](const EntryField& f) { return f.key == name; });
    if (field == entry_fields.end()) {
      unknown_key(key, "menu " + std::to_string(m) + " entry " + std::to_string(e), "name, path and program", faults);
      continue;
    }
    entry.*field->text = text_of(node, ItemPlace{field->field, m, e}, faults);
  }
}

void read_menu(const toml::table& table, int m, config::Menu& menu, Faults& faults) {
  const std::string where = "menu " + std::to_string(m);
  for (auto&& [key, node] : table) {
    if (key.str() == menu_name_key) {
      menu.name = text_of(node, ItemPlace{Field::menu_name, m, 0}, faults);
    } else if (key.str() == entries_key) {
      const toml::array* entries = array_of(node, where + " entries", config::entry_count, faults);
      if (entries == nullptr) continue;
      for (std::size_t i = 0; i < std::min(entries->size(), menu.entries.size()); ++i) {
        const int e = static_cast<int>(i) + 1;
        if (const toml::table* entry = table_of((*entries)[i], where + " entry " + std::to_string(e), faults))
          read_entry(*entry, m, e, menu.entries[i], faults);
      }
    } else {
      unknown_key(key, where, "name and entries", faults);
    }
  }
}

}  // namespace

std::string to_toml(const config::MenuConfig& config) {
  std::ostringstream out;
  out << header
      << toml::toml_formatter(to_table(config),
                              toml::format_flags::allow_literal_strings | toml::format_flags::indent_array_elements)
      << '\n';
  return out.str();
}

std::string to_json(const config::MenuConfig& config) {
  std::ostringstream out;
  out << toml::json_formatter(to_table(config)) << '\n';
  return out.str();
}

config::MenuConfig from_toml(std::string_view document) {
  Faults faults;
  toml::table table;
  try {
    table = toml::parse(document);
  } catch (const toml::parse_error& error) {
    // One fault has just been added, so throw_any can't return here and the empty table isn't
    // taken for an empty document.
    faults.add(error.source(), std::string(error.description()));
    faults.throw_any();
  }
  config::MenuConfig config;
  for (auto&& [key, node] : table) {
    if (key.str() == titles_key) {
      const toml::array* titles = array_of(node, "titles", config::title_count, faults);
      if (titles == nullptr) continue;
      for (std::size_t i = 0; i < std::min(titles->size(), config.titles.size()); ++i) {
        config.titles[i] = text_of((*titles)[i], ItemPlace{Field::title, static_cast<int>(i) + 1, 0}, faults);
      }
    } else if (key.str() == menus_key) {
      const toml::array* menus = array_of(node, "menus", config::menu_count, faults);
      if (menus == nullptr) continue;
      for (std::size_t i = 0; i < std::min(menus->size(), config.menus.size()); ++i) {
        const int m = static_cast<int>(i) + 1;
        if (const toml::table* menu = table_of((*menus)[i], "menu " + std::to_string(m), faults))
          read_menu(*menu, m, config.menus[i], faults);
      }
    } else {
      unknown_key(key, "the document", "titles and menus", faults);
    }
  }
  // Has to come before the return: up to here a faulty text, an unknown key or a surplus menu has
  // left only a note in faults, and config would otherwise pass for the whole document.
  faults.throw_any();
  return config;
}

}  // namespace cfgtool
