/*
 * Runs one login's menu session on a POSIX system. Session::run settles the menu directory, finds
 * zmenu and makes the private directory, then loops: zmenu runs, its exit status chooses the next
 * step, and on status 0 carry_out reads the script it left and hands the program to /bin/sh. An
 * optional<int> passes control back: empty means another turn, a number is the session's exit
 * status. A hang-up is looked for after programs and prompts, so that a lost terminal ends the
 * loop. Version and single-command requests do without a Session.
 */
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "loop/charset.hpp"
#include "loop/jobs.hpp"
#include "loop/launch_script.hpp"
#include "loop/lockdown_environment.hpp"
#include "loop/private_directory.hpp"
#include "loop/session.hpp"
#include "loop/session_common.hpp"
#include "loop/shown.hpp"
#include "platform/event_log.hpp"

extern char** environ;

namespace loop {

namespace {

constexpr const char* launch_script_name = "mrun.bat";
// In bytes. A longer file is refused as a bad script, and the reading stops soon after this mark,
// so a huge file is not held in memory.
constexpr std::size_t longest_script = 64 * 1024;

// The file type matters because a directory with search permission passes the X_OK test too. stat
// follows links, so a link to a program counts.
bool executable_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The folder this program is in, physically.
std::string own_folder() {
  char path[4096];
  // readlink adds no terminating null, so the string is built from the length it returns.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string self(path, static_cast<std::size_t>(length));
  return self.substr(0, self.find_last_of('/'));
}

// zmenu beside this program, else the one on PATH; the menu's helper
// programs (format) first on the PATH of zmenu and every program.
std::string find_zmenu() {
  const std::string folder = own_folder();
  if (!folder.empty()) {
    // From /usr/bin this resolves to /usr/lib/zmenu/bin. setenv changes the loop's own
    // environment, so the copies made later for zmenu and for programs carry the new PATH, and so
    // does the search below. The buffer comes from realpath's malloc and is freed here.
    if (char* helpers = ::realpath((folder + "/../lib/zmenu/bin").c_str(), nullptr)) {
      struct stat info {};
      if (::stat(helpers, &info) == 0 && S_ISDIR(info.st_mode)) {
        const char* path = std::getenv("PATH");
        const std::string joined = std::string(helpers) + (path != nullptr ? std::string(":") + path : "");
        ::setenv("PATH", joined.c_str(), 1);
      }
      std::free(helpers);
    }
    if (executable_file(folder + "/zmenu")) return folder + "/zmenu";
  }
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    // Only absolute entries count: an empty or relative one would mean a different folder whenever
    // the current directory changes.
    if (!dir.empty() && dir[0] == '/' && executable_file(std::string(dir) + "/zmenu"))
      return std::string(dir) + "/zmenu";
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  // Nothing found still gives a name, so the result is never empty and the failure shows when the
  // program is started.
  return "zmenu";
}

std::vector<std::string> current_environment() {
  std::vector<std::string> all;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) all.emplace_back(*entry);
  return all;
}

// Each variable is first removed and then, if it has a value, added once, so no inherited
// duplicate can win over the new entry: "PAGER=more" becomes "PAGER=less", and LESSOPEN is just
// gone. The "=" in the prefix makes the match exact; without it SYSTEMD_PAGER would also remove
// the SYSTEMD_PAGERSECURE entry added before it.
std::vector<std::string> locked_down(std::vector<std::string> environment) {
  for (const EnvironmentSetting& setting : lockdown_environment()) {
    const std::string prefix = std::string(setting.name) + "=";
    std::erase_if(environment, [&prefix](const std::string& entry) { return entry.starts_with(prefix); });
    if (setting.value) environment.push_back(prefix + std::string(*setting.value));
  }
  return environment;
}

// The environment without the session's variable, and with it when an id is
// given: the programs the loop starts log the session's id, zmenu has
// --session, and an id inherited from another session reaches neither.
std::vector<std::string> in_session(std::vector<std::string> environment, const std::string& id) {
  const std::string prefix = std::string(platform::session_variable) + "=";
  std::erase_if(environment, [&prefix](const std::string& entry) { return entry.starts_with(prefix); });
  if (!id.empty()) environment.push_back(prefix + id);
  return environment;
}

// {"shell", "format"} gives "shell,format". The comma depends on the text so far, so an empty list
// at the front leaves no leading comma.
std::string joined(const std::vector<std::string>& lists) {
  std::string all;
  for (const std::string& list : lists) all += (all.empty() ? "" : ",") + list;
  return all;
}

// The port of SSH_CONNECTION ("client port server port"), when it is set.
std::string ssh_client_port() {
  const char* connection = std::getenv("SSH_CONNECTION");
  if (connection == nullptr) return {};
  const std::string_view text = connection;
  const std::size_t first = text.find(' ');
  if (first == std::string_view::npos) return {};
  // For "C 50022 S 22" the spaces are at 1 and 7, so five characters from position 2 are taken:
  // "50022". Without a second space the count is huge and substr cuts it to the rest of the text.
  return std::string(text.substr(first + 1, text.find(' ', first + 1) - first - 1));
}

platform::SystemLog session_log(const std::string& id) {
  return platform::SystemLog("zmenu-loop", platform::session_fields(id));
}

// One object serves one login, and run() is called once. It fills home_, zmenu_ and private_
// before the loop; the other methods rely on that and do not check it.
class Session {
 public:
  Session(const Options& options, bool shell_off) : options_(options), shell_off_(shell_off) {}

  int run();

 private:
  int end(int status, const std::string& message, const char* reason);
  int finish(const char* reason, int status);
  int hung_up();
  void pause();
  std::optional<int> try_again();
  std::vector<std::string> zmenu_arguments() const;
  // Carries out the launch script zmenu left; a status ends the session.
  std::optional<int> carry_out();
  std::optional<int> run_program(const std::string& program);
  void launch_failed(const char* reason, const std::string& directory, const std::string& program);
  void log(const char* event, std::initializer_list<platform::LogField> fields) {
    log_.log(platform::LogFacility::User, event, fields);
  }

  // A reference, not a copy: the Options must outlive the Session.
  const Options& options_;
  bool shell_off_;
  std::string id_ = platform::new_session_id();
  // Built from id_, so it has to stay declared after it: members are initialised in the order of
  // declaration.
  platform::SystemLog log_ = session_log(id_);
  Jobs jobs_;
  std::string home_;
  std::string charset_ = locale_charset();
  std::string zmenu_;
  // Its destructor removes the directory, so each return from the session cleans up without a call
  // of its own.
  std::optional<PrivateDirectory> private_;
};

// A status of 0 is left out of the log entry, so a session-end entry with a status field is one
// that did not end normally.
int Session::finish(const char* reason, int status) {
  if (status == 0) {
    log("session-end", {{"reason", reason}});
  } else {
    log("session-end", {{"reason", reason}, {"status", std::to_string(status)}});
  }
  return status;
}

int Session::hung_up() {
  // Called once a hang-up is known, when the number is not 0. The status follows the shell's rule
  // for signals: SIGTERM is 15 and gives 143, SIGHUP is 1 and gives 129.
  const int number = jobs_.hang_up();
  return finish(number == SIGTERM ? "sigterm" : "hangup", 128 + number);
}

// Gives a person at a terminal the time to read a message: before the menu
// covers it (Enter, Ctrl-C and Ctrl-D all go back to the menu).
void Session::pause() {
  if (!jobs_.on_terminal()) return;
  std::fputs("Press Enter to go back to the menu. ", stderr);
  std::fflush(stderr);
  if (jobs_.read_line() != Answer::Enter) std::fputs("\n", stderr);
}

// A message and the end, after the time to read it: a login does not end
// before its last message can be read.
int Session::end(int status, const std::string& message, const char* reason) {
  say(message);
  if (jobs_.on_terminal()) {
    std::fputs("Press Enter to end. ", stderr);
    std::fflush(stderr);
    if (jobs_.read_line() != Answer::Enter) std::fputs("\n", stderr);
  }
  // A hang-up during the wait takes precedence: the log then names the signal, not the reason
  // passed in.
  if (jobs_.hang_up() != 0) return hung_up();
  return finish(reason, status);
}

// After a fatal error zmenu's message is on the terminal, and an
// administrator may mend the file meanwhile: Enter tries again, Ctrl-D (or
// the end of input) ends, Ctrl-C asks again. Nothing: try again.
std::optional<int> Session::try_again() {
  // Without a terminal there is no one to press Enter, so asking again could loop forever; the
  // session ends at once.
  if (!jobs_.on_terminal()) {
    say("zmenu ended with status 255");
    return finish("zmenu-failed", 255);
  }
  for (;;) {
    std::fputs("Press Enter to try again, Ctrl-D to end. ", stderr);
    std::fflush(stderr);
    switch (jobs_.read_line()) {
      case Answer::Enter: return std::nullopt;
      // This continue belongs to the for loop, not to the switch, so the question is printed
      // again.
      case Answer::Interrupt: std::fputs("\n", stderr); continue;
      case Answer::End: std::fputs("\n", stderr); return finish("ctrl-d", 255);
      case Answer::HangUp: return hung_up();
    }
  }
}

// Needs zmenu_ and private_ to be set. Settings that were not given are left out, so zmenu's own
// defaults hold for them.
std::vector<std::string> Session::zmenu_arguments() const {
  std::vector<std::string> argv{zmenu_};
  if (!options_.disabled.empty()) argv.push_back("--disable=" + joined(options_.disabled));
  if (options_.idle_minutes > 0) argv.push_back("--idle-timeout=" + std::to_string(options_.idle_minutes));
  if (options_.still_clock) argv.emplace_back("--still-clock");
  argv.push_back("--session=" + id_);
  argv.push_back("--launch-script=" + private_->path() + "/" + launch_script_name);
  return argv;
}

void Session::launch_failed(const char* reason, const std::string& directory, const std::string& program) {
  log("launch-failed", {{"reason", reason}, {"dir", directory}, {"program", program}});
}

std::optional<int> Session::run_program(const std::string& program) {
  // The steady clock keeps the logged duration right when the system time is set while the program
  // runs.
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::string> environment = in_session(current_environment(), id_);
  if (shell_off_) environment = locked_down(std::move(environment));
  // The program text is one command line, even when it begins with "-".
  const int status = jobs_.run({"/bin/sh", "-c", "--", program}, environment);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
  log("end", {{"status", std::to_string(status)}, {"seconds", std::to_string(seconds.count())}, {"program", program}});
  // Looked at before the status, so that no message or prompt goes to a terminal that has hung up.
  // The pause below can be interrupted in the same way, hence the second look.
  if (jobs_.hang_up() != 0) return hung_up();
  if (status != 0) {
    // A program ended by a signal leaves the cursor where the ^C was echoed.
    if (status > 128 && jobs_.on_terminal()) std::fputs("\n", stderr);
    say("the program ended with status " + std::to_string(status));
    pause();
    if (jobs_.hang_up() != 0) return hung_up();
  }
  return std::nullopt;
}

// The order matters: the script is checked, read and deleted before its contents are used, then
// converted to the terminal's character set, and only then is the directory entered. A failure on
// the way goes through refuse, which returns to the menu unless a hang-up came.
std::optional<int> Session::carry_out() {
  const std::string script = private_->path() + "/" + launch_script_name;
  struct stat info {};
  // lstat looks at the link itself, so a symbolic link fails the plain-file test below even when
  // it leads to a regular file.
  if (::lstat(script.c_str(), &info) != 0) return finish("exit", 0);  // no script: Exit
  // Only a plain file of this user's is run. No one else can write it or put
  // another in its place, whatever its mode: no one else may enter the
  // private directory.
  const auto refuse = [this, &script](const std::string& why) -> std::optional<int> {
    ::unlink(script.c_str());
    say(why);
    pause();
    if (jobs_.hang_up() != 0) return hung_up();
    return std::nullopt;
  };
  if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    log("launch-failed", {{"reason", "not-plain-file"}});
    return refuse("mrun.bat is not a plain file of yours; nothing was run");
  }
  if (info.st_size == 0) return finish("exit", 0);  // the empty script is no launch either
  std::string text;
  // O_NOFOLLOW repeats the link test at the moment of opening, and O_NONBLOCK keeps the open from
  // waiting should the name be a pipe. If the open fails, text stays empty, which has no four
  // lines and is refused as a bad script.
  const int fd = ::open(script.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    char buffer[4096];
    ssize_t got = 0;
    while (text.size() <= longest_script && (got = ::read(fd, buffer, sizeof buffer)) > 0)
      text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
  }
  // Gone before its program runs: it is never run twice.
  ::unlink(script.c_str());
  const std::optional<Launch> launch = text.size() <= longest_script ? read_launch_script(text) : std::nullopt;
  if (!launch) {
    log("launch-failed", {{"reason", "bad-script"}});
    return refuse("mrun.bat is not a launch script of four lines; nothing was run");
  }
  std::string directory = launch->directory;
  std::string program = launch->program;
  // Plain ASCII needs no conversion, and with an empty charset_ the bytes are used as they stand.
  // Directory and program are converted together, so one that cannot be converted stops the
  // launch.
  if (!charset_.empty() && !(plain_ascii(directory) && plain_ascii(program))) {
    const auto directory_text = from_cp850(directory, charset_);
    const auto program_text = from_cp850(program, charset_);
    if (!directory_text || !program_text) {
      launch_failed("unconvertible", directory, program);
      // The texts are still unconverted here, so bytes above ASCII are shown as \x codes instead
      // of being sent to the terminal.
      return refuse("the entry's directory \"" + shown(directory, true) + "\" or program \"" + shown(program, true) +
                    "\" has characters that " + charset_ + " cannot hold; nothing was run");
    }
    directory = *directory_text;
    program = *program_text;
  }
  // An unset HOME becomes the empty string, for which entry_directory leaves "~" as it is.
  const char* home_variable = std::getenv("HOME");
  directory = entry_directory(directory, home_variable != nullptr ? home_variable : "");
  const bool raw = charset_.empty();
  // A relative directory is taken from the menu directory.
  if (::chdir(home_.c_str()) != 0) {
    launch_failed("menu-directory-gone", directory, program);
    return refuse("cannot go to the menu directory " + shown(home_, raw));
  }
  // A relative path is looked up from home_, since the chdir above has just gone there.
  if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    launch_failed(errno == EACCES ? "directory-forbidden" : "directory-missing", directory, program);
    if (errno == EACCES)
      return refuse("cannot change to the directory \"" + shown(directory, raw) + "\"; nothing was run");
    return refuse("the directory \"" + shown(directory, raw) + "\" does not exist; nothing was run");
  }
  // This can still fail after stat succeeded: a directory can be looked at without the permission
  // to enter it.
  if (::chdir(directory.c_str()) != 0) {
    launch_failed("directory-forbidden", directory, program);
    return refuse("cannot change to the directory \"" + shown(directory, raw) + "\"; nothing was run");
  }
  // The program inherits the directory just entered; run() goes back to home_ before zmenu starts
  // again.
  return run_program(program);
}

int Session::run() {
  const char* original = std::getenv("SSH_ORIGINAL_COMMAND");
  // Under an SSH server's forced command, "ssh host command" comes without a
  // terminal: one line says that the login is the menu's, where zmenu would
  // only say that it needs a terminal. The command asked for is never run.
  if (original != nullptr && !jobs_.on_terminal()) {
    say("this login runs the menu only, not commands (the menu needs a terminal: ssh -t)");
    log("refused", {{"command", original}});
    return 1;
  }
  std::string menu_error;
  const char* menu_reason = nullptr;
  if (!options_.menu_directory.empty() && ::chdir(options_.menu_directory.c_str()) != 0) {
    const bool forbidden = errno == EACCES;
    menu_reason = forbidden ? "menu-directory-forbidden" : "menu-directory-missing";
    menu_error = "the menu directory " + shown(options_.menu_directory) +
                 (forbidden ? " may not be entered (Permission denied)" : " does not exist");
  }
  // The directory is kept as an absolute path because the loop must find it again after a launch
  // has moved elsewhere. getcwd allocates the buffer itself, and free accepts the null of a
  // failure.
  if (menu_reason == nullptr) {
    char* here = ::getcwd(nullptr, 0);
    if (here != nullptr) home_ = here;
    std::free(here);
  }
  const std::string port = ssh_client_port();
  const std::string directory = home_.empty() ? options_.menu_directory : home_;
  const std::string disabled = options_.disabled.empty() ? "none" : joined(options_.disabled);
  if (port.empty()) {
    log("session-start", {{"dir", directory}, {"disabled", disabled}});
  } else {
    log("session-start", {{"port", port}, {"dir", directory}, {"disabled", disabled}});
  }
  // With a terminal the command asked for is only logged, and the session goes on to the menu.
  if (original != nullptr) log("refused", {{"command", original}});
  // The error found above waits until here so that session-start is in the log before the
  // session-end that end() writes.
  if (menu_reason != nullptr) return end(1, menu_error, menu_reason);
  if (home_.empty()) return end(1, "cannot find the menu directory", "menu-directory-missing");

  zmenu_ = find_zmenu();
  // emplace builds the member by a move; a plain assignment would not compile, as PrivateDirectory
  // deletes its move assignment.
  if (std::optional<PrivateDirectory> made = PrivateDirectory::make()) private_.emplace(std::move(*made));
  if (!private_)
    return end(1, "cannot make a private directory for this session: no place that only you and root can change",
               "no-private-directory");
  const std::string launch_script = private_->path() + "/" + launch_script_name;
  const std::vector<std::string> argv = zmenu_arguments();
  // Each turn starts from a known state: the directory is still the one made, and an old script is
  // deleted. Otherwise a script left by an interrupted zmenu could be taken for a new launch.
  for (;;) {
    if (!private_->unchanged())
      return end(1, "the private directory " + shown(private_->path()) + " is not the one made for this session",
                 "private-directory-changed");
    ::unlink(launch_script.c_str());
    if (::chdir(home_.c_str()) != 0)
      return end(1, "cannot go to the menu directory " + shown(home_, charset_.empty()), "menu-directory-gone");
    const int status = jobs_.run(argv, in_session(current_environment(), {}));
    if (jobs_.hang_up() != 0) return hung_up();
    // 128 plus SIGINT (2) is 130, and plus SIGQUIT (3) is 131. Neither is a choice of Exit, so the
    // menu comes back.
    if (status == 130 || status == 131) continue;  // zmenu itself was sent SIGINT or SIGQUIT
    if (status == 255) {
      if (const std::optional<int> ended = try_again()) return *ended;
      continue;
    }
    if (status == zmenu_idle_status) {
      ::unlink(launch_script.c_str());
      return finish("idle", 0);
    }
    if (status != 0)
      return end(status, "zmenu ended with status " + std::to_string(status) + "; not starting it again",
                 "zmenu-failed");
    // Only status 0 gets here; whether it meant Exit or a launch depends on the script, which
    // carry_out looks for.
    if (const std::optional<int> ended = carry_out()) return *ended;
  }
}

}  // namespace

// The Session is destroyed on return, and its private directory is removed with it.
int run_session(const Options& options, bool shell_off) {
  Session session(options, shell_off);
  return session.run();
}

int show_version() {
  const std::string zmenu = find_zmenu();
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return 1;
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  ::posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // argv takes pointers to writable characters, so the name and the option get strings of their
  // own, which live past the spawn.
  std::string program = zmenu;
  std::string option = "--version";
  char* argv[] = {program.data(), option.data(), nullptr};
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, zmenu.c_str(), &actions, nullptr, argv, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  // The parent's write end has to be closed before this reading: while it stayed open, read would
  // wait for more instead of reporting the end.
  std::string out;
  char buffer[256];
  ssize_t got = 0;
  while ((got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(got));
  ::close(pipe_ends[0]);
  int wait_status = 0;
  // If the spawn failed, child was never set, so the test of spawned must come first to skip
  // waitpid. A zmenu ended by a signal counts as not run.
  const bool ran = spawned == 0 && ::waitpid(child, &wait_status, 0) == child && WIFEXITED(wait_status) &&
                   WEXITSTATUS(wait_status) == 0;
  return print_version(std::move(out), ran, zmenu);
}

// The command must not be empty, as front() is taken; parse_options sees to that by refusing a
// bare -c.
int run_command(const Options& options, bool shell_off) {
  if (shell_off) return refuse_command(options.command.front());
  // With "echo $0", "--name" and "-x" the shell runs echo $0, where $0 is --name and $1 is -x. The
  // "--" lets a command begin with a dash.
  std::vector<std::string> words{"/bin/sh", "-c", "--"};
  words.insert(words.end(), options.command.begin(), options.command.end());
  std::vector<char*> argv;
  // These pointers lead into words, which must not change between here and execv.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  ::execv("/bin/sh", argv.data());
  // Reached only when execv fails, since on success the shell replaces this process.
  say(std::string("cannot run /bin/sh: ") + std::strerror(errno));
  return 127;
}

}  // namespace loop
