#!/usr/bin/env bash
# zmenu-cfg.exe under wine: new, set with texts beyond ASCII stored in code
# page 850, export and import back, a character code page 850 lacks refused
# with the file left alone, check, the password from a pipe and --verify,
# and the password typed at the console without echo. Run by the Windows
# build's ctest with ZMENU_CFG set to zmenu-cfg.exe and WINEPREFIX to the
# step's own prefix.
# shellcheck source=../tmux/lib.sh
source "$(dirname "$0")/../tmux/lib.sh"
tm_init
[ -n "${WINEPREFIX:-}" ] || tm_fail "WINEPREFIX is not set (run through tests/windows/run.sh)"
command -v wine >/dev/null || tm_fail "wine is missing"
cp "$ZMENU_CFG" "$(dirname "$ZMENU_CFG")/zmenu_yescrypt.dll" "$TM_DIR/"
cd "$TM_DIR" || tm_fail "no scratch folder"

# Runs zmenu-cfg.exe: its output (CR LF line ends as LF) in $out, its status
# in $status.
cfg() {
  out=$(WINEDEBUG=-all wine zmenu-cfg.exe "$@" 2>&1)
  status=$?
  out=${out//$'\r'/}
}
expect() {  # expect STATUS OUTPUT WHAT
  { [ "$status" = "$1" ] && [ "$out" = "$2" ]; } || tm_fail "$3: status $status, output: $out"
}

cfg new && expect 0 "menu.cfg: changed" "new"
cfg set 1 1 --name "Büro ─ ñ" --path 'C:\Programme\Bür' --program 'dir & pause'
expect 0 "menu.cfg: changed" "set"
# Lines 7, 17 and 27 of menu.cfg: entry 1.1's name, path and program.
[ "$(sed -n 7p menu.cfg | od -An -tx1 | tr -d ' \n')" = "224281726f20c420a4220d0a" ] ||
  tm_fail "the name is not in code page 850: $(sed -n 7p menu.cfg | od -c)"
[ "$(sed -n 17p menu.cfg)" = "$(printf '"C:\\Programme\\B\201r"\r')" ] || tm_fail "path: $(sed -n 17p menu.cfg | od -c)"
cfg export
[ "$status" = 0 ] || tm_fail "export: $out"
printf '%s\n' "$out" >menus.toml
grep -q 'dir & pause' menus.toml || tm_fail "export: $out"
cfg import menus.toml && expect 0 "menu.cfg: unchanged" "import of the export"
cp menu.cfg menu.cfg.before
sed 's/dir & pause/costs 5 €/' menus.toml >euro.toml
cfg import euro.toml
{ [ "$status" = 1 ] && [[ "$out" == *"has no code page 850 form"* ]]; } || tm_fail "the euro sign: status $status, $out"
cmp -s menu.cfg menu.cfg.before || tm_fail "a refused import changed menu.cfg"

cfg password <<<'geheim'
expect 0 "menuio.dat: changed" "password from a pipe"
# shellcheck disable=SC2016 # a yescrypt record begins with $y$
grep -q '^yescrypt:\$y\$' menuio.dat || tm_fail "menuio.dat: $(cat menuio.dat)"
# The help's POSIX pipe typed into cmd sends the variable's name: refused.
cp menuio.dat menuio.before
# (From a batch file: wine would quote the quotes of a command line given here.)
# shellcheck disable=SC2016 # the text as cmd would see it
printf '@echo "$PASS" | zmenu-cfg.exe password\r\n' >typed.cmd
out=$(WINEDEBUG=-all wine cmd /c typed.cmd 2>&1)
[[ "$out" == *"the name of a variable, not its value"* && "$out" != *changed* ]] || tm_fail "echo \"\$PASS\" in cmd: $out"
cmp -s menuio.dat menuio.before || tm_fail "the name of a variable was stored as the password"
# check looks at the whole setting, the password file too.
cfg check
[ "$status" = 0 ] || tm_fail "check: status $status, $out"
cfg password --verify <<<$'geheim\r'
expect 0 "" "--verify of the stored password"
cfg password --verify <<<'GEHEIM '
expect 0 "" "--verify takes the password as the prompt does"
cfg password --verify <<<'anders'
[ "$status" = 1 ] || tm_fail "--verify of another password: status $status, $out"

# At the console: asked twice, nothing typed shown.
tm_start -p -e "WINEDEBUG=-all" wine zmenu-cfg.exe password
tm_wait_for "New password:" 60
tm_type "Zeichen9"
tm_keys Enter
tm_wait_for "Type it again:" 30
tm_type "Zeichen9"
tm_keys Enter
status=$(tm_wait_exit 30) || exit 1
[ "$status" = 0 ] || tm_fail "the password typed at the console ended with status $status: $(tm_capture)"
tm_shows "Zeichen9" && tm_fail "the typed password was shown: $(tm_capture)"
tm_shows "menuio.dat: changed" || tm_fail "no outcome line: $(tm_capture)"
cfg password --verify <<<'zeichen9'
expect 0 "" "--verify of the password typed at the console"

# Windows' own words: the help shows cmd's and PowerShell's syntax and
# names README.txt; --group is refused, naming what to use instead.
cfg --help
# shellcheck disable=SC2016 # the text as cmd would see it
[[ "$out" == *"README.txt"* && "$out" == *'C:\Mail'* && "$out" != *'"$PASS"'* && "$out" != *"/home/"* &&
  "$out" != *"zmenu-cfg(1)"* ]] || tm_fail "--help: $out"
cfg new --check --group Users
{ [ "$status" = 2 ] && [[ "$out" == *"icacls"* && "$out" == *"README.txt"* ]]; } || tm_fail "--group: status $status, $out"

# check looks for the entries' programs as cmd does: its own commands, the
# entry's folder first, PATH split at ';', PATHEXT; a path must name a file.
mkdir -p win/apps
cp zmenu-cfg.exe zmenu_yescrypt.dll menuio.dat win/
printf '@echo hi\r\n' >win/apps/mybat.cmd
cd win || tm_fail "no win folder"
cfg new
entry=0
for program in ping 'ping.exe -n 1 localhost' notepad 'start notepad' cls 'xcopy /?' mybat 'C:\windows\system32\nosuch.exe'; do
  entry=$((entry + 1))
  cfg set 1 "$entry" --name "E$entry" --path apps --program "$program"
  [ "$status" = 0 ] || tm_fail "set $program: $out"
done
cfg check
[ "$status" = 0 ] || tm_fail "check of the programs: status $status, $out"
{ [ "$(grep -c 'warning:' <<<"$out")" = 1 ] && [[ "$out" == *"'C:\windows\system32\nosuch.exe' of menu 1 entry 8"* ]]; } ||
  tm_fail "check judges the programs not as cmd does: $out"
# It names the PATH it used: the machine's, not the one of whoever runs it.
[[ "$out" == *"looked for on PATH C:\windows\system32;"*"(the machine's"* ]] || tm_fail "check names no PATH: $out"
cfg check --path 'C:\nowhere'
[ "$(grep -c 'warning:' <<<"$out")" = 5 ] || tm_fail "check --path: $out"

# A menu.cfg saved by Notepad (UTF-8 with a mark) or PowerShell 5 (UTF-16
# with a mark): check names zmenu-cfg recode, which writes it back as it was.
cfg set 2 1 --name "Büro" --path 'C:\Bür' --program 'dir'
cp menu.cfg stored.cfg
{ printf '\xef\xbb\xbf'; iconv -f CP850 -t UTF-8 stored.cfg; } >notepad.cfg
iconv -f CP850 -t UTF-8 stored.cfg | python3 -c 'import sys; sys.stdout.buffer.write(sys.stdin.buffer.read().decode().encode("utf-16"))' >powershell.cfg
for saved in notepad.cfg powershell.cfg; do
  cfg check "$saved"
  { [ "$status" = 1 ] && [[ "$out" == *"convert it: zmenu-cfg recode $saved"* && "$out" != *iconv* ]]; } ||
    tm_fail "check of $saved: status $status, $out"
  cfg recode "$saved"
  { [ "$status" = 0 ] && [[ "$out" == *"$saved: read as UTF-"*"$saved: changed" ]]; } || tm_fail "recode $saved: $out"
  cmp -s "$saved" stored.cfg || tm_fail "recode $saved: $(od -c "$saved" | head)"
done
cfg recode menu.cfg && expect 0 "menu.cfg: unchanged" "recode of a stored menu.cfg"
{ printf '\xef\xbb\xbf'; iconv -f CP850 -t UTF-8 stored.cfg | sed '3s/.*/"5 €"\r/'; } >euro.cfg
cp euro.cfg euro.before
cfg recode euro.cfg
{ [ "$status" = 1 ] && [[ "$out" == *"euro.cfg:3:4: '€' has no code page 850 form; nothing was written"* ]]; } ||
  tm_fail "recode of a euro sign: status $status, $out"
cmp -s euro.cfg euro.before || tm_fail "a refused recode changed the file"

# A PowerShell 5 export (UTF-16 with a mark) imports, and says so.
cfg export
exported=$out
printf '%s\n' "$out" | python3 -c 'import sys; sys.stdout.buffer.write(sys.stdin.buffer.read().decode().encode("utf-16"))' >ps.toml
cfg import ps.toml
{ [ "$status" = 0 ] && [[ "$out" == *"ps.toml: read as UTF-16 with a byte-order mark"*"menu.cfg: unchanged" ]]; } ||
  tm_fail "import of a UTF-16 export: status $status, $out"
# Texts beyond ASCII are escaped in the document ("B\u00FCro"), so that a
# shell's conversion of the output cannot change them.
[[ "$exported" == *'name = "B\u00FCro"'* ]] || tm_fail "export of a text beyond ASCII: $out"

# At a console in code page 850, the texts show as typed, not as their UTF-8 bytes.
tm_start -p -e "WINEDEBUG=-all" wine cmd /c "cd win & chcp 850 >nul & zmenu-cfg.exe check"
status=$(tm_wait_exit 60) || exit 1
tm_shows "'C:\Bür' of menu 2 entry 1" || tm_fail "the console shows: $(tm_capture)"
cd .. || exit 1

tm_pass
