#!/usr/bin/env python3
"""The game's menus played by a person's mouse and keys through the X server
(testing/tools/xperson.py), in a full-screen window on a private Xvfb, bare or
under openbox:

  person_menu.py KELVRA DATA pointer WIDTHxHEIGHT [wm]
      The pointer goes from the middle to near each corner of the screen and
      back in small steps, and once straight to a place (an absolute move): at
      each stop the server's pointer is where it was sent (the game never
      pulls it away) and the game's arrow is drawn with its tip there.
  person_menu.py KELVRA DATA pointer WIDTHxHEIGHT window [wm]
      The same in a 640 x 480 window (the options' FullScreen off) on a
      screen of that size; a stop outside the window leaves the pointer there.
  person_menu.py KELVRA DATA keys [wm]
      Over the main menu's Credits button (highlighted by the pointer) a held
      Return opens the credits; an Escape tap (pressed and let go inside one
      frame) goes back to the menu; a held space and a held keypad Enter
      each open the credits again and another Escape tap leaves them. With the pointer away from the menu,
      Down highlights a button and Down again the next; Return presses it.
  person_menu.py KELVRA DATA sound [wm]
      With the main menu shown its music is heard: the mix OpenAL Soft writes
      to a wave file holds sound (an RMS above 1/200 of full scale) in each of
      the last two seconds.
  person_menu.py KELVRA DATA videos [wm]
      From the window's first picture to the first video frame no picture is
      pure white; the start-up videos are seen (many colours, changing) and
      heard (each its own tone in the mix OpenAL Soft writes); a key tap skips
      the first logo, a click the second and a key tap the intro, each well
      before its end, to the main menu.
  person_menu.py KELVRA DATA novideo [wm]
      With the video libraries damaged (an empty libavformat first on the
      loader's path) the game says so in one line on its standard error and
      comes to the main menu by itself, without any input.
  person_menu.py KELVRA DATA play [wm]
      In the building mission (-mission mission/building.mis) an Escape tap
      opens the mission menu over the scene and a second one closes it.

Exit 0 when all holds, 1 naming what did not, 77 without Xvfb, openbox or an
OpenGL back end. The screenshots of each stop are copied to the working
folder when a check fails, and always to $XPERSON_SHOTS when that is set.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "..", "testing", "tools"))
import xperson  # noqa: E402

# The main menu in the 640 x 480 back buffer: the buttons' column and the
# middle of each button's row.
MENU_X0, MENU_X1 = 222, 418
ROWS = {"Training": 116, "Campaign": 156, "Custom Mission": 196, "Multiplayer": 236, "Replays": 276,
        "Options": 316, "Credits": 356, "Quit": 396}
BUTTON = (46, 62, 77)  # a button's fill
HIGHLIGHT = (76, 92, 122)  # the highlighted button's fill


# The mission menu's panel, at two places of the back buffer above the
# buttons, where the scene shows sky without it.
PANEL = (51, 64, 77)
PANEL_AT = ((187, 156), (312, 156))


class Failure(Exception):
    pass


def link_or_copy(exe, to):
    """The game program in a test's own folder: a hard link where the file
    system allows (the game finds its folder from its own path), as a copy of
    the sanitizer build for each run fills a disk."""
    try:
        os.link(exe, to)
    except OSError:
        shutil.copy(exe, to)


def near(a, b, tolerance=12):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


class Run:
    def __init__(self, exe, data, folder, size, wm, args=(), files=None, sound=False):
        # ["sound"] (or sound): the mix to a wave file; ["window"]: the options' window.
        # files: {path under the game's data folder: text} laid beside the
        # sample content before the start (a test's own fixture).
        self.args = list(args)
        self.files = dict(files or {})
        self.sound = sound
        self.folder = folder
        self.size = size
        self.x = xperson.XSession(folder, size, wm)
        self.exe, self.data = exe, data
        self.game = None

    def __enter__(self):
        try:
            self.x.open()
        except xperson.XError as e:
            if str(e) in ("no Xvfb", "no openbox"):
                print("person_menu: %s, skipped" % e)
                sys.exit(77)
            raise
        game = os.path.join(self.folder, "game")
        os.makedirs(os.path.join(game, "data"))
        link_or_copy(self.exe, os.path.join(game, "Kelvra"))
        shutil.copytree(self.data, os.path.join(game, "data"), dirs_exist_ok=True)
        for sub in ("save/game", "save/replay"):
            os.makedirs(os.path.join(game, "data", sub), exist_ok=True)
        for path, text in self.files.items():
            with open(os.path.join(game, "data", path), "w") as out:
                out.write(text)
        os.makedirs(os.path.join(game, "mods"), exist_ok=True)
        home = os.path.join(self.folder, "home")
        self.log = os.path.join(home, "state", "Game.log")
        if "window" in self.args:
            self.args.remove("window")
            # Only the switch: every other option keeps its default.
            os.makedirs(os.path.join(home, "config"), mode=0o700)
            with open(os.path.join(home, "config", "options.xml"), "w") as out:
                out.write("<OptionsFile>\n\t<Graphics>\n\t\t<FullScreen>FALSE</FullScreen>\n\t</Graphics>\n</OptionsFile>\n")
        env = {"HOME": home, "CORVANE_HOME": home, "XDG_CONFIG_HOME": home + "/xdg-config",
               "XDG_DATA_HOME": home + "/xdg-data", "XDG_STATE_HOME": home + "/xdg-state",
               "XDG_CACHE_HOME": home + "/xdg-cache", "TZ": "UTC", "CORVANE_D3D8": "gl",
               "SDL_AUDIODRIVER": "dummy", "ALSOFT_DRIVERS": "null",
               "LSAN_OPTIONS": "suppressions=" + os.path.join(here, "x11-lsan.supp")}
        self.wav = os.path.join(self.folder, "mix.wav")
        if self.args == ["sound"] or self.sound:
            if self.args == ["sound"]:
                self.args = []
            env.update(xperson.sound_config(self.folder, self.wav))
        if "novideo" in self.args:
            self.args.remove("novideo")
            env["LD_LIBRARY_PATH"] = damaged_video_libraries(self.folder)
        env.pop("KELVRA_INPUT_SCRIPT", None)
        os.environ.pop("KELVRA_INPUT_SCRIPT", None)
        self.out = open(os.path.join(self.folder, "stdout.txt"), "w")
        self.game = self.x.start(["./Kelvra"] + self.args, cwd=game, env=env, stdout=self.out, stderr=self.out)
        return self

    def __exit__(self, *exc):
        # The game first, as closing its window or Ctrl-C ends it: cleanly.
        if self.game.poll() is None:
            self.game.terminate()
            try:
                self.game.wait(timeout=60)
            except Exception:
                self.game.kill()
                self.game.wait()
        self.x.close()
        self.out.close()

    def log_text(self):
        try:
            return open(self.log, errors="replace").read()
        except OSError:
            return ""

    def skip_without_gl(self):
        if "the OpenGL back end cannot start" in self.log_text():
            print("person_menu: no OpenGL back end, skipped")
            sys.exit(77)

    # The game's window and the back buffer's scale in it.
    def window(self):
        place = self.x.wait_window("Corvane", 90)
        self.wx, self.wy, self.ww, self.wh = place[1:]
        return place

    def to_screen(self, bx, by):
        return self.wx + bx * self.ww // 640, self.wy + by * self.wh // 480

    def button_fill(self, picture, name):
        x, y = self.to_screen(MENU_X0 + 8, ROWS[name] - 6)
        return picture.at(x, y)

    def menu_shown(self, picture):
        return all(near(self.button_fill(picture, n), BUTTON) or near(self.button_fill(picture, n), HIGHLIGHT)
                   for n in ("Training", "Campaign", "Options", "Credits", "Quit"))

    def wait_menu(self, seconds=90):
        # A window manager may still frame and move the window after it first
        # maps (later on a loaded machine): its place is read again each look.
        def shown(picture):
            for wnd in self.x.windows():
                if wnd[0] == "Corvane" and wnd[3] > 1:
                    self.wx, self.wy, self.ww, self.wh = wnd[1:]
                    break
            return self.menu_shown(picture)
        picture, ok = self.x.wait_picture(shown, seconds)
        self.skip_without_gl()
        if self.game.poll() is not None:
            raise Failure("the game ended (exit %s)" % self.game.returncode)
        return picture, ok

    def keep(self, picture, name):
        os.makedirs(os.path.join(self.folder, "shots"), exist_ok=True)
        picture.save(os.path.join(self.folder, "shots", name))

    def arrow_tip(self, picture, x, y):
        """The top-left of the arrow's black outline near (x, y)."""
        box = picture.find(lambda r, g, b: r < 12 and g < 12 and b < 12, (x - 24, y - 24, x + 60, y + 80))
        return box[:2] if box else None


def pointer_test(run, tag):
    run.window()
    picture, ok = run.wait_menu()
    if not ok:
        run.keep(picture, tag + "-start.png")
        raise Failure("the main menu was not shown")
    # Every place is inside the window, clear of the menu, the title and the
    # version label, with room for the arrow below and to the right.
    w, h = run.ww, run.wh
    corners = [(30, 30), (w - 70, 30), (w - 70, h - 130), (30, h - 130)]
    start = run.x.pointer()
    stops = []
    for cx, cy in corners:
        stops.append(("corner %d,%d" % (cx, cy), [(run.wx + cx, run.wy + cy)]))
        stops.append(("middle", [(run.wx + w // 2, run.wy + h // 2)]))
    path_from = start
    problems = []
    for n, (what, points) in enumerate(stops):
        run.x.move_along([path_from] + points)
        path_from = points[-1]
        check_stop(run, what, points[-1], "%s-%02d.png" % (tag, n), problems)
    # An absolute move: straight there in one step.
    target = (run.wx + w // 5, run.wy + h - 150)
    run.x.move(*target)
    check_stop(run, "absolute move to %d,%d" % target, target, tag + "-absolute.png", problems)
    if (run.ww, run.wh) != run.size:
        # Outside the window the pointer is the desktop's: left where it goes.
        outside = (min(run.size[0] - 5, run.wx + w + 100), run.wy + h // 2)
        run.x.move_along([run.x.pointer(), outside])
        time.sleep(0.4)
        if run.x.pointer() != outside:
            problems.append("outside the window: the pointer was pulled to %d,%d" % run.x.pointer())
    if problems:
        raise Failure("; ".join(problems))


def check_stop(run, what, target, shot_name, problems):
    # A few frames for the game to draw the arrow where the pointer is.
    time.sleep(0.4)
    at = run.x.pointer()
    picture = run.x.shot()
    run.keep(picture, shot_name)
    if at != tuple(target):
        problems.append("%s: the pointer was pulled to %d,%d" % (what, at[0], at[1]))
        return
    tip = run.arrow_tip(picture, *target)
    if not tip or abs(tip[0] - target[0]) > 3 or abs(tip[1] - target[1]) > 4:
        problems.append("%s: the arrow's tip is at %s (%s)" % (what, tip, shot_name))


def keys_test(run, tag):
    run.window()
    picture, ok = run.wait_menu()
    if not ok:
        run.keep(picture, tag + "-start.png")
        raise Failure("the main menu was not shown")
    credits = run.to_screen((MENU_X0 + MENU_X1) // 2, ROWS["Credits"])
    for n, key in enumerate(("Return", "space", "KP_Enter")):
        run.x.move_along([run.x.pointer(), credits])
        highlighted, ok = run.x.wait_picture(lambda p: near(run.button_fill(p, "Credits"), HIGHLIGHT), 5)
        if not ok:
            run.keep(highlighted, "%s-%d-hover.png" % (tag, n))
            raise Failure("Credits was not highlighted under the pointer")
        run.x.hold(key, 0.12)
        gone, ok = run.x.wait_picture(lambda p: not run.menu_shown(p), 10)
        run.keep(gone, "%s-%d-%s.png" % (tag, n, key))
        if not ok:
            raise Failure("a held %s over the highlighted Credits did not press it" % key)
        # The pointer rests away from the menu, then one tap.
        run.x.move_along([run.x.pointer(), (run.wx + 30, run.wy + 30)])
        time.sleep(1.0)
        run.x.tap("Escape")
        back, ok = run.x.wait_picture(run.menu_shown, 10)
        run.keep(back, "%s-%d-escape.png" % (tag, n))
        if not ok:
            raise Failure("an Escape tap did not leave the credits")
    # The keys alone, the pointer resting away from the menu: Down highlights
    # a button, Down again the next one (Replays, greyed without replays, is
    # passed over), Return presses it.
    order = [n for n in ROWS if n != "Replays"]

    def highlighted(p):
        lit = [n for n in order if near(run.button_fill(p, n), HIGHLIGHT)]
        return lit[0] if len(lit) == 1 else None

    run.x.hold("Down", 0.15, 0.3)
    picture, ok = run.x.wait_picture(lambda p: highlighted(p) is not None, 5)
    first = highlighted(picture)
    if not ok or first == order[-1]:
        run.keep(picture, tag + "-down1.png")
        raise Failure("Down highlighted %s" % first)
    run.x.hold("Down", 0.15, 0.3)
    following = order[order.index(first) + 1]
    picture, ok = run.x.wait_picture(lambda p: highlighted(p) == following, 5)
    run.keep(picture, tag + "-down2.png")
    if not ok:
        raise Failure("Down after %s highlighted %s, not %s" % (first, highlighted(picture), following))
    run.x.hold("Return", 0.2)
    picture, ok = run.x.wait_picture(lambda p: not run.menu_shown(p), 10)
    run.keep(picture, tag + "-pressed.png")
    if not ok:
        raise Failure("Return did not press %s, highlighted by the keys" % following)


def sound_test(run, tag):
    run.window()
    picture, ok = run.wait_menu()
    run.keep(picture, tag + "-menu.png")
    if not ok:
        raise Failure("the main menu was not shown")
    time.sleep(3.0)
    if not os.path.exists(run.wav):
        raise Failure("OpenAL Soft wrote no mix")
    levels, seconds = xperson.wave_levels(run.wav)
    heard = ", ".join("%.4f" % v for v in levels[-6:])
    if seconds < 3 or len(levels) < 3 or min(levels[-3:-1]) < 0.005:
        raise Failure("no music is heard with the menu: %.1f s recorded, RMS of the last seconds %s" % (seconds, heard))
    print("person_menu %s: %.1f s recorded, RMS of the last seconds %s" % (tag, seconds, heard))


# The sample start-up videos' tones (script/make-sample-videos) and lengths.
VIDEOS = (("the first logo", 440.0, 2.0), ("the second logo", 660.0, 2.0), ("the intro", 523.25, 4.0))


def wave_now(path):
    """The pitch (Hz, from rising zero crossings) of the last quarter second of
    the mix and the mix's length in seconds; (None, 0) before there is one.
    Every video opens its own sound device, which starts the file again."""
    try:
        samples, rate, channels = xperson.read_wave(path)
    except (OSError, xperson.XError):
        return None, 0.0
    mono = samples[::channels]
    length = len(mono) / float(rate)
    tail = mono[-rate // 4:]
    if len(tail) < rate // 8 or max(abs(v) for v in tail) < 0.01:
        return None, length
    rises = sum(1 for a, b in zip(tail, tail[1:]) if a < 0 <= b)
    return rises / (len(tail) / float(rate)), length


def playing(pitch):
    """The video whose tone the pitch is (its index), or None."""
    for n, (_, tone, _) in enumerate(VIDEOS):
        if pitch is not None and abs(pitch - tone) < tone * 0.04:
            return n
    return None


def changed(a, b):
    """Whether many of a grid of points differ between two pictures."""
    points = [(x, y) for x in range(0, a.width, 16) for y in range(0, a.height, 16)]
    return sum(1 for x, y in points if not near(a.at(x, y), b.at(x, y), 24)) > len(points) // 20


def videos_test(run, tag):
    # From the mapping on, every picture up to the first video frame.
    run.window()
    first, seen = None, None
    end = time.time() + 60
    while time.time() < end:
        picture = run.x.shot()
        first = first or picture
        if all(v == 255 for v in picture.at(run.wx + run.ww // 2, run.wy + run.wh // 2)) and picture.is_one_colour():
            run.keep(picture, tag + "-white.png")
            raise Failure("a pure white picture before the first video frame")
        if len(picture.colours()) >= 64:
            seen = picture
            break
        time.sleep(0.1)
    run.skip_without_gl()
    run.keep(first, tag + "-0-first.png")
    if seen is None:
        raise Failure("no video frame was shown")
    run.keep(seen, tag + "-1-video.png")
    skips = (("a key tap", lambda: run.x.tap("space")), ("a click", lambda: run.x.click()),
             ("a key tap", lambda: run.x.tap("x")))
    for n, (what, skip) in enumerate(skips):
        name, _, seconds = VIDEOS[n]
        # Heard: the video's tone, from its start.
        end, at = time.time() + 10, 0.0
        while time.time() < end:
            pitch, at = wave_now(run.wav)
            if playing(pitch) == n and at < seconds / 2:
                break
            if playing(pitch) is not None and playing(pitch) > n:
                raise Failure("%s was not heard (%.0f Hz at %.2f s)" % (name, pitch, at))
            time.sleep(0.05)
        else:
            raise Failure("%s was not heard: %s Hz at %.2f s of the mix" % (name, pitch, at))
        picture = run.x.shot()
        run.keep(picture, "%s-%d-%s.png" % (tag, n + 3, name.replace(" ", "-")))
        if len(picture.colours()) < 64:
            raise Failure("%s is heard but not seen" % name)
        if n == 2:
            # The intro's frames change (the sample videos count).
            later, ok = run.x.wait_picture(lambda p: changed(p, picture), 1.5, 0.1)
            run.keep(later, "%s-%d-%s-later.png" % (tag, n + 3, name.replace(" ", "-")))
            if not ok:
                raise Failure("the intro's picture does not change")
        skip()
        # Its tone goes on no longer than a moment after the skip.
        end, last = time.time() + 10, at
        while time.time() < end:
            pitch, at = wave_now(run.wav)
            if playing(pitch) != n or at < last:
                break
            last = at
            time.sleep(0.05)
        if last > seconds - 0.5:
            raise Failure("%s did not skip %s: heard for %.2f s of its %.1f s" % (what, name, last, seconds))
    picture, ok = run.wait_menu(10)
    run.keep(picture, tag + "-6-menu.png")
    if not ok:
        raise Failure("the main menu did not follow the skipped intro")


def damaged_video_libraries(folder):
    """A folder holding an empty file under each name the loader knows for
    libavformat, to be put first on its path."""
    names = set()
    listing = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True).stdout
    for line in listing.splitlines():
        name = line.strip().split(" ", 1)[0]
        if name.startswith("libavformat.so."):
            names.add(name)
    if not names:
        raise Failure("the loader lists no libavformat")
    damaged = os.path.join(folder, "damaged-libs")
    os.makedirs(damaged)
    for name in names:
        open(os.path.join(damaged, name), "wb").close()
    return damaged


def novideo_test(run, tag):
    run.window()
    picture, ok = run.wait_menu(30)
    run.keep(picture, tag + "-menu.png")
    if not ok:
        raise Failure("the main menu did not come without the video libraries")
    run.out.flush()
    said = [l for l in open(os.path.join(run.folder, "stdout.txt"), errors="replace").read().splitlines()
            if "Video: FFmpeg could not be loaded" in l]
    if len(said) != 1 or "libavformat.so." not in said[0]:
        raise Failure("the game did not say once which video library failed: %r" % said)


def keep_shots(folder, to):
    shots = os.path.join(folder, "shots")
    if to and os.path.isdir(shots):
        os.makedirs(to, exist_ok=True)
        for name in os.listdir(shots):
            shutil.copy(os.path.join(shots, name), to)


def play_test(run, tag):
    run.window()

    def sky(p):
        return all(p.at(*run.to_screen(*at))[2] > p.at(*run.to_screen(*at))[0] + 40 for at in PANEL_AT)

    def panel(p):
        return all(near(p.at(*run.to_screen(*at)), PANEL, 16) for at in PANEL_AT)

    picture, ok = run.x.wait_picture(sky, 120)
    run.skip_without_gl()
    run.keep(picture, tag + "-0-play.png")
    if not ok:
        raise Failure("the mission's scene was not shown")
    time.sleep(1.0)
    for n, (want, what) in enumerate(((panel, "open"), (lambda p: not panel(p), "close"))):
        run.x.tap("Escape")
        picture, ok = run.x.wait_picture(want, 10)
        run.keep(picture, "%s-%d-escape.png" % (tag, n + 1))
        if not ok:
            raise Failure("an Escape tap did not %s the mission menu" % what)
        time.sleep(0.5)


def play(name, exe, data, size, wm, args, test, files=None, sound=False, check_exit=True):
    """Runs test(run) against the game in a folder of its own, as each person
    script does: on a failure the game log's end, the screenshots and any
    recorded sound are kept in the working folder; a game that ended with
    another code than 0 fails too (unless check_exit is off). 0, or 1 naming
    what did not hold."""
    stem = name.split()[0]
    folder = tempfile.mkdtemp(prefix=stem + ".")
    try:
        with Run(exe, data, folder, size, wm, args, files=files, sound=sound) as run:
            try:
                test(run)
            except (Failure, xperson.XError) as e:
                print("%s: %s" % (name, e), file=sys.stderr)
                lines = [l for l in run.log_text().splitlines() if "FindFile could not find" not in l]
                print("--- Game.log (end)\n" + "\n".join(lines[-30:]), file=sys.stderr)
                keep_shots(folder, os.getcwd())
                if sound and os.path.exists(run.wav):
                    shutil.copy(run.wav, os.path.join(os.getcwd(), stem + "-mix.wav"))
                return 1
        if check_exit and run.game.returncode != 0:
            print("%s: the game ended with exit code %d" % (name, run.game.returncode), file=sys.stderr)
            print(open(os.path.join(folder, "stdout.txt"), errors="replace").read()[-3000:], file=sys.stderr)
            return 1
        keep_shots(folder, os.environ.get("XPERSON_SHOTS"))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("%s: ok" % name)
    return 0


def main(argv):
    if len(argv) < 4:
        print(__doc__)
        return 2
    exe, data, what = os.path.abspath(argv[1]), os.path.abspath(argv[2]), argv[3]
    rest = argv[4:]
    wm = "wm" in rest
    size = (1024, 768)
    if what == "pointer":
        size = tuple(int(v) for v in rest[0].split("x"))
    tag = "%s-%dx%d%s%s" % (what, size[0], size[1], "-window" if "window" in rest else "", "-wm" if wm else "")
    args = {"play": ["-mission", "mission/building.mis"], "sound": ["sound"], "videos": ["sound"],
            "novideo": ["novideo"]}.get(what, [])
    if what == "pointer" and "window" in rest:
        args = ["window"]
    tests = {"pointer": pointer_test, "keys": keys_test, "play": play_test, "sound": sound_test,
             "videos": videos_test, "novideo": novideo_test}
    if what not in tests:
        print(__doc__)
        return 2
    return play("person_menu " + tag, exe, data, size, wm, args, lambda run: tests[what](run, tag))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
