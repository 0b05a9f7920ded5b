#!/usr/bin/env bash
# Kills a loop of saves of menu.cfg and menuio.dat with SIGKILL at random
# moments; after every kill each file must be one whole version, A or B.
# Temporary files a kill leaves are counted, and must never stand in for a file.
# SAVE_LOOP names the built zmenu_save_loop; KILLS (default 300) and
# MAX_DELAY_MS (default 60: a password change hashes for some 25 ms) set the run.
set -u
loop=${SAVE_LOOP:?SAVE_LOOP must name the built zmenu_save_loop}
kills=${KILLS:-300}
max_delay=${MAX_DELAY_MS:-60}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zmenu-kill-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
dir=$scratch/data
progress=$scratch/progress
mkdir "$dir"
"$loop" init "$dir" "$progress" || { echo "FAIL: init" >&2; exit 1; }

declare -A seen=()
lost=0
for ((i = 1; i <= kills; i++)); do
  "$loop" loop "$dir" "$progress" &
  pid=$!
  sleep "$(printf '0.%03d' $((RANDOM % (max_delay + 1))))"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  status=$?
  [ "$status" = 137 ] || { echo "FAIL: kill $i: the loop ended by itself with status $status" >&2; exit 1; }
  if ! report=$("$loop" check "$dir" "$progress"); then
    echo "FAIL: kill $i: $report" >&2
    lost=$((lost + 1))
  fi
  # Tally "menu.cfg=A", "killed_in=menuio.dat", ... over all kills.
  for field in $report; do
    case $field in
      menu.cfg=* | menuio.dat=* | killed_in=*) seen[$field]=$((${seen[$field]:-0} + 1)) ;;
    esac
  done
done
last=$("$loop" check "$dir" "$progress")
menu_temporaries=$(find "$dir" -name 'menu.cfg.tmp*' | wc -l)
password_temporaries=$(find "$dir" -name 'menuio.dat.tmp*' | wc -l)

echo "kills: $kills at 0-$max_delay ms; files lost or torn: $lost"
for key in $(printf '%s\n' "${!seen[@]}" | sort); do echo "  $key: ${seen[$key]}"; done
echo "after the last kill: $last"
echo "temporary files left behind: $menu_temporaries of menu.cfg, $password_temporaries of menuio.dat"
[ "$lost" = 0 ] || exit 1
# Both versions must have been met, or the kills never fell after a save.
{ [ -n "${seen[menu.cfg=A]:-}" ] && [ -n "${seen[menu.cfg=B]:-}" ]; } || { echo "FAIL: menu.cfg never changed" >&2; exit 1; }
{ [ -n "${seen[menuio.dat=A]:-}" ] && [ -n "${seen[menuio.dat=B]:-}" ]; } || { echo "FAIL: menuio.dat never changed" >&2; exit 1; }
echo "PASS: save_kill_test"
