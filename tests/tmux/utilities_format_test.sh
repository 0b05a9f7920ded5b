#!/usr/bin/env bash
# The real binary: one format run through a stand-in interpreter named by
# COMSPEC. It records its arguments, writes on the plain screen and waits to
# be let go; the main screen is away while it runs and comes back after.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
tm_init
tm_fixtures

cat >"$TM_DIR/interpreter.sh" <<SCRIPT
#!/bin/sh
for argument in "\$@"; do printf '[%s]\n' "\$argument"; done >>"$TM_DIR/arguments"
echo "stand-in format is running"
i=0
while [ ! -e "$TM_DIR/go" ] && [ \$i -lt 200 ]; do sleep 0.05; i=\$((i + 1)); done
SCRIPT
chmod +x "$TM_DIR/interpreter.sh"

tm_start -e "COMSPEC=$TM_DIR/interpreter.sh"
tm_wait_for "M A I N  M E N U"
tm_keys M-d
tm_wait_for "Format Disk"
tm_type f
tm_wait_for "Floppy Disk Format"

# Drive b (typing replaces the selected "A"), system disk, 1.44 MB, then OK.
tm_type b
tm_keys Tab Space
tm_wait_for "[X] Systems Disk:"
tm_keys Tab Tab Tab Down
tm_keys Tab Tab Tab Space

tm_wait_for "stand-in format is running"
tm_shows "M A I N  M E N U" && tm_fail "the main screen was not put away while the command ran"
touch "$TM_DIR/go"
tm_wait_for "M A I N  M E N U"
tm_hides "Floppy Disk Format" || tm_fail "the format screen came back with the main screen"

expected=$'[-c]\n[Format b: /f:1.44 /s ]'
[ "$(cat "$TM_DIR/arguments")" = "$expected" ] ||
  tm_fail "the interpreter got: $(cat "$TM_DIR/arguments")"

tm_keys F3
status=$(tm_wait_exit) || exit 1
[ "$status" = 0 ] || tm_fail "Exit ended with status $status"
tm_assert_restored
tm_pass
