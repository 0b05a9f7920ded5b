#!/usr/bin/env bash
# Every manual page formats without a warning from man and groff.
set -u
dir=${1:?usage: man_warnings_test.sh MAN-DIRECTORY}
command -v man >/dev/null || { echo "FAIL: man is not installed (make test installs man-db)"; exit 1; }
failures=0
pages=0
for page in "$dir"/*.[1-8]; do
  [ -e "$page" ] || continue
  pages=$((pages + 1))
  warnings=$(man --warnings -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "FAIL: ${page##*/}:" >&2
    echo "$warnings" >&2
    failures=$((failures + 1))
  fi
done
[ "$pages" -gt 0 ] || { echo "FAIL: no manual pages in $dir"; exit 1; }
echo "$pages pages, $failures with warnings"
[ "$failures" -eq 0 ]
