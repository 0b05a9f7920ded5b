#!/usr/bin/env bash
# Runs the steps of the test suite (make targets) one after the other, on
# after a failure too, and ends with a line that sums up what each ran and
# passed, and one that adds it all up. The status is 0 only when every step passed.
set -u
make=${MAKE:-make}
logs=$(mktemp -d "${TMPDIR:-/tmp}/zmenu-suite.XXXXXX")
trap 'rm -rf "$logs"' EXIT

# What a step's log says it ran: ctest's count, a checker's own closing
# line ("package: 9 passed, 0 failed"), the fuzz targets' ends, or the lint's
# findings.
describe() {
  local log=$1 status=$2 line total failed passed findings
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    total=${line##* }
    failed=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
    echo "$((total - failed)) passed, $failed failed"
    return
  fi
  line=$(grep -E '^[a-z]+: [0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    echo "${line#*: }"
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
all_passed=0
all_failed=0
for step in "$@"; do
  log="$logs/$step.log"
  "$make" --no-print-directory "$step" 2>&1 | tee "$log"
  result=${PIPESTATUS[0]}
  [ "$result" -eq 0 ] || status=1
  said=$(describe "$log" "$result")
  summary+="${summary:+; }$step: $said"
  # The last line adds up the counts; a step without counts is one check.
  if [[ $said =~ ^([0-9]+)\ passed,\ ([0-9]+)\ failed$ ]]; then
    all_passed=$((all_passed + BASH_REMATCH[1]))
    all_failed=$((all_failed + BASH_REMATCH[2]))
    [ "$result" -eq 0 ] || [ "${BASH_REMATCH[2]}" -gt 0 ] || all_failed=$((all_failed + 1))
  elif [ "$result" -eq 0 ]; then
    all_passed=$((all_passed + 1))
  else
    all_failed=$((all_failed + 1))
  fi
done
echo "make test: $summary"
echo "total: $all_passed passed, $all_failed failed"
exit "$status"
