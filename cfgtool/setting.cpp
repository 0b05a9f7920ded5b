/*
 * Checks the files around a menu.cfg that has been read already and adds what it finds to the same
 * CheckReport. It looks at the password file, at who may read or write the files and their
 * directory, at the lock files, and at the programs and directories the entries name. The probe
 * supplies types, modes, owners, interpreter and search path; permission checks are skipped where
 * it gives no mode. Findings on lines of menu.cfg are put in line order at the end.
 */
#include "cfgtool/setting.hpp"

#include <algorithm>
#include <string_view>

#include "cfgtool/codepage.hpp"
#include "cfgtool/command_programs.hpp"
#include "config/encoding.hpp"
#include "config/menu_config.hpp"
#include "config/text.hpp"
#include "password/stored_password.hpp"
#include "platform/accounts.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"

namespace cfgtool {

namespace {

using Kind = Finding::Kind;
using Type = PathFacts::Type;

constexpr unsigned owner_read = 0400;
constexpr unsigned group_read = 0040;
constexpr unsigned group_write = 0020;
constexpr unsigned others_read = 0004;
constexpr unsigned others_write = 0002;
constexpr unsigned sticky = 01000;

std::string beside(const std::string& directory, const std::string& name) {
  return path_in(Interpreter::posix_shell, directory, name);
}

// A text of menu.cfg as the file system and the shell see it.
std::string as_system_text(std::string_view cp850) { return to_utf8(cp850); }

// One check of one menu.cfg: built, run once and dropped by check_setting. It keeps references to
// its arguments, search_path among them, so it must not outlive that call.
class SettingCheck {
 public:
  SettingCheck(platform::FileSystem& files, SettingProbe& probe, const std::string& menu_cfg, CheckReport& report,
               const std::optional<std::string>& search_path)
      : files_(files),
        probe_(probe),
        menu_cfg_(menu_cfg),
        directory_(platform::directory_of(menu_cfg)),
        password_file_(beside(directory_, password::file_name)),
        report_(report),
        search_path_(search_path) {}

  // The facts on the two files and the directory are asked for once and shared by the checks.
  // password_file reports a menuio.dat that is missing or no plain file, so the later checks pass
  // over it in silence. in_file_order must stay last, since entries adds its findings at the end
  // of the list.
  void run() {
    // Entries of a file read other than as written would be warned of in the wrong places.
    const bool read_as_written = report_.as_intended();
    const PathFacts cfg = probe_.facts(menu_cfg_);
    const PathFacts dat = probe_.facts(password_file_);
    const PathFacts dir = probe_.facts(directory_);
    password_file(dat);
    if (cfg.mode && dat.mode && dat.type == Type::file) readers(cfg, dat);
    writers(cfg, menu_cfg_, "change the menus, and so what the entries run for the others");
    if (dat.type == Type::file) writers(dat, password_file_, "set the password, and so open the editors");
    directory(dir);
    lock_file(cfg, menu_cfg_);
    if (dat.type == Type::file) lock_file(dat, password_file_);
    if (read_as_written) entries();
    in_file_order();
  }

  // The findings on lines of menu.cfg in the order of those lines, each in
  // a place one of them had: the others keep theirs.
  void in_file_order() {
    std::vector<Finding>& findings = report_.findings;
    std::vector<std::size_t> places;
    std::vector<Finding> lined;
    for (std::size_t i = 0; i < findings.size(); ++i) {
      if (findings[i].line <= 0 || !findings[i].file.empty()) continue;
      places.push_back(i);
      lined.push_back(std::move(findings[i]));
    }
    // A stable sort keeps the order of findings on one line and column, such as several programs
    // of one entry.
    std::stable_sort(lined.begin(), lined.end(), [](const Finding& a, const Finding& b) {
      return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    for (std::size_t k = 0; k < places.size(); ++k) findings[places[k]] = std::move(lined[k]);
  }

 private:
  // Column 1 goes with a line, 0 with none. The calls in this class leave line at 0, so
  // in_file_order does not move these findings.
  void add(Kind kind, const std::string& file, std::string message, long line = 0) {
    // Findings about menu.cfg itself carry its name as the others do: none.
    report_.findings.push_back(
        Finding{kind, severity_of(kind), line, line > 0 ? 1 : 0, std::move(message), file == menu_cfg_ ? "" : file});
  }

  // Works from faults that hide the contents to those of the contents: a file that is missing,
  // unreadable, in a foreign encoding or in the clear ends the check, as the tests after it need a
  // record.
  void password_file(const PathFacts& dat) {
    if (dat.type == Type::missing) {
      add(Kind::password_file_missing, password_file_,
          "there is no password file: zmenu stops with \"File not found\" at every start (zmenu-cfg password makes "
          "one)");
      return;
    }
    if (dat.type != Type::file) {
      add(Kind::password_file_unreadable, password_file_, "not a plain file: zmenu cannot read it");
      return;
    }
    password::StoredPassword stored;
    try {
      // Only the start of the file goes into the encoding test. A foreign encoding returns before
      // load, so such a file is not also reported as a password in the clear.
      const std::string start = platform::read_file(files_, password_file_).substr(0, config::encoding_sample_size);
      if (const auto encoding = config::foreign_encoding(start)) {
        add(Kind::password_file_unreadable, password_file_,
            "no password typed on zmenu's screens can match it: " + config::encoding_hint(*encoding, password_file_));
        return;
      }
      stored.load(files_, password_file_);
    } catch (const platform::Error& error) {
      add(Kind::password_file_unreadable, password_file_,
          std::string(error.what()) + ": zmenu stops with it at every start" +
              (error.code() == platform::ErrorCode::permission_denied ? " for you" : ""));
      return;
    }
    const bool everyone_reads = dat.mode && (*dat.mode & others_read) != 0;
    if (!stored.is_record()) {
      if (everyone_reads) {
        add(Kind::plain_password_readable, password_file_,
            "the password is in the clear and every user may read it, and so open the editors; zmenu-cfg password "
            "replaces it with a hashed record");
      } else {
        add(Kind::plain_password, password_file_,
            "the password is in the clear; zmenu-cfg password replaces it with a hashed record");
      }
      return;
    }
    try {
      // check serves as the test for damage too: a platform::Error from it ends the method, while
      // a match only adds a finding and leaves the test for readable records to follow.
      if (stored.check(""))
        add(Kind::password_empty, password_file_, "the password is empty: anyone may open the editors");
    } catch (const platform::Error&) {
      add(Kind::password_record_damaged, password_file_,
          "the password record is damaged: the password prompt ends zmenu when a password is typed (zmenu-cfg "
          "password writes a new one)");
      return;
    }
    if (everyone_reads) {
      add(Kind::record_readable, password_file_,
          "every user may read the record, as zmenu needs; it is a salted hash, but a password that is easy to "
          "guess can be found by trying");
    }
  }

  // Whoever reads menu.cfg runs the menu, and zmenu reads menuio.dat at every start.
  void readers(const PathFacts& cfg, const PathFacts& dat) {
    // Tried from the widest class of reader to the narrowest, and only the first one shut out is
    // named. With menu.cfg at 0640 in group 100 and menuio.dat at 0640 in group 200, others read
    // neither, but group 100 reads the first and not the second, so its members are reported. The
    // owner is passed over when it is root, who reads whatever the mode says.
    const unsigned c = *cfg.mode;
    const unsigned d = *dat.mode;
    std::string shut_out;
    if ((c & others_read) && !(d & others_read)) {
      shut_out = "every other user";
    } else if ((c & group_read) && !(d & others_read) && !(dat.gid == cfg.gid && (d & group_read))) {
      shut_out = "the members of group " + platform::group_name(cfg.gid);
    } else if ((c & owner_read) && cfg.uid != 0 && !(d & others_read) && !(dat.uid == cfg.uid && (d & owner_read)) &&
               !(dat.gid == cfg.gid && (d & group_read))) {
      shut_out = "user " + platform::user_name(cfg.uid);
    }
    if (shut_out.empty()) return;
    add(Kind::password_file_hidden, password_file_,
        shut_out + " may read " + menu_cfg_ +
            " but not this file: zmenu stops with \"Permission denied\" at their "
            "every start (chmod a+r, or --group for a file zmenu-cfg makes)");
  }

  // The wider right hides the narrower: mode 0666 is reported for every user and not again for the
  // group. what starts with a verb because it follows both "and so" and "may".
  void writers(const PathFacts& facts, const std::string& file, const std::string& what) {
    if (!facts.mode || facts.type != Type::file) return;
    if (*facts.mode & others_write) {
      add(Kind::others_write, file, "every user may write it, and so " + what);
    } else if (*facts.mode & group_write) {
      add(Kind::group_writes, file,
          "the members of group " + platform::group_name(facts.gid) + " may " + what + "; it belongs to one user (" +
              platform::user_name(facts.uid) +
              "), and each member's save makes it that member's, keeping its group and mode");
    }
  }

  // A lock file every save refuses holds every save up: zmenu's and zmenu-cfg's.
  void lock_file(const PathFacts& facts, const std::string& file) {
    const std::string lock_path = platform::lock_file_of(file);
    const PathFacts lock = probe_.facts(lock_path);
    if (lock.type == Type::missing || !facts.mode || facts.type != Type::file) return;
    // This text stands for a lock that is a directory or the like. For a plain file
    // lock_file_fault replaces it, judging by owner, group and mode of both files, and an empty
    // result means no finding.
    std::optional<std::string> fault = "it is not a plain file";
    if (lock.type == Type::file && lock.mode)
      fault = platform::lock_file_fault({facts.uid, facts.gid, *facts.mode}, {lock.uid, lock.gid, *lock.mode});
    if (fault)
      add(Kind::lock_file_refused, lock_path,
          "every save of " + file + " refuses this lock file, which is not one a save makes: " + *fault + "; " +
              platform::lock_file_mend(lock_path));
  }

  void directory(const PathFacts& dir) {
    if (!dir.mode || dir.type != Type::directory) return;
    const std::string name = directory_ == "." ? "the menu directory" : "the menu directory " + directory_;
    // The sticky bit decides how far a writable directory reaches. At 0777 anyone may rename
    // another file over menu.cfg; at 1777 only the owner of the file or directory, or root, may
    // replace it, so others can just add files that are missing.
    if ((*dir.mode & others_write) && !(*dir.mode & sticky)) {
      add(Kind::shared_directory, directory_,
          "every user may write " + name + ", and so replace menu.cfg and menuio.dat: the menus and the password");
    } else if (*dir.mode & others_write) {
      add(Kind::shared_directory, directory_,
          "every user may add files to " + name + ": a missing menu.cfg or menuio.dat can be made by anyone");
    } else if (*dir.mode & group_write) {
      add(Kind::group_writes, directory_,
          "the members of group " + platform::group_name(dir.gid) + " may replace menu.cfg and menuio.dat in " + name);
    }
  }

  // The entries as the loop runs them, each warning on its item's line.
  void entries() {
    const Interpreter rules = probe_.interpreter();
    SearchPath search = probe_.users_path();
    if (search_path_) search = {.path = *search_path_, .extensions = search.extensions, .source = "--path"};
    report_.search_path = search.path + " (" + search.source + ")";
    std::vector<Finding> found;
    for (int item = 1; item <= config::item_count; ++item) {
      const config::ItemPlace place = config::item_place(item);
      if (place.field != config::ItemPlace::Field::entry_program) continue;
      const std::string& program = report_.items[static_cast<std::size_t>(item - 1)];
      if (config::trimmed(program).empty()) continue;
      // An entry's directory is the item entry_count places before its program, so both belong to
      // the same menu and entry.
      const int path_item = item - config::entry_count;
      const std::string path = as_system_text(report_.items[static_cast<std::size_t>(path_item - 1)]);
      const std::optional<std::string> where = entry_directory(rules, path, directory_);
      // With no such directory the program is not started, so the checks on it are skipped and the
      // finding goes on the directory's own line.
      if (where && probe_.facts(*where).type != Type::directory) {
        found.push_back(
            finding(Kind::missing_directory,
                    "the directory '" + path + "' of " + describe_entry(place) + " does not exist: nothing is run",
                    line_of(path_item)));
        continue;
      }
      if (rules == Interpreter::posix_shell) commands_run(as_system_text(program), place, found, item);
      const auto is_program = [&](const std::string& file) {
        const PathFacts facts = probe_.facts(file);
        return facts.type == Type::file && facts.executable;
      };
      const ProgramLookup lookup = look_up_program(rules, as_system_text(program), where, search, is_program);
      if (lookup.outcome == ProgramLookup::Outcome::not_a_program) {
        found.push_back(finding(Kind::program_not_found,
                                "the program '" + lookup.word + "' of " + describe_entry(place) + " is not " +
                                    (rules == Interpreter::cmd ? "a program" : "an executable file"),
                                line_of(item)));
      } else if (lookup.outcome == ProgramLookup::Outcome::not_on_path) {
        found.push_back(finding(Kind::program_not_found,
                                "the program '" + lookup.word + "' of " + describe_entry(place) + " is " +
                                    (rules == Interpreter::cmd ? "neither in its folder nor" : "not") + " on PATH",
                                line_of(item)));
      }
    }
    // The list is not yet in line order: a missing directory carries the line of its path item,
    // the others that of the program item, which in_file_order sorts out.
    report_.findings.insert(report_.findings.end(), found.begin(), found.end());
  }

  // Leaves file unset, which marks the finding as one on menu.cfg and lets in_file_order sort it.
  static Finding finding(Kind kind, std::string message, long line) {
    return Finding{kind, severity_of(kind), line, 1, std::move(message)};
  }

  static std::string describe_entry(const config::ItemPlace& place) {
    return "menu " + std::to_string(place.number) + " entry " + std::to_string(place.entry);
  }

  long line_of(int item) const { return report_.item_lines[static_cast<std::size_t>(item - 1)]; }

  // Each program of the line that runs commands of its user's choosing.
  void commands_run(const std::string& program, const config::ItemPlace& place, std::vector<Finding>& found,
                    int item) const {
    for (const std::string& started : line_programs(program)) {
      const CommandProgram* row = command_program(started, program);
      if (row == nullptr) continue;
      found.push_back(
          finding(Kind::runs_commands,
                  describe_entry(place) + " runs '" + started +
                      "', which runs commands whatever the loop's environment says (" + std::string(row->how) +
                      "): under --disable=shell it gives its user a shell" +
                      (row->restricted.empty() ? "" : "; its restricted form is " + std::string(row->restricted)),
                  line_of(item)));
    }
  }

  platform::FileSystem& files_;
  SettingProbe& probe_;
  const std::string& menu_cfg_;
  // directory_ must stay declared before password_file_, whose initialiser uses it: members are
  // initialised in this order.
  const std::string directory_;
  const std::string password_file_;
  CheckReport& report_;
  const std::optional<std::string>& search_path_;
};

}  // namespace

// report must already hold the items and item_lines of menu_cfg, as entries reads both by item
// number.
void check_setting(platform::FileSystem& files, SettingProbe& probe, const std::string& menu_cfg, CheckReport& report,
                   const std::optional<std::string>& search_path) {
  SettingCheck(files, probe, menu_cfg, report, search_path).run();
}

}  // namespace cfgtool
