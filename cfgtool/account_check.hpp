#pragma once
// A locked-down menu's account as sshd runs it: what runs before the forced
// command, which of it and of the menu programs' start-up files the user may
// change, and what sshd lets through beside the menu.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cfgtool/check.hpp"
#include "cfgtool/setting.hpp"

namespace cfgtool {

struct Account {
  std::string name;
  unsigned uid = 0;
  std::vector<unsigned> groups;  // the primary group and every other
  std::string home;
  std::string shell;
};

// The connection sshd is asked about (sshd -T -C user=...,host=...,addr=...).
struct SshdQuery {
  std::string user;
  std::string address = "127.0.0.1";  // host and addr: what Match Address and Match Host see
  std::string config;                 // the configuration file, else sshd's own
};

// What sshd said: its settings as "key value" lines, or why it could not say.
struct SshdAnswer {
  bool answered = false;
  std::string text;
};

// The system as the account check sees it, replaced in tests.
class AccountProbe {
 public:
  virtual ~AccountProbe() = default;
  virtual std::optional<Account> account(const std::string& name) = 0;
  // What a path is, links followed.
  virtual PathFacts facts(const std::string& path) = 0;
  // The path with every link resolved, or the path as given when it cannot be.
  virtual std::string resolved(const std::string& path) = 0;
  // The file's first bytes (a script's few lines), empty when it cannot be read.
  virtual std::string file_start(const std::string& path) = 0;
  virtual SshdAnswer sshd_settings(const SshdQuery& query) = 0;
};

// The running system's; on Windows it throws CommandError, there being no sshd accounts to check.
std::unique_ptr<AccountProbe> system_account_probe();

// A program an entry of the menu starts.
struct MenuProgram {
  std::string entry;    // "menu 1 entry 3"
  std::string program;  // its file name, as the command line gives it
};

// The programs of the entries of a checked menu.cfg.
std::vector<MenuProgram> menu_programs(const CheckReport& report);

struct AccountFinding {
  Finding::Severity severity;
  std::string message;
  std::string mend;  // the line that mends it
};

// Each way out of the lock-down found for the account, with its mend; empty
// when none is found. Throws CommandError when there is no such user.
std::vector<AccountFinding> check_account(AccountProbe& probe, const SshdQuery& query,
                                          const std::vector<MenuProgram>& programs);

// The report for a person: "user ann: error: ..." and its mend per finding,
// then a summary line.
std::string format_account(const std::string& user, const std::vector<AccountFinding>& findings);

// True when no finding is an error (nor, when strict, a warning).
bool account_holds(const std::vector<AccountFinding>& findings, bool strict = false);

}  // namespace cfgtool
