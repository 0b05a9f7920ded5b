#!/usr/bin/env bash
# The login menu of a shared server: two users whose login profile runs
# zmenu-loop in one menu directory that root owns and they cannot write. Both
# log in (su -) at the same time, each launches a different entry, Ctrl-C and
# Ctrl-\ at every point leave both loops alive, and the menu comes back.
# Needs root, to make the users; they are removed at the end.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
bash "$(dirname "$0")/../machine_gate.sh" "making users" || exit 77
[ "$(id -u)" = 0 ] || {
  echo "SKIP: making users needs root"
  exit 77
}
tm_init

suffix=$(od -An -N4 -tx1 /dev/urandom | tr -d ' \n')
users=("zmla$suffix" "zmlb$suffix")
made=()
remove_users() {
  local user pids
  tmux_ kill-server 2>/dev/null
  for user in "${made[@]}"; do
    # What is left of the user's session, by process id.
    pids=$(find /proc -mindepth 1 -maxdepth 1 -regex '/proc/[0-9]+' -user "$user" -printf '%f ' 2>/dev/null)
    # shellcheck disable=SC2086 # one word per process id
    [ -n "$pids" ] && kill -KILL $pids 2>/dev/null
    userdel "$user" 2>/dev/null || echo "could not remove the user $user" >&2
  done
  tm_cleanup
}
trap remove_users EXIT

shared=$TM_DIR
chmod 755 "$shared"
menu=$shared/menu
out=$shared/out
mkdir -p "$shared/bin" "$menu" "$out"
cp "$ZMENU" "$shared/bin/zmenu"
cp "$ZMENU_LOOP" "$shared/bin/zmenu-loop"
chmod 755 "$shared/bin" "$shared/bin/zmenu" "$shared/bin/zmenu-loop" "$menu"
chmod 1777 "$out"

# Menu 1 "Shared": entry 1 and entry 2 each note who ran them and wait.
item() {  # item LINE: the text of menu.cfg's line LINE
  case $1 in
    6) echo "Shared" ;;
    7) echo "First" ;;
    8) echo "Second" ;;
    17 | 18) echo "$out" ;;
    27) echo "ulimit -c 0; id -un > first.txt; exec sleep 600" ;;
    28) echo "ulimit -c 0; id -un > second.txt; exec sleep 600" ;;
    *) echo " " ;;
  esac
}
for line in $(seq 1 315); do printf '"%s"\r\n' "$(item "$line")"; done >"$menu/menu.cfg"
printf 'secret\r\n' >"$menu/menuio.dat"
chmod 644 "$menu/menu.cfg" "$menu/menuio.dat"
cp -p "$menu/menu.cfg" "$shared/menu.cfg.before"

for user in "${users[@]}"; do
  useradd -M -N -d "$shared/home-$user" -s /bin/sh "$user" || tm_fail "cannot make the user $user"
  made+=("$user")
  mkdir -p "$shared/home-$user" "$shared/tmp-$user"
  # The profile line, with a TMPDIR of its own so the test can see the
  # session's private directory.
  printf 'unset XDG_RUNTIME_DIR\nTMPDIR=%s; export TMPDIR\ncd %s && exec %s\n' \
    "$shared/tmp-$user" "$menu" "$shared/bin/zmenu-loop" >"$shared/home-$user/.profile"
  chown -R "$user" "$shared/home-$user" "$shared/tmp-$user"
  setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups test -x "$shared/bin/zmenu" ||
    tm_fail "$user cannot reach $shared; run the test where other users can enter (TMPDIR)"
done

# Each user logs in in a session of its own; the pane notes how su ended.
login() {  # login USER
  printf 'su - %s\necho "$?" >%s\necho "[logged out]"\nexec sleep 100000\n' "$1" "$shared/status-$1" >"$shared/login-$1.sh"
  tmux_ -f "$TM_DIR/tmux.conf" new-session -d -s "$1" -x 80 -y 25 "bash $shared/login-$1.sh" ||
    tm_fail "tmux could not start"
}
fail() {
  local user
  for user in "${made[@]}"; do
    echo "--- pane of $user ---" >&2
    tmux_ capture-pane -p -t "$user" >&2 2>/dev/null
  done
  tm_fail "$@"
}
shows() { tmux_ capture-pane -p -t "$1" | grep -qF -- "$2"; }
wait_for() {  # wait_for USER TEXT
  tm_until 20 shows "$1" "$2" || fail "$1 never saw '$2'"
}
keys() { tmux_ send-keys -t "$@"; }
both() {  # both COMMAND ARGS...: for each user, COMMAND USER ARGS...
  local user
  for user in "${users[@]}"; do "$1" "$user" "${@:2}"; done
}
at_both() { # at_both KEY...: the same keys to both, the second user first
  keys "${users[1]}" "$@"
  keys "${users[0]}" "$@"
}
a=${users[0]}
b=${users[1]}
wait_menu() { wait_for "$1" "M A I N  M E N U"; }
# back_to_menu USER KEY: KEY at the loop's pause brings the menu back. A
# Ctrl-C that lands after the prompt is printed but before the loop reads is
# spent on the loop itself, so it is sent again; at the menu it is a key
# zmenu lets go by (shown above), so once more does no harm.
back_to_menu() {
  local tries
  shows "$1" "M A I N  M E N U" && fail "$1's menu shows during the pause"
  for tries in 1 2 3; do
    keys "$1" "$2"
    tm_until 5 shows "$1" "M A I N  M E N U" && return 0
  done
  fail "$2 at the pause did not bring $1's menu back"
}

login "$a"
login "$b"
both wait_menu

# Ctrl-C and Ctrl-\ at the menu are keys zmenu lets go by.
at_both C-c "C-\\"
sleep 0.3
both wait_menu
shows "$a" "Shared Menu" && fail "Ctrl-C changed the menu"

# Both launch at once: the first user entry 1, the second entry 2.
keys "$a" Enter
keys "$b" Enter
wait_for "$a" "Shared Menu"
wait_for "$b" "Shared Menu"
keys "$b" Down Enter
keys "$a" Enter
tm_until 20 test -s "$out/first.txt" -a -s "$out/second.txt" || fail "the two programs did not both start"
[ "$(cat "$out/first.txt")" = "$a" ] || fail "entry 1 was run by $(cat "$out/first.txt"), not $a"
[ "$(cat "$out/second.txt")" = "$b" ] || fail "entry 2 was run by $(cat "$out/second.txt"), not $b"
{ [ "$(stat -c %U "$out/first.txt")" = "$a" ] && [ "$(stat -c %U "$out/second.txt")" = "$b" ]; } ||
  fail "the programs ran as the wrong users"

# Each session has one private directory of its user, mode 0700; the menu
# directory holds only its two files, unchanged.
for user in "${users[@]}"; do
  private=$(find "$shared/tmp-$user" -mindepth 1 -maxdepth 1)
  { [ "$(printf '%s\n' "$private" | wc -l)" = 1 ] && [ -n "$private" ]; } || fail "$user's private directories: $private"
  [ "$(stat -c '%a %U' "$private")" = "700 $user" ] || fail "$user's private directory is $(stat -c '%a %U' "$private")"
done
[ "$(find "$menu" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | tr '\n' ' ')" = "menu.cfg menuio.dat " ] || fail "the menu directory holds: $(ls -A "$menu")"
cmp -s "$menu/menu.cfg" "$shared/menu.cfg.before" || fail "menu.cfg changed"

# Ctrl-C ends each program, not its loop; at the pause Ctrl-C (first user)
# and Ctrl-D (second) go back to the menu.
at_both C-c
both wait_for "the program ended with status 130"
both wait_for "Press Enter to go back to the menu."
back_to_menu "$a" C-c
back_to_menu "$b" C-d

# Again with Ctrl-\ while the programs run, and Ctrl-C at the pause for both.
rm -f "$out/first.txt" "$out/second.txt"
keys "$a" Enter
keys "$b" Enter
wait_for "$a" "Shared Menu"
wait_for "$b" "Shared Menu"
keys "$a" Down Enter
keys "$b" Enter
tm_until 20 test -s "$out/first.txt" -a -s "$out/second.txt" || fail "the second launches did not both start"
{ [ "$(cat "$out/second.txt")" = "$a" ] && [ "$(cat "$out/first.txt")" = "$b" ]; } ||
  fail "the second launches ran the wrong entries"
at_both "C-\\"
both wait_for "the program ended with status 131"
both wait_for "Press Enter to go back to the menu."
both back_to_menu C-c

# Editing needs write access: the first user's save of the title box shows
# "Permission denied" and the editor stays open; Esc leaves it, F3 the loop,
# and menu.cfg stays as it was.
keys "$a" M-e
wait_for "$a" "Edit Title Box"
keys "$a" e
wait_for "$a" "Enter Password"
tmux_ send-keys -t "$a" -l secret
keys "$a" Enter
wait_for "$a" "Titlebox Editor"
tmux_ send-keys -t "$a" -l "Changed"
keys "$a" Enter Enter Enter Enter Enter
wait_for "$a" "menu.cfg: Permission denied"
keys "$a" Enter
wait_for "$a" "Titlebox Editor"
keys "$a" Escape
wait_menu "$a"
keys "$a" F3
tm_until 20 test -s "$shared/status-$a" || fail "the first user's loop did not end after the failed save"
cmp -s "$menu/menu.cfg" "$shared/menu.cfg.before" || fail "menu.cfg changed without write access"

# The second user's loop ends only by Exit (F3); su ends with its status 0.
wait_menu "$b"
keys "$b" F3
tm_until 20 test -s "$shared/status-$b" || fail "F3 did not end the second user's loop"
[ "$(cat "$shared/status-$b")" = 0 ] || fail "the second login ended with status $(cat "$shared/status-$b")"
[ "$(cat "$shared/status-$a")" = 0 ] || fail "the first login ended with status $(cat "$shared/status-$a")"
for user in "${users[@]}"; do
  [ -z "$(ls -A "$shared/tmp-$user")" ] || fail "$user's private directory was left: $(ls -A "$shared/tmp-$user")"
done
tm_pass
