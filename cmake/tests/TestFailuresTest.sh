#!/usr/bin/env bash
# script/test-failures on a hand-made ctest record: a failed test is run again
# only when LeakSanitizer's tracer crashed and nothing else went wrong in it.
#   TestFailuresTest.sh TEST_FAILURES
set -u
tool="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail() { echo "TestFailuresTest: $*" >&2; exit 1; }
section() { # NAME OUTPUT RESULT
  printf '1/9 Testing: %s\n1/9 Test: %s\nCommand: "x"\nDirectory: /x\n"%s" start time: now\nOutput:\n' "$1" "$1" "$1"
  printf -- '----------------------------------------------------------\n%s\n<end of output>\n' "$2"
  printf 'Test time =   0.01 sec\n----------------------------------------------------------\n%s\n\n' "$3"
}
tracer=$'Running main()\n[  PASSED  ] 4 tests.\nTracer caught signal 11: addr=0x0 pc=0x1 sp=0x2\n==1==LeakSanitizer has encountered a fatal error.'
{
  section tracer.alone "$tracer" "Test Failed."
  section tracer.and.case $'[  FAILED  ] A.B (3 ms)\n'"$tracer" "Test Failed."
  section tracer.and.asan $'==1==ERROR: AddressSanitizer: heap-use-after-free\n'"$tracer" "Test Failed."
  section tracer.and.ubsan $'x.cpp:3:4: runtime error: signed integer overflow\n'"$tracer" "Test Failed."
  section tracer.timeout "$tracer" "Test Failed."
  section plain.failure $'[  FAILED  ] C.D (1 ms)' "Test Failed."
  section no.xvfb 'with-xvfb: no Xvfb, skipped' "Test Passed."
  section no.ports 'the sample ports could not be held here, skipped' "Test Passed."
} >"$dir/LastTest.log"
cat >"$dir/console.txt" <<'OUT'
The following tests did not run:
	  7 - no.xvfb (Skipped)
	  8 - no.ports (Skipped)

The following tests FAILED:
	  1 - tracer.alone (Failed)
	  2 - tracer.and.case (Failed)
	  3 - tracer.and.asan (Failed)
	  4 - tracer.and.ubsan (Failed)
	  5 - tracer.timeout (Timeout)
	  6 - plain.failure (Failed)
Errors while running CTest
OUT
got() { python3 "$tool" "$1" "$dir/LastTest.log" "$dir/console.txt" | paste -sd' '; }
[ "$(got --tracer-only)" = "tracer.alone" ] || fail "tracer-only: $(got --tracer-only)"
want="tracer.and.case tracer.and.asan tracer.and.ubsan tracer.timeout plain.failure"
[ "$(got --others)" = "$want" ] || fail "others: $(got --others)"
[ "$(got --display-skips)" = "no.xvfb" ] || fail "display skips: $(got --display-skips)"
echo "TestFailuresTest: ok"
