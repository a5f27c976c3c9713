#!/usr/bin/env python3
"""Two copies of the game on loopback, each in a full-screen window on its own
Xvfb server, played through the multiplayer screens by a person's mouse and
keys (testing/tools/xperson.py): the host clicks MULTI PLAYER and CREATE GAME,
the client MULTI PLAYER, the address list, the address field, types
127.0.0.1 and clicks JOIN. Both come to the lobby and chat (the client's line
sent by Return, the host's by keypad Enter); each clicks his roster row;
beside the player list each sees both players' marks, not ready; the
client's READY turns his mark ready on the host's screen; after the host's
READY both chat boxes show the count-down's lines with their text, the
count-down launches the mission on both, and neither mission shows
the lobby's lines (count-down, game name) in its message log.

  person_lobby.py KELVRA DATA

Where to point comes from the game's own component places (the
"OrlLayout:" lines KELVRA_LOG_LAYOUT has it log), scaled from the 640 x 480
back buffer to the window. Exit 0 when all holds, 1 naming what did not, 77
without Xvfb or an OpenGL back end.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "..", "..", "testing", "tools"))
import game_layout  # noqa: E402
import xperson  # noqa: E402
from person_menu import Failure, Run, near  # noqa: E402

NAMES = {"host": "Hostman", "client": "Joiner"}


class Player:
    def __init__(self, run, name):
        self.run, self.name = run, name

    def layout(self):
        return game_layout.read(self.run.log_text())

    def wait_place(self, path, seconds=90, enabled=True):
        end = time.time() + seconds
        while time.time() < end:
            if self.run.game.poll() is not None:
                raise Failure("%s: the game ended (exit %s)" % (self.name, self.run.game.returncode))
            place = self.layout().get(path)
            if place and (place[4] or not enabled):
                return game_layout.centre(place, (self.run.wx, self.run.wy, self.run.ww, self.run.wh))
            time.sleep(0.2)
        raise Failure("%s: %s was not shown in %d s" % (self.name, path, seconds))

    def click(self, path, seconds=90):
        x, y = self.wait_place(path, seconds)
        self.run.x.move(x, y, 0.15)
        self.run.x.click(x, y)
        time.sleep(0.3)

    def wait_log(self, text, seconds=120):
        end = time.time() + seconds
        while time.time() < end:
            if text in self.run.log_text():
                return True
            if self.run.game.poll() is not None:
                raise Failure("%s: the game ended (exit %s)" % (self.name, self.run.game.returncode))
            time.sleep(0.2)
        raise Failure("%s: no %r in its log in %d s" % (self.name, text, seconds))

    def to_menu(self):
        """Past the start-up videos (a key skips each) to the main menu."""
        end = time.time() + 120
        while "MAIN/MULTI_PLAYER" not in self.layout():
            if time.time() > end or self.run.game.poll() is not None:
                raise Failure("%s: the main menu was not shown" % self.name)
            self.run.skip_without_gl()
            self.run.x.tap("Escape")
            time.sleep(0.5)


def chat_rows(player):
    """The lobby chat's lines as drawn: the pixels brighter than the box."""
    x0, y0 = player.wait_place("MULTI_PREGAME/CHATBOX/CHAT_TEXT0")
    places = player.layout()
    x, y, w, _, _ = places["MULTI_PREGAME/CHATBOX/CHAT_TEXT0"]
    _, y4, _, h4, _ = places["MULTI_PREGAME/CHATBOX/CHAT_TEXT4"]
    left, top = player.run.to_screen(x, y)
    right, bottom = player.run.to_screen(x + w, y4 + h4)
    picture = player.run.x.shot()
    return sum(1 for py in range(top, bottom) for px in range(left, right)
               if sum(picture.at(px, py)) > 3 * 150)


def chat(speaker, hearer, text, enter):
    """The speaker clicks the lobby's chat line, types and presses the Enter
    key named: the line reaches both chat boxes."""
    before = chat_rows(hearer), chat_rows(speaker)
    speaker.click("MULTI_PREGAME/CHATBOX/EDIT")
    speaker.run.x.type(text)
    speaker.run.x.hold(enter)
    end = time.time() + 20
    while time.time() < end:
        after = chat_rows(hearer), chat_rows(speaker)
        if after[0] > before[0] + 40 and after[1] > before[1] + 40:
            return
        time.sleep(0.5)
    speaker.run.keep(speaker.run.x.shot(), speaker.name + "-chat.png")
    hearer.run.keep(hearer.run.x.shot(), hearer.name + "-chat.png")
    raise Failure("%r typed by the %s did not reach both chat boxes (lit pixels %s, then %s)"
                  % (text, speaker.name, before, after))


def take_row(player, row):
    """A click on a roster row takes that place: the own-slot mark stands
    beside the row."""
    view = "MULTI_PREGAME/ROSTERBOX/ROSTER_VIEW/"
    player.click(view + "PLAYERS%d" % row)
    end = time.time() + 20
    while time.time() < end:
        places = player.layout()
        mark, at = places.get(view + "PLRHI"), places.get(view + "PLAYERS%d" % row)
        if mark and at and mark[1] == at[1]:
            return
        time.sleep(0.2)
    raise Failure("the %s's click on roster row %d did not take it (mark %s)" % (player.name, row, mark))


# The ghost rows' tints as the sample colour table holds them (entries 44
# and 45 of table 0), and what the sample "ui_ghost.hvb" draws: a disc for a
# player (frame 1), a ring for an observer (frame 0).
GHOST_TINT = {"ready": (51, 230, 77), "not ready": (230, 51, 51)}


def ghost_row(player, k):
    """What the ghost row k beside the player list shows on the player's
    screen: (tint or None, whether its middle is lit: a player's disc)."""
    path = "MULTI_PREGAME/ROSTERBOX/ROSTER_VIEW/GHOST%d" % k
    place = player.layout().get(path)
    if not place:
        return None, False
    x, y, w, h, _ = place
    left, top = player.run.to_screen(x, y)
    right, bottom = player.run.to_screen(x + w, y + h)
    picture = player.run.x.shot()
    counts = dict.fromkeys(GHOST_TINT, 0)
    for py in range(top, bottom):
        for px in range(left, right):
            for name, tint in GHOST_TINT.items():
                if near(picture.at(px, py), tint, 40):
                    counts[name] += 1
    area = (right - left) * (bottom - top)
    tint = max(counts, key=counts.get)
    middle = picture.at((left + right) // 2, (top + bottom) // 2)
    # A mark covers a good part of its row; anything less is no mark.
    return (tint if counts[tint] > area // 4 else None), near(middle, GHOST_TINT[tint], 40)


def wait_ghost(player, k, want, seconds=20):
    """The player's ghost row k comes to show a player's disc tinted as
    wanted ("ready" or "not ready")."""
    end = time.time() + seconds
    seen = None
    while time.time() < end:
        seen = ghost_row(player, k)
        if seen == (want, True):
            return
        time.sleep(0.3)
    player.run.keep(player.run.x.shot(), player.name + "-ghost.png")
    raise Failure("the %s's ghost row %d did not show a %s player (tint, disc: %s)" % (player.name, k, want, seen))


def bottom_chat_row(player):
    """The lobby chat's newest line as drawn (the box CHAT_TEXT4): its
    pixels, and the width in back-buffer pixels from its first to its last
    column that holds anything but the box's own colour."""
    places = player.layout()
    x, y, w, h, _ = places["MULTI_PREGAME/CHATBOX/CHAT_TEXT4"]
    left, top = player.run.to_screen(x, y)
    right, bottom = player.run.to_screen(x + w, y + h)
    row = player.run.x.shot().part((left, top, right, bottom))
    # The box's colour: the most common one in the row.
    counts = {}
    for i in range(0, len(row.rgb), 3):
        counts[row.rgb[i:i + 3]] = counts.get(row.rgb[i:i + 3], 0) + 1
    ground = max(counts, key=counts.get)
    lit = [px for px in range(row.width) for py in range(row.height)
           if max(abs(a - b) for a, b in zip(row.at(px, py), ground)) > 60]
    width = (max(lit) - min(lit) + 1) * 640 // player.run.ww if lit else 0
    return row, width


# A count-down line's text ("Mission starts in " and the seconds) spans far
# more of the row than a bare number of one figure (under 12 back-buffer pixels).
COUNT_DOWN_WIDTH = 60


def count_down_seen(host, client, before):
    """After the host's READY both chat boxes show the count-down as lines
    of text: the newest line changes from the one before and again as the
    seconds tick, each time wide as a line of words."""
    for p in (host, client):
        end = time.time() + 8
        widths, last = [], before[p.name]
        while time.time() < end and len(widths) < 2:
            row, width = bottom_chat_row(p)
            if row.differs(last, 60) > 0:
                widths.append(width)
                last = row
            time.sleep(0.1)
        if len(widths) < 2 or min(widths) < COUNT_DOWN_WIDTH:
            p.run.keep(p.run.x.shot(), p.name + "-count-down.png")
            raise Failure("the %s's chat box did not show the count-down's lines with their text "
                          "(widths of its newest lines: %s)" % (p.name, widths))


# The lobby's lines (the count-down's numbers, the host's game name) are red
# in the HUD's message log; the mission's own texts are yellow.
NOTICE_RED = (234, 10, 12)


def lobby_lines(player):
    """Pixels of the lobby's red lines left in the message log (top left,
    from 8,22 to 320,140 of the back buffer) once the mission is drawn."""
    left, top = player.run.to_screen(8, 22)
    right, bottom = player.run.to_screen(320, 140)
    end = time.time() + 20
    while True:
        picture = player.run.x.shot()
        if len(picture.colours()) >= 64 or time.time() > end:
            break
        time.sleep(0.25)
    if len(picture.colours()) < 64:
        player.run.keep(picture, player.name + "-play.png")
        raise Failure("the %s's mission is not drawn" % player.name)
    return picture, sum(1 for py in range(top, bottom) for px in range(left, right)
                        if max(abs(a - b) for a, b in zip(picture.at(px, py)[:3], NOTICE_RED)) <= 40)


def lobby(host, client):
    host.to_menu()
    host.click("MAIN/MULTI_PLAYER")
    host.click("MULTI_SETUP/CREATEGAME")
    host.wait_place("MULTI_PREGAME/INFOBOX/MAP_INFO_VIEW/READY")
    host.wait_log("OrlNetworkMgr: user 0 connected; local player 0")
    client.to_menu()
    client.click("MAIN/MULTI_PLAYER")
    client.click("MULTI_SETUP/INDICATOR1")
    client.click("MULTI_SETUP/SERVERBOX/IP")
    client.run.x.type("127.0.0.1")
    client.click("MULTI_SETUP/JOINGAME")
    client.wait_log("OrlNetworkMgr: user -1 connected; local player 1")
    client.wait_place("MULTI_PREGAME/INFOBOX/MAP_INFO_VIEW/READY")
    host.wait_log("OrlNetworkMgr: user 1 connected; local player 0")
    # Either Enter key sends the line.
    for speaker, hearer, text, enter in ((client, host, "hello from the client", "Return"),
                                         (host, client, "hello from the host", "KP_Enter")):
        chat(speaker, hearer, text, enter)
    for p in (host, client):
        p.run.keep(p.run.x.shot(), p.name + "-lobby.png")
    take_row(host, 0)
    take_row(client, 1)
    # Beside the player list each sees both players (the host's record
    # first), not ready; the client's READY turns his row ready on the
    # host's screen, the host's own staying as it was.
    for p in (host, client):
        for k in (0, 1):
            wait_ghost(p, k, "not ready")
    client.click("MULTI_PREGAME/INFOBOX/MAP_INFO_VIEW/READY")
    wait_ghost(host, 1, "ready")
    wait_ghost(host, 0, "not ready", 1)
    host.run.keep(host.run.x.shot(), host.name + "-client-ready.png")
    before = {p.name: bottom_chat_row(p)[0] for p in (host, client)}
    host.click("MULTI_PREGAME/INFOBOX/MAP_INFO_VIEW/READY")
    count_down_seen(host, client, before)
    host.wait_log("OrlStateMgr: state 0x06021A00", 180)
    client.wait_log("OrlStateMgr: state 0x06031A00", 180)
    # Once the mission plays, nothing of the lobby stays on the screen.
    time.sleep(1.5)
    for p in (host, client):
        picture, red = lobby_lines(p)
        if red:
            p.run.keep(picture, p.name + "-play.png")
            raise Failure("the lobby's lines stay in the %s's mission (%d red pixels in the message log)"
                          % (p.name, red))
    # The yard's script wins it: both see the after-action page; the host's
    # CONTINUE brings both back to the lobby.
    for p in (host, client):
        p.wait_place("MPAFTER_ACTION/CONTINUE", 180, enabled=False)
        time.sleep(1)
        p.run.keep(p.run.x.shot(), p.name + "-after.png")
    host.click("MPAFTER_ACTION/CONTINUE")
    for p in (host, client):
        p.wait_place("MULTI_PREGAME/INFOBOX/MAP_INFO_VIEW/READY", 120)


def private_loopback(argv, script=__file__):
    """The game's ports are fixed: where the system allows it the run (the
    script, this one unless named) takes a network namespace of its own, whose
    loopback no other run shares (as kelvra/multiplayer/tests/private_loopback.sh
    does for the shell runs)."""
    if os.environ.get("KELVRA_PRIVATE_NET") or not shutil.which("unshare") or not shutil.which("ip"):
        return
    if subprocess.run(["unshare", "-rn", "true"], stderr=subprocess.DEVNULL).returncode != 0:
        return
    os.environ["KELVRA_PRIVATE_NET"] = "1"
    os.execvp("unshare", ["unshare", "-rn", "sh", "-c", 'ip link set lo up && exec "$0" "$@"',
                          sys.executable, os.path.abspath(script)] + argv[1:])


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    private_loopback(argv)
    exe, data = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    folder = tempfile.mkdtemp(prefix="person_lobby.")
    os.environ["KELVRA_LOG_LAYOUT"] = "1"
    runs = []
    try:
        for side in ("host", "client"):
            os.makedirs(os.path.join(folder, side))
            # Each player's own name, as his options file keeps it.
            config = os.path.join(folder, side, "home", "config")
            os.makedirs(config, mode=0o700)
            with open(os.path.join(config, "options.xml"), "w") as out:
                out.write("<OptionsFile>\n\t<PlayerName>%s</PlayerName>\n</OptionsFile>\n" % NAMES[side])
            runs.append(Run(exe, data, os.path.join(folder, side), (1024, 768), False))
        with runs[0] as h, runs[1] as c:
            host, client = Player(h, "host"), Player(c, "client")
            h.window()
            c.window()
            try:
                lobby(host, client)
            except (Failure, xperson.XError) as e:
                print("person_lobby: %s" % e, file=sys.stderr)
                for p in (host, client):
                    lines = [l for l in p.run.log_text().splitlines()
                             if "FindFile could not find" not in l and not l.startswith("OrlLayout:")]
                    print("--- %s Game.log (end)\n%s" % (p.name, "\n".join(lines[-40:])), file=sys.stderr)
                    p.run.keep(p.run.x.shot(), p.name + "-failed.png")
                keep = os.environ.get("XPERSON_SHOTS") or os.getcwd()
                for side in ("host", "client"):
                    shots = os.path.join(folder, side, "shots")
                    if os.path.isdir(shots):
                        for f in os.listdir(shots):
                            shutil.copy(os.path.join(shots, f), os.path.join(keep, f))
                return 1
        for r in runs:
            if r.game.returncode != 0:
                print("person_lobby: a game ended with exit code %d" % r.game.returncode, file=sys.stderr)
                return 1
    finally:
        if not os.environ.get("PERSON_LOBBY_KEEP"):
            shutil.rmtree(folder, ignore_errors=True)
    print("person_lobby: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
