#!/usr/bin/env bash
# make install's files: the stripped programs, the manual pages, the demo as
# an example and the licence, installed into a scratch DESTDIR.
set -u
build=${1:?usage: install_test.sh BUILD-DIRECTORY}
stage=$(mktemp -d "${TMPDIR:-/tmp}/zmenu-install.XXXXXX")
trap 'rm -rf "$stage"' EXIT
if ! DESTDIR=$stage cmake --install "$build" --strip >"$stage.log" 2>&1; then
  cat "$stage.log"; rm -f "$stage.log"; echo "FAIL: cmake --install failed"; exit 1
fi
rm -f "$stage.log"
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
root=$stage$prefix
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
for file in bin/zmenu bin/zmenu-cfg bin/zmenu-loop share/man/man1/zmenu.1 share/man/man1/zmenu-cfg.1 \
  share/doc/zmenu/LICENSE share/doc/zmenu/examples/demo/menu.cfg share/doc/zmenu/examples/demo/menuio.dat \
  share/doc/zmenu/examples/ansible/menu.yml share/doc/zmenu/examples/ansible/menus.toml.j2; do
  [ -f "$root/$file" ] || fail "$file is not installed"
done
for program in zmenu zmenu-cfg; do
  [ -x "$root/bin/$program" ] || continue
  # A stripped program has no symbol table left.
  if od -An -c "$root/bin/$program" | tr -d ' \n' | grep -q '\.symtab'; then fail "bin/$program is not stripped"; fi
  "$root/bin/$program" --version | grep -q "^$program [0-9]" || fail "the installed $program does not run"
done
"$root/bin/zmenu-cfg" check "$root/share/doc/zmenu/examples/demo/menu.cfg" >/dev/null ||
  fail "the installed example does not check clean"
echo "$(cd "$stage" && find . -type f | wc -l) files installed, $failures failures"
[ "$failures" -eq 0 ]
