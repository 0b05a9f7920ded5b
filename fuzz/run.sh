#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs them all at once, each for the
# given number of seconds. The corpus grows in the build directory; the
# seeds here are only read.
set -euo pipefail
seconds=${1:-20}
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD:-build-fuzz}

if ! command -v clang++ >/dev/null; then
  echo "fuzzing needs clang; as root, run: apt-get install -y clang" >&2
  exit 1
fi
CC=clang CXX=clang++ sh cmake/configure.sh "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZMENU_FUZZ=ON -DZMENU_TESTS=OFF >/dev/null
targets=(item_reader password app_events check)
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]/#/fuzz_}"

pids=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target" "$build/artifacts/$target"
  options=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/artifacts/$target/")
  # The readers take whole files; the application takes a stream of events.
  # check reads menu.cfg files as item_reader does: the same words and seeds.
  source=$target
  [ "$target" = check ] && source=item_reader
  case $target in
    app_events) options+=(-max_len=4096 -timeout=10) ;;
    *) options+=(-max_len=20000 -dict="fuzz/$source.dict") ;;
  esac
  inputs=("$build/corpus/$target")
  [ -d "fuzz/seeds/$source" ] && inputs+=("fuzz/seeds/$source")
  "$build/fuzz/fuzz_$target" "${options[@]}" "${inputs[@]}" >"$build/fuzz_$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz_$target: $(grep -E '^Done [0-9]+ runs' "$build/fuzz_$target.log" || echo "done")"
  else
    status=1
    echo "fuzz_$target FAILED; its log is $build/fuzz_$target.log, the input in $build/artifacts/$target/" >&2
    tail -n 40 "$build/fuzz_$target.log" >&2
  fi
done
exit $status
