# Shared by the session tests (run_session.sh, run_hostile.sh): copies of the
# real game on loopback, each in its own game folder and per-user folder.
# The caller sets exe, data and root, and sources this file.
source "$(dirname "${BASH_SOURCE[0]}")/private_loopback.sh"

pids=()
cleanup() { for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done; rm -rf "$root"; }
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

fail() {
  echo "${0##*/}: $*" >&2
  for side in server client; do echo "--- $side Game.log" >&2; cat "$root/$side/home/state/Game.log" >&2 2>/dev/null; done
  exit 1
}

start() { # side, arguments...
  local side="$1"; shift
  local dir="$root/$side"
  mkdir -p "$dir/data/save/game" "$dir/data/save/replay" "$dir/mods"
  # A hard link where the file system allows: the game finds its folder from
  # its own path, and a copy of the sanitizer build for each run fills a disk.
  ln -f "$exe" "$dir/Kelvra" 2>/dev/null || cp "$exe" "$dir/Kelvra"
  cp -R "$data"/. "$dir/data/"
  (cd "$dir" && CORVANE_HOME="$dir/home" exec ./Kelvra "$@" >stdout.txt 2>stderr.txt) &
  pids+=($!)
}

wait_for() { # side, text, tenths of a second
  local log="$root/$1/home/state/Game.log"
  for _ in $(seq 1 "$3"); do grep -qF "$2" "$log" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}

# Ends the games (by index in pids, in the order given) on SIGTERM; each must
# leave with exit code 0 and log its shutdown.
stop_all() { # indices...
  for i in "$@"; do
    kill -TERM "${pids[$i]}"
    for _ in $(seq 1 300); do kill -0 "${pids[$i]}" 2>/dev/null || break; sleep 0.1; done
    kill -0 "${pids[$i]}" 2>/dev/null && fail "a game did not end after SIGTERM"
    wait "${pids[$i]}"
    code=$?
    [ "$code" -eq 0 ] || fail "a game ended with exit code $code"
  done
  for side in server client; do
    grep -qF "RunGame: Game shut down" "$root/$side/home/state/Game.log" || fail "the $side did not shut down"
  done
}

# The server and a client that joins it and walks its soldier (a scripted
# input file): both hosting and admitted.
start_yard_session() { # [the server's input script]
  KELVRA_INPUT_SCRIPT="${1:-}" start server -server -mission 'mission\yard.mis'
  wait_for server "OrlNetworkMgr: user 0 connected; local player 0" 300 || fail "the server did not start hosting"
  # The client's player holds W from mission tick 30 to 400, then stands:
  # long enough to walk well over a metre even when a loaded machine slows
  # the first steps, and ended well before the digest at tick 600.
  printf '# forward, then stop\n30 W down\n400 W up\n' >"$root/walk.txt"
  KELVRA_INPUT_SCRIPT="$root/walk.txt" start client -client 127.0.0.1
  wait_for client "OrlNetworkMgr: user -1 connected; local player 1" 300 || fail "the client was not admitted"
  wait_for server "OrlNetworkMgr: user 1 connected; local player 0" 100 || fail "the server did not admit user 1"
}
