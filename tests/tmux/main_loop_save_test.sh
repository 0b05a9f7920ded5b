#!/usr/bin/env bash
# zmenu under zmenu-loop saves the menu directory's files: the title box
# editor's save and a password change replace them (new files, renamed into
# place there), and nothing of a save is left in the private directory.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
tm_init
tm_fixtures
mkdir -p "$TM_DIR/run"
chmod 700 "$TM_DIR/run"
mkdir -p "$TM_DIR/bin"
cp "$ZMENU_LOOP" "$TM_DIR/bin/zmenu-loop"
ln -s "$ZMENU" "$TM_DIR/bin/zmenu"
cfg_inode=$(stat -c %i "$TM_DIR/menu.cfg")
dat_inode=$(stat -c %i "$TM_DIR/menuio.dat")

tm_start -e "XDG_RUNTIME_DIR=$TM_DIR/run" "$TM_DIR/bin/zmenu-loop"
tm_wait_for "M A I N  M E N U"
private=$(find "$TM_DIR/run" -mindepth 1 -maxdepth 1)
[ -d "$private" ] || tm_fail "no private directory under XDG_RUNTIME_DIR: $private"

tm_keys M-e
tm_wait_for "Edit Title Box"
tm_type e
tm_wait_for "Enter Password"
tm_type secret
tm_keys Enter
tm_wait_for "Titlebox Editor"
tm_type "Saved under the loop"
tm_keys Enter Enter Enter Enter Enter
tm_wait_for "Saved under the loop"
tm_wait_for "M A I N  M E N U"
[ "$(head -n 1 "$TM_DIR/menu.cfg")" = $'"Saved under the loop"\r' ] ||
  tm_fail "menu.cfg of the menu directory begins: $(head -n 1 "$TM_DIR/menu.cfg" | od -c | head -n 2)"
[ "$(stat -c %i "$TM_DIR/menu.cfg")" != "$cfg_inode" ] || tm_fail "menu.cfg was written in place, not replaced"

tm_keys M-p
tm_wait_for "Change Password"
tm_type c
tm_wait_for "Old Password:"
tm_type secret
tm_keys Enter
tm_type newpass
tm_keys Enter
tm_type newpass
tm_keys Enter
tm_until 10 grep -q '\$' "$TM_DIR/menuio.dat" || tm_fail "menuio.dat was not written: $(cat "$TM_DIR/menuio.dat")"
[ "$(stat -c %i "$TM_DIR/menuio.dat")" != "$dat_inode" ] || tm_fail "menuio.dat was written in place, not replaced"

[ -z "$(ls -A "$private")" ] ||
  tm_fail "the private directory holds: $(ls -A "$private")"
leftovers=$(find "$TM_DIR" -maxdepth 1 -name '*.tmp*')
[ -z "$leftovers" ] || tm_fail "temporaries left: $leftovers"

tm_keys Escape
tm_wait_for "M A I N  M E N U"
tm_keys F3
status=$(tm_wait_exit) || exit 1
[ "$status" = 0 ] || tm_fail "F3 ended the loop with status $status"
[ -e "$private" ] && tm_fail "the private directory is left"
tm_pass
