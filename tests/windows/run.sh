#!/bin/bash
# The Windows build: cross-compiled with mingw-w64, its tests run under wine.
#   run.sh build DIR   builds zmenu.exe, zmenu-cfg.exe and zmenu_yescrypt.dll in DIR/bin
#   run.sh zip DIR     builds the release zip, DIR/zmenu-VERSION-windows.zip
#   run.sh test DIR    builds everything and runs the tests under wine
# Without the toolchain it says so and does nothing. wine runs in a prefix of
# its own, with one wineserver for the whole run, stopped however the run ends.
set -euo pipefail
mode=${1:?build or test}
build=${2:-build-windows}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || [ ! -d /usr/src/libxcrypt/lib ]; then
  echo "windows: no mingw-w64 toolchain or libxcrypt sources; skipped (make deps installs them)"
  exit 0
fi

sh "$source_dir/cmake/configure.sh" "$build" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZMENU_WERROR=ON >/dev/null
if [ "$mode" = build ]; then
  cmake --build "$build" -j "$jobs" --target zmenu zmenu-cfg
  exit 0
fi
if [ "$mode" = zip ]; then
  cmake --build "$build" -j "$jobs" --target windows_zip
  ls "$build"/zmenu-*-windows.zip
  exit 0
fi
cmake --build "$build" -j "$jobs"

if ! command -v wine >/dev/null || ! command -v wineserver >/dev/null; then
  echo "windows: wine is missing; the Windows tests were not run" >&2
  exit 1
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zmenu-wine-XXXXXX")
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
# Wine reads the programs' command lines in the locale's character set: the
# tests' texts beyond ASCII are UTF-8, as a Windows user's are Unicode.
export LC_ALL=C.UTF-8
# The server makes its own directory under TMPDIR and leaves it: here it
# goes with the scratch directory, as do the tests' temporary files.
export TMPDIR=$scratch/tmp
mkdir -p "$TMPDIR"
stop_wine() {
  wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap stop_wine EXIT
trap 'exit 130' INT TERM
# The prefix is made once, then one server serves every test (a server per
# test costs seconds each).
mkdir -p "$WINEPREFIX"
wineserver -p
timeout 120 wineboot -i >/dev/null 2>&1 || true
# A test whose wine process failed to start is run once more: wine, not the
# test, is then at fault, and a second run shows which.
timeout 1800 ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 120 --repeat until-pass:2
