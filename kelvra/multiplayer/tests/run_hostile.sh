#!/usr/bin/env bash
# A hostile player in the yard game: the server and one real client play the
# yard mission as in run_session.sh, while a third peer (kelvra_hostile_peer)
# joins properly and sends every game message id with random and boundary
# parameters, first in the lobby and then in play; between the two, as play
# begins, it forges the real client's own requests (his vote to kick, his
# platoon-leader vote, ready, name, a team record). Passes when the server
# refuses each forged one by its rule, lives through it all and ends
# cleanly, the real client's mission ends in the script's win, no file
# appears in the server's folders (no screenshot, no replay, nothing new once
# play began), and the server's memory stays within 1.5 times what it held
# when play began.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/session_lib.sh"
private_loopback "$@"
exe="$1"
data="$2"
hostile="$3"
root="$(mktemp -d)"
trap cleanup EXIT
port=2348 # the game's port, private to this test where a namespace is available
# Under the address sanitizer freed memory is held back (up to 256 MB) to catch
# late uses; that would be counted as growth. A small quarantine still catches them.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}quarantine_size_mb=8"

rss() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/${pids[0]}/status" 2>/dev/null; }
alive() { kill -0 "${pids[0]}" 2>/dev/null || fail "the server died ($1)"; }

# The server records no journal of its own, so that a journal in its folders
# can only be one a hostile message started.
mkdir -p "$root/server/home/config"
printf '<OptionsFile><Gameplay><RecordGame>FALSE</RecordGame></Gameplay></OptionsFile>\n' \
  >"$root/server/home/config/options.xml"
start_yard_session
# The lobby: the hostile peer's first round, while the countdown runs.
"$hostile" "$port" 6 1 >"$root/hostile-lobby.txt" 2>&1 &
hpid=$!
wait_for server "OrlStateMgr: state 0x04021A00" 300 || fail "the server did not launch"
wait "$hpid" || fail "the hostile peer failed in the lobby: $(cat "$root/hostile-lobby.txt")"
alive "lobby"
wait_for server "OrlStateMgr: state 0x06021A00" 600 || fail "the server did not reach the mission's play"
wait_for client "OrlStateMgr: state 0x06031A00" 300 || fail "the client did not reach the mission's play"
# As play begins, with no flood of the other rounds still queued at the
# server: the real client's (player 1) own requests forged, his vote among
# them; the server names each refusal.
"$hostile" "$port" forged 1 >"$root/hostile-forged.txt" 2>&1 ||
  fail "the hostile peer could not send its forged requests: $(cat "$root/hostile-forged.txt")"
alive "forged requests"
for id in 313 282 292 315 127; do
  grep -qE "Dropped game message $id from player [0-9]+: names another player" "$root/server/home/state/Game.log" ||
    fail "the server did not refuse message $id forged for player 1"
done
base="$(rss)"
(cd "$root/server" && find . -path ./home -prune -o -type f -print | sort) >"$root/files.before"
# In play: the second round, sampling the server's memory meanwhile.
"$hostile" "$port" 20 2 >"$root/hostile-play.txt" 2>&1 &
hpid=$!
peak="$base"
while kill -0 "$hpid" 2>/dev/null; do
  now="$(rss)"
  [ -n "$now" ] && [ "$now" -gt "$peak" ] && peak="$now"
  sleep 0.5
done
wait "$hpid" || fail "the hostile peer failed in play: $(cat "$root/hostile-play.txt")"
alive "play"
grep -q "joined as player" "$root/hostile-play.txt" || fail "the hostile peer never joined the game in play"
# The real client still wins.
wait_for server "OrlStateMgr: session result " 900 || fail "the server's mission did not end"
wait_for client "OrlStateMgr: session result " 300 || fail "the client's mission did not end"
cr="$(sed -n 's/.*OrlStateMgr: session result \(.*\)/\1/p' "$root/client/home/state/Game.log" | tail -1)"
case "$cr" in "1 detail "*) ;; *) fail "the client's mission did not end in the script's win: $cr" ;; esac
alive "mission end"
[ "$peak" -le $((base * 3 / 2)) ] ||
  fail "the server grew from $base kB to $peak kB under the hostile peer; $(tail -1 "$root/hostile-play.txt")"
(cd "$root/server" && find . -path ./home -prune -o -type f -print | sort) >"$root/files.after"
made="$(comm -13 "$root/files.before" "$root/files.after")"
[ -z "$made" ] || fail "files appeared in the server's folders: $made"
shots="$(cd "$root/server" && find . -iname 'ScreenShot*' -o -iname '*.rpf' | head -5)"
[ -z "$shots" ] || fail "the server wrote screenshots or replays: $shots"
grep -qF "Dropped game message" "$root/server/home/state/Game.log" || fail "the server refused nothing"
stop_all 1 0
echo "run_hostile: ok; memory $base -> $peak kB; $(tail -1 "$root/hostile-lobby.txt"); $(tail -1 "$root/hostile-play.txt")"
