#!/usr/bin/env bash
# zmenu-loop.exe's session under wine in tmux: its options as on Linux,
# Ctrl-C ending the running program and not the loop, the folder of a
# session whose console was closed removed at the next start, and F3 leaving
# no folder and the console's code page as it was. Run by the Windows build's ctest with ZMENU and
# ZMENU_LOOP set to the programs and WINEPREFIX to the step's own prefix.
source "$(dirname "$0")/../tmux/lib.sh"
tm_init
[ -n "${WINEPREFIX:-}" ] || tm_fail "WINEPREFIX is not set (run through tests/windows/run.sh)"
bin=$(dirname "$ZMENU")
cp "$ZMENU" "$bin/zmenu_yescrypt.dll" "$ZMENU_LOOP" "$TM_DIR/"

# Menu 1's entry 1 waits for a key in the menu folder.
{
  for t in 1 2 3 4 5; do printf '"Title line %d"\r\n' "$t"; done
  for m in $(seq 1 10); do
    printf '"Menu %d"\r\n' "$m"
    for e in $(seq 1 10); do printf '"Entry %d.%d"\r\n' "$m" "$e"; done
    for e in $(seq 1 10); do printf '""\r\n'; done
    for e in $(seq 1 10); do
      case $m.$e in
        1.1) printf '"echo waiting & ping -n 30 127.0.0.1 >nul"\r\n' ;;
        1.2) printf '"echo %%ZMENU_SESSION%%>session.txt"\r\n' ;;
        *) printf '"echo ran>ran-%d-%d.txt"\r\n' "$m" "$e" ;;
      esac
    done
  done
} >"$TM_DIR/menu.cfg"
printf 'secret\r\n' >"$TM_DIR/menuio.dat"

loop() { (cd "$TM_DIR" && WINEDEBUG=-all wine zmenu-loop.exe "$@" </dev/null 2>&1); }

# The options: an unknown item is a usage error before any menu, the
# shell turned off refuses -c, and --help prints the usage.
out=$(loop --disable=bogus)
status=$?
{ [ "$status" = 2 ] && [[ "$out" == *"unknown item 'bogus'"* ]]; } || tm_fail "--disable=bogus: status $status, $out"
out=$(loop --disable=all -c "echo ran>c-ran.txt")
status=$?
{ [ "$status" = 1 ] && [[ "$out" == *"commands are turned off"* ]]; } || tm_fail "-c with the shell off: status $status, $out"
[ -e "$TM_DIR/c-ran.txt" ] && tm_fail "-c ran its command with the shell off"
out=$(loop --help)
[[ "$out" == *"--idle-timeout=MINUTES"* ]] || tm_fail "--help: $out"
out=$(loop --idle-timeout=0)
[ $? = 2 ] || tm_fail "--idle-timeout=0 was taken: $out"

temp=$(find "$WINEPREFIX"/drive_c/users -mindepth 2 -maxdepth 2 -name Temp -type d | head -n 1)
ours() { ls -d "$temp"/zmenu-loop-* 2>/dev/null; }

# --disable=all: F4 starts no shell; Ctrl-C ends the program and the loop
# goes on. (Without a cmd around it: Ctrl-C reaches every program of the
# console, and a cmd that has seen one ends its own command line.)
tm_start -p -e "WINEDEBUG=-all" wine zmenu-loop.exe --disable=all
tm_wait_for "Menu 10" 60
[ "$(ours | wc -l)" = 1 ] || tm_fail "the session's folders: $(ours)"
tm_keys F4
sleep 1
tm_shows "Menu 10" || tm_fail "F4 left the menu with the shell turned off: $(tm_capture)"
tm_keys Enter
tm_wait_for "Menu 1 Menu"
tm_keys Enter
tm_wait_for "waiting" 30
tm_keys C-c
tm_wait_for "M A I N  M E N U" 30
tm_wait_for "Menu 10" 20
tm_keys F3
status=$(tm_wait_exit 30) || exit 1
[ "$status" = 0 ] || tm_fail "F3 ended the loop with status $status after Ctrl-C"
[ -z "$(ours)" ] || tm_fail "the private folder is left: $(ours)"

# A closed console ends the session while a program runs. Wine ends the
# programs without a console event, so the folder stays until the next
# start removes it: its lock is no longer held.
tm_start -p -e "WINEDEBUG=-all" wine zmenu-loop.exe
tm_wait_for "Menu 10" 60
tm_keys Enter
tm_wait_for "Menu 1 Menu"
tm_keys Enter
tm_wait_for "waiting" 30
closed=$(ours)
{ [ "$(printf '%s\n' "$closed" | wc -l)" = 1 ] && [ -n "$closed" ]; } || tm_fail "the second session's folders: $closed"
tmux_ kill-session -t zt
sleep 2

# The next start removes it; a program gets the session's id, never one
# the loop inherited; F3 leaves no folder and the code page as it was.
tm_start -p -e "WINEDEBUG=-all" -e "ZMENU_SESSION=inherited0from0another" \
  wine cmd /c "chcp 437 >nul & zmenu-loop.exe & chcp"
tm_wait_for "Menu 10" 60
[ -e "$closed" ] && tm_fail "the closed session's folder is left: $closed"
[ "$(ours | wc -l)" = 1 ] || tm_fail "the third session's folders: $(ours)"
tm_keys Enter
tm_wait_for "Menu 1 Menu"
tm_keys Down Enter
for _ in $(seq 1 30); do [ -s "$TM_DIR/session.txt" ] && break; sleep 1; done
tm_wait_for "Menu 10" 30
id=$(tr -d '\r\n ' <"$TM_DIR/session.txt")
if ! [[ "$id" =~ ^[0-9A-Za-z]+$ ]] || [ "$id" = inherited0from0another ]; then
  tm_fail "the program's ZMENU_SESSION: '$id'"
fi
tm_keys F3
status=$(tm_wait_exit 30) || exit 1
[ "$status" = 0 ] || tm_fail "F3 ended the loop with status $status"
[ -z "$(ours)" ] || tm_fail "the private folder is left: $(ours)"
tm_shows "code page: 437" || tm_fail "the console's code page was not given back: $(tm_capture)"

tm_pass
