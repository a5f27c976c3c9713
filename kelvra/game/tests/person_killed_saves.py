#!/usr/bin/env python3
"""The player's files that only a screen writes, each saved through its screen
by a person's mouse and keys (testing/tools/xperson.py) while the game is
killed (SIGKILL) at a random moment around the save, 20 times: after every
kill the file on disk is the old one or a new one, whole, never torn.

  person_killed_saves.py KELVRA DATA keymap
      OPTIONS, Input, a row of the action list, Assign key, a key (J, K or
      L, one that "forward" does not hold), ACCEPT: the key map file; a new
      one is a whole key map document binding "forward" to that key.
  person_killed_saves.py KELVRA DATA script
      MULTI PLAYER, CREATE GAME, EDIT SERVER, on the map tab the one of two
      missions the file does not hold, SAVE, "default" typed, YES and YES
      to overwrite: the server script "default.ass"; a new one is a whole
      script document.
  person_killed_saves.py KELVRA DATA campaign
      CAMPAIGN, NEW CAMPAIGN, its first mission played to its win, CONTINUE
      on the after-action page (the won mission's commit): the campaign
      state. The next start resumes it (the game's own reader takes it
      whole), then DELETE makes room for the next new campaign.

One Xvfb and one game folder serve the 20 starts; the player's folder is kept
from start to start, so each save replaces the file the last one left. The
kill comes at an offset spread over the moments before, during and after the
save: a first start, not counted, measures how long after the saving click
the file changes (T), and the 20 kills fall at random over 0 to 3 T, one in
each twentieth of it; how many kills left the old file and how many a new
one is printed. Exit 0 when all holds, 1 naming what did not, 77 without
Xvfb or an OpenGL back end.
"""
import os
import random
import shutil
import signal
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "..", "..", "testing", "tools"))
import game_layout  # noqa: E402
from person_menu import link_or_copy  # noqa: E402
import xperson  # noqa: E402

RUNS = 20


class Failure(Exception):
    pass


class Game:
    """One start of the game on the session's server, its log read back."""

    def __init__(self, x, folder, home):
        self.x, self.folder, self.home = x, folder, home
        self.log = os.path.join(home, "state", "Game.log")
        # Each start's log alone: the places read are this start's.
        if os.path.exists(self.log):
            open(self.log, "w").close()
        env = {"HOME": home, "CORVANE_HOME": home, "XDG_CONFIG_HOME": home + "/xdg-config",
               "XDG_DATA_HOME": home + "/xdg-data", "XDG_STATE_HOME": home + "/xdg-state",
               "XDG_CACHE_HOME": home + "/xdg-cache", "TZ": "UTC", "CORVANE_D3D8": "gl",
               "SDL_AUDIODRIVER": "dummy", "ALSOFT_DRIVERS": "null", "KELVRA_LOG_LAYOUT": "1",
               "LSAN_OPTIONS": "suppressions=" + os.path.join(here, "x11-lsan.supp")}
        os.environ.pop("KELVRA_INPUT_SCRIPT", None)
        self.out = open(os.path.join(os.path.dirname(folder), "stdout.txt"), "a")
        self.proc = x.start(["./Kelvra"], cwd=folder, env=env, stdout=self.out, stderr=self.out)
        place = x.wait_window("Corvane", 120)
        self.window = place[1:]

    def text(self):
        try:
            return open(self.log, errors="replace").read()
        except OSError:
            return ""

    def alive(self):
        if self.proc.poll() is not None:
            raise Failure("the game ended (exit %s)" % self.proc.returncode)

    def place(self, path, seconds=120):
        end = time.time() + seconds
        while time.time() < end:
            self.alive()
            got = game_layout.read(self.text()).get(path)
            if got and got[4]:
                return game_layout.centre(got, self.window)
            time.sleep(0.2)
        raise Failure("%s was not shown within %d s (front screen %s)"
                      % (path, seconds, game_layout.front(game_layout.read(self.text()))))

    def wait(self, screen, seconds=120):
        end = time.time() + seconds
        while time.time() < end:
            self.alive()
            if game_layout.front(game_layout.read(self.text())) == screen:
                return
            time.sleep(0.2)
        raise Failure("no %s within %d s (front screen %s)"
                      % (screen, seconds, game_layout.front(game_layout.read(self.text()))))

    def wait_log(self, text, seconds=180):
        end = time.time() + seconds
        while time.time() < end:
            if text in self.text():
                return
            self.alive()
            time.sleep(0.2)
        raise Failure("no %r in the log within %d s" % (text, seconds))

    def click(self, path):
        x, y = self.place(path)
        self.x.move(x, y, 0.15)
        self.x.click(x, y)
        time.sleep(0.3)

    def to_menu(self):
        end = time.time() + 120
        while "MAIN/QUIT" not in game_layout.read(self.text()):
            if "the OpenGL back end cannot start" in self.text():
                print("person_killed_saves: no OpenGL back end, skipped")
                sys.exit(77)
            if time.time() > end:
                raise Failure("the main menu was not shown within 120 s")
            self.alive()
            self.x.tap("Escape")
            time.sleep(0.5)

    def click_and_kill(self, path, offset, changed=None):
        """The saving click, and SIGKILL that long after the button went down
        (while it is held, when the offset is shorter than the hold). With no
        offset, the kill comes once changed() holds; gives the seconds from
        the click to then."""
        x, y = self.place(path)
        self.x.move(x, y, 0.15)
        self.alive()
        start = time.time()
        self.x.button(1, True, 0)
        hold = 0.1
        if offset is None:
            time.sleep(hold)
            self.x.button(1, False, 0)
            while not changed() and time.time() < start + 30:
                self.alive()
                time.sleep(0.005)
            took = time.time() - start
            self.kill()
            return took
        if offset < hold:
            time.sleep(offset)
            self.kill()
            self.x.button(1, False, 0)
            return
        time.sleep(hold)
        self.x.button(1, False, 0)
        time.sleep(max(0.0, offset - (time.time() - start)))
        self.kill()

    def kill(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait()

    def close(self):
        if self.proc.poll() is None:
            self.kill()
        self.out.close()


def find(root, name):
    """The one file of that name (any case) below root, or None."""
    for folder, _, files in os.walk(root):
        for f in files:
            if f.lower() == name.lower():
                return os.path.join(folder, f)
    return None


def read(path):
    if not path or not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def whole_xml(data, root_tag):
    try:
        root = ElementTree.fromstring(data.decode("utf-8"))
    except (ElementTree.ParseError, UnicodeDecodeError):
        return None
    return root if root.tag == root_tag else None


def forward_keys(data):
    root = whole_xml(data, "KeyMapping") if data else None
    forward = [b for b in root.iter("bind") if b.get("action") == "forward"] if root is not None else []
    return (forward[0].get("key1"), forward[0].get("key2")) if forward else ()


def keymap_run(game, run, home, folder):
    # A key the action holds already changes nothing; a third one takes the
    # place of the older of two: J, K and L in turn always change the file.
    held = forward_keys(read(keymap_path(home, folder)))
    letter = next(k for k in "JKL" if k not in held)
    game.to_menu()
    game.click("MAIN/OPTIONS")
    game.wait("OPTIONS")
    game.click("OPTIONS/TAB_INPUT")
    game.click("OPTIONS/INPUT/INPUT_TAB_ACTION")
    game.click("OPTIONS/INPUT/INPUT_ACTION_BOX/INPUT_ACTION_LIST/ACTION_KEY5")
    game.click("OPTIONS/INPUT/MAP_KEY")
    game.wait("DIALOG_KEYMAP")
    time.sleep(0.3)
    game.x.hold(letter.lower(), 0.15)
    game.wait("OPTIONS")
    return "OPTIONS/ACCEPT", letter


def keymap_path(home, folder):
    for root in (home, folder):
        for d, _, files in os.walk(root):
            for f in files:
                if f.lower().endswith(".keys"):
                    return os.path.join(d, f)
    return None


def keymap_new(data, letter):
    root = whole_xml(data, "KeyMapping")
    if root is None:
        return "not a whole key map document"
    forward = [b for b in root.iter("bind") if b.get("action") == "forward"]
    if len(forward) != 1 or letter not in (forward[0].get("key1"), forward[0].get("key2")):
        return "forward is not bound to %s" % letter
    return None


def script_run(game, run, home, folder):
    mission = run
    game.to_menu()
    game.click("MAIN/MULTI_PLAYER")
    game.wait("MULTI_SETUP")
    game.click("MULTI_SETUP/CREATEGAME")
    game.wait("MULTI_PREGAME")
    game.click("MULTI_PREGAME/EDIT_SERVER")
    game.wait("MULTI_SERVER_SETUP")
    game.click("MULTI_SERVER_SETUP/INFOTAB1")
    game.click("MULTI_SERVER_SETUP/INFOBOX/MAP_VIEW/MISSIONBOX/MISSION_LIST/MISSION_%d" % mission)
    game.click("MULTI_SERVER_SETUP/SAVE")
    game.wait("DIALOG_EDIT_LCD")
    game.x.type("default")
    game.click("DIALOG_EDIT_LCD/YES")
    # "default.ass" is there already: the overwrite is asked once.
    game.wait("DIALOG_YESNO_LCD")
    return "DIALOG_YESNO_LCD/YES", mission


def script_new(data, mission):
    return None if whole_xml(data, "DedServerScript") is not None else "not a whole script document"


def campaign_resumes(game):
    """On the campaign page the campaign the last start left is resumed: the
    game's own reader takes its state whole."""
    game.click("SINGLE_SETUP/BOX/PLAYER1")
    game.click("SINGLE_SETUP/RESUME_CAMPAIGN")
    end = time.time() + 120
    while game_layout.front(game_layout.read(game.text())) != "CAMPAIGN_MISSION":
        refused = [l for l in game.text().splitlines() if l.startswith("CampaignStateFile: Could not")]
        if refused:
            raise Failure("the game refused the campaign state the kill left: %s" % refused[0])
        if time.time() > end:
            raise Failure("RESUME CAMPAIGN did not show the campaign's mission within 120 s")
        game.alive()
        time.sleep(0.2)
    game.click("CAMPAIGN_MISSION/BACK")
    game.wait("SINGLE_SETUP")


def campaign_run(game, run, home, folder, first=False):
    game.to_menu()
    game.click("MAIN/CAMPAIGN")
    game.wait("SINGLE_SETUP")
    if not first:
        campaign_resumes(game)
        # Its name is taken: DELETE makes room for the new campaign.
        game.click("SINGLE_SETUP/BOX/PLAYER1")
        game.click("SINGLE_SETUP/DELETE_CAMPAIGN")
        game.wait("DIALOG_YESNO")
        game.click("DIALOG_YESNO/YES")
        game.wait("SINGLE_SETUP")
    game.click("SINGLE_SETUP/BOX/NEW_CAMPAIGN")
    game.wait("NEW_CAMPAIGN")
    game.click("NEW_CAMPAIGN/ACCEPT")
    game.wait("SINGLE_BRIEFING")
    game.click("SINGLE_BRIEFING/CONTINUE")
    game.wait("AFTER_ACTION", 300)
    game.wait_log("Mission ended: result 1", 30)
    return "AFTER_ACTION/CONTINUE", None


def campaign_path(home, folder):
    for root in (home, folder):
        for d, _, files in os.walk(root):
            if os.path.basename(d).lower() == "game" and "campaign.csf" in (f.lower() for f in files):
                return os.path.join(d, next(f for f in files if f.lower() == "campaign.csf"))
    return None


def campaign_new(data, _):
    # Whole or not is for the game's reader: the next start resumes it.
    return None


ROADS = {
    "keymap": (keymap_run, keymap_path, keymap_new),
    "script": (script_run, lambda home, folder: find(home, "default.ass") or find(folder, "default.ass"),
               script_new),
    "campaign": (campaign_run, campaign_path, campaign_new),
}


def main(argv):
    if len(argv) < 4 or argv[3] not in ROADS:
        print(__doc__)
        return 2
    exe, data, road = os.path.abspath(argv[1]), os.path.abspath(argv[2]), argv[3]
    top = tempfile.mkdtemp(prefix="person_killed_saves.")
    try:
        return play(exe, data, road, top)
    finally:
        if not os.environ.get("PERSON_KILLED_SAVES_KEEP"):
            shutil.rmtree(top, ignore_errors=True)


def play(exe, data, road, top):
    run_road, path_of, check_new = ROADS[road]
    folder, home = os.path.join(top, "game"), os.path.join(top, "home")
    os.makedirs(os.path.join(folder, "data"))
    link_or_copy(exe, os.path.join(folder, "Kelvra"))
    shutil.copytree(data, os.path.join(folder, "data"), dirs_exist_ok=True)
    for sub in ("save/game", "save/replay"):
        os.makedirs(os.path.join(folder, "data", sub), exist_ok=True)
    shutil.copytree(os.path.join(data, "..", "mods"), os.path.join(folder, "mods"), dirs_exist_ok=True)
    shutil.copy(os.path.join(data, "..", "ModsSet.txt"), os.path.join(folder, "ModsSet.txt"))
    x = xperson.XSession(top, (1024, 768), False)
    try:
        x.open()
    except xperson.XError as e:
        if str(e) == "no Xvfb":
            print("person_killed_saves: no Xvfb, skipped")
            return 77
        raise
    kept = {"old": 0, "new": 0}
    game = None
    offsets = []
    # Each save writes a version the file does not hold (another key, the
    # other of two missions), so that a kill after it shows as a new file.
    known = {}
    try:
        for run in range(-1, RUNS):
            game = Game(x, folder, home)
            current = read(path_of(home, folder))
            choice = 0 if known.get(0) != current else 1
            if road == "campaign":
                saving, what = run_road(game, choice, home, folder, run < 0)
            else:
                saving, what = run_road(game, choice, home, folder)
            before = read(path_of(home, folder))
            if run < 0:
                took = game.click_and_kill(saving, None, lambda: read(path_of(home, folder)) != before)
                game.close()
                game = None
                if read(path_of(home, folder)) == before:
                    raise Failure("the saving click changed no file within 30 s")
                known[choice] = read(path_of(home, folder))
                # Spread evenly over twice the time the save took, in a random order.
                offsets = [(i + random.random()) * 3 * took / RUNS for i in range(RUNS)]
                random.shuffle(offsets)
                print("person_killed_saves: %s: the file changed %.3f s after the click" % (road, took))
                continue
            game.click_and_kill(saving, offsets[run])
            game.close()
            game = None
            after = read(path_of(home, folder))
            if after is not None and after == before:
                kept["old"] += 1
                print("person_killed_saves: %s: run %d, killed %.3f s after the click: the old file"
                      % (road, run, offsets[run]))
                continue
            if after is None:
                raise Failure("run %d (kill at %.3f s): the file is gone" % (run, offsets[run]))
            fault = check_new(after, what)
            if fault:
                raise Failure("run %d (kill at %.3f s): the file is neither the old one nor a whole new one: %s "
                              "(%d bytes)" % (run, offsets[run], fault, len(after)))
            kept["new"] += 1
            known[choice] = after
            print("person_killed_saves: %s: run %d, killed %.3f s after the click: a new file"
                  % (road, run, offsets[run]))
        if road == "campaign":
            # What the last kill left, read as the others were.
            game = Game(x, folder, home)
            game.to_menu()
            game.click("MAIN/CAMPAIGN")
            game.wait("SINGLE_SETUP")
            campaign_resumes(game)
            game.close()
            game = None
    except (Failure, xperson.XError) as e:
        print("person_killed_saves: %s: %s" % (road, e), file=sys.stderr)
        if game:
            lines = [l for l in game.text().splitlines()
                     if "FindFile could not find" not in l and not l.startswith("OrlLayout:")]
            print("--- Game.log (end)\n%s" % "\n".join(lines[-40:]), file=sys.stderr)
            game.close()
        return 1
    finally:
        x.close()
    print("person_killed_saves: %s ok: %d kills left the old file, %d a new one" % (road, kept["old"], kept["new"]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
