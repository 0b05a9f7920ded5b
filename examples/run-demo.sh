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

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zmenu-demo.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp -R "$root/examples/demo/." "$scratch/"
echo "zmenu demo in $scratch (removed afterwards); the password is: demo"
sleep 1

status=0
(cd "$scratch" && PATH="$build:$PATH" sh "$root/scripts/zmenu-loop") || status=$?
echo "demo ended (status $status)"
exit "$status"
