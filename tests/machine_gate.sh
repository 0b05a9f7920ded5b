#!/bin/sh
# machine_gate.sh WHAT: whether a test may change this machine (make users,
# mount file systems, give files to other users, start daemons). It may only
# when asked with ZMENU_TEST_SYSTEM=1, as make test asks; a package build
# never asks. Status 0 when asked; else it says what is skipped and ends with
# 77, the status the tests' runners count as skipped.
#   shell:  bash "$ZMENU_SOURCE_DIR/tests/machine_gate.sh" "making users" || exit 77
#   python: support.skip_unless_machine_may_change(self, "making users")
[ "${ZMENU_TEST_SYSTEM:-}" = 1 ] && exit 0
echo "SKIP: ${1:-this test} changes the machine; ZMENU_TEST_SYSTEM=1 (make test) runs it"
exit 77
