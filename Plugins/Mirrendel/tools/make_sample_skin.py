#!/usr/bin/env python3
"""Writes the lobby's default skin and the Kelvra games-data fixture.

    Plugins/Mirrendel/tools/make_sample_skin.py [REPO]

Default skin (Plugins/Mirrendel/skins/default/): "LobbyControls.xml" (the
layout of the lobby's windows), "lobby_english.xml" (every text the lobby
looks up; a test checks that none is missing) and "images/IconsBrowser.bmp"
(the toolbar icons: three strips, normal, hot and disabled, of nine 16 by 16
icons each, magenta transparent), and the room window's pictures, magenta
transparent: "SessionIcons.bmp" and "SessionIcons16.bmp" (group, session,
placeholder, spare), "SessionOverlay.bmp" (four status marks over an icon),
"SessionOverlay16.bmp" (the four status tiles), "SessionState.bmp" and
"pings.bmp" (eleven ping bars, master, not measured, no address) and
"SessionGameButtons.bmp" (create, start, leave; normal, hot and disabled rows).

Client sample (DmCore/sample/Core/Games.ini): the catalogue with Kelvra (a
hybrid executable), its room type Kelvra: Capture and its separate product
Kelvra Arena; DmCore/sample/Core/Xml/Kelvra.xml: Kelvra's client and server
command lines and the environment entry of the session's password.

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
    <entry key="color.chat_local_text">202060</entry>
    <entry key="color.chat_remote_text">101010</entry>
    <entry key="color.chat_obraadmin_text">B02020</entry>
    <entry key="private.chat_emote_tag">*</entry>
  </dialog>
  <dialog id="240">
    <entry key="color.background">202434</entry>
  </dialog>
  <dialog id="253">
    <entry key="color.background">F4F4F0</entry>
    <entry key="layout.1001" x="12" y="12" cx="560" cy="20"/>
    <entry key="layout.1002" x="12" y="36" cx="560" cy="20"/>
    <entry key="layout.1003" x="12" y="64" cx="170" cy="24"/>
  </dialog>
  <list id="224">
    <entry key="private.text_color_busy">808890</entry>
    <entry key="private.text_color_obra">C03030</entry>
  </list>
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
      <section id="ContextMenu">
        <entry id="Title"><en>Rooms</en></entry>
        <entry id="JoinSession"><en>Join</en></entry>
        <entry id="RefreshPing"><en>Refresh the ping</en></entry>
        <entry id="PopupDisplay"><en>Display</en></entry>
        <entry id="ModeIcon"><en>Icons</en></entry>
        <entry id="ModeReport"><en>Details</en></entry>
      </section>
      <section id="General">
        <entry id="BasicGroup"><en>Rooms</en></entry>
        <entry id="ComboChoiceAll"><en>All</en></entry>
        <entry id="IconNoSessionAvail"><en>No session yet</en></entry>
        <entry id="InvalidVersion"><en>Invalid</en></entry>
        <entry id="Undetected"><en>Undetected</en></entry>
      </section>
      <section id="Error">
        <entry id="FilesMissing"><en>Some of the lobby's pictures are missing. Please reinstall the client.</en></entry>
        <entry id="GameNotInstalled"><en>%s is not installed.</en></entry>
        <entry id="OperationTimedOut"><en>The service did not answer in time.</en></entry>
        <entry id="RunApplication"><en>The game could not be started.</en></entry>
        <entry id="DPLauncherError"><en>The game's connection could not be prepared.</en></entry>
        <entry id="DPCouldNotStartGame"><en>The game could not be started: the session's connection never came.</en></entry>
      </section>
      <section id="Header">
        <entry id="Icon"><en></en></entry>
        <entry id="Room"><en>Room</en></entry>
        <entry id="Players"><en>Players</en></entry>
        <entry id="Status"><en>Status</en></entry>
        <entry id="Ping2"><en>Ping</en></entry>
        <entry id="Ping3"><en>Ping</en></entry>
        <entry id="GameVersion"><en>Game version</en></entry>
        <entry id="TqVersion"><en>Same version</en></entry>
      </section>
      <section id="Messages">
        <entry id="AlreadyInGameSession"><en>You are in the session %s. Leave it first?</en></entry>
        <entry id="AlreadyMaster"><en>You are the master of the session %s.</en></entry>
        <entry id="GameMaster"><en>You are the master of this session. Press Start when everybody is ready.</en></entry>
        <entry id="NewMaster"><en>You are the session's master now.</en></entry>
        <entry id="NoSessionAvail"><en>There is no session to join here yet. Create one!</en></entry>
        <entry id="WaitForMaster"><en>Waiting for the session's master to start the game...</en></entry>
        <entry id="GameStartingSeconds"><en>The game starts in %d seconds.</en></entry>
        <entry id="GameStartingCount"><en>The game starts in</en></entry>
        <entry id="GameStarted"><en>The game is running.</en></entry>
        <entry id="GameStartingSoon"><en>The game starts soon...</en></entry>
      </section>
      <section id="Status">
        <entry id="CreatingGroup"><en>Creating the session...</en></entry>
        <entry id="JoiningGroup"><en>Joining...</en></entry>
        <entry id="StartingGame"><en>Starting %s...</en></entry>
      </section>
      <section id="Toolbar">
        <entry id="StringsFolder"><en>Up|Create</en></entry>
        <entry id="StringsSession"><en>Start|Leave</en></entry>
      </section>
      <section id="Tooltips">
        <entry id="CreateSession"><en>Create a session</en></entry>
        <entry id="JoinSession"><en>Join this session</en></entry>
        <entry id="LeaveGame"><en>Leave the session</en></entry>
        <entry id="SessionFull"><en>The session is full</en></entry>
        <entry id="SessionOpen"><en>Started, you may still join</en></entry>
        <entry id="SessionPrivate"><en>A password is needed</en></entry>
        <entry id="SessionStarted"><en>Started</en></entry>
        <entry id="StartGame"><en>Start the game</en></entry>
        <entry id="UpOneLevel"><en>Up one level</en></entry>
        <entry id="TabSession"><en>The rooms</en></entry>
        <entry id="TabGameSession"><en>Your session</en></entry>
      </section>
      <section id="CreateSession">
        <entry id="NameBlank"><en>Give the session a name.</en></entry>
        <entry id="NameInvalid"><en>The name may not begin or end with a blank.</en></entry>
        <entry id="NbPlayersIncorrect"><en>The number of players must be from %d to %d.</en></entry>
        <entry id="PasswordInvalid"><en>The password may not begin or end with a blank.</en></entry>
      </section>
      <section id="SessionError">
        <entry id="ArenaDisconnected"><en>The connection to the game service was lost.</en></entry>
        <entry id="Join"><en>The session could not be joined.</en></entry>
        <entry id="JoinPreviousVersion"><en>Your game is newer than the session's; you cannot join it.</en></entry>
        <entry id="JoinSuperiorVersion"><en>Your game (version %s) is older than the session's (version %s). Look for an update?</en></entry>
        <entry id="NoMorePlayers"><en>The session is full.</en></entry>
        <entry id="NotAvailable"><en>This group is not available any more.</en></entry>
        <entry id="SessionRemoved"><en>The session was removed.</en></entry>
        <entry id="UndetectedVersionCantJoinGroup"><en>Your game's version could not be found; you cannot join this group.</en></entry>
        <entry id="NoHostArena"><en>No server can hold this group now.</en></entry>
        <entry id="GameNotAllowed"><en>This game is not allowed here.</en></entry>
        <entry id="NumberOfPlayers"><en>The number of players is not valid.</en></entry>
        <entry id="NumberOfSpectators"><en>The number of spectators is not valid.</en></entry>
        <entry id="VisitorsNotAllowed"><en>Visitors are not allowed.</en></entry>
        <entry id="NotRegistered"><en>You are not registered for this game.</en></entry>
        <entry id="NoMoreSpectators"><en>There is no room for more spectators.</en></entry>
        <entry id="InProgress"><en>The game is in progress.</en></entry>
        <entry id="JoinVersion"><en>Your game's version (%s) does not match the session's.</en></entry>
        <entry id="JoinPassword"><en>The password is wrong.</en></entry>
        <entry id="AlreadyInSession"><en>You are already in a session.</en></entry>
        <entry id="NotMaster"><en>Only the session's master can do this.</en></entry>
        <entry id="NotInSession"><en>You are not in this session.</en></entry>
        <entry id="MinPlayers"><en>More players are needed to start.</en></entry>
        <entry id="AddConnection"><en>The connection could not be added.</en></entry>
        <entry id="SendLoginMsg"><en>The login could not be sent.</en></entry>
        <entry id="LoginMsg"><en>The login was refused.</en></entry>
        <entry id="InvalidGroupName"><en>The name is not valid.</en></entry>
        <entry id="InvalidGameType"><en>The game type is not valid.</en></entry>
        <entry id="Undetermined"><en>The service refused (reason %d).</en></entry>
        <entry id="NoGameConfig"><en>The game's configuration file is missing.</en></entry>
        <entry id="InvalidGameConfig"><en>The game's configuration is not valid.</en></entry>
      </section>
    </section>
    <section id="DialogPrivate">
      <entry id="ButtonOk"><en>OK</en></entry>
      <entry id="ButtonCancel"><en>Cancel</en></entry>
      <entry id="EnterPassword"><en>This session is private. Enter its password:</en></entry>
      <entry id="HelpPage"><en>lobby/private.html</en></entry>
      <section id="Tooltips">
        <entry id="ButtonHelp"><en>Help</en></entry>
        <entry id="ButtonClose"><en>Close</en></entry>
        <entry id="Password"><en>The session's password</en></entry>
      </section>
    </section>
    <section id="DialogCreateSession">
      <entry id="SessionName"><en>Session name</en></entry>
      <entry id="NbPlayers"><en>Players</en></entry>
      <entry id="Private"><en>Private?</en></entry>
      <entry id="Password"><en>Password</en></entry>
      <entry id="GameMode"><en>Game mode</en></entry>
      <entry id="ButtonOk"><en>Create</en></entry>
      <entry id="ButtonCancel"><en>Cancel</en></entry>
      <entry id="HelpPage"><en>lobby/create.html</en></entry>
      <section id="Tooltips">
        <entry id="ButtonHelp"><en>Help</en></entry>
        <entry id="ButtonClose"><en>Close</en></entry>
        <entry id="ButtonPrivate"><en>Only players with the password may join</en></entry>
        <entry id="NbOfPlayers"><en>From %d to %d players</en></entry>
        <entry id="SessionName"><en>The name others see</en></entry>
        <entry id="Password"><en>Up to 15 characters</en></entry>
      </section>
    </section>
    <section id="MessageBox">
      <entry id="Yes"><en>Yes</en></entry>
      <entry id="No"><en>No</en></entry>
    </section>
    <section id="TqNet">
      <section id="Error">
        <entry id="SessionJoinClosed"><en>The session has started and is closed.</en></entry>
        <entry id="PlayerKickedByMaster"><en>The master of %s sent you away.</en></entry>
        <entry id="PlayerKickedFromArena"><en>You were sent away from the service: %s</en></entry>
        <entry id="PlayerKickedFromGroup"><en>You were sent away from %s: %s</en></entry>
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
        <entry id="IconNoGroupAvail"><en>No group yet</en></entry>
        <entry id="LaunchingSession"><en>Connecting to the game's rooms...</en></entry>
        <entry id="Reconnecting"><en>Connecting again...</en></entry>
        <entry id="GameTypeInvalid"><en>This game has no room in the lobby.</en></entry>
        <entry id="SessionError"><en>The game's rooms could not be opened.</en></entry>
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
      <section id="PlayersMenu">
        <entry id="Title"><en>Player</en></entry>
        <entry id="JoinSession"><en>Join the session</en></entry>
        <entry id="JoinSessionFormat"><en>Join %s</en></entry>
        <entry id="KickPlayer"><en>Send away</en></entry>
        <entry id="RefreshPing"><en>Refresh the ping</en></entry>
        <entry id="EnableChatMessage"><en>Show the chat lines</en></entry>
        <entry id="DisableChatMessage"><en>Hide the chat lines</en></entry>
        <entry id="TitleFriends"><en>Friends</en></entry>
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
    <section id="DialogPlayerList">
      <section id="Header">
        <entry id="Ping"><en>Ping</en></entry>
        <entry id="Player"><en>Player</en></entry>
        <entry id="Room"><en>Room</en></entry>
        <entry id="Status"><en>Status</en></entry>
      </section>
      <section id="General">
        <entry id="Master"><en>Master</en></entry>
        <entry id="NotAvailable1"><en>The player list</en></entry>
        <entry id="NotAvailable2"><en>shows who is here</en></entry>
        <entry id="NotAvailable3"><en>once you are in</en></entry>
        <entry id="NotAvailable4"><en>a lobby or a room.</en></entry>
        <entry id="NotAvailable5"><en>(a lobby of the game</en></entry>
        <entry id="NotAvailable6"><en>or one of its rooms)</en></entry>
        <entry id="NotAvailable7"><en>Choose one to begin.</en></entry>
      </section>
    </section>
    <section id="DialogChat">
      <section id="Error">
        <entry id="ComFailed"><en>The chat could not be started.</en></entry>
        <entry id="IRCError"><en>The connection to the chat was lost.</en></entry>
        <entry id="IRCCannotConnect"><en>The chat cannot be reached; trying again.</en></entry>
        <entry id="IRCNowConnected"><en>The chat is back.</en></entry>
      </section>
      <section id="General">
        <entry id="ChatDisabled"><en>The chat is off until you are in a lobby or a room.</en></entry>
        <entry id="CommandDisabled"><en>(chat off)</en></entry>
        <entry id="ChatHelp"><en>Type here to chat</en></entry>
        <entry id="Sleeping"><en>The chat sleeps while you play.</en></entry>
        <entry id="WakingUp"><en>Welcome back.</en></entry>
        <entry id="UserHasEnteredTheRoom"><en>%s has come in.</en></entry>
        <entry id="UserHasExitedTheRoom"><en>%s has left.</en></entry>
        <entry id="UserHasBeenDisabled"><en>The lines of %s are hidden.</en></entry>
        <entry id="UserHasBeenEnabled"><en>The lines of %s are shown again.</en></entry>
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


def strip(count, w, h, inside, colour):
    """count images of w by h side by side; inside(n, x, y) paints colour(n)."""
    return bmp(count * w, h, lambda x, y: colour(x // w) if inside(x // w, x % w, y) else MAGENTA)


def session_icons(size):
    # 0 a group (a folder), 1 a session (a disc), 2 the placeholder (a cross), 3 spare (a square).
    colours = [(220, 180, 40), (40, 90, 200), (150, 150, 150), (40, 160, 80)]
    k = size / 32.0

    def inside(n, x, y):
        x, y = x / k, y / k
        if n == 0:
            return 4 <= x <= 28 and (10 <= y <= 26 or (6 <= y < 10 and x <= 14))
        if n == 1:
            return (x - 16) ** 2 + (y - 16) ** 2 <= 144
        if n == 2:
            return abs(x - y) <= 2 or abs(x + y - 31) <= 2
        return 6 <= x <= 26 and 6 <= y <= 26

    return strip(4, size, size, inside, lambda n: colours[n])


# The status colours: started but open, private, full, closed.
STATUS_COLOURS = [(40, 170, 60), (230, 200, 30), (240, 130, 20), (200, 30, 30)]


def session_overlays(size):
    # A mark in the lower right quarter, over the icon.
    h = size // 2
    return strip(4, size, size, lambda n, x, y: x >= h and y >= h and (x - h) + (y - h) >= 2,
                 lambda n: STATUS_COLOURS[n])


def status_tiles():
    return strip(4, 16, 16, lambda n, x, y: 3 <= x <= 12 and 3 <= y <= 12, lambda n: STATUS_COLOURS[n])


def ping_images(w, h):
    # 0 to 10 bars (fewer green columns as the ping grows), 11 the master (a
    # yellow block), 12 not measured (grey), 13 no address (a red line).
    def colour(n):
        return (40, 170, 60) if n <= 10 else (230, 200, 30) if n == 11 else (150, 150, 150) if n == 12 else (200, 30, 30)

    def inside(n, x, y):
        if n <= 10:
            return (y >= h - 2 - ((10 - n) * (h - 4)) // 10) and x < w - 1
        if n == 11:
            return 2 <= x < w - 2 and 2 <= y < h - 2
        if n == 12:
            return y == h // 2
        return abs(x * h - y * w) < w

    return strip(14, w, h, inside, colour)


def game_buttons():
    # Three rows (normal, hot, disabled) of create (a plus), start (a play
    # triangle pointing right, never taken for Back) and leave (an open door
    # with an arrow pointing out of it), 32 by 32 each.
    rows = [(40, 90, 160), (230, 150, 30), (150, 150, 150)]

    def pixel(x, y):
        row, n, ix, iy = y // 32, x // 32, x % 32, y % 32
        if n == 0:
            on = (13 <= ix <= 18 and 6 <= iy <= 25) or (6 <= ix <= 25 and 13 <= iy <= 18)
        elif n == 1:
            on = 9 <= ix <= 25 and abs(2 * iy - 31) <= 26 - ix
        else:
            door = (4 <= ix <= 6 and 5 <= iy <= 26) or (4 <= ix <= 15 and (5 <= iy <= 7 or 24 <= iy <= 26)) or (
                13 <= ix <= 15 and (iy <= 10 or iy >= 21) and 5 <= iy <= 26)
            shaft = 9 <= ix <= 22 and 14 <= iy <= 17
            head = 21 <= ix <= 28 and abs(2 * iy - 31) <= 2 * (28 - ix) + 1
            on = door or shaft or head
        return rows[row] if on else MAGENTA

    return bmp(96, 96, pixel)


SESSION_IMAGES = [
    ("SessionIcons.bmp", lambda: session_icons(32)),
    ("SessionIcons16.bmp", lambda: session_icons(16)),
    ("SessionOverlay.bmp", lambda: session_overlays(32)),
    ("SessionOverlay16.bmp", status_tiles),
    ("SessionState.bmp", lambda: ping_images(10, 21)),
    ("pings.bmp", lambda: ping_images(21, 10)),
    ("SessionGameButtons.bmp", game_buttons),
]

GAMES_INI = """[Games]
Game30=KELVRA
Game31=KELVRA_CTF
Game32=KELVRA_ARENA

[Game-KELVRA]
PrettyName=Kelvra
Id=30
GameType=HybridExe
GameArenaMode=Open
ExeName=kelvra
MinPlayers=2
MaxPlayers=8
Version=1.0

[Game-KELVRA_CTF]
PrettyName=Kelvra: Capture
Id=31
ParentId=30
GameType=HybridExe
MinPlayers=2
MaxPlayers=8

[Game-KELVRA_ARENA]
PrettyName=Kelvra Arena
Id=32
ParentId=30
GameType=HybridExe
ExeName=kelvra_arena
MinPlayers=2
MaxPlayers=4
"""

# The hybrid-executable starter's command lines for Kelvra: the members join
# the master's address and game port, the master serves the yard on that port
# (the catalogue's "Port0" for the game, else the default below); the session's password
# reaches the game in its environment entry, never on its command line.
KELVRA_XML = """<?xml version="1.0" encoding="utf-8"?>
<products>
  <game>
    <basicinfo>
      <client mode="CMD" arg="-client %LOCALIP%:%LOCALPORT0%"/>
      <server mode="CMD" arg="-server -port %LOCALPORT0% -mission mission\\yard.mis"/>
      <password mode="ENV" arg="KELVRA_JOIN_PASSWORD"/>
    </basicinfo>
    <default>
      <port0>2346</port0>
    </default>
  </game>
</products>
"""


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
    for name, make in SESSION_IMAGES:
        write(os.path.join(skin, "images", name), make())
    write(os.path.join(repo, "DmCore", "sample", "Core", "Games.ini"), GAMES_INI)
    write(os.path.join(repo, "DmCore", "sample", "Core", "Xml", "Kelvra.xml"), KELVRA_XML)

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
