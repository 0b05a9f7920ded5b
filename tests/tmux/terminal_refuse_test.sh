#!/usr/bin/env bash
# A terminal the program cannot drive is refused with a clear report and
# status 255 before anything is written to it.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
tm_init
tm_fixtures

# Refuses TERM, expecting the report's first line.
refused() {
  local term=$1 message=$2 status
  tm_start -t "$term"
  status=$(tm_wait_exit) || exit 1
  [ "$status" = 255 ] || tm_fail "TERM='$term' ended with status $status"
  [ "$(head -n 1 "$TM_DIR/stderr")" = "zmenu: $message" ] || tm_fail "TERM='$term' reported: $(tm_stderr)"
  tm_assert_contains "$(sed -n 2p "$TM_DIR/stderr")" "zmenu: set TERM to" "the hint"
  tm_assert_restored
  # Untouched: the pane holds only what the wrapper itself printed.
  [ "$(tm_capture | grep -cv '^$')" = 1 ] || tm_fail "TERM='$term' wrote to the terminal: $(tm_capture)"
}

refused dumb "Terminal type 'dumb' cannot be used: it cannot place the cursor"
refused no-such-terminal "Terminal type 'no-such-terminal' cannot be used: it is not known"
refused "" "The terminal type is not known: TERM is not set"

# Not a terminal at all.
{ [ -n "${ZMENU:-}" ] && [ -x "$ZMENU" ]; } || tm_fail "ZMENU does not name the built zmenu binary"
(cd "$TM_DIR" && TERM=xterm "$ZMENU" </dev/null >"$TM_DIR/out" 2>"$TM_DIR/stderr")
status=$?
[ "$status" = 255 ] || tm_fail "without a terminal the status was $status"
[ "$(cat "$TM_DIR/stderr")" = "zmenu: Standard input and output must be a terminal" ] ||
  tm_fail "without a terminal it reported: $(tm_stderr)"
[ -s "$TM_DIR/out" ] && tm_fail "without a terminal it wrote to standard output"

tm_pass
