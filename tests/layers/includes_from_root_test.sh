#!/usr/bin/env bash
# Every include of our own headers is written from the source root
# ("ui/screen.hpp"): an include beside the file ("ncurses/keyboard.hpp" in ui/)
# or through ".." is found next to the including file, past the layers' include
# paths, so it is refused here.
# Usage: includes_from_root_test.sh SOURCE_DIR
set -u
root=${1:?source directory}
cd "$root" || exit 1
# The folders of the build: those with a CMakeLists.txt (no build directory has one).
folders=()
for folder in */; do
  [ -f "$folder/CMakeLists.txt" ] && folders+=("${folder%/}")
done
[ ${#folders[@]} -gt 0 ] || { echo "FAIL: no source folders under $root"; exit 1; }

bad=0
while IFS=: read -r file line text; do
  header=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$text")
  first=${header%%/*}
  if [[ $header != */* || /$header/ == */../* || ! -d $first || ! -f $first/CMakeLists.txt ]]; then
    echo "$file:$line: #include \"$header\" is not written from the source root"
    bad=1
  fi
done < <(grep -rnE --include='*.cpp' --include='*.hpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${folders[@]}")
[ "$bad" -eq 0 ] && echo "every include is written from the source root"
exit "$bad"
