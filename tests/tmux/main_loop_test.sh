#!/usr/bin/env bash
# zmenu-loop against a stand-in zmenu that follows a plan, one step a run:
# "launch<TAB>path<TAB>program" writes the launch script and ends 0, "raw<TAB>BYTES"
# writes those bytes (printf %b), "open<TAB>MODE" a launch script of that
# mode, "link<TAB>FILE" a link to FILE as mrun.bat, "fifo" a named pipe as
# mrun.bat, "swap<TAB>DIR" puts a link to DIR in the place of the directory
# it runs in and ends as by SIGINT, "signal<TAB>NAME" sends
# itself that signal, "exit" ends 0, "fail<TAB>N" ends with status N,
# "idle" ends as zmenu's idle timeout does (status 3).
set -u
source_dir=${ZMENU_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
source "$source_dir/tests/tmux/lib.sh"
work=$(mktemp -d)
remove_work() { rm -rf "$work"; tm_cleanup; }
trap remove_work EXIT
failures=0
passes=0

check() {  # check WHAT COMMAND...
  local what=$1
  shift
  if "$@"; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    echo "FAIL: $what" >&2
  fi
}

mkdir -p "$work/bin"
cp "$ZMENU_LOOP" "$work/bin/zmenu-loop"
cat > "$work/bin/zmenu" <<'FAKE'
#!/bin/sh
# Answers --version; else logs the folder of the launch script it is given,
# that folder's mode, where it runs, where its interpreter starts and which
# COMSPEC that one sees, its other arguments, and its session.
[ "${1:-}" = --version ] && { echo "zmenu 9.9"; exit 0; }
script=mrun.bat session= others=
for argument in "$@"; do
  case $argument in
    --launch-script=*) script=${argument#*=} ;;
    --session=*) session=${argument#*=} ;;
    *) others=${others:+$others }$argument ;;
  esac
done
printf '%s|%s|%s|%s|%s|%s\n' "$(dirname "$script")" "$(stat -c %a "$(dirname "$script")")" "$(pwd)" \
  "$("${COMSPEC:-/bin/sh}" -c 'pwd; echo "${COMSPEC-unset}"' | paste -sd ' ')" "$others" "$session" >> "$FAKE_LOG"
step=$(head -n 1 "$FAKE_PLAN")
sed -i 1d "$FAKE_PLAN"
tab=$(printf '\t')
kind=${step%%"$tab"*}
rest=${step#*"$tab"}
case $kind in
  launch)
    path=${rest%%"$tab"*}
    program=${rest#*"$tab"}
    drive=$(printf '%.2s' "$path")
    printf '@ECHO OFF\r\n%s\r\ncd %s\r\n%s\r\n' "$drive" "$path" "$program" > "$script"
    exit 0 ;;
  raw) printf '%b' "$rest" > "$script"; exit 0 ;;
  open) printf '@ECHO OFF\r\n.\r\ncd .\r\ntouch ran-anyway\r\n' > "$script"; chmod "$rest" "$script"; exit 0 ;;
  link) ln -sf "$rest" "$script"; exit 0 ;;
  fifo) rm -f "$script"; mkfifo "$script"; exit 0 ;;
  swap) here=$(dirname "$script"); rm -rf "$here" && ln -s "$rest" "$here"; kill -s INT $$; exit 0 ;;
  idle) exit 3 ;;
  signal) kill -s "$rest" $$; exit 0 ;;
  fail) exit "$rest" ;;
  exit) exit 0 ;;
  *) echo "fake zmenu: plan used up" >&2; exit 99 ;;
esac
FAKE
chmod +x "$work/bin/zmenu"

# run_loop CASE PLAN-LINES...: runs the loop (with the arguments $LOOP_ARGS)
# in a fresh home, with its own XDG_RUNTIME_DIR and TMPDIR, no COMSPEC and the
# locale $LOOP_LOCALE; sets status, home, runtime, log, err.
LOOP_LOCALE=C.UTF-8
LOOP_ARGS=
run_loop() {
  local name=$1
  shift
  home="$work/$name/home"
  runtime="$work/$name/run"
  mkdir -p "$home" "$runtime" "$work/$name/tmp"
  chmod 700 "$runtime"
  printf '%s\n' "$@" > "$work/$name/plan"
  log="$work/$name/log"
  : > "$log"
  err="$work/$name/err"
  # shellcheck disable=SC2086 # LOOP_ARGS is words, split on purpose
  (cd "$home" && env -u COMSPEC LC_ALL="$LOOP_LOCALE" XDG_RUNTIME_DIR="$runtime" TMPDIR="$work/$name/tmp" \
    FAKE_PLAN="$work/$name/plan" FAKE_LOG="$log" timeout 30 "$work/bin/zmenu-loop" $LOOP_ARGS < /dev/null 2> "$err")
  status=$?
}
runs() { wc -l < "$log" | tr -d ' '; }
field() { head -n 1 "$log" | cut -d'|' -f"$1"; }  # field N of the first run's log line
T=$'\t'

# A launch into a directory whose name has blanks and shell characters; the
# CR of each line is dropped, the script is run once, zmenu starts again.
odd="$work/odd dir; \$(touch pwned) 'q' &"
mkdir -p "$odd"
run_loop launch "launch${T}${odd}${T}echo ran >> marker; pwd >> marker" "exit"
check "launch: status 0" [ "$status" -eq 0 ]
check "launch: program ran once in its directory" [ "$(cat "$odd/marker" 2>/dev/null)" = "ran"$'\n'"$odd" ]
check "launch: no shell character of the path was run" [ -z "$(find "$work" -name pwned)" ]
check "launch: zmenu ran twice" [ "$(runs)" -eq 2 ]
check "launch: no mrun.bat in the menu directory" [ ! -e "$home/mrun.bat" ]

# zmenu runs in the menu directory and writes its launch script into one
# private directory of the session under XDG_RUNTIME_DIR, mode 0700; its
# interpreter starts in the menu directory and sees the COMSPEC the loop had
# (none here). The directory is gone when the loop ends. Every start of
# zmenu has the session's one id.
private=$(field 1)
check "private: under XDG_RUNTIME_DIR" [ "${private%/*}" = "$runtime" ]
check "private: the same directory for every run" [ "$(cut -d'|' -f1 "$log" | sort -u)" = "$private" ]
check "private: mode 0700" [ "$(field 2)" = 700 ]
check "private: zmenu runs in the menu directory" [ "$(field 3)" = "$home" ]
check "private: the interpreter starts in the menu directory" [ "$(field 4)" = "$home unset" ]
check "private: removed at the end" [ ! -e "$private" ]
check "session: one id of letters and digits" [ "$(cut -d'|' -f6 "$log" | sort -u | grep -cE '^[0-9a-zA-Z]+$')" -eq 1 ]

# An XDG_RUNTIME_DIR that others may write (and not sticky) is not used;
# TMPDIR is. A COMSPEC that was set is the one the interpreter's children see.
mkdir -p "$work/shared/run" "$work/shared/home" "$work/shared/tmp"
chmod 0777 "$work/shared/run"
printf 'exit\n' > "$work/shared/plan"
: > "$work/shared/log"
(cd "$work/shared/home" && COMSPEC=/bin/sh XDG_RUNTIME_DIR="$work/shared/run" TMPDIR="$work/shared/tmp" \
  FAKE_PLAN="$work/shared/plan" FAKE_LOG="$work/shared/log" "$work/bin/zmenu-loop" < /dev/null)
check "shared runtime: status 0" [ $? -eq 0 ]
log=$work/shared/log
check "shared runtime: private directory in TMPDIR" [ "$(dirname "$(field 1)")" = "$work/shared/tmp" ]
check "shared runtime: COMSPEC kept for the interpreter's children" [ "$(field 4)" = "$work/shared/home /bin/sh" ]
check "shared runtime: nothing left in TMPDIR" [ -z "$(ls -A "$work/shared/tmp")" ]

# A TMPDIR under a parent that others may write is not used either: /tmp is.
mkdir -p "$work/open/t" "$work/open-home"
chmod 0777 "$work/open"
printf 'exit\n' > "$work/open-plan"
: > "$work/open-log"
(cd "$work/open-home" && env -u XDG_RUNTIME_DIR TMPDIR="$work/open/t" FAKE_PLAN="$work/open-plan" \
  FAKE_LOG="$work/open-log" "$work/bin/zmenu-loop" < /dev/null)
check "open parent: status 0" [ $? -eq 0 ]
check "open parent: private directory in /tmp" [ "$(dirname "$(cut -d'|' -f1 "$work/open-log")")" = /tmp ]

# A private directory that is no longer the one made (here: a link to
# another in its place) ends the loop; zmenu does not run there.
mkdir -p "$work/elsewhere"
run_loop swapped "swap${T}$work/elsewhere" "exit"
check "swapped: status 1" [ "$status" -eq 1 ]
check "swapped: message" grep -q 'is not the one made for this session' "$err"
check "swapped: zmenu not started again" [ "$(runs)" -eq 1 ]

# An mrun.bat in the menu directory is never carried out, nor touched.
mkdir -p "$work/stale/home"
printf '@ECHO OFF\r\n/\r\ncd %s\r\ntouch stale-ran\r\n' "$work/stale/home" > "$work/stale/home/mrun.bat"
run_loop stale "exit"
check "stale: status 0" [ "$status" -eq 0 ]
check "stale: not run" [ ! -e "$work/stale/home/stale-ran" ]
check "stale: left as it was" grep -q stale-ran "$work/stale/home/mrun.bat"
check "stale: zmenu ran once" [ "$(runs)" -eq 1 ]

# A directory that does not exist: a message, and the menu again.
HOME="$work/missing/home" run_loop missing "launch${T}C:\\GAMES${T}touch played" "launch${T}~/nowhere${T}touch played" "exit"
check "missing dir: status 0" [ "$status" -eq 0 ]
check "missing dir: message" grep -q 'C:\\GAMES" does not exist' "$err"
check "missing dir: ~ is HOME in the message" grep -qF "\"$work/missing/home/nowhere\" does not exist" "$err"
check "missing dir: zmenu ran three times" [ "$(runs)" -eq 3 ]
check "missing dir: nothing ran" [ -z "$(find "$work/missing" -name played)" ]

# Paths as users write them: empty, or the blank an empty field is saved
# as, is the menu directory; "~" and "~/..." are taken from HOME.
mkdir -p "$work/tilde-home/sub"
HOME="$work/tilde-home" run_loop paths "launch${T}${T}touch empty" "launch${T} ${T}touch blank" \
  "launch${T} ${T} " "launch${T}~${T}touch tilde" "launch${T}~/sub${T}touch tilde-sub" "exit"
check "paths: status 0" [ "$status" -eq 0 ]
check "paths: an empty path runs in the menu directory" [ -e "$home/empty" ]
check "paths: a blank path runs in the menu directory" [ -e "$home/blank" ]
check "paths: ~ is HOME" [ -e "$work/tilde-home/tilde" ]
check "paths: ~/sub is in HOME" [ -e "$work/tilde-home/sub/tilde-sub" ]
check "paths: no message" [ ! -s "$err" ]

# Control characters in the texts reach the terminal made visible.
run_loop escapes "launch${T}$work/no"$'\e]0;owned\a\e[2J'"${T}true" "exit"
check "escapes: shown as ^[ and ^G" grep -qF "$work/no^[]0;owned^G^[[2J\" does not exist" "$err"
check "escapes: no control character printed" [ -z "$(tr -d '\n' < "$err" | tr -d '[:print:]')" ]

# A relative path is taken from the menu's directory; a failing program is
# reported; a program text that begins with "-" is still one command line.
run_loop relative "launch${T}.${T}pwd > here.txt; exit 3" "launch${T}.${T}--version 2>/dev/null; touch dashed" "exit"
check "relative: ran in home" [ "$(cat "$home/here.txt" 2>/dev/null)" = "$home" ]
check "relative: failing program reported" grep -q 'program ended with status 3' "$err"
check "relative: a leading - is no option of the shell" [ -e "$home/dashed" ]
check "relative: status 0" [ "$status" -eq 0 ]

# Code page 850 texts: in a UTF-8 locale "bj\x94rn" is the directory björn
# and \x82 in the program is é; in the C locale the bytes are used as they are.
mkdir -p "$work/björn" "$work/bj"$'\x94'"rn"
run_loop cp850 "raw${T}@ECHO OFF\\r\\n/\\r\\ncd $work/bj\\0224rn\\r\\necho caf\\0202 > utf8.txt\\r\\n" "exit"
check "cp850: the directory and program are converted" [ "$(cat "$work/björn/utf8.txt" 2>/dev/null)" = "café" ]
LOOP_LOCALE=C
run_loop cp850-c "raw${T}@ECHO OFF\\r\\n/\\r\\ncd $work/bj\\0224rn\\r\\necho caf\\0202 > bytes.txt\\r\\n" \
  "raw${T}@ECHO OFF\\r\\n/\\r\\ncd $work/n\\0224\\r\\ntrue\\r\\n" "exit"
LOOP_LOCALE=C.UTF-8
check "cp850: the C locale takes the bytes" [ "$(cat "$work/bj"$'\x94'"rn/bytes.txt" 2>/dev/null)" = "caf"$'\x82' ]
check "cp850: the C locale shows high bytes as \\x" grep -qF "$work/n\\x94\" does not exist" "$err"

# Any status but 0 stops the loop with that status, also after launches;
# zmenu ended by SIGINT or SIGQUIT is started again.
run_loop broken "launch${T}.${T}touch one" "signal${T}INT" "signal${T}QUIT" "fail${T}255" "exit"
check "broken: status 255" [ "$status" -eq 255 ]
check "broken: message" grep -q 'zmenu ended with status 255' "$err"
check "broken: zmenu started again after the signals, not after 255" [ "$(runs)" -eq 4 ]
check "broken: the launch before ran" [ -e "$home/one" ]

# SIGINT and SIGQUIT sent to the loop while a program runs end that program only.
run_loop signals "launch${T}.${T}kill -INT \$PPID; kill -QUIT \$PPID; sleep 0.2; touch survived" "exit"
check "signals: the loop went on to Exit" [ "$status" -eq 0 ]
check "signals: zmenu again" [ "$(runs)" -eq 2 ]
check "signals: the program ran to its end" [ -e "$home/survived" ]

# A script that is not four lines of launch, or not a plain file of the
# user's (a link, a named pipe that would hold the loop), is not run.
printf '@ECHO OFF\r\n.\r\ncd .\r\ntouch ran-anyway\r\n' > "$work/elsewhere.bat"
run_loop shape "raw${T}@ECHO OFF\\r\\n/\\r\\ncd /\\r\\ntouch '$work/shape-ran'\\r\\ntouch '$work/shape-ran'\\r\\n" \
  "raw${T}@ECHO OFF\\r\\n/\\r\\nchdir /\\r\\ntouch '$work/shape-ran'\\r\\n" \
  "link${T}$work/elsewhere.bat" "fifo" "exit"
check "shape: not run" [ ! -e "$work/shape-ran" ]
check "shape: message" grep -q 'not a launch script' "$err"
check "shape: a link: not run" [ ! -e "$home/ran-anyway" ]
check "shape: refused twice" [ "$(grep -c 'not a plain file of yours' "$err")" -eq 2 ]
check "shape: status 0" [ "$status" -eq 0 ]
# In the private directory no one else can reach the script, whatever its mode.
run_loop mode "open${T}622" "exit"
check "shape: a script of mode 0622 runs" [ -e "$home/ran-anyway" ]
# An empty one is no launch, as the loop leaves a script it has carried out.
run_loop empty "raw${T}" "launch${T}.${T}touch never"
check "empty: status 0" [ "$status" -eq 0 ]
check "empty: the loop ends as after Exit" [ "$(runs)" -eq 1 ]
check "empty: no message" [ ! -s "$err" ]

# Without a zmenu beside the script, the one on PATH runs.
mkdir -p "$work/path/home" "$work/path/loop"
cp "$ZMENU_LOOP" "$work/path/loop/zmenu-loop"
printf 'exit\n' > "$work/path/plan"
: > "$work/path/log"
(cd "$work/path/home" && PATH="$work/bin:$PATH" FAKE_PLAN="$work/path/plan" FAKE_LOG="$work/path/log" \
  "$work/path/loop/zmenu-loop" < /dev/null)
check "PATH: status 0" [ $? -eq 0 ]
check "PATH: zmenu ran" [ "$(wc -l < "$work/path/log")" -eq 1 ]

# The lock-down: every --disable list goes on to each start of zmenu, and
# with the shell turned off the programs see SHELL=/bin/false and the
# pagers' secure settings, and no less pipe. The menu directory may be given.
mkdir -p "$work/menus"
LESSOPEN='|lesspipe %s' LESSCLOSE='lesspipe %s %s' LOOP_ARGS="--disable=shell,editors --disable=format $work/menus" \
  run_loop lockdown "launch${T}.${T}env > env.txt" "exit"
check "lock-down: status 0" [ "$status" -eq 0 ]
check "lock-down: zmenu is given the lists" [ "$(cut -d'|' -f5 "$log" | sort -u)" = "--disable=shell,editors,format" ]
check "lock-down: the menu directory given" [ "$(field 3)" = "$work/menus" ]
for setting in SHELL=/bin/false LESSSECURE=1 LESSKEYIN=/dev/null PAGER=less MANPAGER=less GIT_PAGER=less \
  SYSTEMD_PAGERSECURE=1 SYSTEMD_PAGER=less GIT_CONFIG_GLOBAL=/dev/null; do
  check "lock-down: programs run with $setting" grep -qx "$setting" "$work/menus/env.txt"
done
# shellcheck disable=SC2016 # the inner sh expands it
check "lock-down: programs run without LESSOPEN and LESSCLOSE" \
  sh -c '[ -s "$1" ] && ! grep -q "^LESS\(OPEN\|CLOSE\)=" "$1"' - "$work/menus/env.txt"
# A menu directory that does not exist ends the loop, saying so.
LOOP_ARGS="$work/nowhere-menus" run_loop no-menus "exit"
check "no menu directory: status 1" [ "$status" -eq 1 ]
check "no menu directory: says it does not exist" grep -qF "the menu directory $work/nowhere-menus does not exist" "$err"
check "no menu directory: no zmenu" [ "$(runs)" -eq 0 ]
# "ssh host command" under a forced command: no terminal, and the command
# sshd was asked for is never run.
SSH_ORIGINAL_COMMAND="touch '$work/original-ran'" run_loop ssh-command "exit"
check "ssh command: status 1" [ "$status" -eq 1 ]
check "ssh command: one line" [ "$(wc -l < "$err")" -eq 1 ]
check "ssh command: not run" [ ! -e "$work/original-ran" ]
check "ssh command: no zmenu" [ "$(runs)" -eq 0 ]
# SHELL is given: bash sets one of its own when the environment has none,
# and does not export it.
SHELL=/bin/sh LOOP_ARGS=--disable=editors run_loop editors-only "launch${T}.${T}echo \"\$SHELL\" > shell.txt" "exit"
check "lock-down: without shell, SHELL is the user's" [ "$(cat "$home/shell.txt" 2>/dev/null)" = /bin/sh ]
run_loop plain "exit"
check "lock-down: no option, no argument for zmenu" [ -z "$(field 5)" ]

# The idle timeout goes on to zmenu, whose idle end is the session's end.
LOOP_ARGS="--idle-timeout=15 --still-clock" run_loop idle "idle" "exit"
check "idle: status 0" [ "$status" -eq 0 ]
check "idle: zmenu is given the minutes" [ "$(field 5)" = "--idle-timeout=15 --still-clock" ]
check "idle: zmenu not started again" [ "$(runs)" -eq 1 ]
check "idle: no message" [ ! -s "$err" ]

# Usage errors end with status 2 before zmenu starts; --help and --version
# with status 0 (the version is zmenu's).
for args in --disable=bogus --disable=shell,,all --disable= --disable --frob "a b" "--help x" "--disable=all --version" \
  --idle-timeout --idle-timeout=0 --idle-timeout=1x --idle-timeout=99999999999; do
  LOOP_ARGS=$args run_loop usage "exit"
  check "usage: '$args' is status 2" [ "$status" -eq 2 ]
  check "usage: '$args' starts no zmenu" [ "$(runs)" -eq 0 ]
  check "usage: '$args' says why" grep -q '^zmenu-loop: ' "$err"
done
LOOP_ARGS=--disable=shell,bogus run_loop usage "exit"
check "usage: names the unknown item" grep -q "unknown item 'bogus'" "$err"
help=$("$work/bin/zmenu-loop" --help)
check "help: status 0" [ $? -eq 0 ]
check "help: the usage on standard output" grep -q -- "--disable=LIST" <<<"$help"
check "version: zmenu's" [ "$("$work/bin/zmenu-loop" --version)" = "zmenu-loop 9.9" ]

# As a login shell: "-c COMMAND" runs as sh runs it, unless the shell is
# turned off; then one line and status 1.
# shellcheck disable=SC2016 # the loop's sh expands it
out=$(cd "$work" && "$work/bin/zmenu-loop" -c 'echo "ran $0 $1"; exit 7' name arg 2>&1)
check "-c: runs the command as sh -c" [ "$?/$out" = "7/ran name arg" ]
out=$(cd "$work" && "$work/bin/zmenu-loop" --disable=all -c "touch '$work/c-ran'" 2>&1)
check "-c: refused with the shell off" [ $? -eq 1 ]
check "-c: one line" [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ]
check "-c: not run" [ ! -e "$work/c-ran" ]
out=$(cd "$work" && "$work/bin/zmenu-loop" --disable=shell -c 2>&1)
check "-c: without its command is a usage error" [ $? -eq 2 ]

# On a terminal: after a failed program the loop waits, and Ctrl-C and
# Ctrl-D go back to the menu; after a fatal error Enter starts zmenu again,
# Ctrl-C asks again and Ctrl-D ends the loop with zmenu's status.
tm_init
trap remove_work EXIT  # tm_init set its own, which knows nothing of $work
mkdir -p "$TM_DIR/home"
printf '%s\n' "launch${T}.${T}exit 4" "launch${T}.${T}exit 5" "launch${T}.${T}exit 6" "fail${T}255" "fail${T}255" \
  > "$TM_DIR/plan"
: > "$TM_DIR/log"
# shellcheck disable=SC2016 # the inner shell expands it
tm_start -p -e "FAKE_PLAN=$TM_DIR/plan" -e "FAKE_LOG=$TM_DIR/log" sh -c 'cd home && exec "$0"' "$work/bin/zmenu-loop"
pause_for() {  # pause_for STATUS KEY NEXT: the pause after that status, left by KEY
  local tries
  tm_wait_for "status $1"
  tm_until 10 tm_shows "Press Enter to go back to the menu." || tm_fail "no pause after status $1"
  # A Ctrl-C that lands after the prompt but before the loop reads is spent
  # on the loop; when nothing follows, the loop is reading, so send it again.
  for tries in 1 2 3; do
    tm_keys "$2"
    tm_until 5 tm_shows "$3" && return 0
  done
  tm_fail "$2 at the pause after status $1 did not go back to the menu"
}
pause_for 4 C-c "status 5"
pause_for 5 C-d "status 6"
pause_for 6 Enter "Press Enter to try again, Ctrl-D to end."
sleep 0.3
[ -e "$TM_DIR/status" ] && tm_fail "the loop ended at the fatal error"
[ "$(wc -l < "$TM_DIR/log")" -eq 4 ] || tm_fail "zmenu ran $(wc -l < "$TM_DIR/log") times, not 4"
zmenu_ran() { [ "$(wc -l < "$TM_DIR/log")" -eq "$1" ]; }
prompts_shown() { [ "$(tm_capture | grep -c 'Press Enter to try again')" -ge "$1" ]; }
tm_keys Enter
tm_until 10 zmenu_ran 5 || tm_fail "Enter did not start zmenu again"
tm_until 10 prompts_shown 2 || tm_fail "no second prompt"
# (A Ctrl-C that lands before the loop reads is spent on the loop: send it again.)
for tries in 1 2 3; do
  tm_keys C-c
  tm_until 3 prompts_shown 3 && break
done
prompts_shown 3 || tm_fail "Ctrl-C did not ask again"
tm_keys C-d
status=$(tm_wait_exit) || exit 1
[ "$(wc -l < "$TM_DIR/log")" -eq 5 ] || tm_fail "Ctrl-D started zmenu again"
check "terminal: the loop ends with zmenu's status" [ "$status" -eq 255 ]

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
