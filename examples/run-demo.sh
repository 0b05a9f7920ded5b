#!/usr/bin/env bash
# Runs the demo: a copy of examples/demo/ in a scratch directory, the outer
# loop zmenu-loop there, and the zmenu of the build directory given.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in
  /*) ;;
  *) build=$root/$build ;;
esac
if [ ! -x "$build/zmenu" ]; then
  echo "run-demo: no zmenu in $build; build it first (make build)" >&2
  exit 1
fi
if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "run-demo: the demo needs a terminal" >&2
  exit 1
fi

# The demo's entries use these; a fresh machine may lack some.
missing=()
for program in top free less; do
  command -v "$program" >/dev/null 2>&1 || missing+=("$program")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "installing procps and less for the demo's entries"
    { apt-get update >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends procps less >/dev/null; } ||
      echo "run-demo: could not install them; the entries that use ${missing[*]} will say so" >&2
  else
    echo "run-demo: ${missing[*]} missing; the entries that use them will say so" >&2
  fi
fi

# The menu directory, and the loop laid out as installed beside the zmenu
# just built, so that its format command is found too.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zmenu-demo.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/menu" "$scratch/bin" "$scratch/lib/zmenu/bin"
cp -R "$root/examples/demo/." "$scratch/menu/"
cp "$build/zmenu-loop" "$scratch/bin/zmenu-loop"
ln -s "$build/zmenu" "$scratch/bin/zmenu"
cp "$root/scripts/format" "$scratch/lib/zmenu/bin/format"
ln -s format "$scratch/lib/zmenu/bin/Format"
echo "zmenu demo in $scratch/menu (removed afterwards); the password is: demo"
sleep 1

status=0
(cd "$scratch/menu" && "$scratch/bin/zmenu-loop") || status=$?
echo "demo ended (status $status)"
exit "$status"
