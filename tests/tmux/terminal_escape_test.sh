#!/usr/bin/env bash
# On the main screen, Alt+x (ESC x at once, as terminals send it) opens the
# "E&xit" menu, Escape closes it, and a lone Escape followed a moment later
# by x is Escape and then x, never Alt+x.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
tm_init
tm_fixtures

tm_start
tm_wait_for "M A I N"
tm_keys M-x
tm_wait_for "Shell to DOS"
tm_keys Escape
tm_wait_gone "Shell to DOS"

tm_keys Escape
sleep 0.3
tm_keys x
# Down moves the list's row, and the cursor with it, once x has been read
# before it: only then is the menu's absence a sign.
cursor_row_is() { [ "$(tm_pane '#{cursor_y}')" = "$1" ]; }
row=$(tm_pane '#{cursor_y}')
tm_keys Down
tm_until 5 cursor_row_is $((row + 1)) || tm_fail "the list's row did not move after x"
tm_shows "Shell to DOS" && tm_fail "Escape and a later x were taken for Alt+x"
tm_shows "M A I N" || tm_fail "the main screen is gone"

tm_keys M-x
tm_wait_for "Shell to DOS"
tm_keys Escape
tm_wait_gone "Shell to DOS"
tm_keys F3
status=$(tm_wait_exit) || exit 1
[ "$status" = 0 ] || tm_fail "Exit ended with status $status"
tm_assert_restored

tm_pass
