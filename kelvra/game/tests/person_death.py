#!/usr/bin/env python3
"""The player's own death as a person sees it, in a full-screen window on a
private Xvfb (testing/tools/xperson.py): the compound assault (a mission
without a script) started with an organisation of one soldier, the player,
whom the person walks forward (W) into the compound until the defenders
shoot him. When he is down the
screen says so: "Every soldier is down" in the information box in the middle,
with the HUD still drawn beneath it (the squad panel with his figure in red);
then the debriefing follows by itself, "Mission failed", his row "Killed".

  person_death.py KELVRA DATA [alone]

  person_death.py KELVRA DATA watching
      The hostage rescue (whose script ends nothing by elimination) with the
      same one soldier, walked in the same way: once he is down, the person presses W now and then,
      as one does to go on; the dead man has no team-mate to take over, and
      the HUD stays on the screen, his squad panel (his figure red) and
      weapon panel, after each press.

  person_death.py KELVRA DATA heard
      The compound assault with the same one soldier, the game's sound mixed
      by OpenAL Soft to a wave file: once he is down, one of the player's
      death waves ("death1.wav" to "death4.wav" of the sample data) is heard
      in the mix after his fall, its two notes in turn (the pitches read from
      the sample waves), and none before it.

Exit 0 when all holds, 1 naming what did not, 77 without Xvfb or an OpenGL
back end. The screenshots are copied to the working folder when a check
fails, and always to $XPERSON_SHOTS when that is set.
"""
import math
import os
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "..", "..", "testing", "tools"))
import xperson  # noqa: E402
from person_menu import Failure, play, near  # noqa: E402

GOLDEN = os.path.join(here, "golden")
# One soldier in the player's platoon: when he is down, every soldier is.
LONE_TOE = """<TOEFile>
\t<VersionNumber>2.000000</VersionNumber>
\t<Company VaskId="1" Name="Lone Company" Allied="1">
\t\t<Platoon VaskId="2" Name="_Platoon 1">
\t\t\t<Team VaskId="3" Name="_Alpha">
\t\t\t\t<Actor VaskId="4" Name="Alpha 1" File="rifleman.atr" Kit="rifleman.kit" Owner="0"/>
\t\t\t</Team>
\t\t</Platoon>
\t</Company>
</TOEFile>
"""

# Places on the 1024 x 768 screen.
INFO_BOX = (262, 304, 762, 466)          # the information box's dark inside
INFO_TEXT = (380, 326, 644, 364)         # its line of text
SQUAD_PANEL = (0, 668, 332, 750)         # the squad panel, bottom left
WEAPON_PANEL = (692, 668, 1024, 750)     # the weapon panel, bottom right
SOLDIER_FIGURE = (270, 672, 326, 744)    # the soldier's own figure in it
RESULT_TEXT = (190, 112, 360, 148)       # the debriefing's "Mission failed"
STATUS_CELL = (310, 398, 380, 426)       # the soldier's status cell, "Killed"
INFO_FILL = (16, 32, 48)
DEBRIEF_FILL = (26, 31, 38)
PANEL = (242, 174, 93)
DEAD = (255, 0, 0)


def count(picture, box, colour, tolerance=24):
    part = picture.part(box)
    rgb = part.rgb
    return sum(1 for i in range(0, len(rgb), 3) if near(rgb[i:i + 3], colour, tolerance))


def mostly(picture, box, colour):
    x0, y0, x1, y1 = box
    return count(picture, box, colour, 6) * 10 >= (x1 - x0) * (y1 - y0) * 9


def walk_until(run, test, seconds):
    """Walks the player forward, W held a second at a time, until test(picture)
    holds; the last picture and whether it held. No defender sees the
    insertion: he is shot once he walks into their sight."""
    end = time.time() + seconds
    while True:
        picture = run.x.shot()
        if test(picture):
            return picture, True
        if time.time() >= end:
            return picture, False
        run.x.hold("w", 1.0)


def death_test(run):
    run.window()
    if (run.wx, run.wy, run.ww, run.wh) != (0, 0, 1024, 768):
        raise Failure("the game's window is at %s, not the whole screen" % ((run.wx, run.wy, run.ww, run.wh),))
    picture, ok = run.x.wait_picture(lambda p: len(p.colours()) >= 64, 120)
    run.skip_without_gl()
    if not ok:
        run.keep(picture, "death-0-loading.png")
        raise Failure("the mission's scene was not shown")
    run.keep(picture, "death-0-scene.png")
    # The box stays up 3 s.
    picture, ok = walk_until(run, lambda p: mostly(p, INFO_BOX, INFO_FILL), 90)
    run.keep(picture, "death-1-down.png")
    if not ok:
        raise Failure("no message on the screen after the player's death (90 s)")
    if not picture.matches_golden(os.path.join(GOLDEN, "death_every_soldier_down.png"), 48, INFO_TEXT,
                                  allowed=(INFO_TEXT[2] - INFO_TEXT[0]) * (INFO_TEXT[3] - INFO_TEXT[1]) // 50):
        raise Failure("the message box does not say \"Every soldier is down\" (death-1-down.png)")
    panel, dead = count(picture, SQUAD_PANEL, PANEL), count(picture, SOLDIER_FIGURE, DEAD)
    print("person_death: with the message up, %d pixels of the squad panel's colour, %d of the dead figure's red"
          % (panel, dead))
    if panel < 400 or dead < 200:
        raise Failure("the HUD is not drawn beneath the message: %d panel pixels, %d red figure pixels"
                      % (panel, dead))
    picture, ok = run.x.wait_picture(lambda p: mostly(p, (0, 0, 180, 100), DEBRIEF_FILL), 30)
    run.keep(picture, "death-2-debriefing.png")
    if not ok:
        raise Failure("the debriefing did not follow the message (30 s)")
    for name, box in (("death_mission_failed.png", RESULT_TEXT), ("death_status_killed.png", STATUS_CELL)):
        if not picture.matches_golden(os.path.join(GOLDEN, name), 48, box,
                                      allowed=(box[2] - box[0]) * (box[3] - box[1]) // 50):
            raise Failure("the debriefing at %s does not match %s (death-2-debriefing.png)" % (box, name))


def hud_drawn(picture):
    """The squad panel, the dead soldier's red figure and the weapon panel:
    how many pixels of each."""
    return (count(picture, SQUAD_PANEL, PANEL), count(picture, SOLDIER_FIGURE, DEAD),
            count(picture, WEAPON_PANEL, PANEL))


def watching_test(run):
    run.window()
    picture, ok = run.x.wait_picture(lambda p: len(p.colours()) >= 64, 120)
    run.skip_without_gl()
    if not ok:
        run.keep(picture, "watching-0-loading.png")
        raise Failure("the mission's scene was not shown")
    picture, ok = walk_until(run, lambda p: count(p, SOLDIER_FIGURE, DEAD) >= 200, 90)
    run.keep(picture, "watching-1-down.png")
    if not ok:
        raise Failure("the player's figure did not turn red: he was not shot down (90 s)")
    # The keys do nothing until his fall has ended; a person presses again.
    for n in range(8):
        time.sleep(1.0)
        run.x.hold("w", 0.15)
        time.sleep(0.6)
        picture = run.x.shot()
        run.keep(picture, "watching-%d-pressed.png" % (n + 2))
        squad, dead, weapon = hud_drawn(picture)
        if squad < 400 or dead < 200 or weapon < 400:
            raise Failure("after W press %d the HUD is gone: %d squad panel pixels, %d red figure pixels, "
                          "%d weapon panel pixels (watching-%d-pressed.png)" % (n + 1, squad, dead, weapon, n + 2))
    print("person_death: the HUD stayed through 8 presses (last: %d squad, %d red, %d weapon pixels)"
          % (squad, dead, weapon))


DEATH_WAVES = ["death%d.wav" % n for n in range(1, 5)]
STEP = 0.05                  # seconds between the windows looked at
WINDOW = 0.25                # each window's length in seconds


def pitch(samples, rate):
    """The pitch (Hz) of a clean tone, from its rising zero crossings."""
    rises = [i for i in range(1, len(samples)) if samples[i - 1] < 0 <= samples[i]]
    return rate * (len(rises) - 1) / float(rises[-1] - rises[0]) if len(rises) > 2 else 0.0


def notes_of(path):
    """The two notes of a sample death wave (Hz): its halves' pitch and the
    length of each half in seconds."""
    samples, rate, channels = xperson.read_wave(path)
    mono = samples[::channels]
    half = len(mono) // 2
    return pitch(mono[:half], rate), pitch(mono[half:], rate), half / float(rate)


def mono_mix(path, rate_wanted=12000):
    """The mix as one channel, averaged down to about rate_wanted."""
    samples, rate, channels = xperson.read_wave(path)
    group = max(1, rate // rate_wanted)
    frame = channels * group
    out = [sum(samples[i:i + frame]) / frame for i in range(0, len(samples) - frame + 1, frame)]
    return out, rate / float(group)


def tone_share(part, rate, frequency):
    """The share (0 to 1) of the part's energy at frequency (Goertzel)."""
    w = 2.0 * math.pi * frequency / rate
    c = 2.0 * math.cos(w)
    s1 = s2 = 0.0
    energy = 0.0
    for v in part:
        s1, s2 = v + c * s1 - s2, s1
        energy += v * v
    power = s1 * s1 + s2 * s2 - c * s1 * s2
    return power / (energy * len(part) / 2.0) if energy > 1e-9 else 0.0


def death_heard(mix, rate, waves, start, end):
    """Where in the mix (seconds) one of the death waves plays: (wave name,
    the start of its second note) or None. The wave fades in over two
    seconds while the music before it fades out, so its first note is soft
    under that music: its second note holds most of the mix's energy for
    most of a note's length, and the first note's tone is there in the half
    second before it."""
    n = int(WINDOW * rate)

    def share(t, frequency):
        i = int(t * rate)
        return tone_share(mix[i:i + n], rate, frequency)

    for name, (first, second, length) in waves.items():
        t = start
        while t + length < end:
            if share(t, second) > 0.5:
                steps = int((length - WINDOW) / STEP)
                held = sum(1 for k in range(steps) if share(t + k * STEP, second) > 0.5)
                lead = max(share(t - WINDOW - k * STEP, first) for k in range(6))
                if held * 10 >= steps * 6 and lead > 0.1:
                    return name, t
            t += STEP
    return None


def heard_test(run):
    run.window()
    picture, ok = run.x.wait_picture(lambda p: len(p.colours()) >= 64, 120)
    run.skip_without_gl()
    if not ok:
        run.keep(picture, "heard-0-loading.png")
        raise Failure("the mission's scene was not shown")
    waves = {name: notes_of(os.path.join(run.data, "sound", name)) for name in DEATH_WAVES}
    picture, ok = walk_until(run, lambda p: count(p, SOLDIER_FIGURE, DEAD) >= 200, 90)
    run.keep(picture, "heard-1-down.png")
    if not ok:
        raise Failure("the player's figure did not turn red: he was not shot down (90 s)")
    if not os.path.exists(run.wav):
        raise Failure("OpenAL Soft wrote no mix")
    _, down = xperson.wave_levels(run.wav)
    # A wave is a note's length twice; the fall and its fade-in come first.
    time.sleep(8.0)
    mix, rate = mono_mix(run.wav)
    length = len(mix) / rate
    # The figure turns red a moment after the wound: a little before is his death.
    found = death_heard(mix, rate, waves, max(0.0, down - 3.0), length)
    if not found:
        levels, _ = xperson.wave_levels(run.wav)
        raise Failure("no death wave heard in the %.1f s after the player fell (at %.1f s of the mix; "
                      "RMS per second since: %s)" % (length - down, down,
                                                     ", ".join("%.4f" % v for v in levels[int(down) - 3:])))
    before = death_heard(mix, rate, waves, 0.0, max(0.0, found[1] - 0.5))
    if before:
        raise Failure("%s was heard at %.1f s, before the player fell" % before)
    print("person_death: %s heard at %.2f s of the mix, the figure red at %.2f s" % (found[0], found[1], down))


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    exe, data = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    case = argv[3] if len(argv) > 3 else "alone"
    mission, test = {"alone": ("mission/compound_assault.mis", death_test),
                     "watching": ("mission/compound_rescue.mis", watching_test),
                     "heard": ("mission/compound_assault.mis", heard_test)}[case]
    return play("person_death", exe, data, (1024, 768), False, ["-mission", mission, "-toe", "mission/lone.toe"],
                test, files={"mission/lone.toe": LONE_TOE}, sound=case == "heard")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
