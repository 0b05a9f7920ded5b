#!/usr/bin/env bash
# The real binary: after every frame, clock ticks included, the terminal's
# cursor rests on the focus (the highlighted row, the open menu item, the OK
# of a box, a text field's insertion point), where screen readers read.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
tm_init
tm_fixtures

# The cursor as "x y", there and, where the main screen's clock shows, still
# there once it has ticked: the pane's text changes with the time, nothing
# else moves. (tm_until runs a function each time: an argument's "$(...)"
# would be read once.)
cursor_at() { tm_pane '#{cursor_x} #{cursor_y}'; }
cursor_is() { [ "$(cursor_at)" = "$1" ]; }
pane_differs() { [ "$(tm_capture)" != "$1" ]; }
expect_cursor() {
  local want=$1 what=$2 before
  tm_until 5 cursor_is "$want" || tm_fail "$what: the cursor is at $(cursor_at), not $want"
  before=$(tm_capture)
  grep -qE '[0-9]:[0-9]{2}:[0-9]{2} [AP]M' <<<"$before" || return 0
  tm_until 5 pane_differs "$before" || tm_fail "$what: the clock did not tick"
  cursor_is "$want" || tm_fail "$what: a clock tick took the cursor to $(cursor_at)"
}
# The cell of the first character of TEXT on the pane, as "x y" (counted in
# characters: the boxes' lines are several bytes each).
where_is() {
  local LC_ALL=C.UTF-8 line before row=0
  while IFS= read -r line; do
    if [[ $line == *"$1"* ]]; then
      before=${line%%"$1"*}
      echo "${#before} $row"
      return
    fi
    row=$((row + 1))
  done < <(tm_capture)
}

tm_start
tm_wait_for "M A I N  M E N U"
# Form1 fills the 80x25 pane from row 1; the list's first row is at (35, 9).
expect_cursor "35 9" "the menu names"
[ "$(tm_pane '#{cursor_flag}')" = 0 ] || tm_fail "the cursor shows on the list"
tm_keys Down
expect_cursor "35 10" "a move in the list"
tm_keys F10
tm_wait_for "Add/Edit Entry"
expect_cursor "3 4" "the Edit drop-down"
tm_keys Right
tm_wait_for "Format Disk"
expect_cursor "9 4" "the DOS drop-down"
tm_keys Escape
tm_wait_gone "Format Disk"
expect_cursor "35 10" "the list once the menu is closed"

tm_keys M-x
tm_wait_for "About Menu Program"
tm_type a
tm_wait_for "Designed and Coded By:"
expect_cursor "37 14" "the about box's OK"
tm_keys Space
tm_wait_gone "Designed and Coded By:"

# The password field shows the cursor at its insertion point.
tm_keys M-e Enter
tm_wait_for "Enter Password"
tm_type abc
tm_wait_for "***"
read -r x y <<<"$(where_is "***")"
expect_cursor "$((x + 3)) $y" "the password field"
[ "$(tm_pane '#{cursor_flag}')" = 1 ] || tm_fail "the cursor is hidden in the password field"
tm_keys Enter
tm_wait_for "is not the correct password"
read -r x y <<<"$(where_is "[ OK ]")"
expect_cursor "$((x + 2)) $y" "the message box's OK"
tm_keys Enter
tm_wait_gone "is not the correct password"
tm_wait_for "M A I N  M E N U"

tm_keys F3
status=$(tm_wait_exit) || exit 1
[ "$status" = 0 ] || tm_fail "Exit ended with status $status"
tm_assert_restored
tm_pass
