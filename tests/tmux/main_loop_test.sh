#!/usr/bin/env bash
# zmenu-loop against a stand-in zmenu that follows a plan, one step a run:
# "launch<TAB>path<TAB>program" writes mrun.bat and ends 0, "exit" ends 0,
# "fail<TAB>N" ends with status N. Each run logs the directory it ran in.
set -u
source_dir=${ZMENU_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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
cp "$source_dir/scripts/zmenu-loop" "$work/bin/zmenu-loop"
cat > "$work/bin/zmenu" <<'FAKE'
#!/bin/sh
pwd >> "$FAKE_LOG"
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
    printf '@ECHO OFF\r\n%s\r\ncd %s\r\n%s\r\n' "$drive" "$path" "$program" > mrun.bat
    exit 0 ;;
  raw) printf '%b' "$rest" > mrun.bat; exit 0 ;;
  fail) exit "$rest" ;;
  exit) exit 0 ;;
  *) echo "fake zmenu: plan used up" >&2; exit 99 ;;
esac
FAKE
chmod +x "$work/bin/zmenu"

# run_loop CASE PLAN-LINES...: runs the loop in a fresh home; sets status, home, log, err.
run_loop() {
  local name=$1
  shift
  home="$work/$name/home"
  mkdir -p "$home"
  printf '%s\n' "$@" > "$work/$name/plan"
  log="$work/$name/log"
  : > "$log"
  err="$work/$name/err"
  (cd "$home" && FAKE_PLAN="$work/$name/plan" FAKE_LOG="$log" timeout 30 sh "$work/bin/zmenu-loop" < /dev/null 2> "$err")
  status=$?
}
runs() { wc -l < "$log" | tr -d ' '; }
only_home_in_log() { [ "$(sort -u "$log")" = "$home" ]; }
T=$'\t'

# A launch into a directory whose name has blanks and shell characters; the
# CR of each line is dropped, the script is run once, zmenu starts again at home.
odd="$work/odd dir; \$(touch pwned) 'q' &"
mkdir -p "$odd"
run_loop launch "launch${T}${odd}${T}echo ran >> marker; pwd >> marker" "exit"
check "launch: status 0" [ "$status" -eq 0 ]
check "launch: program ran once in its directory" [ "$(cat "$odd/marker" 2>/dev/null)" = "ran"$'\n'"$odd" ]
check "launch: no shell character of the path was run" [ -z "$(find "$work" -name pwned)" ]
check "launch: zmenu ran twice, both times at home" [ "$(runs)" -eq 2 ]
check "launch: home only" only_home_in_log
check "launch: mrun.bat is gone" [ ! -e "$home/mrun.bat" ]

# A stale mrun.bat is removed before zmenu first runs and never carried out.
mkdir -p "$work/stale/home"
printf '@ECHO OFF\r\n/\r\ncd %s\r\ntouch stale-ran\r\n' "$work/stale/home" > "$work/stale/home/mrun.bat"
run_loop stale "exit"
check "stale: status 0" [ "$status" -eq 0 ]
check "stale: not run" [ ! -e "$work/stale/home/stale-ran" ]
check "stale: removed" [ ! -e "$work/stale/home/mrun.bat" ]
check "stale: zmenu ran once" [ "$(runs)" -eq 1 ]

# A directory that does not exist: a message, and the menu again.
run_loop missing "launch${T}C:\\GAMES${T}touch played" "launch${T} ${T} " "launch${T}${T}touch x" "exit"
check "missing dir: status 0" [ "$status" -eq 0 ]
check "missing dir: message" grep -q 'C:\\GAMES" does not exist' "$err"
check "missing dir: blank entry message" grep -q '" " does not exist' "$err"
check "missing dir: empty path message" grep -q '"" does not exist' "$err"
check "missing dir: zmenu ran four times" [ "$(runs)" -eq 4 ]
check "missing dir: nothing ran" [ -z "$(find "$work/missing" -name played -o -name x)" ]

# A relative path is taken from the menu's directory; a failing program is reported.
run_loop relative "launch${T}.${T}pwd > here.txt; exit 3" "exit"
check "relative: ran in home" [ "$(cat "$home/here.txt" 2>/dev/null)" = "$home" ]
check "relative: failing program reported" grep -q 'program ended with status 3' "$err"
check "relative: status 0" [ "$status" -eq 0 ]

# Any status but 0 stops the loop with that status, also after launches.
run_loop broken "launch${T}.${T}touch one" "fail${T}255" "exit"
check "broken: status 255" [ "$status" -eq 255 ]
check "broken: message" grep -q 'zmenu ended with status 255' "$err"
check "broken: zmenu not started again" [ "$(runs)" -eq 2 ]
check "broken: the launch before ran" [ -e "$home/one" ]

# A script that is not four lines of launch is not run.
run_loop shape "raw${T}@ECHO OFF\\r\\n/\\r\\ncd /\\r\\ntouch '$work/shape-ran'\\r\\ntouch '$work/shape-ran'\\r\\n" \
  "raw${T}@ECHO OFF\\r\\n/\\r\\nchdir /\\r\\ntouch '$work/shape-ran'\\r\\n" "exit"
check "shape: not run" [ ! -e "$work/shape-ran" ]
check "shape: message" grep -q 'not a launch script' "$err"
check "shape: status 0" [ "$status" -eq 0 ]
check "shape: mrun.bat gone" [ ! -e "$home/mrun.bat" ]

# Without a zmenu beside the script, the one on PATH runs.
mkdir -p "$work/path/home" "$work/path/loop"
cp "$source_dir/scripts/zmenu-loop" "$work/path/loop/zmenu-loop"
printf 'exit\n' > "$work/path/plan"
: > "$work/path/log"
(cd "$work/path/home" && PATH="$work/bin:$PATH" FAKE_PLAN="$work/path/plan" FAKE_LOG="$work/path/log" \
  sh "$work/path/loop/zmenu-loop" < /dev/null)
check "PATH: status 0" [ $? -eq 0 ]
check "PATH: zmenu ran" [ "$(wc -l < "$work/path/log")" -eq 1 ]

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
