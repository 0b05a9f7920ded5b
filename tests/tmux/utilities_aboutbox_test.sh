#!/usr/bin/env bash
# The real binary: the about box opens over the main screen from "E&xit",
# ignores Enter and Escape, closes with Space and opens again.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
tm_init
tm_fixtures

tm_start
tm_wait_for "M A I N  M E N U"
tm_keys M-x
tm_wait_for "About Menu Program"
tm_type a
tm_wait_for "Designed and Coded By:"
tm_shows "M A I N  M E N U" || tm_fail "the main screen is not shown beneath the about box"

tm_keys Enter Escape
sleep 0.3
tm_shows "Designed and Coded By:" || tm_fail "Enter or Escape closed the about box"

tm_keys Space
tm_wait_gone "Designed and Coded By:"
tm_wait_for "M A I N  M E N U"

tm_keys M-x
tm_wait_for "About Menu Program"
tm_type a
tm_wait_for "Designed and Coded By:"
tm_keys Space
tm_wait_gone "Designed and Coded By:"

tm_keys F3
status=$(tm_wait_exit) || exit 1
[ "$status" = 0 ] || tm_fail "Exit ended with status $status"
tm_assert_restored
tm_pass
