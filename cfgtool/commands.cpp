#include "cfgtool/commands.hpp"

#include "cfgtool/codepage.hpp"
#include "cfgtool/diff.hpp"
#include "cfgtool/document.hpp"
#include "cfgtool/system_texts.hpp"
#include "config/text.hpp"
#include "password/stored_password.hpp"
#include "platform/error.hpp"
#include "platform/secret.hpp"

namespace cfgtool {

namespace {

// The code page 850 form of a text given for a place, or a TextError that
// names the place.
std::string menu_text(std::string_view utf8, const config::ItemPlace& place) {
  try {
    return to_menu_text(utf8);
  } catch (const TextError& error) {
    throw TextError(config::describe(place) + ": " + error.what());
  }
}

// The file as a write finds it.
struct Current {
  std::optional<std::string> bytes;          // nothing when there is no file
  std::optional<config::MenuConfig> config;  // nothing when there is none or it does not load
};

// Writes what make turns the file's configuration into, and only when the
// bytes change. All under the lock every save of the file takes, so an
// editor's save cannot come between the read and the write. With
// must_load, a file that is missing or does not load is an error.
template <typename Make>
WriteOutcome write_config(platform::FileSystem& files, const std::string& path, const WriteMode& mode, bool must_load,
                          Make make) {
  // A dry run takes no lock: it writes nothing, not even the lock's file.
  const platform::FileLock lock = mode.dry_run ? platform::FileLock() : files.lock(path);
  Current current;
  const bool exists = files.exists(path);
  if (exists) current.bytes = platform::read_file(files, path);
  if (must_load) {
    current.config = config::load(files, path);
  } else if (exists) {
    try {
      current.config = config::load(files, path);
    } catch (const platform::Error&) {
      // Read whole above, so only its items are at fault: the write mends it.
    }
  }
  const config::MenuConfig after = make(current);
  const std::string bytes = config::serialise(after);
  WriteOutcome outcome{.changed = current.bytes != bytes, .diff = {}};
  if (mode.diff) {
    outcome.diff = unified_diff(current.config ? to_toml(*current.config) : "", to_toml(after),
                                current.bytes ? path : system_texts.no_file, path);
  }
  if (outcome.changed && !mode.dry_run) config::save(files, after, path);
  return outcome;
}

// A text on the file's place: the same write, whatever else the file holds.
WriteOutcome change_items(platform::FileSystem& files, const std::string& path, const WriteMode& mode,
                          const std::vector<std::pair<config::ItemPlace, std::string>>& texts) {
  return write_config(files, path, mode, true, [&](const Current& current) {
    config::MenuConfig config = *current.config;
    for (const auto& [place, text] : texts) config::text_at(config, place) = text;
    return config;
  });
}

// The code page 850 form of a password, upper-casing left to the record;
// neither the password nor a character of it goes into a message.
std::string password_text(std::string_view password) {
  try {
    return to_cp850(password);
  } catch (const TextError&) {
    throw TextError(
        "the password holds a character that cannot be typed on zmenu's screens (a control character, or one "
        "without a code page 850 form)");
  }
}

}  // namespace

std::string outcome_line(const std::string& path, const WriteOutcome& outcome, const WriteMode& mode) {
  if (!outcome.changed) return path + ": unchanged";
  return path + (mode.dry_run ? ": would change" : ": changed");
}

std::string export_document(platform::FileSystem& files, const std::string& path, DocumentFormat format) {
  const config::MenuConfig config = config::load(files, path);
  return format == DocumentFormat::json ? to_json(config) : to_toml(config);
}

WriteOutcome import_document(platform::FileSystem& files, std::string_view document, const std::string& path,
                             const WriteMode& mode) {
  const config::MenuConfig config = from_toml(document);
  return write_config(files, path, mode, false, [&](const Current&) { return config; });
}

CheckReport check_file(platform::FileSystem& files, SettingProbe& probe, const std::string& path,
                       const std::optional<std::string>& search_path) {
  CheckReport report = check(platform::read_file(files, path), path);
  check_setting(files, probe, path, report, search_path);
  return report;
}

WriteOutcome new_config(platform::FileSystem& files, const std::string& path, bool force, const WriteMode& mode) {
  const config::MenuConfig empty;
  return write_config(files, path, mode, false, [&](const Current& current) {
    if (!force && current.bytes && *current.bytes != config::serialise(empty))
      throw CommandError(path + " exists; --force replaces it");
    return empty;
  });
}

WriteOutcome set_entry(platform::FileSystem& files, const std::string& path, int menu, int entry,
                       const EntryTexts& texts, const WriteMode& mode) {
  using Field = config::ItemPlace::Field;
  const std::pair<const std::optional<std::string>*, Field> fields[] = {
      {&texts.name, Field::entry_name}, {&texts.path, Field::entry_path}, {&texts.program, Field::entry_program}};
  // Every text is converted before the file is read, so a refused one writes nothing.
  std::vector<std::pair<config::ItemPlace, std::string>> given;
  for (const auto& [text, field] : fields) {
    const config::ItemPlace place{field, menu, entry};
    if (*text) given.emplace_back(place, menu_text(**text, place));
  }
  return change_items(files, path, mode, given);
}

WriteOutcome set_menu(platform::FileSystem& files, const std::string& path, int menu, std::string_view name,
                      const WriteMode& mode) {
  const config::ItemPlace place{config::ItemPlace::Field::menu_name, menu, 0};
  return change_items(files, path, mode, {{place, menu_text(name, place)}});
}

WriteOutcome set_title(platform::FileSystem& files, const std::string& path, int line, std::string_view text,
                       const WriteMode& mode) {
  const config::ItemPlace place{config::ItemPlace::Field::title, line, 0};
  return change_items(files, path, mode, {{place, menu_text(text, place)}});
}

WriteOutcome set_password(platform::FileSystem& files, const std::string& path, std::string_view password,
                          const WriteMode& mode) {
  std::string phrase = password_text(password);
  const platform::WipeOnExit wipe_phrase(phrase);
  if (phrase.find_first_not_of(' ') == std::string::npos) throw CommandError("the password is empty");
  if (!password::StoredPassword::can_store(phrase))
    throw CommandError("the password is longer than " + std::to_string(password::longest_password) +
                       " characters, the most a record holds");
  if (files.exists(path)) {
    // A record that matches already is kept: a new salt would change the
    // file and nothing else. A file that cannot be read or checked is replaced.
    password::StoredPassword stored;
    try {
      stored.load(files, path);
      if (stored.is_record() && stored.check(config::trimmed(phrase))) return {};
    } catch (const platform::Error&) {
    }
  }
  if (!mode.dry_run) {
    password::StoredPassword stored;
    stored.change(files, phrase, path);
  }
  return {.changed = true, .diff = {}};
}

bool verify_password(platform::FileSystem& files, const std::string& path, std::string_view password) {
  password::StoredPassword stored;
  stored.load(files, path);
  std::string phrase;
  try {
    phrase = to_cp850(password);
  } catch (const TextError&) {
    return false;  // no text of the screens: it cannot be the password
  }
  const platform::WipeOnExit wipe_phrase(phrase);
  return stored.check(config::trimmed(phrase));
}

}  // namespace cfgtool
