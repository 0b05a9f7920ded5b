#!/usr/bin/env bash
# zmenu.exe under wine in tmux: the main screen as the Linux build draws it,
# a menu, a launch writing mrun.bat byte for byte and ending with status 0,
# F3 ending with status 0; then zmenu-loop.exe: an entry run in its
# directory, entries whose directory cannot be entered running nothing, an
# empty path running in the menu folder, nothing written to the menu folder
# and no script but its own run, its private folder gone and the console's
# code page given back at the end; and stopping on zmenu's fatal error. Run
# by the Windows build's ctest with ZMENU set to zmenu.exe and WINEPREFIX to
# the step's own prefix.
# shellcheck source=../tmux/lib.sh
source "$(dirname "$0")/../tmux/lib.sh"
tm_init
source_dir=${ZMENU_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
[ -n "${WINEPREFIX:-}" ] || tm_fail "WINEPREFIX is not set (run through tests/windows/run.sh)"
command -v wine >/dev/null || tm_fail "wine is missing"
bin=$(dirname "$ZMENU")
cp "$ZMENU" "$bin/zmenu_yescrypt.dll" "$ZMENU_LOOP" "$TM_DIR/"

# The menu directory as Windows sees it, through wine's Z: drive.
target="$TM_DIR/entry dir"
mkdir -p "$target"
windows_target="Z:${target//\//\\}"

# menu.cfg: the titles and menus of the form tests' golden screen; entry 1.1
# writes two markers in its directory (one command line of two commands;
# its path begins with blanks, which cd leaves out),
# 1.2 to 1.4 name directories cmd cannot change to, 1.5 has an empty path,
# 1.6 a program line longer than cmd takes, 1.7 is the root of drive C:,
# 2.3 is a drive path.
{
  for t in 1 2 3 4 5; do printf '"Title line %d"\r\n' "$t"; done
  for m in $(seq 1 10); do
    printf '"Menu %d"\r\n' "$m"
    for e in $(seq 1 10); do printf '"Entry %d.%d"\r\n' "$m" "$e"; done
    for e in $(seq 1 10); do
      case $m.$e in
        1.1) printf '"  %s"\r\n' "$windows_target" ;;
        1.2) printf '"C:\\Nope"\r\n' ;;
        1.3) printf '"..\\zmenu-no-such-folder"\r\n' ;;
        1.4) printf '"\\\\zmenu-no-server\\share"\r\n' ;;
        1.5) printf '""\r\n' ;;
        1.7) printf '"C:\\"\r\n' ;;
        2.3) printf '"C:\\GAMES"\r\n' ;;
        *) printf '"C:\\M%d\\E%d"\r\n' "$m" "$e" ;;
      esac
    done
    for e in $(seq 1 10); do
      case $m.$e in
        1.1) printf '"echo launched>marker.txt & echo second>second.txt"\r\n' ;;
        1.[234]) printf '"echo ran>ran.txt"\r\n' ;;
        1.5) printf '"echo empty path>empty.txt"\r\n' ;;
        1.6) printf '"echo %s>long.txt"\r\n' "$(printf '%8200s' '' | tr ' ' x)" ;;
        1.7) printf '"echo root>zmenu-root-marker.txt"\r\n' ;;
        2.3) printf '"PLAY.EXE"\r\n' ;;
        *) printf '"PROG%d_%d.EXE"\r\n' "$m" "$e" ;;
      esac
    done
  done
} >"$TM_DIR/menu.cfg"
printf 'secret\r\n' >"$TM_DIR/menuio.dat"

# The rows of the main screen, the clock's two left out.
without_clock() { sed -e '4,5d' | sed -e 's/[[:space:]]*$//'; }

tm_start -e "WINEDEBUG=-all" wine zmenu.exe
tm_wait_for "M A I N  M E N U" 60
tm_wait_for "Menu 10" 20
# The screen may still be on its way: compared until it matches, or the time is up.
matches_golden() { diff <(tm_capture | without_clock) <(without_clock <"$source_dir/tests/golden/main_top_level.txt"); }
tm_until 20 matches_golden >/dev/null || { matches_golden; tm_fail "the main screen differs from the Linux build's"; }
tm_keys Down Enter
tm_wait_for "Menu 2 Menu"
tm_wait_for "Entry 2.10"
tm_keys Down Down Enter
status=$(tm_wait_exit 30) || exit 1
[ "$status" = 0 ] || tm_fail "the launch ended with status $status"
printf '@ECHO OFF\r\nC:\r\ncd C:\\GAMES\r\nPLAY.EXE\r\n' >"$TM_DIR/expected.bat"
cmp "$TM_DIR/expected.bat" "$TM_DIR/mrun.bat" || tm_fail "mrun.bat: $(od -c "$TM_DIR/mrun.bat" | head -n 5)"
rm "$TM_DIR/mrun.bat"

tm_start -e "WINEDEBUG=-all" wine zmenu.exe
tm_wait_for "Menu 10" 60
tm_keys F3
status=$(tm_wait_exit 30) || exit 1
[ "$status" = 0 ] || tm_fail "F3 ended with status $status"
[ -e "$TM_DIR/mrun.bat" ] && tm_fail "F3 left a mrun.bat"

# The outer loop, started from a console whose code page is 437.
temp_folders() { ls -d "$WINEPREFIX"/drive_c/users/*/Temp/zmenu-loop-* 2>/dev/null; }
folders_before=$(temp_folders)
# What the menu folder holds, the pane's own files left out.
menu_folder() { find "$TM_DIR" -mindepth 1 -maxdepth 1 ! -name '.*' -printf '%f\n' | sort | grep -vx -e status -e stty -e stty.before -e stderr; }
before=$(menu_folder)
tm_start -p -e "WINEDEBUG=-all" wine cmd /c "chcp 437 >nul & zmenu-loop.exe & chcp"
tm_wait_for "Menu 10" 60
[ "$(temp_folders)" != "$folders_before" ] || tm_fail "the loop made no private folder under %TEMP%"
# Entry 1.1 runs in its directory, its line as cmd reads a command line.
tm_keys Enter
tm_wait_for "Menu 1 Menu"
tm_keys Enter
tm_until 30 test -s "$target/second.txt" || tm_fail "the entry's program did not run in its directory"
grep -q '^launched' "$target/marker.txt" || tm_fail "marker: $(od -c "$target/marker.txt" | head -n 3)"
tm_wait_for "M A I N  M E N U" 60
tm_wait_for "Menu 10" 20
# A directory that cmd cannot change to runs nothing, and says so (the
# console keeps the earlier messages: the new one is counted).
refusals() { [ "$(tm_capture | grep -o 'nothing was run' | wc -l)" -ge "$1" ] && tm_shows "cannot change to the entry's directory"; }
for entry in 2 3 4; do
  tm_keys Enter
  tm_wait_for "Menu 1 Menu"
  for _ in $(seq 2 "$entry"); do tm_keys Down; done
  tm_keys Enter
  tm_until 60 refusals $((entry - 1)) || tm_fail "entry 1.$entry: $(tm_capture)"
  [ -e "$TM_DIR/ran.txt" ] && tm_fail "entry 1.$entry ran its program in the menu folder"
  tm_keys Enter
  tm_wait_for "M A I N  M E N U" 60
  tm_wait_for "Menu 10" 20
done
# An empty path runs the program in the menu folder.
tm_keys Enter
tm_wait_for "Menu 1 Menu"
tm_keys Down Down Down Down Enter
tm_until 30 test -s "$TM_DIR/empty.txt" || tm_fail "the entry with an empty path did not run in the menu folder"
tm_wait_for "M A I N  M E N U" 60
tm_wait_for "Menu 10" 20
# A program line longer than cmd takes is refused at the launch.
tm_keys Enter
tm_wait_for "Menu 1 Menu"
tm_keys Down Down Down Down Down Enter
tm_wait_for "too long to run" 30
tm_keys Enter Escape
tm_wait_for "M A I N  M E N U" 30
[ -e "$TM_DIR/long.txt" ] && tm_fail "the long line ran"
# The root of a drive is a directory like any other.
tm_keys Enter
tm_wait_for "Menu 1 Menu"
tm_keys Down Down Down Down Down Down Enter
tm_until 30 test -s "$WINEPREFIX/drive_c/zmenu-root-marker.txt" || tm_fail "the entry for C:\\ did not run there"
rm -f "$WINEPREFIX/drive_c/zmenu-root-marker.txt"
tm_wait_for "M A I N  M E N U" 60
tm_wait_for "Menu 10" 20
# A script someone puts in the menu folder while the menu shows is not run.
printf '@echo off\r\necho planted>planted.txt\r\n' >"$TM_DIR/mrun.bat"
tm_keys F3
status=$(tm_wait_exit 30) || exit 1
[ "$status" = 0 ] || tm_fail "F3 ended the loop with status $status"
[ -e "$TM_DIR/planted.txt" ] && tm_fail "the loop ran a mrun.bat of the menu folder"
[ "$(menu_folder | grep -vx -e empty.txt -e mrun.bat)" = "$before" ] || tm_fail "the loop wrote to the menu folder: $(ls "$TM_DIR")"
# (A folder an earlier, killed run left may go: the loop removes those at its start.)
left=$(comm -13 <(printf '%s\n' "$folders_before" | sort) <(temp_folders | sort))
[ -z "$left" ] || tm_fail "the private folder is left: $left"
tm_shows "code page: 437" || tm_fail "the console's code page was not given back: $(tm_capture)"
rm "$TM_DIR/mrun.bat" "$TM_DIR/empty.txt"

# A fatal error (no menu.cfg) stops the loop with zmenu's status 255.
mv "$TM_DIR/menu.cfg" "$TM_DIR/menu.cfg.away"
tm_start -p -e "WINEDEBUG=-all" wine cmd /c zmenu-loop.exe
tm_wait_for "not starting it again" 60
tm_shows "menu.cfg: File not found" || tm_fail "zmenu's report is not on the screen"
tm_keys Enter
status=$(tm_wait_exit 30) || exit 1
[ "$status" = 255 ] || tm_fail "the loop ended with status $status after zmenu's fatal error"

tm_pass
