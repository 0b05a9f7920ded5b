#include "config/menu_config.hpp"

#include <utility>

#include "config/encoding.hpp"
#include "config/item_reader.hpp"
#include "platform/error.hpp"

namespace config {

namespace {

// Calls visit on every text of the configurations in the file's order, the
// same item of each at once.
template <typename Visit, typename... Configs>
void for_each_item(Visit visit, Configs&... configs) {
  for (std::size_t t = 0; t < title_count; ++t) visit(configs.titles[t]...);
  for (std::size_t m = 0; m < menu_count; ++m) {
    visit(configs.menus[m].name...);
    for (std::size_t e = 0; e < entry_count; ++e) visit(configs.menus[m].entries[e].name...);
    for (std::size_t e = 0; e < entry_count; ++e) visit(configs.menus[m].entries[e].path...);
    for (std::size_t e = 0; e < entry_count; ++e) visit(configs.menus[m].entries[e].program...);
  }
}

using Field = ItemPlace::Field;

// Calls visit on the place of every item in the file's order: the title
// lines, then per menu its name, the entries' names, paths and programs.
template <typename Visit>
void for_each_place(Visit visit) {
  for (int line = 1; line <= title_count; ++line) visit(ItemPlace{Field::title, line, 0});
  for (int m = 1; m <= menu_count; ++m) {
    visit(ItemPlace{Field::menu_name, m, 0});
    for (const Field field : {Field::entry_name, Field::entry_path, Field::entry_program}) {
      for (int e = 1; e <= entry_count; ++e) visit(ItemPlace{field, m, e});
    }
  }
}

// A file made by hand with a Linux editor has lone LF line ends, which the
// reading rules do not take as line ends; that cause is named only when the
// file has such a line end.
std::string short_file_hint(int found, bool other_line_end) {
  std::string hint = "found " + std::to_string(found) + " of the " + std::to_string(item_count) + " items";
  if (other_line_end) hint += "; every line must end in CR LF";
  return hint;
}

// A file saved in another encoding is named as such: its items are not what
// they seem, so their count says little.
std::string short_file_hint(platform::FileSystem& files, const std::string& path, int found, bool other_line_end) {
  try {
    platform::ByteStream stream = files.open_read(path);
    std::string start;
    for (int c = stream.get(); c != platform::ByteStream::end && start.size() < encoding_sample_size; c = stream.get())
      start += static_cast<char>(c);
    if (const std::optional<ForeignEncoding> encoding = foreign_encoding(start)) return encoding_hint(*encoding, path);
  } catch (const platform::Error&) {
    // Gone or unreadable since: the count is all there is to say.
  }
  return short_file_hint(found, other_line_end);
}

// Bytes the reading rules cannot carry back: a quote would end the item
// early and shift every later one, a Ctrl-Z would end the file, a NUL is
// dropped anyway.
bool storable(char c) { return c != '"' && c != '\x1a' && c != '\0'; }

}  // namespace

ItemPlace item_place(int item) {
  if (item < 1 || item > item_count) throw platform::ProgramFault("no item " + std::to_string(item) + " in menu.cfg");
  ItemPlace found;
  int n = 0;
  for_each_place([&](const ItemPlace& place) {
    if (++n == item) found = place;
  });
  return found;
}

std::string describe(const ItemPlace& place) {
  const std::string menu = "menu " + std::to_string(place.number);
  const std::string entry = menu + " entry " + std::to_string(place.entry);
  switch (place.field) {
    case Field::title: return "title line " + std::to_string(place.number);
    case Field::menu_name: return menu + " name";
    case Field::entry_name: return entry + " name";
    case Field::entry_path: return entry + " path";
    case Field::entry_program: return entry + " program";
  }
  return {};
}

const std::string& text_at(const MenuConfig& config, const ItemPlace& place) {
  switch (place.field) {
    case Field::title: return config.title(place.number);
    case Field::menu_name: return config.menu(place.number).name;
    case Field::entry_name: return config.entry(place.number, place.entry).name;
    case Field::entry_path: return config.entry(place.number, place.entry).path;
    case Field::entry_program: return config.entry(place.number, place.entry).program;
  }
  throw platform::ProgramFault("a field menu.cfg does not have");
}

std::string& text_at(MenuConfig& config, const ItemPlace& place) {
  return const_cast<std::string&>(text_at(std::as_const(config), place));
}

MenuConfig load(platform::FileSystem& files, const std::string& path) {
  platform::ByteStream stream = files.open_read(path);
  ItemReader reader(stream);
  MenuConfig config;
  int found = 0;
  for_each_item(
      [&](std::string& text) {
        // The last item is read with last() so that nothing after it is pulled in.
        std::optional<std::string> item = found + 1 == item_count ? reader.last() : reader.next();
        if (!item)
          throw ShortFile(platform::ErrorCode::input_past_end, path,
                          short_file_hint(files, path, found, reader.saw_other_line_end()));
        text = std::move(*item);
        ++found;
      },
      config);
  return config;
}

std::string serialise(const MenuConfig& config) {
  std::string bytes;
  for_each_item(
      [&](const std::string& text) {
        bytes += '"';
        for (const char c : text) {
          if (storable(c)) bytes += c;
        }
        bytes += "\"\r\n";
      },
      config);
  return bytes;
}

void save(platform::FileSystem& files, const MenuConfig& config, const std::string& path) {
  files.replace(path, serialise(config), platform::Keep::OwnerAndMode);
}

SavedChanges save_changes(platform::FileSystem& files, const MenuConfig& loaded, const MenuConfig& edited,
                          const std::string& path) {
  const platform::FileLock lock = files.lock(path);
  return save_changes(files, lock, loaded, edited, path);
}

SavedChanges save_changes(platform::FileSystem& files, const platform::FileLock& held, const MenuConfig& loaded,
                          const MenuConfig& edited, const std::string& path) {
  // Never unlocked: a change another save makes meanwhile would be lost.
  if (!held.held()) throw platform::ProgramFault("a save of " + path + " without its lock");
  if (!files.exists(path)) {
    save(files, edited, path);
    return {edited};
  }
  MenuConfig current;
  try {
    current = load(files, path);
  } catch (const ShortFile&) {
    // Cut short or turned LF-only meanwhile: its items are not where they
    // belong, so the editor's copy is all that is whole.
    save(files, edited, path);
    return {edited, true};
  }
  for_each_item(
      [](std::string& now, const std::string& before, const std::string& after) {
        if (after != before) now = after;
      },
      current, loaded, edited);
  save(files, current, path);
  return {current};
}

}  // namespace config
