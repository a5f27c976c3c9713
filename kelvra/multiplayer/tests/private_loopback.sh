# Sourced by the scripts that run the real game. The game's ports are fixed,
# so two of its tests (or two checkouts testing) at once would meet on them:
# where the system allows it, a script runs in a network namespace of its own
# (a private loopback), where every port is free. Call private_loopback first
# thing with the script's arguments. The build asks the same question
# (kelvra/game/CMakeLists.txt): only where the answer is no do these tests
# take turns.
private_loopback() {
  if [ -z "${KELVRA_PRIVATE_NET:-}" ] && command -v unshare >/dev/null && command -v ip >/dev/null &&
    unshare -rn true 2>/dev/null; then
    export KELVRA_PRIVATE_NET=1
    exec unshare -rn bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
  fi
}
