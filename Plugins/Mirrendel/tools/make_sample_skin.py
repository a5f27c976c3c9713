#!/usr/bin/env python3
"""Writes the lobby's default skin and the Kelvra games-data fixture.

    Plugins/Mirrendel/tools/make_sample_skin.py [REPO]

Default skin (Plugins/Mirrendel/skins/default/): "LobbyControls.xml" (the
layout of the lobby's windows), "lobby_english.xml" (every text the lobby
looks up; a test checks that none is missing) and "images/IconsBrowser.bmp"
(the toolbar icons: three strips, normal, hot and disabled, of nine 16 by 16
icons each, magenta transparent).

Games-data fixture (Plugins/Mirrendel/tests/fixtures/kelvra/): what the
service's games-data address serves for Kelvra, laid out as its paths:
"icons/1.0/kelvra.ico", "icons/1.0/kelvra_s.ico", "xml/1.0/KELVRA.xml",
"xml/1.0/KELVRA_CTF.xml" and "skins/1.0/KELVRA.zip" (a game skin).
The output is the same on every run (fixed zip dates), so the files can be
kept in the repository and checked against a fresh run.
"""

import os
import struct
import sys
import zipfile

LOBBY_CONTROLS = """<?xml version="1.0" encoding="utf-8"?>
<!-- The lobby's widget layout: one section per skinned window (see Limner/CXMLControl.h). -->
<limner>
  <dialog id="202">
    <entry key="color.background">283040</entry>
    <entry key="layout.titlebarheight" x="0" y="0" cx="0" cy="24"/>
    <entry key="layout.initialsize" x="600" y="488"/>
    <entry key="private.titlebarname.font">DejaVu Sans,9,bold</entry>
    <entry key="private.titlebarname.color.text_up">F0D890</entry>
    <entry key="private.titlebarname.color.text_disabled">8890A0</entry>
    <entry key="private.titlebarname.position" x="8" y="5"/>
    <entry key="private.webbrowser.position" x="0" y="54"/>
    <entry key="private.webbrowser.sizediff" cx="0" cy="54"/>
    <entry key="private.chat.position" x="0" y="54"/>
    <entry key="private.chat.size" cx="436" cy="434"/>
    <entry key="private.chat.sizeminmin" cx="80" cy="120"/>
    <entry key="private.playerlist.position" x="442" y="54"/>
    <entry key="private.playerlist.size" cx="158" cy="434"/>
    <entry key="private.playerlist.sizeminmax" cx="100" cy="260"/>
    <entry key="private.room.minwidth">200</entry>
    <entry key="private.splitter.width">6</entry>
    <entry key="private.splitter.color">506080</entry>
    <entry key="private.splitter.color_light">90A0C0</entry>
    <entry key="private.splitter.color_dark">101420</entry>
    <entry key="tiling.focus_browser_active" source="IconsBrowser.bmp" column="0" row="0" cx="16" cy="16"/>
  </dialog>
  <dialog id="201">
    <entry key="color.background">181C28</entry>
  </dialog>
  <dialog id="240">
    <entry key="color.background">202434</entry>
  </dialog>
  <dialog id="203">
    <entry key="color.background">F4F4F0</entry>
    <entry key="layout.1001" x="12" y="12" cx="560" cy="20"/>
    <entry key="layout.1002" x="12" y="36" cx="560" cy="20"/>
    <entry key="layout.1003" x="12" y="64" cx="170" cy="24"/>
  </dialog>
  <toolbar id="216">
    <entry key="layout.position" x="4" y="27"/>
    <entry key="layout.size" cx="592" cy="24"/>
  </toolbar>
  <toolbar id="217">
    <entry key="layout.position" x="358" y="1"/>
    <entry key="layout.size" cx="88" cy="22"/>
  </toolbar>
</limner>
"""

LOBBY_ENGLISH = """<?xml version="1.0" encoding="utf-8"?>
<!-- The lobby's texts in English, by dotted key. -->
<languagefile>
  <enumlang>
    <lang code="en">English</lang>
  </enumlang>
  <stringtable>
    <section id="General">
      <entry id="AppName"><en>Game Lobby</en></entry>
    </section>
    <section id="DialogConfig">
      <entry id="Title"><en>Lobby settings</en></entry>
      <entry id="ButtonOk"><en>OK</en></entry>
      <entry id="ButtonCancel"><en>Cancel</en></entry>
      <entry id="ButtonHelp"><en>Help</en></entry>
      <section id="PageGeneral">
        <entry id="Title"><en>General</en></entry>
        <entry id="ToolbarMode"><en>Toolbar</en></entry>
        <entry id="ToolbarText"><en>Text and icons</en></entry>
        <entry id="ToolbarIcon"><en>Icons only</en></entry>
        <entry id="RoomViewMode"><en>Room list</en></entry>
        <entry id="RoomViewIcons"><en>Icons</en></entry>
        <entry id="RoomViewDetails"><en>Details</en></entry>
      </section>
      <section id="PageAdvanced">
        <entry id="Title"><en>Advanced</en></entry>
        <entry id="HideStartedGames"><en>Hide started games</en></entry>
        <entry id="HideFullGames"><en>Hide full games</en></entry>
        <entry id="HideInGamePlayers"><en>Hide players in a game</en></entry>
        <entry id="ShowTackIcon"><en>Show the pin for the friends window</en></entry>
        <entry id="NoChatSleep"><en>Keep the chat awake</en></entry>
        <entry id="DigitPing"><en>Show pings as numbers</en></entry>
        <entry id="IPAddrPrivate"><en>Keep my address private</en></entry>
        <entry id="AutoSortPlayerList"><en>Sort the player list by itself</en></entry>
        <entry id="AutoSortRoomList"><en>Sort the room list by itself</en></entry>
        <entry id="GameRoomTypes"><en>Room type</en></entry>
      </section>
      <section id="PageGame">
        <entry id="InvalidLocation"><en>The game's location is not valid. Choose the folder that holds the game's program.</en></entry>
      </section>
    </section>
    <section id="DialogSession">
      <section id="SessionError">
        <entry id="ArenaDisconnected"><en>The connection to the game service was lost.</en></entry>
      </section>
    </section>
    <section id="DialogLobby">
      <section id="General">
        <entry id="HelpPage"><en>lobby/index.html</en></entry>
        <entry id="MissingComponent"><en>A component of the lobby is missing. Please reinstall the client.</en></entry>
        <entry id="BackForwardHelp"><en>Back shows the web page again; Forward brings you back to the game room.</en></entry>
        <entry id="InvalidGame"><en>This game is not supported by the lobby.</en></entry>
        <entry id="Disconnected"><en>The connection to the game service was lost.</en></entry>
        <entry id="ReconnectArena"><en>The connection to the game service was lost again. Connect again?</en></entry>
        <entry id="FriendsSnap"><en>Friends window snapped</en></entry>
        <entry id="FriendsUnsnap"><en>Friends window released</en></entry>
        <entry id="DownloadZipFile"><en>Downloading the game's skin...</en></entry>
        <entry id="BrowserTitle"><en>Play now</en></entry>
      </section>
      <section id="OptionsMenu">
        <entry id="Title"><en>Lobby options</en></entry>
        <entry id="ConfigLobby"><en>Lobby settings...</en></entry>
        <entry id="ConfigCore"><en>Client settings...</en></entry>
        <entry id="LogOff"><en>Log off %s</en></entry>
        <entry id="Exit"><en>Exit</en></entry>
      </section>
      <section id="SystemMenu">
        <entry id="Restore"><en>Restore</en></entry>
        <entry id="Move"><en>Move</en></entry>
        <entry id="Size"><en>Size</en></entry>
        <entry id="Minimize"><en>Minimize</en></entry>
        <entry id="Maximize"><en>Maximize</en></entry>
        <entry id="Close"><en>Close</en></entry>
      </section>
      <section id="Browser">
        <entry id="Open"><en>Open in your browser</en></entry>
      </section>
      <section id="Toolbar">
        <entry id="Strings"><en>Back|Forward|Refresh|Stop|Home|Friends|Who's on|Help|Options</en></entry>
      </section>
      <section id="Tooltips">
        <entry id="Minimize"><en>Minimize</en></entry>
        <entry id="Maximize"><en>Maximize</en></entry>
        <entry id="Help"><en>Help</en></entry>
        <entry id="Close"><en>Close</en></entry>
        <entry id="Snap"><en>Snap the friends window</en></entry>
        <entry id="Back"><en>Back</en></entry>
        <entry id="Forward"><en>Forward</en></entry>
        <entry id="Refresh"><en>Refresh</en></entry>
        <entry id="Stop"><en>Stop</en></entry>
        <entry id="Home"><en>Home</en></entry>
        <entry id="Friends"><en>Friends</en></entry>
        <entry id="WhosOn"><en>Who's on</en></entry>
        <entry id="Options"><en>Options</en></entry>
      </section>
    </section>
  </stringtable>
</languagefile>
"""

MAGENTA = (255, 0, 255)


def bmp(width, height, pixel):
    """A 24-bit bottom-up BMP; pixel(x, y) gives (r, g, b)."""
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        line += b"\0" * (row - width * 3)
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + bytes(data)


def icons_browser():
    # Nine icons per strip: a filled shape per button, in three colourings.
    colours = [(40, 90, 160), (230, 150, 30), (150, 150, 150)]

    def pixel(x, y):
        strip, icon, ix, iy = y // 16, x // 16, x % 16, y % 16
        c = colours[strip]
        inside = {
            0: ix + abs(iy - 8) >= 8 and ix < 14,          # back: an arrow left
            1: 15 - ix + abs(iy - 8) >= 8 and ix > 1,      # forward
            2: 4 <= ix <= 11 and 4 <= iy <= 11 and not (6 <= ix <= 9 and 6 <= iy <= 9),  # refresh
            3: 3 <= ix <= 12 and 3 <= iy <= 12,            # stop
            4: iy >= 8 - min(ix, 15 - ix) // 2 and 2 <= ix <= 13 and iy <= 13,  # home
            5: (ix - 5) ** 2 + (iy - 6) ** 2 <= 9 or (ix - 11) ** 2 + (iy - 9) ** 2 <= 9,  # friends
            6: (ix - 8) ** 2 + (iy - 8) ** 2 <= 36,        # who's on
            7: 6 <= ix <= 9 and (2 <= iy <= 9 or 12 <= iy <= 13),  # help
            8: iy in (4, 8, 12) and 2 <= ix <= 13,         # options
        }[icon]
        return c if inside else MAGENTA

    return bmp(144, 48, pixel)


def fixed_zip(path, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=(2020, 8, 1, 10, 0, 0))
            info.external_attr = 0o100644 << 16
            z.writestr(info, data)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data.encode("utf-8") if isinstance(data, str) else data)


def main():
    repo = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "..")
    plugin = os.path.join(repo, "Plugins", "Mirrendel")
    skin = os.path.join(plugin, "skins", "default")
    write(os.path.join(skin, "LobbyControls.xml"), LOBBY_CONTROLS)
    write(os.path.join(skin, "lobby_english.xml"), LOBBY_ENGLISH)
    write(os.path.join(skin, "images", "IconsBrowser.bmp"), icons_browser())

    fixture = os.path.join(plugin, "tests", "fixtures", "kelvra")
    write(os.path.join(fixture, "icons", "1.0", "kelvra.ico"), bmp(16, 16, lambda x, y: (200, 40, 40)))
    write(os.path.join(fixture, "icons", "1.0", "kelvra_s.ico"), bmp(16, 16, lambda x, y: (40, 200, 40)))
    write(os.path.join(fixture, "xml", "1.0", "KELVRA.xml"),
          '<?xml version="1.0" encoding="utf-8"?>\n<game key="KELVRA" name="Kelvra" type="1"/>\n')
    write(os.path.join(fixture, "xml", "1.0", "KELVRA_CTF.xml"),
          '<?xml version="1.0" encoding="utf-8"?>\n<game key="KELVRA_CTF" name="Kelvra: Capture" parent="KELVRA"/>\n')
    game_controls = LOBBY_CONTROLS.replace("283040", "402818")
    os.makedirs(os.path.join(fixture, "skins", "1.0"), exist_ok=True)
    fixed_zip(os.path.join(fixture, "skins", "1.0", "KELVRA.zip"),
              [("LobbyControls.xml", game_controls), ("lobby_english.xml", LOBBY_ENGLISH),
               ("images/IconsBrowser.bmp", icons_browser())])


if __name__ == "__main__":
    main()
