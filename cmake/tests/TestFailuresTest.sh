#!/usr/bin/env bash
# script/test-failures on a hand-made ctest record: only a test that skipped
# for want of a display is named, not one skipped for another reason nor a failure.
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
{
  section plain.failure $'[  FAILED  ] C.D (1 ms)\nwith-xvfb: Xvfb died' "Test Failed."
  section no.xvfb 'with-xvfb: no Xvfb, skipped' "Test Passed."
  section no.ports 'the sample ports could not be held here, skipped' "Test Passed."
} >"$dir/LastTest.log"
cat >"$dir/console.txt" <<'OUT'
The following tests did not run:
	  7 - no.xvfb (Skipped)
	  8 - no.ports (Skipped)

The following tests FAILED:
	  6 - plain.failure (Failed)
Errors while running CTest
OUT
got() { python3 "$tool" "$1" "$dir/LastTest.log" "$dir/console.txt" | paste -sd' '; }
[ "$(got --display-skips)" = "no.xvfb" ] || fail "display skips: $(got --display-skips)"
echo "TestFailuresTest: ok"
