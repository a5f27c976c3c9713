#!/usr/bin/env bash
# The real game started by the lobby: two lobby clients (lobby-session-peer)
# on the loopback test service, each with its own profile and game folder (a
# copy of Kelvra with the sample data). ann creates a private Kelvra session,
# bob joins it with the password, ann starts: her room's starter runs
# "kelvra -server -mission mission\yard.mis", bob's counts down and runs
# "kelvra -client 127.0.0.1", both with the password in KELVRA_JOIN_PASSWORD.
# Both games' logs must show the client admitted and the mission's play
# reached; then each game is ended (SIGTERM, as a player closing it) and both
# lobbies must come back, the presence playing while the game ran and in the
# game's lobby again after it. bob's countdown waits until ann's game hosts (the
# game's client does not retry a server that is not there yet).
# With "moved" ann's catalogue gives the game the port 2446 while another
# program (a listener of this script's) holds the default TCP port 2348:
# ann's game hosts on 2446, bob's lobby sends his game there, and nothing
# reaches the other program.
# With "held" (on an X server: testing/tools/with-xvfb.sh) the other program
# holds 2348 and ann's game keeps the default port: it says on the screen
# that it cannot host; the person's click on its OK (XTest) ends it with
# exit code 3, and ann's lobby comes back from the game.
#   run_lobby_kelvra.sh KELVRA SAMPLE-DATA LOBBY-SESSION-PEER TEST-SERVICE [moved|held]
set -u
source "$(dirname "$0")/../../../kelvra/multiplayer/tests/private_loopback.sh"
private_loopback "$@"
exe="$1"
data="$2"
peer="$3"
service_program="$4"
mode="${5:-}"
root="$(mktemp -d)"
pids=()
cleanup() { for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done; rm -rf "$root"; }
trap cleanup EXIT
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

fail() {
  echo "${0##*/}: $*" >&2
  echo "--- service" >&2
  cat "$root/service.txt" >&2 2>/dev/null
  for user in ann bob; do
    echo "--- $user's lobby" >&2
    cat "$root/$user.out" "$root/$user.err" >&2 2>/dev/null
    echo "--- $user's Game.log" >&2
    cat "$root/$user/home/state/Game.log" >&2 2>/dev/null
  done
  exit 1
}

# Waits for TEXT in FILE, up to tenths of a second.
wait_for() { # file, text, tenths
  for _ in $(seq 1 "$3"); do grep -qF "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
game_log() { echo "$root/$1/home/state/Game.log"; }

"$service_program" 0 --chat 0 >"$root/service.txt" 2>&1 &
service=$!
pids+=($service)
wait_for "$root/service.txt" "router 127.0.0.1:" 100 || fail "the test service did not start"
router="$(sed -n 's/^router 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$root/service.txt")"
chat="$(sed -n 's/.*chat 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$root/service.txt")"

# Each user's game folder: the program (a hard link where the file system
# allows, the game finds its folder from its own path) and the sample data.
for user in ann bob; do
  game="$root/$user/home/game"
  mkdir -p "$game/data/save/game" "$game/data/save/replay" "$game/data/save/script" "$game/mods"
  ln "$exe" "$game/kelvra" 2>/dev/null || cp "$exe" "$game/kelvra" || fail "cannot lay out $user's game"
  cp -R "$data"/. "$game/data/"
done

peers=()
peer_start() { # user, words...
  local user="$1"; shift
  CORVANE_HOME="$root/$user/home" "$peer" --user "$user" --router "$router" --chat "$chat" --seconds 400 \
    --game "$root/$user/home/game/kelvra" "$@" >"$root/$user.out" 2>"$root/$user.err" &
  pids+=($!)
  peers+=($!)
}
port=2346 ann_port=()
if [ "$mode" = moved ] || [ "$mode" = held ]; then
  [ "$mode" = moved ] && port=2446 ann_port=(--game-port 2446)
  # The game logs where its screen shows its components (for the click on OK).
  [ "$mode" = held ] && export KELVRA_LOG_LAYOUT=1
  # The other program on the default port: it takes every connection and
  # writes a line for each.
  python3 -c 'import socket, sys
s = socket.socket(); s.bind(("0.0.0.0", 2348)); s.listen(8)
print("holding", flush=True)
while True:
    c, _ = s.accept(); print("connection", flush=True); c.close()' >"$root/holder.txt" 2>&1 &
  pids+=($!)
  wait_for "$root/holder.txt" holding 100 || fail "the default port could not be held"
fi
peer_start ann "${ann_port[@]}" --create "Yard Night" --password s3cret --start-after "joined: bob" --expect "launch: 127.0.0.1" \
  --expect "lobby back"
if [ "$mode" = held ]; then
  # bob's countdown waits for a word that never comes: only ann's game runs.
  peer_start bob --join "Yard Night" --try s3cret --countdown-gate "$root/never" --expect "entered: Yard Night"
else
  peer_start bob --join "Yard Night" --try s3cret --countdown-gate "$root/ann-hosts" --expect "entered: Yard Night" \
    --expect "launch: 127.0.0.1" --expect "lobby back"
fi
wait_for "$root/ann.out" "game started: pid " 1200 || fail "ann's lobby did not start the game"
ann_game="$(sed -n 's/^game started: pid \([0-9]*\)$/\1/p' "$root/ann.out" | head -1)"
pids+=("$ann_game")
if [ "$mode" = held ]; then
  wait_for "$(game_log ann)" "MPPCPregame: the game cannot host, its TCP port 2348" 600 ||
    fail "ann's game did not say that it cannot host"
  # The box's OK where the game's layout puts it (640 x 480) in its full-screen window.
  ok=""
  for _ in $(seq 1 300); do
    ok=$(sed -n 's|^OrlLayout: DIALOG_INFO_LCD/OK \([0-9]*\),\([0-9]*\) \([0-9]*\)x\([0-9]*\)$|\1 \2 \3 \4|p' \
      "$(game_log ann)" | tail -1)
    [ -n "$ok" ] && break
    sleep 0.1
  done
  [ -n "$ok" ] || fail "ann's game showed no OK to press"
  read -r ox oy ow oh <<<"$ok"
  python3 "$(dirname "$0")/../../../DmCore/tests/x_keys.py" wait Corvane 60 sleep 1 \
    click Corvane $(((ox + ow / 2) * 1024 / 640)) $(((oy + oh / 2) * 768 / 480)) || fail "no click on the OK"
  wait_for "$root/ann.out" "lobby back" 600 || fail "ann's lobby did not come back after the game ended"
  grep -qF "OrlGameMgr: the game could not host, exit code 3" "$(game_log ann)" || fail "ann's game did not end with 3"
  grep -q connection "$root/holder.txt" && fail "a game connected to the other program on the default port"
  echo "run_lobby_kelvra: ok, ann's game could not host on the held port, said so and ended at OK; her lobby came back"
  exit 0
fi
grep -qF "launch: 127.0.0.1 0" "$root/bob.out" || wait_for "$root/bob.out" "launch: 127.0.0.1" 300 ||
  fail "bob's lobby was not told of the start"
wait_for "$(game_log ann)" "OrlNetworkMgr: user 0 connected; local player 0" 600 || fail "ann's game did not start hosting"
touch "$root/ann-hosts"
wait_for "$root/bob.out" "game started: pid " 600 || fail "bob's lobby did not start the game"
bob_game="$(sed -n 's/^game started: pid \([0-9]*\)$/\1/p' "$root/bob.out" | head -1)"
pids+=("$bob_game")

# The lines each was started with, as the game read them.
tr '\0' ' ' <"/proc/$ann_game/cmdline" >"$root/ann.cmdline" 2>/dev/null
tr '\0' ' ' <"/proc/$bob_game/cmdline" >"$root/bob.cmdline" 2>/dev/null
grep -qF -- "-server -port $port -mission mission\\yard.mis" "$root/ann.cmdline" || fail "ann's game line: $(cat "$root/ann.cmdline")"
grep -qF -- "-client 127.0.0.1:$port" "$root/bob.cmdline" || fail "bob's game line: $(cat "$root/bob.cmdline")"
grep -qF "s3cret" "$root/ann.cmdline" "$root/bob.cmdline" && fail "a password stood in a game's command line"
for game in "$ann_game" "$bob_game"; do
  tr '\0' '\n' <"/proc/$game/environ" | grep -qxF "KELVRA_JOIN_PASSWORD=s3cret" || fail "game $game has no password entry"
done

# The players meet in the game: bob admitted, the mission's play reached by
# both (the server hosting, mode 2; the client joined, mode 3).
wait_for "$(game_log bob)" "OrlNetworkMgr: user -1 connected; local player 1" 600 || fail "bob's game was not admitted"
wait_for "$(game_log ann)" "OrlNetworkMgr: user 1 connected; local player 0" 300 || fail "ann's game did not admit bob"
wait_for "$(game_log ann)" "OrlStateMgr: command-line session: mission mission\\yard.mis requested" 300 ||
  fail "ann's game did not choose the mission"
wait_for "$(game_log ann)" "OrlStateMgr: state 0x06021A00" 1800 || fail "ann's game did not reach the mission's play"
wait_for "$(game_log bob)" "OrlStateMgr: state 0x06031A00" 1200 || fail "bob's game did not reach the mission's play"

if [ "$mode" = moved ] && grep -q connection "$root/holder.txt"; then
  fail "a game connected to the other program on the default port"
fi

# The players close their games; each lobby comes back and its peer ends.
for game in "$bob_game" "$ann_game"; do kill -TERM "$game" 2>/dev/null; done
for user in ann bob; do
  wait_for "$root/$user.out" "lobby back" 600 || fail "$user's lobby did not come back after the game"
  wait_for "$(game_log $user)" "RunGame: Game shut down" 100 || fail "$user's game did not shut down"
done
for i in 0 1; do
  wait "${peers[$i]}"
  code=$?
  [ "$code" -eq 0 ] || fail "a lobby ended with exit code $code"
done
grep -qF "box:" "$root/ann.out" "$root/bob.out" && fail "a lobby showed a box"
kill -TERM "$service"
wait "$service"
# The presence: playing Kelvra (its id 30, an open arena: 1000030) while the
# game ran, in Kelvra's lobby again (5000030) once it ended.
for user in ann bob; do
  grep -A1 "^game started: " "$root/$user.out" | grep -qx "presence: 1000030" ||
    fail "$user's presence while playing: $(grep -A1 "^game started: " "$root/$user.out" | tail -1)"
  grep -A1 "^lobby back$" "$root/$user.out" | grep -qx "presence: 5000030" ||
    fail "$user's presence after the game: $(grep -A1 "^lobby back$" "$root/$user.out" | tail -1)"
done
echo "run_lobby_kelvra: ok, ann's lobby hosted the yard mission in game $ann_game, bob's joined it in game $bob_game"
