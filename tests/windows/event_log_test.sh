#!/usr/bin/env bash
# The Event Log lines of zmenu-cfg.exe and zmenu-loop.exe under wine: wine's
# ReportEventW shows each call (type, category, event id, user SID) on its
# advapi channel and the insertion string on its eventlog channel. Checks the
# source's text behind each program's name, the ids of the user's and of the
# passwords' lines, and that no password is logged. Run by the Windows
# build's ctest with ZMENU_CFG and ZMENU_LOOP set to the programs and
# WINEPREFIX to the step's own prefix.
# shellcheck source=../tmux/lib.sh
source "$(dirname "$0")/../tmux/lib.sh"
tm_init
[ -n "${WINEPREFIX:-}" ] || tm_fail "WINEPREFIX is not set (run through tests/windows/run.sh)"
command -v wine >/dev/null || tm_fail "wine is missing"
cp "$ZMENU_CFG" "$ZMENU_LOOP" "$(dirname "$ZMENU_CFG")/zmenu_yescrypt.dll" "$TM_DIR/"
cd "$TM_DIR" || tm_fail "no scratch folder"
# A login over SSH gives from=; these runs are local.
unset SSH_CONNECTION

# Runs a program with its input from standard input: everything it printed
# in $out, and in $events one line per event, "TYPE CATEGORY ID SID TEXT",
# the text unescaped from wine's spelling (\\ and \").
run() {
  out=$(WINEDEBUG=-all,+eventlog,fixme+advapi wine "$@" 2>&1)
  out=${out//$'\r'/}
  events=$(printf '%s\n' "$out" | sed -n \
    -e 's/^[0-9a-f]*:fixme:advapi:ReportEventW ([0-9A-F]*,\(0x[0-9a-f]*\),\(0x[0-9a-f]*\),\(0x[0-9a-f]*\),\([0-9A-F]*\),.*/\1 \2 \3 \4/' \
    -e '/^0x/{N;s/\n[0-9a-f]*:trace:eventlog:ReportEventW L"\(.*\)"$/ \1/;s/\\\(.\)/\1/g;p;}')
}
# expect_event TYPE ID PATTERN: an event of that type and id, with a user
# SID, whose text matches the glob PATTERN.
expect_event() {
  local line
  while IFS= read -r line; do
    # shellcheck disable=SC2053 # the pattern is a glob
    [[ "$line" == "$1 0x0000 $2 "* && "$line" != *" 0000000000000000 "* && "${line#* * * * }" == $3 ]] && return 0
  done <<<"$events"
  tm_fail "no event of type $1, id $2 like '$3'; the output was: $out"
}

run zmenu-cfg.exe new
expect_event 0x0004 0x00000001 'zmenu-cfg: new user=?* file="*menu.cfg" result=changed'
SSH_CONNECTION="192.0.2.7 50022 192.0.2.1 22" run zmenu-cfg.exe new
expect_event 0x0004 0x00000001 'zmenu-cfg: new user=?* from=192.0.2.7 file="*menu.cfg" result=unchanged'

# The passwords' lines: information too, under an id of their own; the
# password itself nowhere.
run zmenu-cfg.exe password <<<'Geheim42'
expect_event 0x0004 0x00000002 'zmenu-cfg: password user=?* file="*menuio.dat" result=changed'
[[ "${out,,}" == *geheim42* ]] && tm_fail "the password is in the log: $out"
run zmenu-cfg.exe password --verify <<<'falsch'
expect_event 0x0004 0x00000002 'zmenu-cfg: password-check user=?* file="*menuio.dat" result=failed'
[[ "$out" == *falsch* ]] && tm_fail "the text typed at the check is in the log: $out"

# zmenu-loop's line under the same source, behind its own name, with the
# session's id.
run zmenu-loop.exe --disable=all -c "echo ran"
expect_event 0x0004 0x00000001 'zmenu-loop: refused session=[0-9a-f]* user=?* command="echo ran"'
[ "$(printf '%s\n' "$events" | wc -l)" = 1 ] || tm_fail "the refusal logged more than its line: $events"
cd .. || exit 1
tm_pass
