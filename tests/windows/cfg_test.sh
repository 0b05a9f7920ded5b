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

tm_pass
