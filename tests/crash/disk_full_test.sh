#!/usr/bin/env bash
# The real binary writing each of its files where it cannot: on a full disk
# (a small tmpfs, which needs root) and in a directory it may not write (as
# the user nobody when run as root, else as ourselves after chmod a-w). An
# editor's save shows the cause and the file in a box and stays open, and the
# program then leaves as ever (Esc, F3: status 0); every other write ends the
# program with status 255 and the report naming the file and the cause. Each
# leaves every file as it was, with no temporary beside it.
# ZMENU names the built binary; tmux is needed, as for tests/tmux.
# shellcheck source=../tmux/lib.sh
source "${ZMENU_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}/tests/tmux/lib.sh"
tm_init

full=$TM_DIR/full
readonly_dir=$TM_DIR/readonly
originals=$TM_DIR/originals
cleanup() {
  mountpoint -q "$full" 2>/dev/null && umount "$full"
  [ -d "$readonly_dir" ] && chmod u+w "$readonly_dir"
  tm_cleanup
}
trap cleanup EXIT

# The files of a fresh start: tm_fixtures's menu.cfg and menuio.dat, and a previous launch script.
mkdir -p "$originals/bin"
tm_fixtures
mv "$TM_DIR/menu.cfg" "$TM_DIR/menuio.dat" "$originals/"
printf '@ECHO OFF\r\nD:\r\ncd D:\\OLD\r\nOLD.EXE\r\n' >"$originals/mrun.bat"
# A copy of the binary that any user may run, wherever the build lies.
{ [ -n "${ZMENU:-}" ] && [ -x "$ZMENU" ]; } || tm_fail "ZMENU does not name the built zmenu binary"
cp "$ZMENU" "$originals/bin/zmenu"
chmod 0755 "$originals/bin/zmenu" "$originals/bin" "$originals"
chmod 0711 "$TM_DIR"

# Each way to write: its file, then the keys that lead to the write.
run_keys() {
  case $1 in
    launch) tm_keys Enter; tm_wait_for "text 6 Menu"; tm_keys Enter ;;
    entry_editor)
      tm_keys M-e; tm_wait_for "Add/Edit Entry"; tm_keys a
      tm_wait_for "Enter Password"; tm_type secret; tm_keys Enter; tm_wait_gone "Enter Password"
      tm_keys Enter Enter; tm_wait_for "Save"; tm_type "Renamed"; tm_keys Enter Enter Enter Enter ;;
    title_editor)
      tm_keys M-e; tm_wait_for "Edit Title Box"; tm_keys e
      tm_wait_for "Enter Password"; tm_type secret; tm_keys Enter; tm_wait_gone "Enter Password"
      tm_type "New title"; tm_keys Enter Enter Enter Enter Enter ;;
    password_change)
      tm_keys M-p; tm_wait_for "Change Password"; tm_keys c; tm_wait_for "Password Change"
      tm_type secret; tm_keys Enter; tm_type new; tm_keys Enter; tm_type new; tm_keys Enter ;;
  esac
}
file_of() {
  case $1 in
    launch) echo mrun.bat ;;
    entry_editor | title_editor) echo menu.cfg ;;
    password_change) echo menuio.dat ;;
  esac
}

# Runs one write in DIR (as the given command prefix) and checks the outcome.
check_write() {
  local dir=$1 message=$2 way=$3 status file name
  shift 3
  file=$(file_of "$way")
  # shellcheck disable=SC2016 # the inner shell expands them
  tm_start "$@" sh -c 'cd "$1" && exec "$2"' sh "$dir" "$originals/bin/zmenu"
  tm_wait_for "M A I N  M E N U"
  run_keys "$way"
  case $way in
    entry_editor | title_editor)
      tm_wait_for "$file: $message"
      tm_keys Enter
      tm_wait_gone "Nothing was saved"
      tm_wait_for "Save"  # the editor, still open
      tm_keys Escape
      tm_wait_for "M A I N  M E N U"
      tm_keys F3
      status=$(tm_wait_exit) || exit 1
      [ "$status" = 0 ] || tm_fail "$way in $dir: status $status after the failed save, not 0"
      [ -z "$(tm_stderr)" ] || tm_fail "$way in $dir: a report after the failed save: '$(tm_stderr)'"
      tm_assert_restored
      ;;
    *)
      status=$(tm_wait_exit) || exit 1
      [ "$status" = 255 ] || tm_fail "$way in $dir: status $status, not 255"
      tm_assert_restored
      [ "$(tm_stderr)" = "zmenu: $file: $message" ] || tm_fail "$way in $dir: the report is '$(tm_stderr)'"
      ;;
  esac
  for name in menu.cfg menuio.dat mrun.bat; do
    cmp -s "$originals/$name" "$dir/$name" || tm_fail "$way in $dir: $name changed"
  done
  [ -z "$(find "$dir" -mindepth 1 -maxdepth 1 -name '*.tmp*')" ] || tm_fail "$way in $dir: a temporary was left: $(ls -A "$dir")"
  echo "ok: $way in $(basename "$dir"): $message"
}

ways="launch entry_editor title_editor password_change"

# A directory the program may not write.
mkdir "$readonly_dir"
cp "$originals"/{menu.cfg,menuio.dat,mrun.bat} "$readonly_dir/"
chmod 0644 "$readonly_dir"/*
chmod 0555 "$readonly_dir"
as_user=()
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || tm_fail "setpriv is needed to run as nobody"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
for way in $ways; do check_write "$readonly_dir" "Permission denied" "$way" "${as_user[@]}"; done

# A full disk.
if ! bash "$(dirname "$0")/../machine_gate.sh" "mounting a tmpfs for the full disk"; then
  echo "the read-only directory passed" >&2
  exit 77
fi
if [ "$(id -u)" != 0 ]; then
  echo "SKIPPED: the full disk needs root to mount a tmpfs; the read-only directory passed" >&2
  exit 77
fi
mkdir "$full"
for way in $ways; do
  mount -t tmpfs -o size=64k,mode=0755 zmenu-full "$full" || tm_fail "cannot mount a tmpfs"
  cp "$originals"/{menu.cfg,menuio.dat,mrun.bat} "$full/"
  dd if=/dev/zero of="$full/filler" bs=4096 2>/dev/null
  [ "$(df --output=avail "$full" | tail -n 1 | tr -d ' ')" = 0 ] || tm_fail "the tmpfs is not full"
  check_write "$full" "Disk full" "$way"
  umount "$full"
done
tm_pass
