#!/usr/bin/env bash
# The format screen formats a floppy image: the real binary under
# zmenu-loop, installed (bin/, lib/zmenu/bin/ with format and Format), and an
# mtools configuration naming a: as an image file. OK with each of the four
# sizes, once with the system disk box; minfo and mdir show the disk made.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
tm_init
tm_fixtures
for tool in mformat minfo mdir; do
  command -v "$tool" >/dev/null || tm_fail "$tool is missing (make test installs mtools)"
done

# Installed as `make install` installs it, in a prefix of its own.
root=$TM_DIR/prefix
cmake --install "$(dirname "$ZMENU")" --prefix "$root" >"$TM_DIR/install.log" 2>&1 ||
  tm_fail "cmake --install failed: $(cat "$TM_DIR/install.log")"
{ [ -x "$root/bin/zmenu-loop" ] && [ -x "$root/lib/zmenu/bin/format" ] && [ -x "$root/lib/zmenu/bin/Format" ]; } ||
  tm_fail "the install lacks the loop or format: $(cat "$TM_DIR/install.log")"
[ -z "$(find "$root/bin" -iname format)" ] || tm_fail "format was installed on everyone's PATH"
image=$TM_DIR/floppy.img
printf 'drive a: file="%s"\n' "$image" >"$TM_DIR/mtoolsrc"
export MTOOLSRC=$TM_DIR/mtoolsrc
format=$root/lib/zmenu/bin/format

# Any other command line is refused with the usage line and status 2, and
# nothing is written.
for line in "" "A:" "A: /f:2.88" "AB: /f:1.44" "1: /f:1.44" "A /f:1.44" "A: /f:1.44 /q" "A: /f:1.44 /s x"; do
  # shellcheck disable=SC2086
  message=$("$format" $line 2>&1 </dev/null)
  status=$?
  [ "$status" = 2 ] || tm_fail "format $line ended with status $status, not 2"
  tm_assert_contains "$message" "usage: format X: /f:" "the answer to 'format $line'"
done
[ -e "$image" ] && tm_fail "a refused command line wrote the image"

# A drive whose device is missing fails with mformat's word; no file is
# made in its place.
missing=/dev/zmenu-missing-$$
printf 'drive b: file="%s"\n' "$missing" >>"$MTOOLSRC"
message=$("$format" b: /f:720 2>&1 </dev/null)
status=$?
made=$([ -e "$missing" ] && echo yes)
rm -f "$missing"
[ "$status" != 0 ] || tm_fail "formatting a missing device succeeded: $message"
[ -z "$made" ] || tm_fail "formatting a missing device made a file in its place"
tm_assert_contains "$message" "Format failed" "the answer for a missing device"

# open_format_screen: a fresh session of the loop, with the format screen shown.
open_format_screen() {
  tm_start -p -e "MTOOLSRC=$MTOOLSRC" "$root/bin/zmenu-loop"
  tm_wait_for "M A I N  M E N U"
  tm_keys M-d
  tm_wait_for "Format Disk"
  tm_type f
  tm_wait_for "Floppy Disk Format"
}

# format_with DOWNS SYSTEM SIZE: in a fresh session of the loop, OK on the
# format screen with the option DOWNS steps below Option1, the system disk
# box set when SYSTEM is "s"; Exit after it.
format_with() {
  local downs=$1 system=$2 size=$3 i status
  open_format_screen
  tm_keys Tab
  [ "$system" = s ] && tm_keys Space && tm_wait_for "[X] Systems Disk:"
  tm_keys Tab Tab Tab
  for ((i = 0; i < downs; i++)); do tm_keys Down; done
  tm_keys Tab Tab Tab Space
  tm_wait_for "Formatting drive A: as $size"
  tm_wait_for "press ENTER when ready"
  if [ "$system" = s ]; then
    tm_shows "System files (/s) cannot be put on a disk here" || tm_fail "no word on /s"
  else
    tm_shows "System files" && tm_fail "a word on /s without the box"
  fi
  [ -e "$image" ] && tm_fail "the image was written before Enter"
  tm_keys Enter
  tm_wait_for "Format complete."
  tm_keys Enter
  tm_wait_for "M A I N  M E N U"
  tm_keys F3
  status=$(tm_wait_exit) || exit 1
  [ "$status" = 0 ] || tm_fail "Exit ended the loop with status $status"
}

# check_geometry WHAT CYLINDERS SECTORS BYTES: the image as minfo and mdir see it.
check_geometry() {
  local info
  info=$(minfo a: 2>&1) || tm_fail "$1: minfo failed: $info"
  tm_assert_contains "$info" "sectors per track: $3" "$1: minfo"
  tm_assert_contains "$info" "heads: 2" "$1: minfo"
  tm_assert_contains "$info" "cylinders: $2" "$1: minfo"
  [ "$(stat -c %s "$image")" = "$4" ] || tm_fail "$1: the image has $(stat -c %s "$image") bytes, not $4"
  mdir a: >/dev/null 2>&1 || tm_fail "$1: mdir cannot read the disk: $(mdir a: 2>&1)"
  rm -f "$image"
}

format_with 1 - "1.44 MB"
check_geometry 1.44 80 18 1474560
format_with 0 s "1.2 MB"
check_geometry "1.2 with /s" 80 15 1228800
format_with 2 - "360 KB"
check_geometry 360 40 9 368640
format_with 3 - "720 KB"
check_geometry 720 80 9 737280

# Ctrl-D at the first question gives up: the menu comes back, nothing made.
open_format_screen
tm_keys Tab Tab Space
tm_wait_for "press ENTER when ready"
tm_keys C-d
tm_wait_for "M A I N  M E N U"
[ -e "$image" ] && tm_fail "the image was made after Ctrl-D"
tm_keys F3
status=$(tm_wait_exit) || exit 1
[ "$status" = 0 ] || tm_fail "Exit ended the loop with status $status"
tm_pass
