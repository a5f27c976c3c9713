#!/usr/bin/env bash
# Runs the command its arguments name in a network namespace of its own where
# the system allows one (private_loopback.sh), so that the game's fixed ports
# are its own and such tests need not take turns; elsewhere it runs as it is
# (and the build gives the test the ports' lock).
source "$(dirname "$0")/../../multiplayer/tests/private_loopback.sh"
private_loopback "$@"
exec "$@"
