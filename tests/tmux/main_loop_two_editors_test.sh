#!/usr/bin/env bash
# Two sessions of zmenu-loop on one writable menu directory edit the title
# box at once: the save that comes second waits for the save lock beside the
# menu directory's file and keeps the line the first one changed. A reader's lock on menu.cfg itself holds no
# save up; while a writer holds the save lock, the save says so and Esc gives
# it up with nothing written.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
tm_init
tm_fixtures
mkdir -p "$TM_DIR/bin"
cp "$ZMENU_LOOP" "$TM_DIR/bin/zmenu-loop"
ln -s "$ZMENU" "$TM_DIR/bin/zmenu"

# The first session is the library's pane "zt"; the second is "other".
tm_start "$TM_DIR/bin/zmenu-loop"
printf 'cd %q && exec env TERM=tmux-256color LC_ALL=C.UTF-8 %q\n' "$TM_DIR" "$TM_DIR/bin/zmenu-loop" >"$TM_DIR/other.sh"
tmux_ new-session -d -s other -x 80 -y 25 "bash $TM_DIR/other.sh" || tm_fail "tmux could not start the second session"
other_shows() { tmux_ capture-pane -p -t other | grep -qF -- "$1"; }
other_wait_for() { tm_until 10 other_shows "$1" || tm_fail "the second session never showed '$1': $(tmux_ capture-pane -p -t other)"; }

open_title_editor() {  # open_title_editor KEYS-COMMAND WAIT-COMMAND
  "$1" M-e
  "$2" "Edit Title Box"
  "$1" e
  "$2" "Enter Password"
  "$1" -l secret
  "$1" Enter
  "$2" "Titlebox Editor"
}
first_keys() { tmux_ send-keys -t zt "$@"; }
other_keys() { tmux_ send-keys -t other "$@"; }

tm_wait_for "M A I N  M E N U"
other_wait_for "M A I N  M E N U"
open_title_editor first_keys tm_wait_for
open_title_editor other_keys other_wait_for

# hold read|write FILE: holds a lock on the file, as flock(1) does, until
# $TM_DIR/release is made (or the test is gone, or 30 s have passed);
# opened for reading or for appending.
command -v flock >/dev/null || tm_fail "flock is missing (util-linux)"
hold() {
  rm -f "$TM_DIR/held" "$TM_DIR/release"
  # shellcheck disable=SC2016 # the inner shell expands them
  local body='flock 9 && touch "$1/held" && n=0 &&
    while [ ! -e "$1/release" ] && [ -d "$1" ] && [ $((n += 1)) -lt 600 ]; do sleep 0.05; done'
  if [ "$1" = read ]; then sh -c "$body" sh "$TM_DIR" 9<"$2" & else sh -c "$body" sh "$TM_DIR" 9>>"$2" & fi
  holder=$!
  tm_until 10 test -e "$TM_DIR/held" || tm_fail "the lock of $2 could not be taken"
}
release() { touch "$TM_DIR/release"; wait "$holder"; }

# The first changes line 1 and saves while a reader holds the old kind of
# lock, a flock on menu.cfg itself: the save neither waits nor asks.
hold read "$TM_DIR/menu.cfg"
first_keys -l "From the first"
first_keys Enter Enter Enter Enter Enter
tm_wait_for "M A I N  M E N U" 3
grep -q "From the first" "$TM_DIR/menu.cfg" || tm_fail "the save under a reader's lock wrote nothing"
release
# Then the second, whose copy is older, changes line 2 and saves while
# another save holds the lock beside the menu directory's file.
hold write "$TM_DIR/menu.cfg.lock"
other_keys Enter
other_keys -l "From the second"
other_keys Enter Enter Enter Enter
other_wait_for "Waiting for menu.cfg"
sleep 0.5
grep -q "From the second" "$TM_DIR/menu.cfg" && tm_fail "the save did not wait for the lock of the menu directory's file"
# Esc gives it up: nothing written, the editor open with what was typed.
other_keys Escape
tm_until 10 eval '! other_shows "Waiting for"' || tm_fail "Esc left the waiting box"
other_wait_for "From the second"
other_shows "Titlebox Editor" || tm_fail "giving the save up closed the editor"
grep -q "From the second" "$TM_DIR/menu.cfg" && tm_fail "a save given up wrote menu.cfg"
# Saved again, it waits again and goes through once the lock is given back.
other_keys Enter
other_wait_for "Waiting for menu.cfg"
release
other_wait_for "M A I N  M E N U"

[ "$(sed -n 1p "$TM_DIR/menu.cfg")" = $'"From the first"\r' ] || tm_fail "line 1 is $(sed -n 1p "$TM_DIR/menu.cfg")"
[ "$(sed -n 2p "$TM_DIR/menu.cfg")" = $'"From the second"\r' ] || tm_fail "line 2 is $(sed -n 2p "$TM_DIR/menu.cfg")"
[ "$(wc -l <"$TM_DIR/menu.cfg")" = 315 ] || tm_fail "menu.cfg has $(wc -l <"$TM_DIR/menu.cfg") lines"
other_keys F3
tm_keys F3
status=$(tm_wait_exit) || exit 1
[ "$status" = 0 ] || tm_fail "F3 ended the first loop with status $status"
tm_pass
