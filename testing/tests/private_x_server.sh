#!/usr/bin/env bash
# A test's X server in a private network (testing/tools/xperson.py under
# KELVRA_PRIVATE_NET, as the person tests run it) beside a server of the same
# number outside it (testing/tools/with-xvfb.sh), whose programs in yet another
# private network reach it only through its file socket: while the inner
# server runs and after it ends, they still reach the outer one (its
# 1024 x 768 screen, not the inner 800 x 600), and the inner one's own
# programs reach it. All in a user, mount and network namespace of the test's
# own, with a private /tmp/.X11-unix, so no other server on the machine is
# touched. Skipped (77) where the system gives no such namespaces.
#   private_x_server.sh SOURCE_DIR
set -u
source_dir=$(cd "$1" && pwd)
if [ -z "${PRIVATE_X_SANDBOX:-}" ]; then
  if ! command -v unshare >/dev/null || ! unshare -rmn true 2>/dev/null; then
    echo "private_x_server: no user, mount and network namespaces here, skipped"; exit 77
  fi
  if ! command -v Xvfb >/dev/null || ! command -v xdpyinfo >/dev/null; then
    if [ "${CI:-}" = true ]; then echo "private_x_server: no Xvfb or xdpyinfo on this CI machine (CI=true): failed" >&2; exit 1; fi
    echo "private_x_server: no Xvfb or xdpyinfo, skipped"; exit 77
  fi
  PRIVATE_X_SANDBOX=1 exec unshare -rmn bash "$0" "$@"
fi
if [ -z "${PRIVATE_X_OUTER:-}" ]; then
  mount -t tmpfs private-x11 /tmp/.X11-unix && ip link set lo up || { echo "private_x_server: no sandbox" >&2; exit 1; }
  PRIVATE_X_OUTER=1 exec "$source_dir/testing/tools/with-xvfb.sh" bash "$0" "$@"
fi
# On the outer server now ($DISPLAY).
screen() { # how a program in a network of its own sees $DISPLAY
  unshare -n timeout 20 xdpyinfo -display "$DISPLAY" 2>&1 | sed -n 's/^ *dimensions: *\([0-9x]*\) .*/\1/p;/unable to open/p'
}
[ "$(screen)" = 1024x768 ] || { echo "private_x_server: the outer server $DISPLAY is not reached: $(screen)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
KELVRA_PRIVATE_NET=1 unshare -n python3 - "$source_dir/testing/tools" "$work" >"$work/inner.out" <<'PY' &
import os, subprocess, sys, time
sys.path.insert(0, sys.argv[1])
import xperson
with xperson.XSession(sys.argv[2], size=(800, 600)) as x:
    seen = subprocess.run(["xdpyinfo", "-display", x.display_name], capture_output=True, text=True).stdout
    print("its own programs see %s" % ("800x600" if " 800x600 " in seen else "another screen"), flush=True)
    open(os.path.join(sys.argv[2], "up"), "w").close()
    for _ in range(600):
        if os.path.exists(os.path.join(sys.argv[2], "seen")):
            break
        time.sleep(0.1)
PY
inner=$!
for _ in $(seq 1 600); do [ -e "$work/up" ] || ! kill -0 "$inner" 2>/dev/null && break; sleep 0.1; done
[ -e "$work/up" ] || { echo "private_x_server: the inner server did not start" >&2; exit 1; }
during=$(screen)
: >"$work/seen"
wait "$inner" || { echo "private_x_server: the inner session failed" >&2; exit 1; }
after=$(screen)
echo "private_x_server: on the inner server $(cat "$work/inner.out"); the outer $DISPLAY, seen from another network: '$during' while the inner server ran, '$after' after"
grep -q "see 800x600" "$work/inner.out" && [ "$during" = 1024x768 ] && [ "$after" = 1024x768 ]
