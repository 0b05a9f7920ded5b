/*
 * Judges whether an account keeps its user inside the menu, and words the result for the command
 * line. menu_programs draws the programs out of a checked menu file, check_account looks the user
 * up and hands both to AccountCheck, and format_account and account_holds turn its findings into
 * text and a verdict. What is known of the system (file facts, resolved links, sshd's settings)
 * comes in through AccountProbe. The checks inside AccountCheck share one list of findings and a
 * flag that the login shell check sets for the later sshd check, so their order matters. Both
 * tables are verified at compile time and looked up by a program's file name.
 */
#include "cfgtool/account_check.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>

#include "cfgtool/codepage.hpp"
#include "cfgtool/commands.hpp"
#include "config/menu_config.hpp"
#include "config/text.hpp"

namespace cfgtool {

namespace {

using Severity = Finding::Severity;
using Type = PathFacts::Type;

// Octal mode bits as POSIX lays them out. A mode of 01777 has all three set, 0755 has none of
// them, and 0775 has group_write alone.
constexpr unsigned group_write = 0020;
constexpr unsigned others_write = 0002;
constexpr unsigned sticky = 01000;

// What a login shell does with the "-c COMMAND" sshd gives it for a forced
// command: the start-up files in the home it reads first (blank-separated),
// or that it refuses every command.
struct LoginShell {
  // Compared with the last path component after links are followed, so a shell of /bin/sh that
  // links to dash is found as "dash".
  std::string_view name;   // the file name of the program, links resolved
  std::string_view reads;  // start-up files read before the command, relative to the home
  // A row with this set is reported as such and its start-up files are never looked at, which is
  // why the static_assert wants reads to be empty there.
  bool refuses = false;    // runs no command at all, the forced one neither
};

// Debian's bash reads ~/.bashrc when sshd starts it, even for -c; dash and
// posh read nothing unless interactive.
constexpr std::array<LoginShell, 12> login_shells = {{
    {.name = "bash", .reads = ".bashrc"},
    {.name = "csh", .reads = ".cshrc"},
    {.name = "dash", .reads = ""},
    {.name = "false", .reads = "", .refuses = true},
    {.name = "fish", .reads = ".config/fish/config.fish"},
    {.name = "nologin", .reads = "", .refuses = true},
    {.name = "posh", .reads = ""},
    {.name = "rbash", .reads = ".bashrc"},
    {.name = "tcsh", .reads = ".tcshrc .cshrc"},
    {.name = "zmenu-loop", .reads = ""},
    {.name = "zsh", .reads = ".zshenv"},
    {.name = "zsh5", .reads = ".zshenv"},
}};

// The start-up files in the home that programs of a menu read, and what a
// line there does.
struct StartupFiles {
  // Compared whole with the file name of a menu entry's program, without following links:
  // /usr/bin/vim and vim both find the row "vim".
  std::string_view program;
  std::string_view files;  // blank-separated, relative to the home
  std::string_view does;
};

// Adding a row means raising the count too. A count larger than the rows leaves an empty name at
// the end, which fails the order test below and so does not compile.
constexpr std::array<StartupFiles, 18> startup_files = {{
    {"emacs", ".emacs .emacs.d/init.el .config/emacs/init.el", "its Lisp runs programs"},
    {"gdb", ".gdbinit .config/gdb/gdbinit", "shell runs a command"},
    {"git", ".gitconfig .config/git/config", "core.pager, core.fsmonitor and aliases with ! run commands"},
    {"less", ".lesskey .config/lesskey", "its #env section sets SHELL, LESSOPEN and less's other variables"},
    {"lftp", ".lftprc .lftp/rc .config/lftp/rc", "! runs a command"},
    {"mc", ".config/mc/ini .config/mc/menu", "its user menu runs commands"},
    {"mutt", ".muttrc .mutt/muttrc .mailcap", "its commands and mailcap entries run programs"},
    {"mysql", ".my.cnf", "pager and other settings run commands"},
    {"nano", ".nanorc .config/nano/nanorc", "a speller runs a command"},
    {"psql", ".psqlrc", "\\! runs a command"},
    {"screen", ".screenrc", "it opens a shell"},
    {"sqlite3", ".sqliterc", ".shell runs a command"},
    {"ssh", ".ssh/config", "ProxyCommand and LocalCommand run commands"},
    {"tmux", ".tmux.conf .config/tmux/tmux.conf", "run-shell runs a command"},
    {"top", ".toprc .config/procps/toprc", "a pipe entry, which its Y command opens, runs a command"},
    {"vi", ".exrc .vimrc .vim/vimrc", "its commands run one (:!)"},
    {"view", ".exrc .vimrc .vim/vimrc", "its commands run one (:!)"},
    {"vim", ".exrc .vimrc .vim/vimrc", "its commands run one (:!)"},
}};

// The strict comparison does two jobs: it keeps the tables in order and rules out a name given
// twice, of which row_named would return just the first.
static_assert(
    [] {
      for (std::size_t i = 1; i < login_shells.size(); ++i)
        if (!(login_shells[i - 1].name < login_shells[i].name)) return false;
      for (std::size_t i = 1; i < startup_files.size(); ++i)
        if (!(startup_files[i - 1].program < startup_files[i].program)) return false;
      for (const LoginShell& shell : login_shells)
        if (shell.refuses && !shell.reads.empty()) return false;
      // The paths are appended to the home with a slash between, so an absolute one would end up
      // meaning a file below the home.
      for (const StartupFiles& row : startup_files)
        if (row.files.empty() || row.does.empty() || row.files.starts_with('/')) return false;
      return true;
    }(),
    "both tables sorted by name, names unique, files relative to the home, and a shell that refuses reads nothing");

// Walks the rows from the front and compares the member that name points to, so one function
// serves both tables. The result points into the table passed in, or is null when no row matches;
// callers must test it.
template <typename Row, std::size_t size>
const Row* row_named(const std::array<Row, size>& rows, std::string_view Row::*name, std::string_view wanted) {
  const auto found = std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.*name == wanted; });
  return found == rows.end() ? nullptr : &*found;
}

// Splits at runs of blanks and tabs; an empty or blank list gives no words. The words are views
// into the caller's text, so that text must outlive them: pass a named string, not a temporary
// one.
std::vector<std::string_view> words_of(std::string_view list) {
  std::vector<std::string_view> words;
  for (std::size_t at = 0; at < list.size();) {
    at = list.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) break;
    // With no blank after the last word find_first_of gives npos, which min brings down to the end
    // of the text.
    const std::size_t end = std::min(list.find_first_of(" \t", at), list.size());
    words.push_back(list.substr(at, end - at));
    at = end;
  }
  return words;
}

std::string file_name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Gives "/etc" for "/etc/passwd", "/" for "/etc" and "." for a name without a slash. "/" and "."
// are their own parents, and may_change relies on that to stop climbing.
std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Puts last_separator before the last text and a comma before the others: a, b, c with " and "
// gives "a, b and c", two texts give "a and b", and one text stands alone.
std::string joined(const std::vector<std::string>& texts, const std::string& last_separator) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += i + 1 == texts.size() ? last_separator : ", ";
    out += texts[i];
  }
  return out;
}

// The slash in the second test makes the whole file name count: /usr/bin/zmenu-loop matches,
// my-zmenu-loop does not.
bool names_loop(std::string_view word) { return word == "zmenu-loop" || word.ends_with("/zmenu-loop"); }

// True when one of the words turns the loop's shell off (--disable=all or a list with shell).
bool turns_shell_off(const std::vector<std::string_view>& words) {
  constexpr std::string_view option = "--disable=";
  return std::any_of(words.begin(), words.end(), [&](std::string_view word) {
    if (!word.starts_with(option)) return false;
    std::string list(word.substr(option.size()));
    // Commas become blanks so that words_of can split the list. --disable=x,shell turns into "x
    // shell" and matches on its second item, while --disable=shells matches nothing because items
    // are compared whole.
    std::replace(list.begin(), list.end(), ',', ' ');
    const std::vector<std::string_view> items = words_of(list);
    return std::any_of(items.begin(), items.end(), [](std::string_view i) { return i == "all" || i == "shell"; });
  });
}

// sshd -T's lines as key and value.
std::map<std::string, std::string> settings_of(const std::string& text) {
  std::map<std::string, std::string> settings;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    // Steps over the newline. After a last line without one, at ends up past the size and the loop
    // stops.
    at = end + 1;
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    // The value is the rest of the line after the first blank, so a forcecommand keeps its
    // arguments. emplace leaves an existing key alone: the first of two lines with the same key
    // counts.
    settings.emplace(line.substr(0, blank), line.substr(blank + 1));
  }
  return settings;
}

// One run over one account. It keeps references to the probe, query, account and programs, so
// these must outlive it; check_account builds it and runs it within a single expression.
class AccountCheck {
 public:
  AccountCheck(AccountProbe& probe, const SshdQuery& query, const Account& account,
               const std::vector<MenuProgram>& programs)
      : probe_(probe), query_(query), account_(account), programs_(programs) {}

  // login_shell must come before sshd, because it sets locked_wrapper_, on which forced_command
  // bases its verdict. The findings are moved out, so an object is good for one run. They come out
  // in the order of these calls.
  std::vector<AccountFinding> run() {
    login_shell();
    home();
    sshd();
    menu_startup_files();
    return std::move(findings_);
  }

 private:
  void add(Severity severity, std::string message, std::string mend) {
    findings_.push_back(AccountFinding{severity, std::move(message), std::move(mend)});
  }

  std::string in_home(std::string_view relative) const {
    // A home of "/" is dropped before the slash is added, which gives /.bashrc and not //.bashrc.
    return (account_.home == "/" ? "" : account_.home) + "/" + std::string(relative);
  }
  static std::string shown_in_home(std::string_view relative) { return "~/" + std::string(relative); }

  // True when the user may write into what the facts are of: its owner may
  // give themself the right.
  bool writes(const PathFacts& facts) const {
    if (account_.uid == 0 || facts.uid == account_.uid) return true;
    // When the probe gives no mode, 0 stands in: neither others nor the group then count as able
    // to write, and just root or the owner do.
    const unsigned mode = facts.mode.value_or(0);
    if (mode & others_write) return true;
    return (mode & group_write) &&
           std::find(account_.groups.begin(), account_.groups.end(), facts.gid) != account_.groups.end();
  }

  // True when the user may change what the path holds: write the file, or
  // make or replace it in its directory (a missing directory they could
  // make). A sticky directory lets none but a file's owner replace it.
  bool may_change(const std::string& path, int depth = 0) {
    // Take ~/.config/fish/config.fish when ~/.config does not exist. The file and its directory
    // are missing, so the question moves up to ~/.config/fish, then to ~/.config, whose parent is
    // the home. If the user may write the home the answer is true, since they could make the whole
    // chain.
    const PathFacts facts = probe_.facts(path);
    if (facts.type != Type::missing && writes(facts)) return true;
    const std::string parent = parent_of(path);
    // Ends the climb at "/" or ".", whose parent is the path itself, and after 64 levels in any
    // case.
    if (parent == path || depth > 64) return false;
    const PathFacts directory = probe_.facts(parent);
    if (directory.type == Type::missing) return may_change(parent, depth + 1);
    if (directory.type != Type::directory || !writes(directory)) return false;
    if (facts.type == Type::missing) return true;
    // Reached for an existing file the user cannot write, in a directory they can. Replacing it by
    // a new file is enough to change it, unless the directory is sticky: a file of root's in
    // root's 01777 directory gives false.
    return !(directory.mode.value_or(0) & sticky) || facts.uid == account_.uid;
  }

  // The shell to name in a mend: /bin/sh where it is dash, else dash itself.
  std::string quiet_shell() {
    if (file_name_of(probe_.resolved("/bin/sh")) == "dash") return "/bin/sh";
    return "/bin/dash";
  }

  void login_shell() {
    // An empty shell field means /bin/sh, as passwd(5) has it. The conditional makes a temporary
    // string, which the const reference keeps alive to the end of the function.
    const std::string& shell = account_.shell.empty() ? std::string("/bin/sh") : account_.shell;
    const std::string mend = "usermod -s " + quiet_shell() + " " + account_.name;
    // No return after this finding: what the shell reads before the command is a separate question
    // and still gets its answer below.
    if (may_change(shell)) {
      add(Severity::error,
          "the login shell " + shell + " is " + account_.name +
              "'s to change, and sshd runs the forced command with it",
          "chown root: " + shell + " && chmod go-w " + shell + ", or " + mend);
    }
    // The table holds the names of real programs, so links are followed first. Later messages use
    // what, which keeps the name the account gives.
    std::string program = probe_.resolved(shell);
    std::string what = "the login shell " + shell;
    // A script runs with the interpreter of its first line.
    const std::string start = probe_.file_start(program);
    const std::string first = start.substr(0, start.find('\n'));
    if (first.starts_with("#!")) {
      // The wrapper of the manual: a script that runs the loop with the shell turned off.
      const std::vector<std::string_view> words = words_of(start);
      // Looks at the words of the script's start and not just its first line, since the line that
      // runs the loop comes after the "#!" one. Both a word naming the loop and one turning its
      // shell off are needed.
      locked_wrapper_ = std::any_of(words.begin(), words.end(), names_loop) && turns_shell_off(words);
      // Skipping the "#!" and splitting into words also handles a blank after it: "#! /bin/sh -e"
      // gives /bin/sh. The interpreter then takes the script's place in the table lookup. With
      // nothing after "#!" the script's own name is looked up.
      const std::vector<std::string_view> shebang = words_of(std::string_view(first).substr(2));
      if (!shebang.empty()) {
        const std::string interpreter(shebang[0]);
        what = "the login shell " + shell + " (a script run by " + interpreter + ")";
        program = probe_.resolved(interpreter);
      }
    }
    const LoginShell* row = row_named(login_shells, &LoginShell::name, file_name_of(program));
    // A shell without a row is a warning and not an error: nothing is known against it, but
    // nothing can be concluded about its start-up files either.
    if (row == nullptr) {
      add(Severity::warning,
          what + " is not one zmenu-cfg knows: what it reads before sshd's forced command, and whether " +
              account_.name + " may change that, is not checked",
          mend + " (dash reads nothing before a command)");
      return;
    }
    if (row->refuses) {
      add(Severity::warning,
          what + " refuses every command, so sshd's forced command does not run either: " + account_.name +
              " cannot log in to the menu",
          mend);
      return;
    }
    // Two lists, because the message names what the shell reads as well as the part the user may
    // write. For tcsh with just ~/.cshrc writable, it says the shell reads ~/.tcshrc and ~/.cshrc
    // and that the user may write ~/.cshrc.
    std::vector<std::string> writable;
    std::vector<std::string> read;
    for (const std::string_view file : words_of(row->reads)) {
      read.push_back(shown_in_home(file));
      if (may_change(in_home(file))) writable.push_back(shown_in_home(file));
    }
    // A shell such as dash, which has no start-up files in its row, ends here without a finding.
    if (read.empty()) return;
    if (!writable.empty()) {
      add(Severity::error,
          what + " reads " + joined(read, " and ") + " before sshd's forced command, and " + account_.name +
              " may write " + joined(writable, " and ") +
              ": a line there runs before the menu (exec bash -i is a shell)",
          mend);
    } else {
      // Still a warning when the user cannot write the files now, since the menu then depends on
      // their permissions staying as they are.
      add(Severity::warning,
          what + " reads " + joined(read, " and ") + " before sshd's forced command: whoever may change " +
              (read.size() == 1 ? "it" : "them") + " runs commands as " + account_.name,
          mend);
    }
  }

  void home() {
    // An empty home has to stop here: parent_of would turn it into ".", and the answer would be
    // about the working directory.
    if (account_.home.empty()) return;
    if (!may_change(account_.home)) return;
    add(Severity::error,
        account_.name + " may write the home " + account_.home +
            ": they can make the start-up files their login shell and the menu's programs read, and ~/.ssh/rc, "
            "whatever the menu allows (an editor or a download is enough)",
        "chown root: " + account_.home + " && chmod 755 " + account_.home +
            " (and a directory of their own inside it, if they need one)");
  }

  void sshd() {
    const SshdAnswer answer = probe_.sshd_settings(query_);
    // Without an answer each setting would look absent and be judged by that, so a single warning
    // takes the place of the sshd checks. The other checks of run are not affected.
    if (!answer.answered) {
      add(Severity::warning,
          "sshd -T could not be asked (" + answer.text + "): ForceCommand, PermitUserRC and forwarding are not checked",
          "run zmenu-cfg check --user as root, or name the server's configuration with --sshd-config");
      return;
    }
    std::map<std::string, std::string> settings = settings_of(answer.text);
    // An absent key reads as an empty string. Each test below decides for itself what that means.
    const auto value = [&](const std::string& key) {
      const auto found = settings.find(key);
      return found == settings.end() ? std::string() : found->second;
    };
    forced_command(value("forcecommand"));
    // Anything but "no" counts as on, an absent key included. The finding also needs a user who
    // can write or create the file.
    if (value("permituserrc") != "no" && may_change(in_home(".ssh/rc"))) {
      add(Severity::error, "sshd runs ~/.ssh/rc before the forced command, and " + account_.name + " may write it",
          "PermitUserRC no (in the Match block of the menu's users)");
    }
    // DisableForwarding yes overrides the separate forwarding options, so these are looked at just
    // when it is not set.
    if (value("disableforwarding") != "yes") {
      std::vector<std::string> open;
      // These two take more values than yes and no, such as "local" or "remote", so every value
      // except "no" counts as open. An absent key is passed over. The two options in the next loop
      // count as open with "yes" alone.
      for (const char* key : {"allowtcpforwarding", "allowstreamlocalforwarding"})
        if (const std::string v = value(key); !v.empty() && v != "no") open.push_back(std::string(key) + " " + v);
      for (const char* key : {"allowagentforwarding", "x11forwarding"})
        if (value(key) == "yes") open.push_back(std::string(key) + " yes");
      if (!open.empty()) {
        add(Severity::error,
            "sshd lets " + account_.name + " forward past the menu (" + joined(open, ", ") +
                "): the host's ports and sockets are reached without it",
            "DisableForwarding yes (in the Match block of the menu's users)");
      }
    }
    // Outside the DisableForwarding test, so a tunnel is reported whatever that option says.
    // Values such as "point-to-point" count as well as "yes".
    if (const std::string tunnel = value("permittunnel"); !tunnel.empty() && tunnel != "no") {
      add(Severity::error, "sshd lets " + account_.name + " open a tunnel device (permittunnel " + tunnel + ")",
          "PermitTunnel no (in the Match block of the menu's users)");
    }
    // The option may also hold a pattern of variable names, so any value other than "no" is
    // reported.
    if (const std::string environment = value("permituserenvironment"); !environment.empty() && environment != "no") {
      add(Severity::error,
          "sshd takes the environment from ~/.ssh/environment (permituserenvironment " + environment +
              "): it sets the loop's SHELL, PATH and LD_PRELOAD",
          "PermitUserEnvironment no");
    }
  }

  // Weighs sshd's command together with the kind of login shell. A wrapper that already locks the
  // loop down needs no forced command for a plain login, and cannot run one; a common shell
  // depends on it. Hence no command is a warning with the wrapper and an error without it.
  void forced_command(const std::string& command) {
    const std::string mend = "ForceCommand zmenu-loop --disable=all MENU-DIRECTORY (in a Match block for " +
                             account_.name + " or their group)";
    const std::string shell_mend = "usermod -s " + quiet_shell() + " " + account_.name;
    const bool none = command.empty() || command == "none";
    if (none && locked_wrapper_) {
      add(Severity::warning,
          "sshd forces no command on " + account_.name + ": the login shell " + account_.shell +
              " runs the loop locked down and refuses commands, but sftp through sshd's internal-sftp needs none",
          mend + ", and " + shell_mend);
      return;
    }
    if (none) {
      add(Severity::error,
          "sshd forces no command on " + account_.name + ": ssh host COMMAND runs the COMMAND with the login shell",
          mend);
      return;
    }
    // Does not return: the mend gives the user a common shell, and from then on the forced command
    // is what holds them, so it is checked as well.
    if (locked_wrapper_) {
      add(Severity::error,
          "the login shell " + account_.shell + " refuses every command, sshd's forced one too: " + account_.name +
              " cannot log in to the menu",
          shell_mend);
    }
    const std::vector<std::string_view> words = words_of(command);
    // The loop may be any word of the command, so one started through another program is found
    // too. Without it the function returns, because --disable says nothing about a different
    // program.
    if (!std::any_of(words.begin(), words.end(), names_loop)) {
      add(Severity::warning, "sshd's forced command for " + account_.name + " is not zmenu-loop: " + command, mend);
      return;
    }
    if (!turns_shell_off(words)) {
      add(Severity::error,
          "sshd's forced command leaves the menu's shell on (no --disable=shell or --disable=all): " + command, mend);
    }
  }

  void menu_startup_files() {
    std::vector<std::string> seen;
    for (const MenuProgram& entry : programs_) {
      const std::string name = file_name_of(entry.program);
      const StartupFiles* row = row_named(startup_files, &StartupFiles::program, name);
      // Each program name is reported once, for the first entry that runs it: with vim in entries
      // 2 and 5, entry 2 is named. The name is noted before its files are checked, so a program
      // without writable files is not checked again either.
      if (row == nullptr || std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
      seen.push_back(name);
      std::vector<std::string> writable;
      for (const std::string_view file : words_of(row->files))
        if (may_change(in_home(file))) writable.push_back(shown_in_home(file));
      if (writable.empty()) continue;
      add(Severity::error,
          entry.entry + " runs " + name + ", which reads " + joined(writable, " and ") + " (" + std::string(row->does) +
              "), and " + account_.name + " may write " + (writable.size() == 1 ? "it" : "them"),
          "a home " + account_.name + " cannot write (above), with these files root's or absent");
    }
  }

  AccountProbe& probe_;
  // Set in login_shell and read in forced_command; it stays false for a shell that is not a
  // script.
  bool locked_wrapper_ = false;  // the login shell is a script that runs the loop without its shell
  const SshdQuery& query_;
  const Account& account_;
  const std::vector<MenuProgram>& programs_;
  std::vector<AccountFinding> findings_;
};

}  // namespace

// Gives one MenuProgram for each program that line_programs finds, so an entry whose line runs two
// programs appears twice under the same "menu M entry E". Blank program fields add nothing.
std::vector<MenuProgram> menu_programs(const CheckReport& report) {
  std::vector<MenuProgram> programs;
  // Items are numbered from 1, as item_place expects, while the vector starts at 0; hence the item
  // - 1 below.
  for (int item = 1; item <= static_cast<int>(report.items.size()); ++item) {
    const config::ItemPlace place = config::item_place(item);
    if (place.field != config::ItemPlace::Field::entry_program) continue;
    const std::string& text = report.items[static_cast<std::size_t>(item - 1)];
    if (config::trimmed(text).empty()) continue;
    for (std::string& program : line_programs(to_utf8(text))) {
      programs.push_back(MenuProgram{"menu " + std::to_string(place.number) + " entry " + std::to_string(place.entry),
                                     std::move(program)});
    }
  }
  return programs;
}

// Throws CommandError for a malformed or unknown user, and otherwise returns the findings. An
// empty result means that none of the checks had anything to report.
std::vector<AccountFinding> check_account(AccountProbe& probe, const SshdQuery& query,
                                          const std::vector<MenuProgram>& programs) {
  // sshd's -C option describes a connection as key=value pairs with commas between, so a name
  // holding one of these characters could be read as further pairs.
  if (query.user.find_first_of(",= \t\n") != std::string::npos)
    throw CommandError("--user: '" + query.user + "' is not a user name");
  const std::optional<Account> account = probe.account(query.user);
  if (!account) throw CommandError("--user: there is no user " + query.user);
  return AccountCheck(probe, query, *account, programs).run();
}

// Writes two lines for each finding, the message and its mend, then one closing line. One error
// and two warnings close with "1 error, 2 warnings: ways out of the lock-down"; warnings alone
// close with "no way out found" and their number.
std::string format_account(const std::string& user, const std::vector<AccountFinding>& findings) {
  std::string out;
  std::array<int, 3> counts{};
  for (const AccountFinding& f : findings) {
    // Severity's numeric value is the index, and the lines below read place 0 as errors and 1 as
    // warnings. Reordering that enum would swap the totals, and a fourth value would run past the
    // array.
    ++counts[static_cast<std::size_t>(f.severity)];
    out += "user " + user + ": " + severity_name(f.severity) + ": " + f.message + "\n";
    out += "user " + user + ":   mend: " + f.mend + "\n";
  }
  auto counted = [](int n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); };
  if (counts[0] > 0) {
    out += "user " + user + ": " + counted(counts[0], "error") + ", " + counted(counts[1], "warning") +
           ": ways out of the lock-down\n";
  } else if (counts[1] > 0) {
    out += "user " + user + ": no way out found, " + counted(counts[1], "warning") + "\n";
  } else {
    out += "user " + user + ": no way out found\n";
  }
  return out;
}

// An empty list holds. Warnings count against the account just when strict is set, errors in both
// cases.
bool account_holds(const std::vector<AccountFinding>& findings, bool strict) {
  return std::none_of(findings.begin(), findings.end(), [strict](const AccountFinding& f) {
    return f.severity == Severity::error || (strict && f.severity == Severity::warning);
  });
}

}  // namespace cfgtool
