/*
 * Answers the account check from the running system: the user database, the file system and sshd's
 * own reading of its configuration. Failed lookups come back as empty or fallback values, and
 * sshd's failure as an unanswered SshdAnswer with the reason. The longest path is sshd_settings,
 * which forks a child that becomes sshd -T, reads its output through a pipe to the end and only
 * then collects its exit status.
 */
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "cfgtool/account_check.hpp"

namespace cfgtool {

namespace {

// Where Debian's sshd is, else the one on PATH.
constexpr const char* installed_sshd = "/usr/sbin/sshd";

class SystemAccountProbe final : public AccountProbe {
 public:
  std::optional<Account> account(const std::string& name) override {
    // getpwnam_r puts the strings of the entry into this buffer, so they are copied into the
    // Account before it goes out of scope. A return of 0 with a null result means no such user; an
    // error is treated the same way.
    std::array<char, 16384> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
      return std::nullopt;
    Account account{.name = name,
                    .uid = entry.pw_uid,
                    .groups = {},
                    .home = entry.pw_dir != nullptr ? entry.pw_dir : "",
                    .shell = entry.pw_shell != nullptr ? entry.pw_shell : ""};
    // getgrouplist takes the capacity in count and leaves the number of groups there. If 64 are
    // too few it fails with the needed number, and the second call has room for it.
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (::getgrouplist(name.c_str(), entry.pw_gid, groups.data(), &count) < 0) {
      groups.resize(static_cast<std::size_t>(count));
      if (::getgrouplist(name.c_str(), entry.pw_gid, groups.data(), &count) < 0) count = 0;
    }
    groups.resize(static_cast<std::size_t>(count));
    account.groups.assign(groups.begin(), groups.end());
    // The list is never returned empty: when the groups cannot be had, the primary group still
    // counts.
    if (account.groups.empty()) account.groups.push_back(entry.pw_gid);
    return account;
  }

  PathFacts facts(const std::string& path) override { return paths_->facts(path); }

  std::string resolved(const std::string& path) override {
    // With a null buffer realpath allocates the result, which has to be freed here.
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return path;
    std::string out(real);
    std::free(real);
    return out;
  }

  std::string file_start(const std::string& path) override {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, and O_NOCTTY
    // keeps a terminal from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return {};
    std::array<char, 4096> start{};
    const ssize_t n = ::read(fd, start.data(), start.size());
    ::close(fd);
    return n <= 0 ? std::string() : std::string(start.data(), static_cast<std::size_t>(n));
  }

  // sshd -T -C, run without a shell; its output and errors come back together.
  SshdAnswer sshd_settings(const SshdQuery& query) override {
    const std::string connection = "user=" + query.user + ",host=" + query.address + ",addr=" + query.address;
    std::vector<std::string> words = {"sshd", "-T", "-C", connection};
    if (!query.config.empty()) words.insert(words.end(), {"-f", query.config});
    std::vector<char*> argv;
    // These pointers lead into the strings of words, which must not change from here on. The list
    // is built before the fork, so the child has nothing to allocate.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int out[2];
    // Both ends close on exec, but the copies dup2 makes in the child do not, so sshd keeps only
    // its standard output and error on the pipe.
    if (::pipe2(out, O_CLOEXEC) != 0) return {false, std::strerror(errno)};
    const pid_t child = ::fork();
    if (child < 0) {
      ::close(out[0]);
      ::close(out[1]);
      return {false, std::strerror(errno)};
    }
    // The exec calls return only on failure, so the second is tried when the first path does not
    // work, and the message goes into the pipe when neither does. _exit leaves without flushing
    // stdio buffers copied from the parent.
    if (child == 0) {
      const int null = ::open("/dev/null", O_RDONLY);
      if (null >= 0) ::dup2(null, STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(out[1], STDERR_FILENO);
      ::execv(installed_sshd, argv.data());
      ::execvp("sshd", argv.data());
      const char* message = "sshd is not installed\n";
      (void)!::write(STDOUT_FILENO, message, std::strlen(message));
      ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    std::array<char, 4096> chunk{};
    // The parent has closed its own write end, without which read would never report the end.
    // Reading before waiting matters too: a child that fills the pipe would block, and waitpid
    // with it.
    for (;;) {
      const ssize_t n = ::read(out[0], chunk.data(), chunk.size());
      if (n > 0) {
        text.append(chunk.data(), static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Output counts as settings only after exit status 0. Otherwise the last line becomes the
    // reason: "a\nb\n" gives "b".
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {true, text};
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const std::size_t last_line = text.rfind('\n');
    return {false, text.empty() ? "sshd failed" : text.substr(last_line == std::string::npos ? 0 : last_line + 1)};
  }

 private:
  std::unique_ptr<SettingProbe> paths_ = system_probe();
};

}  // namespace

std::unique_ptr<AccountProbe> system_account_probe() { return std::make_unique<SystemAccountProbe>(); }

}  // namespace cfgtool
