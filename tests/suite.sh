#!/usr/bin/env bash
# Runs the steps of the test suite (make targets) one after the other, on
# after a failure too, and ends with one line that sums up what each ran and
# passed. The status is 0 only when every step passed.
set -u
make=${MAKE:-make}
logs=$(mktemp -d "${TMPDIR:-/tmp}/zmenu-suite.XXXXXX")
trap 'rm -rf "$logs"' EXIT

# What a step's log says it ran: ctest's count, the fuzz targets' ends, or
# the lint's findings.
describe() {
  local log=$1 status=$2 line total failed passed findings
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    total=${line##* }
    failed=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
    echo "$((total - failed)) passed, $failed failed"
    return
  fi
  passed=$(grep -cE '^fuzz_[a-z_]+: ' "$log")
  failed=$(grep -cE '^fuzz_[a-z_]+ FAILED' "$log")
  if [ $((passed + failed)) -gt 0 ]; then
    echo "$passed passed, $failed failed"
    return
  fi
  findings=$(grep -cE '(warning|error): ' "$log")
  if [ "$status" -eq 0 ]; then
    [ "$findings" -eq 0 ] && echo "nothing found" || echo "$findings found"
  elif [ "$findings" -gt 0 ]; then
    echo "$findings found"
  else
    echo "failed (status $status)"
  fi
}

summary=""
status=0
for step in "$@"; do
  log="$logs/$step.log"
  "$make" --no-print-directory "$step" 2>&1 | tee "$log"
  result=${PIPESTATUS[0]}
  [ "$result" -eq 0 ] || status=1
  summary+="${summary:+; }$step: $(describe "$log" "$result")"
done
echo "make test: $summary"
exit "$status"
