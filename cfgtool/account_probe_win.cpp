#include "cfgtool/account_check.hpp"
#include "cfgtool/commands.hpp"

namespace cfgtool {

// Windows has no login shells and start-up files of this kind to check.
std::unique_ptr<AccountProbe> system_account_probe() {
  throw CommandError("--user: accounts are checked on Linux, where sshd runs the menu");
}

}  // namespace cfgtool
