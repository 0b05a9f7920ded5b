#!/usr/bin/env bash
# The Debian package that make deb built in DEB-BUILD (make test-deb runs
# this): lintian finds no error or warning in it or its .changes, it holds the
# programs, the format command, the manual pages and the examples, it links
# curses, libcrypt and the C++ runtime from their shared packages, it carries
# CMake's version, and its zmenu keeps the flood test's memory limit. When
# the machine may change (tests/machine_gate.sh) and we are root, apt
# installs it and it is removed again.
set -u
build=${1:?usage: package_test.sh DEB-BUILD-DIRECTORY}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
version=$(sed -nE 's/^project\(zmenu VERSION ([0-9.]+).*/\1/p' "$source_dir/CMakeLists.txt")
arch=$(dpkg --print-architecture)
deb=$build/zmenu_${version}_$arch.deb
changes=$build/zmenu_${version}_$arch.changes
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zmenu-deb.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
passed=0
failed=0
pass() { echo "ok: $*"; passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
result() {  # result STATUS PASSED-TEXT FAILED-TEXT: counts a check by its status
  if [ "$1" -eq 0 ]; then pass "$2"; else fail "$3"; fi
}
finish() {
  echo "package: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}

if [ ! -f "$deb" ] || [ ! -f "$changes" ]; then
  fail "no zmenu_${version}_$arch.deb and .changes in $build (CMake's version is $version)"
  finish
fi

# lintian: nothing but what debian/zmenu.lintian-overrides explains (shown as O:).
# Its TMPDIR is the scratch directory: lintian leaves cache directories behind.
mkdir -p "$scratch/tmp"
TMPDIR=$scratch/tmp lintian -I --pedantic --show-overrides "$deb" "$changes" >"$scratch/lintian" 2>&1
status=$?
sed 's/^/  lintian: /' "$scratch/lintian"
if [ "$status" -ne 0 ] || grep -qE '^[EW]: ' "$scratch/lintian"; then
  fail "lintian found errors or warnings (status $status)"
else
  pass "lintian: no error or warning"
fi

# What the package holds.
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$scratch/contents"
missing=""
for file in /usr/bin/zmenu /usr/bin/zmenu-cfg /usr/bin/zmenu-loop /usr/lib/zmenu/bin/format /usr/lib/zmenu/bin/Format \
  /usr/share/man/man1/zmenu.1.gz /usr/share/man/man1/zmenu-cfg.1.gz /usr/share/man/man1/zmenu-loop.1.gz \
  /usr/share/man/man5/menu.cfg.5.gz /usr/share/doc/zmenu/copyright \
  /usr/share/doc/zmenu/examples/demo/menu.cfg /usr/share/doc/zmenu/examples/demo/menuio.dat \
  /usr/share/doc/zmenu/examples/ansible/menu.yml /usr/share/doc/zmenu/examples/ansible/menus.toml.j2; do
  grep -qxF "$file" "$scratch/contents" || missing+=" $file"
done
[ -z "$missing" ]
result $? "the package holds the programs, manual pages and examples" "not in the package:$missing"
packaged_version=$(dpkg-deb -f "$deb" Version)
[ "$packaged_version" = "$version" ]
result $? "version $version" "the package's version is $packaged_version, CMake's $version"

# Libraries from their shared packages, none linked in.
root=$scratch/root
dpkg-deb -x "$deb" "$root"
needs() {  # needs PROGRAM LIBRARY...
  local program=$1 library wanted=""
  shift
  for library in "$@"; do
    readelf -d "$root/usr/bin/$program" | grep -qF "Shared library: [$library]" || wanted+=" $library"
  done
  [ -z "$wanted" ]
  result $? "$program links its libraries shared" "$program does not load:$wanted"
}
needs zmenu libncursesw.so.6 libtinfo.so.6 libcrypt.so.1 libstdc++.so.6
needs zmenu-cfg libcrypt.so.1 libstdc++.so.6

# The packaged programs run; the example checks clean; the flood keeps its memory limit.
said=$("$root/usr/bin/zmenu" --version 2>&1)
[ "$said" = "zmenu $version" ]
result $? "the packaged zmenu runs" "the packaged zmenu --version says: $said"
"$root/usr/bin/zmenu-cfg" check "$root/usr/share/doc/zmenu/examples/demo/menu.cfg" >"$scratch/check" 2>&1
result $? "the packaged example checks clean" "zmenu-cfg check of the example: $(cat "$scratch/check")"
if ZMENU=$root/usr/bin/zmenu ZMENU_SOURCE_DIR=$source_dir PYTHONDONTWRITEBYTECODE=1 \
  python3 "$source_dir/tests/pty/flood_test.py" >"$scratch/flood" 2>&1; then
  pass "the packaged zmenu keeps the flood test's limits: $(grep -c 'VmHWM' "$scratch/flood") floods"
else
  cat "$scratch/flood"
  fail "the flood test of the packaged zmenu"
fi
sed -n 's/.* \.\.\. \(.*VmHWM.*\)/  flood: \1/p' "$scratch/flood"

# Installed with apt as an administrator would, then removed.
if ! bash "$source_dir/tests/machine_gate.sh" "installing the package"; then
  finish
fi
if [ "$(id -u)" != 0 ]; then
  echo "SKIP: installing the package needs root"
  finish
fi
if dpkg -s zmenu >/dev/null 2>&1; then
  echo "SKIP: a zmenu package is installed already; it is left as it is"
  finish
fi
if ! DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$(cd "$build" && pwd)/${deb##*/}" \
  >"$scratch/apt" 2>&1; then
  cat "$scratch/apt"
  fail "apt-get install of the package"
  finish
fi
echo "  dpkg -L zmenu:"
dpkg -L zmenu | sed 's/^/    /'
installed=ok
for program in zmenu zmenu-cfg zmenu-loop; do
  [ "$(command -v "$program")" = "/usr/bin/$program" ] || installed="$program is not /usr/bin/$program"
done
[ "$(man -w zmenu-cfg 2>/dev/null)" = /usr/share/man/man1/zmenu-cfg.1.gz ] || installed="man does not find zmenu-cfg(1)"
/usr/bin/zmenu-cfg check /usr/share/doc/zmenu/examples/demo/menu.cfg >/dev/null 2>&1 ||
  installed="the installed example does not check clean"
[ "$installed" = ok ]
result $? "apt installs the package" "$installed"
DEBIAN_FRONTEND=noninteractive apt-get purge -y zmenu >"$scratch/apt" 2>&1 && [ ! -e /usr/bin/zmenu ]
status=$?
[ "$status" -eq 0 ] || cat "$scratch/apt"
result "$status" "apt removes the package" "apt-get purge zmenu"
finish
