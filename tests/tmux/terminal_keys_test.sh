#!/usr/bin/env bash
# The terminal backend on a real terminal, through keyprobe: keys as tmux
# sends them under two terminal types, Alt against a lone Escape, the mouse,
# a resize, glyphs in UTF-8 and other locales, and colours by terminal type.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
tm_init
{ [ -n "${KEYPROBE:-}" ] && [ -x "$KEYPROBE" ]; } || tm_fail "KEYPROBE does not name the built keyprobe"

events=0
# Sends keys and expects the events they give, in order.
expect() {
  local keys=$1 name
  shift
  # shellcheck disable=SC2086
  tm_keys $keys
  for name in "$@"; do
    events=$((events + 1))
    tm_wait_for "#$events $name" 5
  done
}

for term in tmux-256color xterm-256color; do
  events=0
  tm_start -t "$term" "$KEYPROBE"
  tm_wait_for "keyprobe  size 80x25"
  expect "F1 F2" F1 F2  # F3 ends keyprobe (below) and F4 runs a shell (the restore test)
  expect "F5 F6 F7 F8" F5 F6 F7 F8
  expect "F9 F10 F11 F12" F9 F10 F11 F12
  expect "Up Down Left Right" Up Down Left Right
  expect "Home End PPage NPage" Home End PageUp PageDown
  expect "IC DC" Insert Delete
  expect "Tab BTab Enter BSpace" Tab BackTab Enter Backspace
  # Control keys are ordinary keys in raw mode: nothing is interrupted or stopped.
  expect "C-c C-z C-s C-q" "Char 3" "Char 26" "Char 19" "Char 17"
  expect "M-x M-X M-f" Alt+x Alt+x Alt+f
  expect "Escape" Escape
  tm_type "aé€"
  for name in "Char 97" "Char 130" "Refused"; do
    events=$((events + 1))
    tm_wait_for "#$events $name" 5
  done
  tm_click 5 7
  events=$((events + 1))
  tm_wait_for "#$events Click 5,7" 5
  tm_keys F3
  status=$(tm_wait_exit) || exit 1
  [ "$status" = 0 ] || tm_fail "keyprobe ended with $status under $term"
  tm_assert_restored
done

# A lone Escape is Escape at once, not the start of an Alt chord: a letter
# typed a moment later is a letter of its own.
tm_start "$KEYPROBE"
tm_wait_for "keyprobe  size 80x25"
events=0
tm_keys Escape
sleep 0.3
tm_keys x
tm_wait_for "#1 Escape" 5
tm_wait_for "#2 Char 120" 5
tm_capture | grep -q "Alt+x" && tm_fail "Escape and a later x were taken for Alt+x"

# A resize is an event, and the screen is drawn again at the new size.
tm_resize 100 30
tm_wait_for "#3 Resize 100x30"
tm_wait_for "keyprobe  size 100x30"

# Glyphs: code page 850 through Unicode, control bytes as their symbols.
screen=$(tm_capture)
tm_assert_contains "$screen" "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼" "the glyph table"
tm_assert_contains "$screen" "╔══════════════════╗" "the box"
tm_assert_contains "$screen" "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜø£Ø×ƒ" "the glyph table"
# 16 colours: black on red for the form, bright white on blue for the marked text.
colours=$(tm_capture -e)
tm_assert_contains "$colours" $'\e[30m\e[47mkeyprobe' "the coloured pane"
tm_assert_contains "$colours" $'\e[41m║ red form' "the coloured pane"
tm_assert_contains "$colours" $'\e[97m\e[44mmarked' "the coloured pane"
tm_keys F3
tm_wait_exit >/dev/null || exit 1

# Another locale: lines in the terminal's line-drawing set (which tmux's
# capture marks by shift-out), double ones single; accented letters without
# their accents.
tm_start -l C "$KEYPROBE"
tm_wait_for "keyprobe  size 80x25"
screen=$(tm_capture)
tm_assert_contains "$(tm_capture -e)" $'\016lqqqqqqqqqqqqqqqqqqk' "the line-drawing box"
tm_assert_contains "$screen" "x red form         x" "the line-drawing box"
tm_assert_contains "$screen" "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_" "the glyph table"
tm_assert_contains "$screen" "CueaaaaceeeiiiAAEaAooouuyOUoLOxf" "the glyph table"
tm_keys F3
tm_wait_exit >/dev/null || exit 1

# Eight colours: the bright foreground is bold. No colours: emphasis is reverse video.
tm_start -t screen "$KEYPROBE"
tm_wait_for "keyprobe  size 80x25"
tm_assert_contains "$(tm_capture -e)" $'\e[1m\e[37m\e[44mmarked' "the 8-colour pane"
tm_keys F3
tm_wait_exit >/dev/null || exit 1
tm_start -t xterm-mono "$KEYPROBE"
tm_wait_for "keyprobe  size 80x25"
mono=$(tm_capture -e)
tm_assert_contains "$mono" $'\e[7mmarked' "the monochrome pane"
case "$mono" in *$'\e[4'[0-7]m*) tm_fail "a monochrome terminal was sent colours" ;; esac
tm_keys F3
tm_wait_exit >/dev/null || exit 1
tm_assert_restored

tm_pass
