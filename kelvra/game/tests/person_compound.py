#!/usr/bin/env python3
"""The compound's assault and rescue as a person starts them, in a full-screen
window on a private Xvfb (testing/tools/xperson.py): started with -mission,
the player leaves the keys and the mouse alone for 20 s after the mission
starts (the game's log line "recording the mission's replay"). In that time
nobody fires a round (no "impact drawn" line in the log); then W held for
1.5 s walks him forward (the picture changes far more than in 1.5 s of
standing still) and a click of the left button fires his rifle (a new
"impact drawn" line): he was not down, and he can act.

  person_compound.py KELVRA DATA assault|rescue [wm]

"wm" runs it under a window manager. Exit 0 when all holds, 1 naming what
did not, 77 without Xvfb or an OpenGL back end. The screenshots are copied
to the working folder when a check fails, and always to $XPERSON_SHOTS when
that is set.
"""
import os
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "..", "..", "testing", "tools"))
from person_menu import Failure, play  # noqa: E402

MISSIONS = {
    "assault": ["-mission", "mission/compound_assault.mis", "-toe", "mission/training.toe"],
    "rescue": ["-mission", "mission/compound_rescue.mis", "-toe", "mission/volunteers.toe"],
}
STARTED = "recording the mission's replay"
IMPACT = "OrlSimulationMgr: impact drawn at "
QUIET = 20.0  # seconds with no input after the mission starts


def changed_share(run, a, b):
    """The share of the game window's pixels (every third) that differ by
    more than 40 in some channel between two pictures."""
    n = moved = 0
    for y in range(run.wy, run.wy + run.wh, 3):
        for x in range(run.wx, run.wx + run.ww, 3):
            n += 1
            pa, pb = a.at(x, y), b.at(x, y)
            moved += any(abs(p - q) > 40 for p, q in zip(pa, pb))
    return moved / n


def impacts(run):
    return run.log_text().count(IMPACT)


def compound_test(run, mission):
    run.window()
    started = time.monotonic()
    while STARTED not in run.log_text():
        if run.game.poll() is not None:
            raise Failure("the game ended before the mission started (exit %s)" % run.game.returncode)
        if time.monotonic() - started > 180:
            raise Failure("the mission did not start within 180 s")
        time.sleep(0.2)
    start = time.monotonic()
    run.skip_without_gl()
    picture, ok = run.x.wait_picture(lambda p: len(p.part((run.wx, run.wy, run.wx + run.ww,
                                                            run.wy + run.wh)).colours()) >= 64, 60)
    run.skip_without_gl()
    if not ok:
        run.keep(picture, "%s-0-loading.png" % mission)
        raise Failure("the mission's scene was not shown")
    # The player's hands stay off the keys and the mouse for the whole time.
    time.sleep(max(0.0, start + QUIET - time.monotonic()))
    if run.game.poll() is not None:
        raise Failure("the game ended during the first %d s (exit %s)" % (QUIET, run.game.returncode))
    fired = impacts(run)
    if fired:
        raise Failure("%d rounds struck within %d s of the start, before the player acted" % (fired, QUIET))
    still = run.x.shot()
    time.sleep(1.5)
    still_again = run.x.shot()
    run.x.hold("w", 1.5)
    time.sleep(0.3)
    walked = run.x.shot()
    run.keep(still, "%s-1-after-20s.png" % mission)
    run.keep(walked, "%s-2-walked.png" % mission)
    standing, walking = changed_share(run, still, still_again), changed_share(run, still_again, walked)
    print("person_compound: %s: %.0f%% of the picture changed standing still, %.0f%% walking 1.5 s"
          % (mission, 100 * standing, 100 * walking))
    if walking < 0.08 or walking < 3 * standing:
        raise Failure("holding W did not walk the player (%.0f%% of the picture changed, %.0f%% standing still)"
                      % (100 * walking, 100 * standing))
    run.x.click(number=1, hold=0.15)
    deadline = time.monotonic() + 10
    while impacts(run) == 0 and time.monotonic() < deadline:
        time.sleep(0.2)
    if impacts(run) == 0:
        raise Failure("a click of the left button fired no round")


def main(argv):
    if len(argv) < 4 or argv[3] not in MISSIONS:
        print(__doc__)
        return 2
    exe, data, mission = os.path.abspath(argv[1]), os.path.abspath(argv[2]), argv[3]
    wm = len(argv) > 4 and argv[4] == "wm"
    return play("person_compound %s" % mission, exe, data, (1024, 768), wm, MISSIONS[mission],
                lambda run: compound_test(run, mission), check_exit=False)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
