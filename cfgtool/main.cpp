// zmenu-cfg: menu.cfg and menuio.dat written, checked and changed from the
// command line. Status 0 when done, 1 when the work failed (or check found
// errors, or a password to verify is not the stored one), 2 for bad
// arguments.

#include <string.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "cfgtool/account_check.hpp"
#include "cfgtool/codepage.hpp"
#include "cfgtool/commands.hpp"
#include "cfgtool/console_output.hpp"
#include "cfgtool/document.hpp"
#include "cfgtool/password_input.hpp"
#include "cfgtool/recode.hpp"
#include "cfgtool/system_texts.hpp"
#include "cfgtool/unicode_text.hpp"
#include "cfgtool/write_log.hpp"
#include "config/menu_config.hpp"
#include "password/stored_password.hpp"
#include "platform/accounts.hpp"
#include "platform/error.hpp"
#include "platform/event_log.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/secret.hpp"

namespace {

constexpr int failed = 1;
constexpr int bad_arguments = 2;

constexpr const char* description =
    "Writes, checks and changes zmenu's menu.cfg and menuio.dat. Texts on the command line and in\n"
    "documents are UTF-8; the files hold code page 850. Every write replaces the file whole.";

void error_line(const std::string& text) { cfgtool::write_text(stderr, platform::error_report("zmenu-cfg", text)); }

std::string read_all(std::istream& in) {
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The document to import, from a file or standard input for "-", in UTF-8:
// one in UTF-16 (as PowerShell 5's > writes it) is converted, and said so.
std::string read_document(const std::string& name, const std::string& shown_name) {
  std::string bytes;
  if (name == "-") {
    bytes = read_all(std::cin);
  } else {
    platform::SystemFileSystem files;
    bytes = platform::read_file(files, name);
  }
  std::optional<cfgtool::UnicodeText> unicode;
  try {
    unicode = cfgtool::read_marked_unicode(bytes);
  } catch (const cfgtool::UnicodeFault& fault) {
    // Passed on as a CommandError, so that main's handler for it prints the message with the
    // document's name and ends with status 1.
    throw cfgtool::CommandError(shown_name + ": " + fault.message + "; nothing was written");
  }
  if (!unicode) return bytes;
  if (unicode->encoding.starts_with("UTF-16")) error_line(shown_name + ": read as " + unicode->encoding);
  return std::move(unicode->utf8);
}

bool write_out(const std::string& text) { return cfgtool::write_text(stdout, text); }

}  // namespace

int main(int argc, char** argv) {
  // The arguments in UTF-8 (on Windows they come in the ANSI code page).
  std::vector<std::string> words = platform::program_arguments(argc, argv);
  // The pointers lead into the strings of words, so words must stay alive and unchanged until
  // parsing is done. The program's own name still comes from argv[0]; words holds what follows it.
  std::vector<char*> utf8_argv{argv[0]};
  for (std::string& word : words) utf8_argv.push_back(word.data());
  argc = static_cast<int>(utf8_argv.size());
  // Added after argc is taken, because the closing null of argv isn't counted; argv is set last,
  // as push_back may move the array.
  utf8_argv.push_back(nullptr);
  argv = utf8_argv.data();
  CLI::App app(description, "zmenu-cfg");
  app.footer(cfgtool::system_texts.examples);
  app.set_version_flag("--version", "zmenu-cfg " ZMENU_VERSION);
  // Exactly one command per run. Different commands can therefore share variables such as file,
  // and get_subcommands().front() further down has an element to return.
  app.require_subcommand(1);
  app.fallthrough(false);

  std::string file;
  bool json = false;
  auto* export_command = app.add_subcommand("export", "print the configuration as TOML (or JSON) on standard output");
  export_command->add_flag("--json", json, "print JSON instead of TOML");
  export_command->add_option("menu.cfg", file, "the file (default: menu.cfg)");

  // The options of every write.
  cfgtool::WriteMode mode;
  std::string group;
  // Adds the options of a write to one command. diff is false for recode and password, which then
  // know no --diff; creates is true for import, new and password, and only these take --group. The
  // commands share one mode and one group.
  auto write_options = [&](CLI::App* command, bool diff, bool creates) {
    command->add_flag("--check", mode.dry_run, "change nothing; say whether the file would change");
    if (diff) command->add_flag("--diff", mode.diff, "show the change as a diff of the exported documents");
    if (creates) command->add_option("--group", group, cfgtool::system_texts.group_option);
  };

  std::string document_name;
  auto* import_command = app.add_subcommand("import", "make the configuration a TOML document's");
  import_command->add_option("FILE", document_name, "the TOML document, - for standard input")->required();
  import_command->add_option("menu.cfg", file, "the file (default: menu.cfg)");
  write_options(import_command, true, true);

  bool strict = false;
  auto* check_command = app.add_subcommand("check", "explain how zmenu reads the file; status 1 when not as intended");
  check_command->add_option("menu.cfg", file, "the file (default: menu.cfg)");
  check_command->add_flag("--strict", strict, "warnings fail the check too");
  cfgtool::SshdQuery account_query;
  auto* user_option = check_command->add_option(
      "--user", account_query.user,
      "check instead this account of the menu as sshd runs it: its login shell, the start-up files it and the "
      "menu's programs read, its home, and sshd's ForceCommand, PermitUserRC and forwarding");
  check_command
      ->add_option("--from", account_query.address, "with --user: the client address sshd's Match blocks are asked for")
      ->needs(user_option);
  check_command->add_option("--sshd-config", account_query.config, "with --user: the sshd configuration to ask")
      ->needs(user_option);
  std::optional<std::string> search_path;
  check_command->add_option("--path", search_path,
                            "look for the entries' programs on this PATH (default: the one the menu's users get)");

  bool force = false;
  auto* new_command = app.add_subcommand("new", "write a menu.cfg of empty menus");
  new_command->add_flag("--force", force, "replace an existing file that holds menus");
  new_command->add_option("menu.cfg", file, "the file (default: menu.cfg)");
  write_options(new_command, true, true);

  int menu = 0;
  int entry = 0;
  int line = 0;
  cfgtool::EntryTexts texts;
  std::string text;
  auto* set_command = app.add_subcommand("set", "change texts of one entry");
  // Positional arguments are taken in the order they are added: set 2 3 other.cfg means menu 2,
  // entry 3 of other.cfg. A number outside 1 to 10 is refused in parsing, with status 2, so
  // set_entry gets only numbers in range.
  set_command->add_option("MENU", menu, "the menu, 1 to 10")->required()->check(CLI::Range(1, 10));
  set_command->add_option("ENTRY", entry, "the entry, 1 to 10")->required()->check(CLI::Range(1, 10));
  set_command->add_option("menu.cfg", file, "the file (default: menu.cfg)");
  set_command->add_option("--name", texts.name, "the entry's name in the menu");
  set_command->add_option("--path", texts.path, "the directory it runs in");
  set_command->add_option("--program", texts.program, "the command it runs");
  write_options(set_command, true, false);

  auto* set_menu_command = app.add_subcommand("set-menu", "change the name of a menu");
  set_menu_command->add_option("MENU", menu, "the menu, 1 to 10")->required()->check(CLI::Range(1, 10));
  set_menu_command->add_option("NAME", text, "its new name")->required();
  set_menu_command->add_option("menu.cfg", file, "the file (default: menu.cfg)");
  write_options(set_menu_command, true, false);

  auto* set_title_command = app.add_subcommand("set-title", "change a line of the title box");
  set_title_command->add_option("LINE", line, "the line, 1 to 5")->required()->check(CLI::Range(1, 5));
  set_title_command->add_option("TEXT", text, "its new text")->required();
  set_title_command->add_option("menu.cfg", file, "the file (default: menu.cfg)");
  write_options(set_title_command, true, false);

  auto* recode_command = app.add_subcommand(
      "recode", "write a file saved in UTF-8 or UTF-16 (as Notepad or PowerShell save it) in code page 850 again");
  recode_command->add_option("FILE", file, "menu.cfg or menuio.dat (default: menu.cfg)");
  write_options(recode_command, false, false);

  std::string password_file;
  bool verify = false;
  auto* password_command =
      app.add_subcommand("password", "set the password of the editors, typed twice, or one line of standard input");
  password_command->add_option("menuio.dat", password_file, "the file (default: menuio.dat)");
  // Comes before --verify is added: excludes looks --check and --group up by name, so both must
  // exist by then. They are ruled out because verifying writes no file.
  write_options(password_command, false, true);
  password_command
      ->add_flag("--verify", verify, "read a password and end with status 0 when it is the stored one, else 1")
      ->excludes("--check")
      ->excludes("--group");

  // Given a filter, get_subcommands goes through the commands added, not those parsed, so this
  // works before parse. A first word that begins with a dash is left to CLI11, as --help and
  // --version come that way. Thrown inside the try, the error ends like CLI11's own.
  try {
    // CLI11 would call an unknown command a missing one.
    if (argc > 1 && argv[1][0] != '-' &&
        app.get_subcommands([&](CLI::App* command) { return command->check_name(argv[1]); }).empty())
      throw CLI::ExtrasError("unknown command '" + std::string(argv[1]) + "'", CLI::ExitCodes::ExtrasError);
    app.parse(argc, argv);
    // To CLI11 these are three options that may each be missing, so it would accept set 1 1 alone,
    // which asks for no change. As a ValidationError the refusal also ends with status 2.
    if (set_command->parsed() && !texts.name && !texts.path && !texts.program)
      throw CLI::ValidationError("set", "give at least one of --name, --path and --program");
  } catch (const CLI::ParseError& error) {
    // --help and --version also arrive as ParseError, with exit code 0, and app.exit prints what
    // they ask for. Anything else is an error in the arguments and ends with status 2, whatever
    // code CLI11 gives it.
    if (error.get_exit_code() == 0) return app.exit(error);
    error_line(error.what());
    std::fprintf(stderr, "Run with --help for more information.\n");
    return bad_arguments;
  }
  if (file.empty()) file = config::file_name;
  if (password_file.empty()) password_file = password::file_name;

  // A new file is for the users of the menu to read, whoever makes it.
  platform::SystemFileSystem files;
  platform::NewFileAccess access{.mode = 0644, .group = std::nullopt};
  if (!group.empty()) {
    // A text here means that --group can't be used, and it is the message to show; null lets the
    // option through.
    if (cfgtool::system_texts.group_refused != nullptr) {
      error_line(cfgtool::system_texts.group_refused);
      return bad_arguments;
    }
    // 0640 takes the read permission of 0644 from other accounts, so that only the owner and the
    // group can read a new file. A name that has no group ends the run below, before a command has
    // started.
    access = {.mode = 0640, .group = platform::group_id(group)};
    if (!access.group) {
      error_line("--group: there is no group " + group);
      return bad_arguments;
    }
  }
  files.set_new_file_access(access);

  // Who changed which file, and whether it changed, for the system log; a
  // check of a password writes nothing. Run from a menu's entry, the line
  // carries the loop's session.
  platform::SystemLog log("zmenu-cfg", platform::session_fields(platform::inherited_session_id()));
  const std::string command = app.get_subcommands().front()->get_name();
  cfgtool::WriteLog audit(log, verify ? "password --verify" : command, command == "password" ? password_file : file);
  // Says what a write did, after its diff.
  auto tell = [&](const std::string& path, const cfgtool::WriteOutcome& outcome) {
    audit.written(outcome, mode);
    write_out(outcome.diff + cfgtool::outcome_line(path, outcome, mode) + "\n");
  };
  auto fail = [&](const std::string& message) {
    error_line(message);
    audit.failed(message, mode);
    return failed;
  };
  try {
    if (export_command->parsed()) {
      const auto format = json ? cfgtool::DocumentFormat::json : cfgtool::DocumentFormat::toml;
      // Checked because the document is the whole result: on a full disk a redirected export would
      // be cut short, and status 0 would hide that.
      if (!write_out(cfgtool::export_document(files, file, format))) {
        error_line(std::string("standard output: ") + ::strerror(errno));
        return failed;
      }
    } else if (import_command->parsed()) {
      const std::string name = document_name == "-" ? std::string("<stdin>") : document_name;
      // InputError is caught here and not below because its line and column have to be shown
      // together with name. When reading or importing throws, tell isn't reached and no outcome is
      // printed.
      try {
        tell(file, cfgtool::import_document(files, read_document(document_name, name), file, mode));
      } catch (const cfgtool::InputError& error) {
        const std::vector<cfgtool::DocumentFault>& faults = error.faults();
        // One fault makes a single line that is both shown and logged, beginning for example
        // <stdin>:3:1:. With several, each gets its own line on standard error, and the log gets
        // only the closing count, such as "<stdin>: 5 faults; nothing was written".
        const bool one = faults.size() == 1;
        for (const cfgtool::DocumentFault& fault : faults) {
          const std::string shown = name + ":" + std::to_string(fault.line) + ":" + std::to_string(fault.column) +
                                    ": " + fault.message + (one ? "; nothing was written" : "");
          if (one) return fail(shown);
          error_line(shown);
        }
        return fail(name + ": " + std::to_string(faults.size()) + " faults; nothing was written");
      }
    } else if (check_command->parsed() && !account_query.user.empty()) {
      // This branch must stand before the plain check, since check_command is parsed in both
      // cases.
      const auto probe = cfgtool::system_account_probe();
      std::vector<cfgtool::MenuProgram> programs;
      std::string unread;
      // The account can be examined without the menu, so a file that can't be read leaves programs
      // empty and a note to show later instead of ending the check. The status below depends on
      // the findings and --strict, not on that note.
      try {
        programs = cfgtool::menu_programs(cfgtool::check(platform::read_file(files, file), file));
      } catch (const platform::Error& error) {
        unread = file + ": " + error.what() + ": the start-up files of the menu's programs are not checked";
      }
      const std::vector<cfgtool::AccountFinding> findings = cfgtool::check_account(*probe, account_query, programs);
      if (!unread.empty()) error_line(unread);
      write_out(cfgtool::format_account(account_query.user, findings));
      return cfgtool::account_holds(findings, strict) ? 0 : failed;
    } else if (check_command->parsed()) {
      const cfgtool::CheckReport report = cfgtool::check_file(files, *cfgtool::system_probe(), file, search_path);
      write_out(cfgtool::format(report, file));
      return report.as_intended(strict) ? 0 : failed;
    } else if (new_command->parsed()) {
      tell(file, cfgtool::new_config(files, file, force, mode));
    } else if (set_command->parsed()) {
      tell(file, cfgtool::set_entry(files, file, menu, entry, texts, mode));
    } else if (set_menu_command->parsed()) {
      tell(file, cfgtool::set_menu(files, file, menu, text, mode));
    } else if (set_title_command->parsed()) {
      tell(file, cfgtool::set_title(files, file, line, text, mode));
    } else if (recode_command->parsed()) {
      try {
        std::string was;
        const cfgtool::WriteOutcome outcome = cfgtool::recode_file(files, file, mode, was);
        if (!was.empty()) write_out(file + ": read as " + was + "\n");
        tell(file, outcome);
      } catch (const cfgtool::RecodeError& error) {
        const std::string place =
            error.line() > 0 ? ":" + std::to_string(error.line()) + ":" + std::to_string(error.column()) : "";
        error_line(file + place + ": " + error.what() + "; nothing was written");
        return failed;
      }
    } else if (password_command->parsed() && verify) {
      std::string typed = cfgtool::read_password();
      // Declared after typed and so destroyed before it: the wipe happens while the string still
      // exists, also when verify_password throws or the branch returns early.
      const platform::WipeOnExit wipe_typed(typed);
      const bool accepted = cfgtool::verify_password(files, password_file, typed);
      audit.checked(accepted);
      if (!accepted) {
        error_line(password_file + ": not the stored password");
        return failed;
      }
    } else if (password_command->parsed()) {
      std::string typed = cfgtool::read_new_password();
      const platform::WipeOnExit wipe_typed(typed);
      tell(password_file, cfgtool::set_password(files, password_file, typed, mode));
    }
  } catch (const platform::Error& error) {
    // Standard error gets the file and the hint as separate parts of the report; the log gets the
    // file in front of the message, when there is one, and no hint.
    cfgtool::write_text(stderr, platform::error_report("zmenu-cfg", error.what(), error.file(), error.hint()));
    audit.failed(error.file().empty() ? error.what() : error.file() + ": " + error.what(), mode);
    return failed;
  } catch (const cfgtool::TextError& error) {
    return fail(std::string(error.what()) + "; nothing was written");
  } catch (const cfgtool::CommandError& error) {
    return fail(error.what());
  } catch (const std::bad_alloc&) {
    return fail(platform::error_message(platform::ErrorCode::out_of_memory));
  } catch (const std::exception& error) {
    // Has to be the last handler: CommandError and bad_alloc derive from std::exception and would
    // end up here if it came first, and bad_alloc would lose its own message.
    return fail(error.what());
  }
  // Also reached when a write changed nothing and when a dry run found that it would change
  // something; callers tell these apart by the outcome line, not by the status.
  return 0;
}
