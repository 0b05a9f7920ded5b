#!/usr/bin/env bash
# The real binary: open a menu and launch an entry (the bytes of mrun.bat,
# status 0, the terminal given back); then zmenu-loop carrying out a launch
# into a directory with a blank in its name and coming back to the menu,
# until F3 ends the loop with status 0.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
tm_init

target="$TM_DIR/dir with blank"
mkdir -p "$target"

# menu.cfg with "Menu m", "Entry m.e", "C:\Mm\Ee", "PROGm_e.EXE", and two
# entries of our own: 1.1 writes a marker, 2.3 is a drive path.
{
  for t in 1 2 3 4 5; do printf '"Title %d"\r\n' "$t"; done
  for m in $(seq 1 10); do
    printf '"Menu %d"\r\n' "$m"
    for e in $(seq 1 10); do printf '"Entry %d.%d"\r\n' "$m" "$e"; done
    for e in $(seq 1 10); do
      case $m.$e in
        1.1) printf '"%s"\r\n' "$target" ;;
        2.3) printf '"C:\\GAMES"\r\n' ;;
        *) printf '"C:\\M%d\\E%d"\r\n' "$m" "$e" ;;
      esac
    done
    for e in $(seq 1 10); do
      case $m.$e in
        1.1) printf '"echo launched > marker.txt"\r\n' ;;
        2.3) printf '"PLAY.EXE"\r\n' ;;
        *) printf '"PROG%d_%d.EXE"\r\n' "$m" "$e" ;;
      esac
    done
  done
} >"$TM_DIR/menu.cfg"
[ "$(wc -l <"$TM_DIR/menu.cfg")" = 315 ] || tm_fail "the fixture is not 315 lines"
printf 'secret\r\n' >"$TM_DIR/menuio.dat"

# zmenu alone: menu 2, entry 3.
tm_start
tm_wait_for "M A I N  M E N U"
tm_wait_for "Menu 10"
tm_keys Down Enter
tm_wait_for "Menu 2 Menu"
tm_wait_for "Entry 2.10"
tm_keys Down Down Enter
status=$(tm_wait_exit) || exit 1
[ "$status" = 0 ] || tm_fail "the launch ended with status $status"
tm_assert_restored
printf '@ECHO OFF\r\nC:\r\ncd C:\\GAMES\r\nPLAY.EXE\r\n' >"$TM_DIR/expected.bat"
cmp "$TM_DIR/expected.bat" "$TM_DIR/mrun.bat" ||
  tm_fail "mrun.bat: $(od -c "$TM_DIR/mrun.bat" | head -n 5)"
[ -s "$TM_DIR/stderr" ] && tm_fail "the launch wrote on standard error: $(tm_stderr)"

# The outer loop, with the zmenu just built found on PATH. It writes no
# launch script in the menu directory, and leaves alone one found there.
tm_start -e "PATH=$(dirname "$ZMENU"):$PATH" "$ZMENU_LOOP"
tm_wait_for "M A I N  M E N U"
cmp -s "$TM_DIR/expected.bat" "$TM_DIR/mrun.bat" || tm_fail "the loop changed the mrun.bat of the menu directory"
rm "$TM_DIR/mrun.bat"
tm_keys Enter
tm_wait_for "Menu 1 Menu"
tm_keys Enter
tm_until 10 test -s "$target/marker.txt" || tm_fail "the entry's program did not run in its directory"
[ "$(cat "$target/marker.txt")" = launched ] || tm_fail "marker: $(cat "$target/marker.txt")"
tm_wait_for "M A I N  M E N U"
tm_wait_for "Menu 10"
[ -e "$TM_DIR/mrun.bat" ] && tm_fail "the launch wrote mrun.bat in the menu directory"
tm_keys F3
status=$(tm_wait_exit) || exit 1
[ "$status" = 0 ] || tm_fail "F3 ended the loop with status $status"
tm_assert_restored
[ "$(ls "$target")" = marker.txt ] || tm_fail "the entry ran more than once or elsewhere: $(ls "$target")"
[ -s "$TM_DIR/stderr" ] && tm_fail "the loop wrote on standard error: $(tm_stderr)"

tm_pass
