#!/usr/bin/env bash
# Hosting from the real client when another program holds the game's port (run
# by testing/tools/with-xvfb.sh, in a network namespace of its own where the
# system allows it): the loopback test service with its sample users; alice
# is the client itself in Kelvra's game lobby ("-l +sg Kelvra +js KELVRA"),
# Kelvra laid out with its sample data as her installed game, and a listener
# of this script's holds the default TCP port 2348. Through the X server
# (DmCore/tests/x_keys.py, XTest): a double click on the room list's lobby,
# "+", the session's name typed and Create, then Start. The game the lobby
# starts shows that it cannot host, naming the port: the box's two lines are
# drawn on the screen. A click on its OK ends the game with exit code 3 and
# the lobby is shown again.
#   run_lobby_host_held.sh BUILD_DIR SOURCE_DIR
set -u
. "$2/kelvra/multiplayer/tests/private_loopback.sh"
private_loopback "$@"
build=$1 source=$2
keys="$source/DmCore/tests/x_keys.py"
client="$build/client"
. "$source/testing/tools/client-x11-test.sh"
client_test_begin run_lobby_host_held "$build"
bound=60

. "$source/script/games-data"
games_data_serve "$source/DmCore/sample/Core/Games.ini" "$work/gamesdata" || fail "no games catalogue"
pids+=("$GAMES_DATA_PID")
client_test_service "$source" --sample-users
router=$ROUTER_PORT chat=$CHAT_PORT

# The other program on the default port: it takes every connection.
python3 -c 'import socket
s = socket.socket(); s.bind(("0.0.0.0", 2348)); s.listen(8)
print("holding", flush=True)
while True:
    c, _ = s.accept(); print("connection", flush=True); c.close()' >"$work/holder.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do grep -q holding "$work/holder.log" && break; sleep 0.1; done
grep -q holding "$work/holder.log" || fail "the default port could not be held"

# The game draws through OpenGL on the X server and logs its screen's places.
export CORVANE_HOME="$work/alice" CORVANE_D3D8=gl KELVRA_LOG_LAYOUT=1
game="$work/game"
mkdir -p "$game/data/save/game" "$game/data/save/replay" "$game/data/save/script" "$game/mods"
{ ln -f "$build/game/Kelvra" "$game/Kelvra" 2>/dev/null || cp "$build/game/Kelvra" "$game/Kelvra"; } && cp -R "$source/kelvra/game/data/." "$game/data/" || fail "cannot lay out the game"
. "$source/Plugins/Mirrendel/tests/lobby_profile.sh"
lobby_profile "$CORVANE_HOME" KELVRA "$game/Kelvra"
lobby_alice Kelvra KELVRA

lobby="Game Lobby - Kelvra"
# The room list's lobby row joins the lobby; "+" (26, 76) opens the create
# dialog, whose name box has the keys; Create (102, 175); then Start (24, 76).
python3 "$keys" wait "$lobby" "$bound" sleep 1 dclick "$lobby" 74 131 sleep 4 click "$lobby" 26 76 sleep 1.5 \
  type Yard click "$lobby" 102 175 sleep 3 click "$lobby" 24 76 wait Corvane "$bound" || fail "the keys did not go"
log="$CORVANE_HOME/state/Game.log"
said="" end=$((SECONDS + bound))
while [ "$SECONDS" -lt "$end" ]; do
  grep -q "MPPCPregame: the game cannot host, its TCP port 2348" "$log" 2>/dev/null &&
    grep -q "^OrlLayout: DIALOG_INFO_LCD/TEXT2 " "$log" && { said=1; break; }
  sleep 0.1
done
[ -n "$said" ] || fail "the game the lobby started did not say that it cannot host"
sleep 1
# The box's two lines, drawn inside it (the places in the game's 640 x 480,
# its window the whole screen).
python3 - "$log" "$work/box.png" "$source/testing/tools" <<'EOF' || fail "the box's lines were not drawn"
import re, subprocess, sys
sys.path.insert(0, sys.argv[3])
import xperson
places = {}
for line in open(sys.argv[1], errors="replace"):
    m = re.match(r"^OrlLayout: (DIALOG_INFO_LCD/TEXT[12]) (\d+),(\d+) (\d+)x(\d+)", line)
    if m:
        places[m.group(1)] = [int(v) for v in m.group(2, 3, 4, 5)]
picture = xperson.xwd_picture(subprocess.run(["xwd", "-root", "-silent"], capture_output=True, check=True).stdout)
picture.save(sys.argv[2])
for name, (x, y, w, h) in sorted(places.items()):
    x0, y0, x1, y1 = x * 1024 // 640, y * 768 // 480, (x + w) * 1024 // 640, (y + h) * 768 // 480
    back = picture.at(x0 + 2, y0 + 1)
    lit = sum(1 for py in range(y0, y1) for px in range(x0, x1)
              if sum(abs(a - b) for a, b in zip(picture.at(px, py), back)) > 120)
    print("run_lobby_host_held: %s has %d text pixels" % (name, lit))
    if lit < 80:
        sys.exit(1)
EOF
ok=$(sed -n 's|^OrlLayout: DIALOG_INFO_LCD/OK \([0-9]*\),\([0-9]*\) \([0-9]*\)x\([0-9]*\)$|\1 \2 \3 \4|p' "$log" | tail -1)
[ -n "$ok" ] || fail "the box has no OK"
read -r ox oy ow oh <<<"$ok"
python3 "$keys" click Corvane $(((ox + ow / 2) * 1024 / 640)) $(((oy + oh / 2) * 768 / 480)) || fail "no click on OK"
ended="" end=$((SECONDS + bound))
while [ "$SECONDS" -lt "$end" ]; do
  grep -q "OrlGameMgr: the game could not host, exit code 3" "$log" && grep -q "RunGame: Game shut down" "$log" &&
    { ended=1; break; }
  sleep 0.1
done
[ -n "$ended" ] || fail "the game did not end with exit code 3 after OK"
python3 "$keys" wait "$lobby" "$bound" || fail "the lobby was not shown again after the game"
grep -q connection "$work/holder.log" && fail "the game connected to the other program on the default port"
echo "run_lobby_host_held: the game hosted from the lobby said it cannot host, ended at OK, and the lobby came back"
