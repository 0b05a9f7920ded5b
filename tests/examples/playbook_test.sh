#!/usr/bin/env bash
# The example playbook (examples/ansible) run three times with
# ansible-playbook --connection=local against a scratch menu directory: the
# first run sets everything up and reports changes, the second changes
# nothing (menu.cfg and menuio.dat not even rewritten), and after a change
# by hand to the menus and the password a run with --check reports both and
# writes nothing, and the third run finds and undoes both. The
# password shows in no output (at -vvv) and in no file in the clear. ZMENU_CFG names
# the built zmenu-cfg; ansible-core is needed (make test installs it).
set -u
cfg=${ZMENU_CFG:?ZMENU_CFG names the built zmenu-cfg}
source_dir=${ZMENU_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
command -v ansible-playbook >/dev/null || {
  echo "FAIL: ansible-playbook is not installed (Debian's ansible-core; make test installs it)"
  exit 1
}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zmenu-playbook.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
menu=$scratch/menu
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Ansible keeps all it writes in the scratch directory, offline, in plain text.
export HOME=$scratch/home ANSIBLE_LOCAL_TEMP=$scratch/home/tmp ANSIBLE_REMOTE_TMP=$scratch/home/remote-tmp
export ANSIBLE_CONFIG=$scratch/none.cfg ANSIBLE_NOCOLOR=1 ANSIBLE_PYTHON_INTERPRETER=auto_silent
export ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_COLLECTIONS_PATH=$scratch/home/collections
mkdir -p "$HOME"
password=pw$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')
export ZMENU_TEST_PASSWORD=$password

# play NAME [OPTION...]: one run, its output in $scratch/NAME.log; sets recap to its PLAY RECAP line.
recap=""
play() {
  local log=$scratch/$1.log
  shift
  ansible-playbook -vvv -i localhost, --connection=local "$@" "$source_dir/examples/ansible/menu.yml" \
    -e "zmenu_dir=$menu" -e "zmenu_cfg=$cfg" \
    -e 'zmenu_password={{ lookup("ansible.builtin.env", "ZMENU_TEST_PASSWORD") }}' >"$log" 2>&1
  local status=$?
  recap=$(grep -A1 '^PLAY RECAP' "$log" | tail -n 1 | tr -s ' ')
  echo "${log##*/}: ${recap:-no recap} (status $status)"
  if [ "$status" -ne 0 ]; then
    cat "$log"
    fail "the ${log##*/} run failed"
  fi
}
changed() { sed -nE 's/.* changed=([0-9]+) .*/\1/p' <<<"$recap"; }
verifies() { printf '%s\n' "$1" | (cd "$menu" && "$cfg" password --verify) >/dev/null 2>&1; }
stamp() { stat -c '%i %y' "$menu/menu.cfg" "$menu/menuio.dat"; }

play first
[ "$(changed)" -gt 0 ] 2>/dev/null || fail "the first run changed nothing"
(cd "$menu" && "$cfg" export) >"$scratch/first.toml" 2>&1
grep -qF "name = 'Running processes (q quits)'" "$scratch/first.toml" || fail "menu.cfg is not the playbook's menus"
verifies "$password" || fail "the password set is not the variable's"
verifies "not-$password" && fail "another password verifies"
cp -p "$menu/menu.cfg" "$scratch/menu.cfg.first"
before=$(stamp)

play second
[ "$(changed)" = 0 ] || fail "the second run changed something"
[ "$(stamp)" = "$before" ] || fail "the second run rewrote menu.cfg or menuio.dat"

# By hand: a title line and the password.
(cd "$menu" && "$cfg" set-title 1 'Changed by hand' && printf 'by-hand\n' | "$cfg" password) >/dev/null ||
  fail "the change by hand failed"
by_hand=$(stamp)
play check --check
[ "$(changed)" = 2 ] || fail "the run with --check did not report the two changes by hand as changes to come"
[ "$(stamp)" = "$by_hand" ] || fail "the run with --check wrote menu.cfg or menuio.dat"
verifies by-hand || fail "the run with --check changed the password"
play third
[ "$(changed)" = 2 ] || fail "the third run did not report the two changes by hand as changed"
cmp -s "$menu/menu.cfg" "$scratch/menu.cfg.first" || fail "the third run did not undo the change to menu.cfg"
verifies "$password" || fail "the third run did not set the password back"

# -vvv shows every module's arguments unless no_log hides them, and each
# module file put on the host (it would hold the password while it runs).
if grep -rlaF -- "$password" "$scratch" >"$scratch/found" 2>/dev/null; then
  fail "the password is in the clear in: $(tr '\n' ' ' <"$scratch/found")"
fi
grep -qE '^<localhost> PUT ' "$scratch"/*.log && fail "modules were written to files on the host, not pipelined"
echo "playbook: $failures failures"
[ "$failures" -eq 0 ]
