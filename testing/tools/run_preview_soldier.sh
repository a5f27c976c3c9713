#!/bin/sh
# The preview's menu soldier (the sample rifleman, two seconds in the lobby's
# stance) as a person sees him, against his golden.
# run_preview_soldier.sh PREVIEW GOLDEN-CHECK GOLDEN
preview=$1 check=$2 golden=$3
out=$(mktemp --suffix=.png)
"$preview" --soldier rifleman.atr --png "$out" || { rc=$?; rm -f "$out"; exit $rc; }
"$check" "$out" "$golden" 3
rc=$?
rm -f "$out"
exit $rc
