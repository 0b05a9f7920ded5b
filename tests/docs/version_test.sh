#!/usr/bin/env bash
# One version number: CMake's project version is the version of the Debian
# package's latest changelog entry and the one each manual page names. The
# package build runs it too (debian/rules), so that no package says one
# version while its programs say another.
set -u
version=${1:?usage: version_test.sh CMAKE-VERSION SOURCE-DIRECTORY}
source_dir=${2:?usage: version_test.sh CMAKE-VERSION SOURCE-DIRECTORY}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# The first line of debian/changelog: "zmenu (VERSION) DISTRIBUTION; urgency=...".
changelog=$(sed -nE '1s/^zmenu \(([^)]*)\) .*/\1/p' "$source_dir/debian/changelog")
[ "$changelog" = "$version" ] || fail "debian/changelog's latest entry is '${changelog:-?}', CMake's version $version"
for page in "$source_dir"/man/*.[1-8]; do
  named=$(sed -nE '1s/^\.TH .* "zmenu ([^"]*)".*/\1/p' "$page")
  [ "$named" = "$version" ] || fail "${page##*/} names version '${named:-?}', CMake's is $version"
done
echo "version $version: $failures differences"
[ "$failures" -eq 0 ]
