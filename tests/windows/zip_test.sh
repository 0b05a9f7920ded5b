#!/usr/bin/env bash
# The release zip as an administrator meets it: unpacked into a fresh
# folder it holds exactly the files the README names, the programs and the
# DLL stripped and with their version information, the texts with CR LF, a
# SHA-256 list that matches every other file; and
# the demo's loop runs an entry under wine and ends with F3, writing nothing
# into the demo folder. Run by the Windows build's ctest with ZMENU_ZIP set to
# the zip, OBJDUMP to the target's objdump and WINEPREFIX to the step's own
# prefix.
# shellcheck source=../tmux/lib.sh
source "$(dirname "$0")/../tmux/lib.sh"
tm_init
[ -n "${WINEPREFIX:-}" ] || tm_fail "WINEPREFIX is not set (run through tests/windows/run.sh)"
[ -s "${ZMENU_ZIP:-}" ] || tm_fail "no release zip at '${ZMENU_ZIP:-}'"
python3 -m zipfile -e "$ZMENU_ZIP" "$TM_DIR/unpacked" || tm_fail "the zip does not unpack"
release=$(basename "$ZMENU_ZIP" .zip)
top=$TM_DIR/unpacked/$release

expected="demo/
demo/menu.cfg
demo/menuio.dat
LICENSE.txt
README.txt
SHA256SUMS.txt
zmenu-cfg.exe
zmenu-loop.exe
zmenu.exe
zmenu_yescrypt-COPYING.LIB.txt
zmenu_yescrypt-SOURCES.txt
zmenu_yescrypt.dll"
listing=$(cd "$top" && find . -mindepth 1 \( -type d -printf '%P/\n' -o -printf '%P\n' \) | LC_ALL=C sort -f)
[ "$listing" = "$(LC_ALL=C sort -f <<<"$expected")" ] || tm_fail "the zip holds: $listing"
[ "$(ls "$TM_DIR/unpacked")" = "$release" ] || tm_fail "the zip's top level: $(ls "$TM_DIR/unpacked")"

version=${release#zmenu-}
version=${version%-windows}
for binary in zmenu.exe zmenu-cfg.exe zmenu-loop.exe zmenu_yescrypt.dll; do
  "$OBJDUMP" -h "$top/$binary" | grep -q '\.debug' && tm_fail "$binary is not stripped"
  strings -el "$top/$binary" | grep -qx "FileVersion" || tm_fail "$binary has no version information"
  strings -n 3 -el "$top/$binary" | grep -qx "$version" || tm_fail "$binary does not carry the version $version"
done
for text in README.txt LICENSE.txt SHA256SUMS.txt zmenu_yescrypt-SOURCES.txt zmenu_yescrypt-COPYING.LIB.txt; do
  [ "$(tr -cd '\n' <"$top/$text" | wc -c)" = "$(tr -cd '\r' <"$top/$text" | wc -c)" ] || tm_fail "$text has line ends without CR"
done
# The SHA-256 list names every other file of the zip, each with its sum.
sums=$(cd "$top" && tr -d '\r' <SHA256SUMS.txt | sha256sum --strict -c 2>&1) || tm_fail "SHA256SUMS.txt: $sums"
[ "$(LC_ALL=C sort -f <<<"${sums//: OK/}")" = "$(grep -v -e '/$' -e '^SHA256SUMS.txt$' <<<"$listing")" ] ||
  tm_fail "SHA256SUMS.txt does not name each file once: $sums"
grep -q "LESSER GENERAL PUBLIC LICENSE" "$top/zmenu_yescrypt-COPYING.LIB.txt" || tm_fail "no LGPL text"
grep -q "libxcrypt [0-9]" "$top/zmenu_yescrypt-SOURCES.txt" || tm_fail "the sources note names no version"

# Windows has no man pages: --help names the README.
help=$(WINEDEBUG=-all wine "$top/zmenu.exe" --help 2>&1)
[[ "$help" == *"README.txt"* && "$help" != *"man zmenu"* ]] || tm_fail "zmenu.exe --help: $help"
help=$(WINEDEBUG=-all wine "$top/zmenu-loop.exe" --help 2>&1)
[[ "$help" == *"README.txt"* && "$help" == *"--disable=LIST"* ]] || tm_fail "zmenu-loop.exe --help: $help"

# The demo, as the README says: cd demo, ..\zmenu-loop.
before=$(ls -l "$top/demo")
tm_start -p -e "WINEDEBUG=-all" wine cmd /c "cd /d unpacked\\$release\\demo & ..\\zmenu-loop"
tm_wait_for "Welcome to zmenu" 60
tm_wait_for "System" 20
tm_keys Enter
tm_wait_for "System Menu" 20
tm_keys Enter
tm_wait_for "Press any key" 60
tm_shows "Microsoft Windows" || tm_fail "the entry's program (ver) did not run: $(tm_capture)"
tm_keys Enter
tm_wait_for "M A I N  M E N U" 60
tm_wait_for "Welcome to zmenu" 20
tm_keys F3
status=$(tm_wait_exit 30) || exit 1
[ "$status" = 0 ] || tm_fail "F3 ended the demo's loop with status $status"
[ "$(ls -l "$top/demo")" = "$before" ] || tm_fail "the demo folder changed: $(ls -l "$top/demo")"

tm_pass
