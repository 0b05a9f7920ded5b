#!/usr/bin/env bash
# Two sessions of zmenu-loop on one writable menu directory edit the title
# box at once, each through its private directory's link: the save that
# comes second waits for a lock held on the menu directory's file and keeps
# the line the first one changed, so the lock and the re-read are those of
# that file, not of the links.
source "$(dirname "$0")/lib.sh"
tm_init
tm_fixtures
mkdir -p "$TM_DIR/bin"
cp "$(dirname "$0")/../../scripts/zmenu-loop" "$TM_DIR/bin/zmenu-loop"
ln -s "$ZMENU" "$TM_DIR/bin/zmenu"

# The first session is the library's pane "zt"; the second is "other".
tm_start sh "$TM_DIR/bin/zmenu-loop"
printf 'cd %q && exec env TERM=tmux-256color LC_ALL=C.UTF-8 sh %q\n' "$TM_DIR" "$TM_DIR/bin/zmenu-loop" >"$TM_DIR/other.sh"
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

# The first changes line 1 and saves; then the second, whose copy is older,
# changes line 2 and saves.
first_keys -l "From the first"
first_keys Enter Enter Enter Enter Enter
tm_wait_for "From the first"
tm_wait_for "M A I N  M E N U"
# While another process holds the lock of the menu directory's menu.cfg,
# the second save, made through its link, waits for it.
command -v flock >/dev/null || tm_fail "flock is missing (util-linux)"
flock "$TM_DIR/menu.cfg" sh -c 'touch "$1/held"; while [ ! -e "$1/release" ]; do sleep 0.05; done' sh "$TM_DIR" &
holder=$!
tm_until 10 test -e "$TM_DIR/held" || tm_fail "the lock could not be taken"
other_keys Enter
other_keys -l "From the second"
other_keys Enter Enter Enter Enter
sleep 1
grep -q "From the second" "$TM_DIR/menu.cfg" && tm_fail "the save did not wait for the lock of the menu directory's file"
touch "$TM_DIR/release"
wait "$holder"
other_wait_for "From the second"
other_wait_for "M A I N  M E N U"

[ "$(sed -n 1p "$TM_DIR/menu.cfg")" = $'"From the first"\r' ] || tm_fail "line 1 is $(sed -n 1p "$TM_DIR/menu.cfg")"
[ "$(sed -n 2p "$TM_DIR/menu.cfg")" = $'"From the second"\r' ] || tm_fail "line 2 is $(sed -n 2p "$TM_DIR/menu.cfg")"
[ "$(wc -l <"$TM_DIR/menu.cfg")" = 315 ] || tm_fail "menu.cfg has $(wc -l <"$TM_DIR/menu.cfg") lines"
other_keys F3
tm_keys F3
status=$(tm_wait_exit) || exit 1
[ "$status" = 0 ] || tm_fail "F3 ended the first loop with status $status"
tm_pass
