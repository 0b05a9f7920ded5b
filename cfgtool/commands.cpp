#include "cfgtool/commands.hpp"

#include <string.h>
#include <sys/stat.h>

#include "cfgtool/codepage.hpp"
#include "cfgtool/document.hpp"
#include "password/stored_password.hpp"
#include "platform/error.hpp"

namespace cfgtool {

namespace {

// Keeps others out of files this process creates while it lives (the
// password file); the tool is single-threaded, so the mask is its own.
class PrivateFiles {
 public:
  PrivateFiles() : previous_(::umask(077)) {}
  ~PrivateFiles() { ::umask(previous_); }
  PrivateFiles(const PrivateFiles&) = delete;
  PrivateFiles& operator=(const PrivateFiles&) = delete;

 private:
  mode_t previous_;
};

// The code page 850 form of a text given for a place, or a TextError that
// names the place.
std::string menu_text(std::string_view utf8, const config::ItemPlace& place) {
  try {
    return to_menu_text(utf8);
  } catch (const TextError& error) {
    throw TextError(config::describe(place) + ": " + error.what());
  }
}

// Writes only the items changed, under the lock every save of the file
// takes, so an editor's save at the same moment keeps its change and this one.
template <typename Change>
void change_file(platform::FileSystem& files, const std::string& path, Change change) {
  const config::MenuConfig loaded = config::load(files, path);
  config::MenuConfig edited = loaded;
  change(edited);
  config::save_changes(files, loaded, edited, path);
}

}  // namespace

std::string export_document(platform::FileSystem& files, const std::string& path, DocumentFormat format) {
  const config::MenuConfig config = config::load(files, path);
  return format == DocumentFormat::json ? to_json(config) : to_toml(config);
}

void import_document(platform::FileSystem& files, std::string_view document, const std::string& path) {
  const config::MenuConfig config = from_toml(document);
  const platform::FileLock lock = files.lock(path);
  config::save(files, config, path);
}

CheckReport check_file(platform::FileSystem& files, const std::string& path) {
  return check(platform::read_file(files, path));
}

void new_config(platform::FileSystem& files, const std::string& path, bool force) {
  if (!force && files.exists(path)) throw CommandError(path + " exists; --force replaces it");
  config::save(files, config::MenuConfig{}, path);
}

void set_entry(platform::FileSystem& files, const std::string& path, int menu, int entry, const EntryTexts& texts) {
  using Field = config::ItemPlace::Field;
  config::Entry changed;
  const std::pair<const std::optional<std::string>*, Field> fields[] = {
      {&texts.name, Field::entry_name}, {&texts.path, Field::entry_path}, {&texts.program, Field::entry_program}};
  // Every text is converted before the file is read, so a refused one writes nothing.
  config::MenuConfig given;
  for (const auto& [text, field] : fields) {
    if (*text) config::text_at(given, {field, menu, entry}) = menu_text(**text, {field, menu, entry});
  }
  change_file(files, path, [&](config::MenuConfig& config) {
    for (const auto& [text, field] : fields) {
      if (*text) config::text_at(config, {field, menu, entry}) = config::text_at(given, {field, menu, entry});
    }
  });
}

void set_menu(platform::FileSystem& files, const std::string& path, int menu, std::string_view name) {
  const config::ItemPlace place{config::ItemPlace::Field::menu_name, menu, 0};
  const std::string text = menu_text(name, place);
  change_file(files, path, [&](config::MenuConfig& config) { config::text_at(config, place) = text; });
}

void set_title(platform::FileSystem& files, const std::string& path, int line, std::string_view text) {
  const config::ItemPlace place{config::ItemPlace::Field::title, line, 0};
  const std::string converted = menu_text(text, place);
  change_file(files, path, [&](config::MenuConfig& config) { config::text_at(config, place) = converted; });
}

void set_password(platform::FileSystem& files, const std::string& path, std::string_view password) {
  // Neither the password nor a character of it goes into a message.
  struct Wiped {
    std::string text;
    ~Wiped() { explicit_bzero(text.data(), text.size()); }
  } phrase;
  try {
    phrase.text = to_cp850(password);
  } catch (const TextError&) {
    throw TextError(
        "the password holds a character that cannot be typed on zmenu's screens (a control character, or one "
        "without a code page 850 form)");
  }
  if (phrase.text.find_first_not_of(" ") == std::string::npos) throw CommandError("the password is empty");
  password::StoredPassword stored;
  const PrivateFiles private_files;
  stored.change(files, phrase.text, path);
}

}  // namespace cfgtool
