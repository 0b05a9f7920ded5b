#!/bin/sh
# configure.sh DIR [CMAKE_ARGUMENT...]: configures the source tree in DIR
# with Ninja (the generator CMake picks by itself where ninja is missing).
# A DIR configured before with another generator is configured afresh: its
# cache goes, the objects are built again.
set -eu
build=${1:?build directory}
shift
source_dir=$(cd "$(dirname "$0")/.." && pwd)
generator="Unix Makefiles"
command -v ninja >/dev/null 2>&1 && generator=Ninja
cache=$build/CMakeCache.txt
if [ -f "$cache" ] && ! grep -qx "CMAKE_GENERATOR:INTERNAL=$generator" "$cache"; then
  echo "$build: made with another generator than $generator; configured afresh"
  rm -rf "$cache" "$build/CMakeFiles"
fi
exec cmake -G "$generator" -S "$source_dir" -B "$build" "$@"
