#!/usr/bin/env python3
"""The game's ports as the lobby's command lines give them, each game in a
full-screen window on its own Xvfb server, the person's part through XTest
(testing/tools/xperson.py):

  person_ports.py KELVRA DATA held
      Another program (a socket of this test's) holds the default TCP port
      2348. The host started as the lobby starts it ("-server -port 2346
      -mission mission\\yard.mis") says on the screen that it cannot host,
      naming the port: the message box is shown with its text drawn. The
      person clicks its OK, and the game ends with exit code 3, which its
      starter sees.
  person_ports.py KELVRA DATA moved
      The default TCP port is held by another program that answers every
      connection. A host on "-port 2446" serves; a member started with
      "-client 127.0.0.1:2446" joins it (both games' logs say so, and the
      member reaches the lobby screen) and nothing reached the other program.

Exit 0 when all holds, 1 naming what did not, 77 without Xvfb or an OpenGL
back end. Screenshots go to the working folder when a check fails.
"""
import os
import shutil
import socket
import sys
import tempfile
import threading
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "..", "..", "testing", "tools"))
import game_layout  # noqa: E402
import xperson  # noqa: E402
from person_lobby import Player, private_loopback  # noqa: E402
from person_menu import Failure, Run  # noqa: E402

YARD = "mission\\yard.mis"


class Holder:
    """A TCP listener of the test's own on a port: it takes every connection
    (and counts it), as another program serving there would."""

    def __init__(self, port):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.bind(("0.0.0.0", port))
        self.sock.listen(8)
        self.accepted = 0
        self.open = True
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while self.open:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.accepted += 1
            conn.close()

    def close(self):
        self.open = False
        self.sock.close()


def text_pixels(picture, box, back):
    """The pixels in a screen box that stand out from a background colour."""
    left, top, right, bottom = box
    return sum(1 for py in range(top, bottom) for px in range(left, right)
               if sum(abs(a - b) for a, b in zip(picture.at(px, py), back)) > 120)


def box_texts(player):
    """The message box's two text lines as drawn: the text pixels of each
    line's place, and those on the line's rows just outside the box (a text
    too long for it), with the screenshot."""
    places = player.layout()
    picture = player.run.x.shot()
    bx, by, bw, bh, _ = places["DIALOG_INFO_LCD"]
    left, _ = player.run.to_screen(bx, by)
    right, _ = player.run.to_screen(bx + bw, by)
    inside, outside = [], []
    for path in ("DIALOG_INFO_LCD/TEXT1", "DIALOG_INFO_LCD/TEXT2"):
        x, y, w, h, _ = places[path]
        x0, y0 = player.run.to_screen(x, y)
        x1, y1 = player.run.to_screen(x + w, y + h)
        back = picture.at(x0 + 2, y0 + 1)
        inside.append(text_pixels(picture, (x0, y0, x1, y1), back))
        outside.append(text_pixels(picture, (left - 30, y0, left - 2, y1), picture.at(left - 31, y0)) +
                       text_pixels(picture, (right + 2, y0, right + 30, y1), picture.at(right + 31, y0)))
    return inside, outside, picture


def held(folder, exe, data):
    holder = Holder(2348)
    try:
        run = Run(exe, data, os.path.join(folder, "host"), (1024, 768), False,
                  ["-server", "-port", "2346", "-mission", YARD])
        with run as r:
            host = Player(r, "host")
            r.window()
            host.wait_log("cannot listen on TCP port 2348")
            try:
                host.wait_place("DIALOG_INFO_LCD/OK", 60)
            except Failure:
                r.keep(r.x.shot(), "held-no-box.png")
                raise Failure("the host that cannot open its port showed no message box")
            time.sleep(1)
            inside, outside, picture = box_texts(host)
            print("person_ports held: text pixels of the box's lines %s, beside the box %s" % (inside, outside))
            r.keep(picture, "held-box.png")
            if min(inside) < 80 or max(outside) > 0:
                raise Failure("the message box's two lines are not drawn inside it (text pixels %s, beside %s)"
                              % (inside, outside))
            if "MPPCPregame: the game cannot host, its TCP port 2348" not in r.log_text():
                raise Failure("the message did not name the port")
            host.click("DIALOG_INFO_LCD/OK")
            end = time.time() + 60
            while r.game.poll() is None and time.time() < end:
                time.sleep(0.2)
            if r.game.poll() is None:
                r.keep(r.x.shot(), "held-after-ok.png")
                raise Failure("the game did not end after OK")
            if r.game.returncode != 3:
                raise Failure("the game ended with exit code %d, not 3" % r.game.returncode)
    finally:
        holder.close()


def moved(folder, exe, data):
    holder = Holder(2348)
    try:
        host_run = Run(exe, data, os.path.join(folder, "host"), (1024, 768), False,
                       ["-server", "-port", "2446", "-mission", YARD])
        with host_run as h:
            host = Player(h, "host")
            h.window()
            host.wait_log("OrlNetworkMgr: user 0 connected; local player 0")
            client_run = Run(exe, data, os.path.join(folder, "client"), (1024, 768), False,
                             ["-client", "127.0.0.1:2446"])
            with client_run as c:
                client = Player(c, "client")
                c.window()
                client.wait_log("OrlNetworkMgr: user -1 connected; local player 1")
                host.wait_log("OrlNetworkMgr: user 1 connected; local player 0")
                client.wait_place("MULTI_PREGAME/INFOBOX/MAP_INFO_VIEW/READY")
        if holder.accepted:
            raise Failure("%d connection(s) went to the program on the default port" % holder.accepted)
    finally:
        holder.close()


def main(argv):
    if len(argv) < 4 or argv[3] not in ("held", "moved"):
        print(__doc__)
        return 2
    private_loopback(argv, __file__)
    exe, data, case = os.path.abspath(argv[1]), os.path.abspath(argv[2]), argv[3]
    folder = tempfile.mkdtemp(prefix="person_ports.")
    os.environ["KELVRA_LOG_LAYOUT"] = "1"
    try:
        try:
            (held if case == "held" else moved)(folder, exe, data)
        except (Failure, xperson.XError, OSError) as e:
            print("person_ports %s: %s" % (case, e), file=sys.stderr)
            for side in ("host", "client"):
                log = os.path.join(folder, side, "home", "state", "Game.log")
                if os.path.exists(log):
                    lines = [l for l in open(log, errors="replace").read().splitlines()
                             if "FindFile could not find" not in l and not l.startswith("OrlLayout:")]
                    print("--- %s Game.log (end)\n%s" % (side, "\n".join(lines[-30:])), file=sys.stderr)
                shots = os.path.join(folder, side, "shots")
                if os.path.isdir(shots):
                    for f in os.listdir(shots):
                        shutil.copy(os.path.join(shots, f), os.path.join(os.getcwd(), f))
            return 1
    finally:
        if not os.environ.get("PERSON_PORTS_KEEP"):
            shutil.rmtree(folder, ignore_errors=True)
    print("person_ports %s: ok" % case)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
