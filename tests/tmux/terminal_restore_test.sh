#!/usr/bin/env bash
# The terminal is given back whole however the program ends: by Exit, by a
# fatal error (the report comes after the screen was put away), by SIGTERM,
# and when the terminal itself goes away; and while a shell runs.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
tm_init
tm_fixtures

# Exit (F3) on the main screen, after the keys that would interrupt, quit,
# stop or freeze a program in a cooked terminal: here they are ordinary keys.
tm_start
tm_wait_for "M A I N"
tm_keys C-c C-z "C-\\" C-s C-q
sleep 0.3
tm_shows "M A I N" || tm_fail "a control key ended the program"
tm_keys F3
status=$(tm_wait_exit) || exit 1
[ "$status" = 0 ] || tm_fail "Exit ended with status $status"
tm_assert_restored

# A fatal error: no menu.cfg. The report goes to the pane itself, so it can
# only be seen if it was printed after the alternate screen was left.
mv "$TM_DIR/menu.cfg" "$TM_DIR/menu.cfg.away"
tm_start -p
status=$(tm_wait_exit) || exit 1
[ "$status" = 255 ] || tm_fail "a missing menu.cfg ended with status $status"
tm_wait_for "zmenu: menu.cfg: File not found"
tm_assert_restored
mv "$TM_DIR/menu.cfg.away" "$TM_DIR/menu.cfg"

# SIGTERM: the terminal is restored and the program dies by the signal.
tm_start
tm_wait_for "M A I N"
pid=$(tm_program_pid)
[ -n "$pid" ] || tm_fail "no program process"
kill -TERM "$pid"
status=$(tm_wait_exit) || exit 1
[ "$status" = 143 ] || tm_fail "SIGTERM ended with status $status, not by the signal"
tm_assert_restored
[ -s "$TM_DIR/stderr" ] && tm_fail "SIGTERM gave a report: $(tm_stderr)"

# The terminal goes away: the program ends instead of spinning on a dead input.
tm_start
tm_wait_for "M A I N"
pid=$(tm_program_pid)
tmux_ kill-session -t zt
tm_until 5 bash -c "! kill -0 $pid 2>/dev/null" || tm_fail "the program outlived its terminal"

# A shell (keyprobe's F4 runs the command interpreter): the terminal is
# ordinary while it runs and the screen is drawn again whole afterwards, at
# the size the terminal has by then.
if [ -n "${KEYPROBE:-}" ] && [ -x "$KEYPROBE" ]; then
  tm_start -e COMSPEC=/bin/sh "$KEYPROBE"
  tm_wait_for "keyprobe  size 80x25"
  tm_keys F4
  tm_wait_gone "keyprobe  size"
  tm_type "stty -a > shell-modes; echo shell-done"
  tm_keys Enter
  tm_wait_for "shell-done"
  [ "$(tm_pane '#{alternate_on}#{cursor_flag}')" = 01 ] || tm_fail "the shell runs on the program's screen"
  modes=" $(tr -s ' ;\n' '   ' <"$TM_DIR/shell-modes") "
  tm_assert_contains "$modes" " icanon " "the shell's terminal modes"
  tm_assert_contains "$modes" " echo " "the shell's terminal modes"
  # A resize while the shell has the terminal is seen on the way back.
  tm_resize 100 30
  tm_type "exit"
  tm_keys Enter
  tm_wait_for "keyprobe  size 100x30"
  tm_wait_for "#2 Resize 100x30"
  tm_wait_for "☺☻♥♦♣♠"
  tm_wait_gone "shell-done"
  tm_keys a
  tm_wait_for "#3 Char 97"
  tm_keys F3
  status=$(tm_wait_exit) || exit 1
  [ "$status" = 0 ] || tm_fail "keyprobe ended with $status after the shell"
  tm_assert_restored
else
  tm_fail "KEYPROBE does not name the built keyprobe"
fi

tm_pass
