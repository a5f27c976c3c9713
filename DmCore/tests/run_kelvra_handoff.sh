#!/usr/bin/env bash
# The hand-off from the game to the game-service client, both as installed
# in one per-user folder: a first start of the client registers it (its
# folder and program under the client's machine key), then the real game,
# played by an input script (handoff.input), goes MULTI PLAYER -> the
# client's button. The game must start that client with "-f", "-l", "+sg"
# and "Kelvra", in the client's folder, and end with exit code 0. Without
# the client's registration the same button asks the install question and
# the game goes on (ended here after a bound).
#   run_kelvra_handoff.sh KELVRA DATA VANTOR REGISTER CENRICK HEARTHEN
set -u
here="$(cd "$(dirname "$0")" && pwd)"
exe="$1" data="$2" vantor="$3" register="$4" cenrick="$5" hearthen="$6"
dir="$(mktemp -d)"
client_pids=()
cleanup() { for p in "${client_pids[@]}"; do kill -KILL "$p" 2>/dev/null; done; rm -rf "$dir"; }
trap cleanup EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy CORVANE_D3D8=gl
export CORVANE_HOME="$dir/home"
unset APPDATA
log="$CORVANE_HOME/state/Game.log"
fail() { echo "run_kelvra_handoff: $*" >&2; echo "--- Game.log" >&2; grep -v "FindFile could not find" "$log" >&2 2>/dev/null
         echo "--- client" >&2; cat "$dir"/client*.txt >&2 2>/dev/null; exit 1; }

# The clients started with this test's per-user folder, by process id.
ours() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/exe" 2>/dev/null)" = "$(readlink -f "$vantor")" ] || continue
    tr '\0' '\n' < "$p/environ" 2>/dev/null | grep -qxF "CORVANE_HOME=$CORVANE_HOME" && echo "${p#/proc/}"
  done
}

# The client as its installer leaves it: servers registered, one start.
mkdir -p "$CORVANE_HOME/data/Core"
printf '[Servers]\r\nRouterIP0=127.0.0.1\r\nRouterPort0=1\r\n' > "$CORVANE_HOME/data/Core/Tq.ini"
(cd "$(dirname "$vantor")" && "$register" "$cenrick" "$hearthen") >/dev/null || fail "cannot register the servers"
(cd "$(dirname "$vantor")" && exec "$vantor") >"$dir/client1.txt" 2>&1 &
first=$!
client_pids+=("$first")
# Its login dialog waits for a person; the registration comes first: the
# value "Exe" under the client's key in the registry store.
registered() {
  awk '/^K /{k=($0=="K HKLM\\SOFTWARE\\Oberane\\Tessary")} k&&/^V Exe /{f=1} END{exit !f}' \
    "$CORVANE_HOME/config/registry.store" 2>/dev/null
}
for _ in $(seq 1 600); do registered && break; kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
registered || fail "the client did not register itself"
kill -INT "$first" 2>/dev/null
for _ in $(seq 1 600); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "the first client did not end on SIGINT"

game="$dir/game"
mkdir -p "$game/data/save/game" "$game/data/save/replay" "$game/mods"
# A hard link where the file system allows: the game finds its folder from
# its own path, and a copy of the sanitizer build for each run fills a disk.
ln -f "$exe" "$game/Kelvra" 2>/dev/null || cp "$exe" "$game/Kelvra"
cp -R "$data"/. "$game/data/"
(cd "$game" && KELVRA_INPUT_SCRIPT="$here/handoff.input" exec timeout 240 ./Kelvra >stdout.txt 2>stderr.txt)
code=$?
if grep -qs "the OpenGL back end cannot start" "$game/stderr.txt" "$game/stdout.txt" "$log"; then
  echo "run_kelvra_handoff: no OpenGL back end, skipped"; exit 77
fi
[ "$code" -ne 124 ] || fail "the game did not end after the client's button"
[ "$code" -eq 0 ] || { cat "$game/stderr.txt" >&2; fail "exit code $code"; }
grep -q "click MULTI_SETUP/OBRA" "$log" || fail "the client's button was not clicked"
grep -q "OrlInputScript: .*cannot click" "$log" && fail "a click found nothing to click"

started=""
for _ in $(seq 1 300); do started="$(ours | head -1)"; [ -n "$started" ] && break; sleep 0.1; done
[ -n "$started" ] || fail "the game started no client"
client_pids+=("$started")
args="$(tr '\0' '\n' < "/proc/$started/cmdline" | tail -n +2 | tr '\n' ' ')"
[ "$args" = "-f -l +sg Kelvra " ] || fail "the client started with '$args'"
[ "$(readlink "/proc/$started/cwd")" = "$(cd "$(dirname "$vantor")" && pwd -P)" ] ||
  fail "the client started in $(readlink "/proc/$started/cwd")"
kill -KILL "$started"
echo "run_kelvra_handoff: the client started with $args"
