#!/usr/bin/env bash
# The launcher as operators run it, against the loopback test service, with
# the real game server: "Sentrel -g Kelvra -u alice" on the sample profile
# root registers its session, starts "Kelvra -server" and watches it; the
# test ends Kelvra, and the launcher must print "Server died...", unregister
# the session and end with exit code 0. Then the game's hosted variant
# (catalogue type "Oberane"): the launcher ends once the server runs, leaves
# it running and does not unregister. Then, with its input a pipe nobody
# writes to, a router that closes the connection at once, and a Ctrl-C that
# ends the service too: the launcher ends by itself each time.
#   run_launcher_e2e.sh SENTREL KELVRA TESTSERVICE REGISTER WRITE_SAMPLE CENRICK REVISK
set -u
# Kelvra's game ports are fixed: a private loopback where the system allows.
source "$(dirname "$0")/../../kelvra/multiplayer/tests/private_loopback.sh"
private_loopback "$@"
sentrel="$1" kelvra="$2" service="$3" register="$4" write_sample="$5" cenrick="$6" revisk="$7"
root="$(mktemp -d)"
pids=()
cleanup() { for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done; rm -rf "$root"; }
trap cleanup EXIT
fail() {
  echo "${0##*/}: $*" >&2
  echo "--- launcher" >&2; cat "$root"/out*.txt >&2 2>/dev/null
  echo "--- service" >&2; cat "$root/service.txt" >&2 2>/dev/null
  exit 1
}
wait_for() { # file, text, tenths of a second
  for _ in $(seq 1 "$3"); do grep -qF "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
export CORVANE_HOME="$root/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
unset APPDATA
# The game's own folder: the program beside its data.
game="$root/game"
mkdir -p "$game/data/save/game" "$game/data/save/replay" "$game/data/save/script" "$game/mods"
ln -f "$kelvra" "$game/Kelvra" 2>/dev/null || cp "$kelvra" "$game/Kelvra"
cp -R "$(dirname "$kelvra")/data/." "$game/data/"
port=47391
"$register" "$cenrick" "$revisk" >/dev/null || fail "the components could not be registered"
"$write_sample" "$root/profile" --exe-folder "$game" --router-port $port --registry || fail "no sample"
"$service" $port --games Kelvra,KelvraOberane >"$root/service.txt" 2>&1 &
pids+=($!)
wait_for "$root/service.txt" "router 127.0.0.1:$port" 50 || fail "the test service did not start"

# A watched server.
"$sentrel" -g Kelvra -u alice </dev/null >"$root/out1.txt" 2>&1 &
launcher=$!
pids+=($launcher)
wait_for "$root/service.txt" "launcher: alice registers \"alice's Server\" (Kelvra)" 300 || fail "no registration"
wait_for "$root/out1.txt" "RunGame: Game started" 600 || fail "Kelvra's server did not start"
grep -qF "Your dedicated server was registered successfully" "$root/out1.txt" || fail "no registration notice"
kpid="$(pgrep -x -P $launcher Kelvra)" || fail "Kelvra is not the launcher's child"
pids+=($kpid)
tr '\0' ' ' <"/proc/$kpid/cmdline" | grep -qx "$game/Kelvra -server " || fail "Kelvra's command line: $(tr '\0' ' ' <"/proc/$kpid/cmdline")"
[ "$(readlink "/proc/$kpid/cwd")" = "$game" ] || fail "Kelvra's working folder: $(readlink "/proc/$kpid/cwd")"
kill -TERM "$kpid"
for _ in $(seq 1 300); do kill -0 $launcher 2>/dev/null || break; sleep 0.1; done
kill -0 $launcher 2>/dev/null && fail "the launcher did not end after its server"
wait $launcher
code=$?
[ "$code" -eq 0 ] || fail "the launcher ended with exit code $code"
grep -qF "Server died..." "$root/out1.txt" || fail "no \"Server died...\""
grep -qF "Wait while exiting application " "$root/out1.txt" || fail "no exit wait"
grep -qF "Failed to load the xml file" "$root/out1.txt" && fail "the launcher found no language file"
wait_for "$root/service.txt" "launcher: session 5001 unregistered" 50 || fail "the session was not unregistered"

# A hosted server: the launcher leaves it running.
"$sentrel" -g KelvraOberane -u alice </dev/null >"$root/out2.txt" 2>&1
code=$?
[ "$code" -eq 0 ] || fail "the hosted variant ended with exit code $code"
grep -qF "Starting server...ok." "$root/out2.txt" || fail "the hosted server did not start"
grep -qF "Wait while exiting" "$root/out2.txt" && fail "the hosted variant unregistered"
# This test's game server: the one working in its game folder.
kpid=""
for p in $(pgrep -x Kelvra); do [ "$(readlink "/proc/$p/cwd" 2>/dev/null)" = "$game" ] && kpid=$p; done
[ -n "$kpid" ] || fail "the hosted server is not running"
pids+=($kpid)
grep -qF "launcher: session 5002 unregistered" "$root/service.txt" && fail "the hosted session was unregistered"
kill -TERM "$kpid"

# Nobody to press a key: standard input is a pipe held open, not a terminal.
mkfifo "$root/in"
exec 9<>"$root/in"
# A router that closes each connection as soon as it is made: reported as
# that at once, not as a time-out 30 seconds later.
python3 -c '
import socket, sys
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(4)
print(s.getsockname()[1], flush=True)
while True:
    c, _ = s.accept(); c.close()
' >"$root/closing.txt" &
pids+=($!)
for _ in $(seq 1 50); do [ -s "$root/closing.txt" ] && break; sleep 0.1; done
closing="$(head -n 1 "$root/closing.txt")"
[ -n "$closing" ] || fail "the closing router did not start"
"$sentrel" -g Kelvra -u alice ---routerdebug "127.0.0.1:$closing" <"$root/in" >"$root/out3.txt" 2>&1 &
launcher=$!
pids+=($launcher)
for _ in $(seq 1 100); do kill -0 $launcher 2>/dev/null || break; sleep 0.1; done
kill -0 $launcher 2>/dev/null && fail "the launcher waits on a closed router connection or for a key"
wait $launcher
grep -qF " - Could not connect to router." "$root/out3.txt" || fail "the closed connection is not reported"
grep -qF "Communication timeout" "$root/out3.txt" && fail "the closed connection is reported as a time-out"

# Ctrl-C in the terminal that runs both the service and the launcher: the
# launcher's exit finds no router and does not wait for its answer.
port2=$((port + 1))
setsid bash -c '"$1" "$2" --games Kelvra >"$3/service2.txt" 2>&1 &
  exec "$4" -g Kelvra -u alice ---routerdebug "127.0.0.1:$2" <"$3/in" >"$3/out4.txt" 2>&1' \
  _ "$service" $port2 "$root" "$sentrel" &
group=$!
pids+=($group)
wait_for "$root/out4.txt" "RunGame: Game started" 600 || fail "the second launcher's server did not start"
kill -INT -- -"$group"
for _ in $(seq 1 100); do kill -0 $group 2>/dev/null || break; sleep 0.1; done
kill -0 $group 2>/dev/null && fail "the launcher did not end after Ctrl-C"
grep -qF "Wait while exiting application " "$root/out4.txt" || fail "no exit wait after Ctrl-C"
# One spinner step per pass of the wait: a wait for an answer that cannot
# come would show some 120.
spins="$(sed -n 's/.*Wait while exiting application //p' "$root/out4.txt" | tr -cd '\b' | wc -c)"
[ "$spins" -le 3 ] || fail "the exit waited $spins passes for a service that is gone"
kill -KILL -- -"$group" 2>/dev/null
for p in $(pgrep -x Kelvra); do [ "$(readlink "/proc/$p/cwd" 2>/dev/null)" = "$game" ] && kill -KILL "$p"; done
echo "${0##*/}: passed"
