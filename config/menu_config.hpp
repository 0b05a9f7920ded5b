#pragma once
// The menu configuration: five title lines and ten menus of ten entries.

#include <array>
#include <string>

#include "platform/error.hpp"
#include "platform/files.hpp"

namespace config {

inline constexpr int title_count = 5;
inline constexpr int menu_count = 10;
inline constexpr int entry_count = 10;
inline constexpr int item_count = 315;
inline constexpr const char* file_name = "menu.cfg";

struct Entry {
  std::string name;
  std::string path;
  std::string program;

  bool operator==(const Entry&) const = default;
};

struct Menu {
  std::string name;
  std::array<Entry, entry_count> entries;

  bool operator==(const Menu&) const = default;
};

// Texts are code page 850 bytes exactly as read, blanks included.
struct MenuConfig {
  std::array<std::string, title_count> titles;
  std::array<Menu, menu_count> menus;

  // Title line 1 to 5.
  std::string& title(int line) { return titles.at(static_cast<std::size_t>(line - 1)); }
  const std::string& title(int line) const { return titles.at(static_cast<std::size_t>(line - 1)); }
  // Menu 1 to 10.
  Menu& menu(int m) { return menus.at(static_cast<std::size_t>(m - 1)); }
  const Menu& menu(int m) const { return menus.at(static_cast<std::size_t>(m - 1)); }
  // Entry e (1 to 10) of menu m (1 to 10).
  Entry& entry(int m, int e) { return menu(m).entries.at(static_cast<std::size_t>(e - 1)); }
  const Entry& entry(int m, int e) const { return menu(m).entries.at(static_cast<std::size_t>(e - 1)); }

  bool operator==(const MenuConfig&) const = default;
};

// What an item of the file holds: a title line, a menu's name, or one of the
// three texts of an entry.
struct ItemPlace {
  enum class Field { title, menu_name, entry_name, entry_path, entry_program };

  Field field = Field::title;
  int number = 1;  // the title line (1 to 5) or the menu (1 to 10)
  int entry = 0;   // the entry (1 to 10) of the three entry fields, else 0

  bool operator==(const ItemPlace&) const = default;
};

// The place of item 1 to 315, in the file's order.
ItemPlace item_place(int item);
// The place for a person: "title line 2", "menu 3 name", "menu 3 entry 4 path".
std::string describe(const ItemPlace& place);
// The text of a configuration at a place.
std::string& text_at(MenuConfig& config, const ItemPlace& place);
const std::string& text_at(const MenuConfig& config, const ItemPlace& place);

// A file that holds fewer than the 315 items: cut short, or with line ends
// other than CR LF ("Input past end of file").
class ShortFile : public platform::Error {
 public:
  using platform::Error::Error;
};

// Reads the 315 items of the file; throws platform::Error ("File not found",
// ShortFile, ...) naming the file.
MenuConfig load(platform::FileSystem& files, const std::string& path = file_name);

// Replaces the file with the 315 items, each quoted and ended by CR LF.
void save(platform::FileSystem& files, const MenuConfig& config, const std::string& path = file_name);

// What a save of changes wrote.
struct SavedChanges {
  MenuConfig written;
  bool found_damaged = false;  // the file did not read whole (ShortFile): written whole from edited
};

// Saves what an editor or a tool changed, keeping what another save wrote
// meanwhile: under the file's lock, which the caller holds, the file is read
// again and each item where edited differs from loaded (the copy it started
// from) is set to edited's; every other item stays as the file holds it now.
// A missing file, or one that no longer reads whole, is written whole from
// edited.
SavedChanges save_changes(platform::FileSystem& files, const platform::FileLock& held, const MenuConfig& loaded,
                          const MenuConfig& edited, const std::string& path = file_name);
// As above, taking the lock first (FileSystem::lock: a bounded wait).
SavedChanges save_changes(platform::FileSystem& files, const MenuConfig& loaded, const MenuConfig& edited,
                          const std::string& path = file_name);

// The file's bytes for a configuration.
std::string serialise(const MenuConfig& config);

}  // namespace config
