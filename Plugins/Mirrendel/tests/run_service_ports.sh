#!/usr/bin/env bash
# script/test-service with the sample ports taken: the service walks to the
# next free ones and a client's Tq.ini is given those, not the sample's.
#   run_service_ports.sh TEST-SERVICE
set -u
source "$(dirname "$0")/../../../kelvra/multiplayer/tests/private_loopback.sh"
private_loopback "$@"
here="$(cd "$(dirname "$0")/../../.." && pwd)"
root="$(mktemp -d)"
holder=''
cleanup() { [ -n "$holder" ] && kill "$holder" 2>/dev/null; [ -n "${TEST_SERVICE_PID:-}" ] && kill "$TEST_SERVICE_PID" 2>/dev/null; rm -rf "$root"; }
trap cleanup EXIT
fail() { echo "${0##*/}: $*" >&2; cat "$root/service.log" >&2 2>/dev/null; exit 1; }
# Another program holds the router's and the chat server's sample ports.
python3 -c "
import socket, time
held = []
for port in (47100, 6667):
    s = socket.socket(); s.bind(('127.0.0.1', port)); s.listen(); held.append(s)
open('$root/held', 'w').close()
time.sleep(60)" &
holder=$!
for _ in $(seq 100); do [ -e "$root/held" ] && break; sleep 0.05; done
[ -e "$root/held" ] || { echo "${0##*/}: the sample ports could not be held here, skipped"; exit 77; }
. "$here/script/test-service"
test_service_start "$1" "$root/service.log" || fail "the service did not start"
[ "$ROUTER_PORT" != 47100 ] && [ "$CHAT_PORT" != 6667 ] || fail "the service reported a taken port: $ROUTER_PORT $CHAT_PORT"
grep -qF "router 127.0.0.1:$ROUTER_PORT," "$root/service.log" || fail "the router's port is not the one printed"
printf '[Servers]\nRouterIP0=127.0.0.1\nRouterPort0=47100\nIRCIP0=127.0.0.1\nIRCPort0=6667\n\n[Games]\n' >"$root/Tq.ini"
test_service_ports "$root/Tq.ini"
grep -qx "RouterPort0=$ROUTER_PORT" "$root/Tq.ini" || fail "Tq.ini names another router port: $(cat "$root/Tq.ini")"
grep -qx "IRCPort0=$CHAT_PORT" "$root/Tq.ini" || fail "Tq.ini names another chat port: $(cat "$root/Tq.ini")"
# A client dials what it was told: the router answers there.
python3 -c "import socket; socket.create_connection(('127.0.0.1', $ROUTER_PORT), 5).close()" ||
  fail "nothing answers on the router's port"
echo "run_service_ports: ok, router $ROUTER_PORT, chat $CHAT_PORT"
