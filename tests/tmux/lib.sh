# shellcheck shell=bash
# Shell helpers for tests of the real binary in tmux. Source it, then:
#
#   tm_init                   own tmux server (socket zmenu-$$), scratch dir $TM_DIR,
#                             cleanup on exit; fails when tmux is missing
#   tm_fixtures               menu.cfg (315 lines "text N") and menuio.dat ("secret") in $TM_DIR
#   tm_start [-t TERM] [-l LOCALE] [-e NAME=VALUE]... [-p] [PROGRAM [ARGS...]]
#                             runs PROGRAM (default "$ZMENU") in $TM_DIR in an 80x25 pane,
#                             TERM tmux-256color and locale C.UTF-8 unless given; its
#                             standard error goes to $TM_DIR/stderr, or with -p to the pane
#                             (to see that a report comes after the screen was put away)
#   tm_keys KEY...            tmux key names: Escape F3 M-x Enter C-c Up BTab ...
#   tm_type TEXT              types TEXT literally
#   tm_click X Y              mouse button 1 pressed and released at cell X, Y (from 0)
#   tm_resize W H             resizes the pane
#   tm_capture [-e]           the pane's text (-e: with its colours and attributes as SGR)
#   tm_shows TEXT             true when the pane shows TEXT now
#   tm_wait_for TEXT [SECS]   waits until the pane shows TEXT (default 10 s), else fails
#   tm_wait_gone TEXT [SECS]  waits until the pane no longer shows TEXT
#   tm_wait_exit [SECS]       waits until the program has ended; prints its exit status
#                             (use as: status=$(tm_wait_exit) || exit 1)
#   tm_program_pid            the process id of the running program
#   tm_stderr                 what the program wrote on standard error
#   tm_pane FORMAT            a tmux format of the pane, e.g. tm_pane '#{cursor_flag}'
#   tm_assert_restored        after the end: terminal modes as before the start (icanon,
#                             echo, ...), cursor shown, normal screen, no mouse or keypad mode
#   tm_assert_contains HAYSTACK NEEDLE [WHAT]
#   tm_until SECS COMMAND...  runs COMMAND every 50 ms until it succeeds; false after SECS
#   tmux_ ARGS...             any other tmux command on this test's server; the pane is "zt"
#   tm_fail MESSAGE           fails the test and shows the pane and standard error
#   tm_pass                   ends the test as passed
#
# A test runs as: bash tests/tmux/NAME_test.sh with ZMENU (and KEYPROBE) set by CTest.

set -u

TM_TIMEOUT=${TM_TIMEOUT:-10}
TM_SOCKET="zmenu-$$"
TM_DIR=""
TM_TERM=""

tmux_() { tmux -L "$TM_SOCKET" "$@"; }

tm_fail() {
  echo "FAIL: $*" >&2
  if [ -n "$TM_DIR" ] && tmux_ has-session -t zt 2>/dev/null; then
    echo "--- pane ---" >&2
    tmux_ capture-pane -p -t zt >&2
  fi
  if [ -n "$TM_DIR" ] && [ -s "$TM_DIR/stderr" ]; then
    echo "--- standard error ---" >&2
    cat "$TM_DIR/stderr" >&2
  fi
  exit 1
}

tm_pass() {
  echo "PASS: $(basename "$0")"
  exit 0
}

tm_cleanup() {
  tmux_ kill-server 2>/dev/null
  # The server leaves its socket behind; it is in tmux's own place for -L.
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$TM_SOCKET"
  [ -n "$TM_DIR" ] && rm -rf "$TM_DIR"
}

tm_init() {
  command -v tmux >/dev/null || tm_fail "tmux is not installed (make test installs it)"
  TM_DIR=$(mktemp -d "${TMPDIR:-/tmp}/zmenu-tmux-XXXXXX") || tm_fail "no scratch directory"
  trap tm_cleanup EXIT
  printf 'set -g status off\nset -g escape-time 0\nset -g history-limit 0\n' >"$TM_DIR/tmux.conf"
}

tm_fixtures() {
  local i
  for i in $(seq 1 315); do printf '"text %d"\r\n' "$i"; done >"$TM_DIR/menu.cfg"
  printf 'secret\r\n' >"$TM_DIR/menuio.dat"
}

tm_start() {
  local term=tmux-256color locale=C.UTF-8 envs=() to_pane=""
  while [ $# -gt 0 ]; do
    case "$1" in
      -t) term=$2; shift 2 ;;
      -l) locale=$2; shift 2 ;;
      -e) envs+=("$2"); shift 2 ;;
      -p) to_pane=1; shift ;;
      *) break ;;
    esac
  done
  if [ $# -eq 0 ]; then
    { [ -n "${ZMENU:-}" ] && [ -x "$ZMENU" ]; } || tm_fail "ZMENU does not name the built zmenu binary"
    set -- "$ZMENU"
  fi
  TM_TERM=$term
  tmux_ kill-session -t zt 2>/dev/null
  rm -f "$TM_DIR/status" "$TM_DIR/stty" "$TM_DIR/stty.before" "$TM_DIR/stderr"
  # The pane runs the program, then notes its status and the terminal modes
  # and stays open, so the state it left can be looked at.
  {
    printf 'cd %q || exit 1\n' "$TM_DIR"
    printf 'stty -g >%q\n' "$TM_DIR/stty.before"
    printf 'env TERM=%q LANG=%q LC_ALL=%q' "$term" "$locale" "$locale"
    [ ${#envs[@]} -gt 0 ] && printf ' %q' "${envs[@]}"
    printf ' %q' "$@"
    [ -n "$to_pane" ] || printf ' 2>%q' "$TM_DIR/stderr"
    printf '\nstatus=$?\n'
    printf '{ stty -g; stty -a; } >%q 2>&1\n' "$TM_DIR/stty"
    # shellcheck disable=SC2016 # the pane's script expands them
    printf 'echo "$status" >%q.new && mv %q.new %q\n' "$TM_DIR/status" "$TM_DIR/status" "$TM_DIR/status"
    # shellcheck disable=SC2016
    printf 'echo "[ended with status $status]"\n'
    printf 'exec sleep 100000\n'
  } >"$TM_DIR/run.sh"
  # Killing the last session ends the server; a new one started at that moment
  # may meet the old one on its way out ("server exited unexpectedly"), so retry.
  local tries
  for tries in 1 2 3 4 5 6 7 8 9 10; do
    tmux_ -f "$TM_DIR/tmux.conf" new-session -d -s zt -x 80 -y 25 "bash $TM_DIR/run.sh" 2>/dev/null && return 0
    sleep 0.1
    tmux_ has-session -t zt 2>/dev/null && return 0
  done
  tm_fail "tmux could not start"
}

tm_keys() { tmux_ send-keys -t zt "$@"; }
tm_type() { tmux_ send-keys -t zt -l "$1"; }
tm_resize() { tmux_ resize-window -t zt -x "$1" -y "$2"; }
tm_capture() { tmux_ capture-pane -p -t zt "$@"; }
tm_pane() { tmux_ display-message -p -t zt "$1"; }
tm_stderr() { cat "$TM_DIR/stderr" 2>/dev/null; }
tm_program_pid() { pgrep -P "$(tm_pane '#{pane_pid}')" | head -n 1; }

tm_click() {
  local x=$(($1 + 1)) y=$(($2 + 1))
  if infocmp -1 "$TM_TERM" 2>/dev/null | grep -q 'kmous=\\E\[<'; then
    tmux_ send-keys -t zt -l $'\e'"[<0;$x;${y}M"$'\e'"[<0;$x;${y}m"
  else
    # X10 encoding: button and position as bytes offset by 32 (cells from 1).
    tmux_ send-keys -t zt -H 1b 5b 4d 20 "$(printf '%x' $((x + 32)))" "$(printf '%x' $((y + 32)))" \
      1b 5b 4d 23 "$(printf '%x' $((x + 32)))" "$(printf '%x' $((y + 32)))"
  fi
}

# Polls every 50 ms until the condition command succeeds or SECS pass.
tm_until() {
  local secs=$1 tries
  shift
  tries=$((secs * 20))
  while [ "$tries" -gt 0 ]; do
    "$@" && return 0
    sleep 0.05
    tries=$((tries - 1))
  done
  return 1
}

tm_shows() { tm_capture | grep -qF -- "$1"; }
tm_hides() { ! tm_shows "$1"; }

tm_wait_for() { tm_until "${2:-$TM_TIMEOUT}" tm_shows "$1" || tm_fail "the pane never showed '$1'"; }
tm_wait_gone() { tm_until "${2:-$TM_TIMEOUT}" tm_hides "$1" || tm_fail "the pane still shows '$1'"; }

tm_wait_exit() {
  tm_until "${1:-$TM_TIMEOUT}" test -s "$TM_DIR/status" || tm_fail "the program did not end"
  cat "$TM_DIR/status"
}

tm_assert_contains() {
  case "$1" in
    *"$2"*) ;;
    *) tm_fail "${3:-text} does not contain '$2': $1" ;;
  esac
}

tm_assert_restored() {
  [ -s "$TM_DIR/stty" ] || tm_fail "the program has not ended"
  local modes flag
  [ "$(head -n 1 "$TM_DIR/stty")" = "$(cat "$TM_DIR/stty.before")" ] ||
    tm_fail "the terminal modes differ from those before the start: $(cat "$TM_DIR/stty")"
  modes=" $(tail -n +2 "$TM_DIR/stty" | tr -s ' ;\n' '   ') "
  for flag in icanon echo isig icrnl opost; do
    case "$modes" in
      *" $flag "*) ;;
      *) tm_fail "terminal mode $flag was not restored: $modes" ;;
    esac
  done
  [ "$(tm_pane '#{alternate_on}')" = 0 ] || tm_fail "the alternate screen is still on"
  [ "$(tm_pane '#{cursor_flag}')" = 1 ] || tm_fail "the cursor is still hidden"
  [ "$(tm_pane '#{keypad_cursor_flag}#{keypad_flag}')" = 00 ] || tm_fail "keypad mode is still on"
  [ "$(tm_pane '#{mouse_any_flag}#{mouse_standard_flag}#{mouse_button_flag}')" = 000 ] ||
    tm_fail "mouse reporting is still on"
}
