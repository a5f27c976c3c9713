#!/usr/bin/env python3
"""Writes the friends plug-in's sample folder.

    Plugins/FriendsPlugin/tools/make_sample_folder.py [REPO]

Plugins/FriendsPlugin/sample/: "FriendsList.xml" (the layout of the
plug-in's windows), "friends_english.xml" (every text the plug-in looks up; a
test checks that none is missing), "images/FriendsTiles.bmp" (the tile sheet:
magenta transparent), "images/CardButtons.bmp" (the friend card's buttons),
"images/Progress.bmp" (the file windows' progress bar), "Sounds/TqFriends_*.wav" (the five event sounds: short
tones, each event its own notes) and "alice%bob.his" (a history of the user alice with the friend bob: two pages and
a file offer). The output is the same on every run,
so the files are kept in the repository and checked against a fresh run.
"""

import math
import os
import struct
import sys

MOODS = ["Angry", "Bad", "Blue", "Bold", "Bossy", "Confused", "Cool", "Crazy", "Curious", "Depressed", "Dirty",
         "Dizzy", "Evil", "Excited", "Funky", "Good", "Grumpy", "Happy", "Headache", "Hungry", "Hyperactive",
         "InLove", "Joker", "Lonely", "LookingForFriends", "LookingForLove", "Nervous", "Nosey", "Party", "Perplex",
         "Relaxed", "Sad", "Scared", "Sexy", "Sick", "Smart", "Snob", "SpacedOut", "Stressed", "Stupid", "Thirsty",
         "Tired", "WantToChat", "WantToPlay", "Weird", "ObraOnly"]
STATUSES = {"Online": "Online", "BRB": "Be right back", "Away": "Away", "SessionCanJoin": "In a session (open)",
            "SessionCantJoin": "In a session (closed)", "Page": "Paging", "Chat": "Chatting", "Unknown": "Unknown",
            "File": "Sending a file", "SystemPage": "System page", "Offline": "Offline", "Invisible": "Invisible",
            "CoreOnline": "Online in the client", "Playing": "Playing"}


def split_words(name):
    out = ""
    for i, c in enumerate(name):
        if c.isupper() and i and not name[i - 1].isupper():
            out += " "
        out += c
    return out.lower().capitalize()


# key -> English text, by dotted key.
TEXTS = {
    "General.AppName": "Friends List",
    "General.AlphabetOrder": "abcdefghijklmnopqrstuvwxyz",
    "General.AlphabetValues": "abcdefghijklmnopqrstuvwxyz",
    "DialogHistory.General.ButtonClose": "Close",
    "DialogHistory.General.NoEvents": "No events recorded",
    "DialogHistory.General.ReceivePageFrom": "Page from",
    "DialogHistory.General.SendPageTo": "Page to",
    "DialogHistory.General.ReceiveFileFrom": "File from",
    "DialogHistory.General.SendFileTo": "File to",
    "DialogHistory.General.ConfirmDelete": "Delete the selected events?",
    "DialogHistory.ToolTips.CloseButtonTooltip": "Close the history",
    "DialogHistory.ToolTips.InfoButtonTooltip": "Help on the history",
    "DialogFriends.EditMenu.MenuEditUndo": "Undo",
    "DialogFriends.EditMenu.MenuEditCut": "Cut",
    "DialogFriends.EditMenu.MenuEditCopy": "Copy",
    "DialogFriends.EditMenu.MenuEditPaste": "Paste",
    "DialogFriends.EditMenu.MenuEditDelete": "Delete",
    "DialogFriends.EditMenu.MenuEditSelectAll": "Select all",
    "DialogConfigSheet.MainTitle": "Friends list settings",
    "DialogConfigSheet.ButtonOk": "OK",
    "DialogConfigSheet.ButtonCancel": "Cancel",
    "DialogConfigSheet.ButtonHelp": "Help",
    "DialogConfigGeneral.Title": "General",
    "DialogConfigGeneral.LabelSounds": "Sounds",
    "DialogConfigGeneral.NotConfirmEvents": "Open events without asking",
    "DialogConfigGeneral.MenuGroupBox": "Friend menu",
    "DialogConfigGeneral.ButtonLeftMenu": "Left button",
    "DialogConfigGeneral.ButtonRightMenu": "Right button",
    "DialogConfigGeneral.ModeGroupBox": "Mode",
    "DialogConfigGeneral.ButtonSimpleMode": "Simple",
    "DialogConfigGeneral.ButtonAdvancedMode": "Advanced",
    "DialogConfigDisplay.Title": "Display",
    "DialogConfigDisplay.AlwaysOnTop": "Always on top",
    "DialogConfigDisplay.Tooltips": "Show tooltips",
    "DialogConfigDisplay.HotTrack": "Hot tracking",
    "DialogConfigDisplay.DisplayWhere": "Show the window in",
    "DialogConfigDisplay.TaskbarOnly": "The taskbar only",
    "DialogConfigDisplay.TrayOnly": "The tray only",
    "DialogConfigDisplay.TrayAndTask": "The tray and the taskbar",
    "DialogConfigDisplay.TransparencySupport": "Transparency",
    "DialogConfigDisplay.TransparencyNoSupport": "Transparency (not supported)",
    "DialogConfigDisplay.TransparencyMin": "Opaque",
    "DialogConfigDisplay.TransparencyMax": "Clear",
    "DialogConfigHistory.Title": "History",
    "DialogConfigHistory.PageButton": "Pages",
    "DialogConfigHistory.FileButton": "Files",
    "DialogConfigHistory.ChatButton": "Chats",
    "DialogConfigHistory.History": "Record",
    "DialogConfigHistory.KeepTime": "Keep",
    "DialogConfigHistory.KeepChat": "Chat",
    "DialogConfigHistory.KeepAll": "All events",
    "DialogConfigHistory.KeepSome": "The events of the last days",
    "DialogConfigHistory.ClearHistoryButton": "Clear the history",
    "DialogConfigHistory.Warning": "Delete every recorded event?",
    "DialogConfigNetwork.Title": "Network",
    "DialogConfigNetwork.FileTransferGroup": "File transfers",
    "DialogConfigNetwork.FileTransferPortNo": "Port",
    "DialogFriends.UserMenu.MenuUserMoodNone": "No mood",
    "DialogFriends.General.Title": "Friends",
    "DialogFriends.General.NonFriendsGroupName": "Not friends",
    "DialogFriends.General.AdminPage": "A message from the service: %s",
    "DialogFriends.General.FriendAddedYou": "%s added you as a friend.",
    "DialogFriends.General.FriendAddedYouAddHim": "%s added you as a friend. Add %s too?",
    "DialogFriends.Buttons.AddNewFriend": "Add a friend",
    "DialogFriends.Buttons.MyInfo": "My information",
    "DialogFriends.Buttons.Config": "Settings",
    "DialogFriends.Buttons.ChangeStatus": "Change status",
    "DialogFriends.Buttons.WhosOn": "Who is on",
    "DialogFriends.ToolTips.TrayIdle": "Friends List",
    "DialogFriends.ToolTips.ButtonMinimizeToolTip": "Minimise",
    "DialogFriends.ToolTips.ButtonCloseToolTip": "Close the friends list",
    "DialogFriends.ToolTips.ButtonHelpToolTip": "Help on the friends list",
    "DialogFriends.ToolTips.TrayPage": "Page from %s",
    "DialogFriends.ToolTips.ChatRequest": "Chat request from %s",
    "DialogFriends.ToolTips.FileTransfer": "File from %s",
    "DialogFriends.ToolTips.SystemPage": "A system page",
    "DialogFriends.ToolTips.Offline": "Offline",
    "DialogFriends.ToolTips.FriendOnline": "%s is online",
    "DialogFriends.ToolTips.PlayingGame": "In a session of %s",
    "DialogFriends.ToolTips.GameLobby": "Playing %s",
    "DialogFriends.ToolTips.UnknownGame": "a game",
    "DialogFriends.UserMenu.MenuUserTitle": "Me",
    "DialogFriends.UserMenu.MenuUserIncomingEvent": "Open the next event",
    "DialogFriends.UserMenu.MenuUserStatus": "Status",
    "DialogFriends.UserMenu.MenuUserMood": "Mood",
    "DialogFriends.UserMenu.MenuUserAddNewFriend": "Add a friend",
    "DialogFriends.UserMenu.MenuUserInfo": "My information",
    "DialogFriends.UserMenu.MenuUserModifyProfile": "Change my account",
    "DialogFriends.UserMenu.MenuUserHistory": "History",
    "DialogFriends.UserMenu.MenuGroupsSortUsers": "Sort friends",
    "DialogFriends.UserMenu.MenuGroupsSortUsersByName": "By name",
    "DialogFriends.UserMenu.MenuGroupsSortUsersByStatus": "By status",
    "DialogFriends.UserMenu.MenuUserConfig": "Settings",
    "DialogFriends.UserMenu.MenuUserLogoff": "Log off",
    "DialogSimpleChat.General.IncomingChatFrom": "%s asks you to chat. Accept?",
    "DialogSimpleChat.General.FriendCanceled": "%s took the request back. Open the chat anyway?",
    "DialogAddFriendToGroup.Buttons.NewGroup": "New group",
    "DialogAddFriendToGroup.Buttons.Done": "Done",
    "DialogAddFriendToGroup.Buttons.Cancel": "Cancel",
    "DialogAddFriendToGroup.General.AddFriendToSameGroup": "%s is in that group already.",
    "DialogAddFriendToGroup.General.AddedFriend": "Added %s. Is that all?",
    "DialogAddFriendToGroup.General.DefaultGroup0": "Friends",
    "DialogAddFriendToGroup.General.DefaultGroup1": "Team",
    "DialogAddFriendToGroup.General.DefaultGroup2": "Clan",
    "General.IncomingPage": "Friends: a page",
    "General.IncomingSystem": "Friends: a system page",
    "General.IncomingChat": "Friends: a chat request",
    "General.IncomingFile": "Friends: a file",
    "General.UserOnline": "Friends: a friend is online",
    "DialogSendPage.Caption.LabelTo": "To:",
    "DialogSendPage.Caption.ButtonSend": "Send",
    "DialogSendPage.Caption.ButtonCancel": "Cancel",
    "DialogSendPage.Caption.ButtonNext": "Next",
    "DialogSendPage.Caption.ButtonHistory": "History",
    "DialogReceivePage.Caption.LabelFrom": "From:",
    "DialogReceivePage.Caption.ButtonReceive": "Reply",
    "DialogReceivePage.Caption.ButtonClose": "Close",
    "DialogReceivePage.Caption.ButtonNext": "Next",
    "DialogReceivePage.Caption.ButtonHistory": "History",
    "DialogUserInfo.General.Title": "Information on %s",
    "DialogUserInfo.General.LabelNickname": "Nickname",
    "DialogUserInfo.General.LabelFirstName": "First name",
    "DialogUserInfo.General.LabelLastName": "Last name",
    "DialogUserInfo.General.LabelCountry": "Country",
    "DialogUserInfo.General.ButtonClose": "Done",
    "DialogUserInfo.General.LabelMailObra": "Send an e-mail",
    "DialogSendFile.FileTitle": "Send a file",
    "DialogSendFile.FileLabelTo": "To: %s",
    "DialogSendFile.ButtonSend": "Send",
    "DialogSendFile.ButtonCancel": "Cancel",
    "DialogSendFile.NoIP": "Your address is not known yet: the file cannot be sent.",
    "DialogSendFile.FileOpenError": "The file cannot be opened.",
    "DialogSendFile.FileTooLarge": "Files of 4 GB or more cannot be sent.",
    "DialogSendFile.FileRefused": "Your friend refused the file.",
    "DialogSendFile.FileReadError": "The file could not be read.",
    "DialogSendFile.FileConnectionFailed": "The connection to your friend failed.",
    "DialogSendFile.FileAborted": "Your friend stopped the transfer.",
    "DialogSendFile.FileDone": "The file was delivered.",
    "DialogSendFile.FileAbortConfirmation": "Stop sending the file?",
    "DialogReceiveFile.FileTitle": "Receive a file",
    "DialogReceiveFile.FileLabelFrom": "%s from %s",
    "DialogReceiveFile.ButtonCancel": "Cancel",
    "DialogReceiveFile.FileQuestionAccept": "%s offers you %s (%u KB). Accept it?",
    "DialogReceiveFile.FileTaken": "That name is taken; the file will be saved as %s.",
    "DialogReceiveFile.FileWriteError": "The file could not be written.",
    "DialogReceiveFile.FileConnectionFailed": "The connection to your friend failed.",
    "DialogReceiveFile.FileAborted": "Your friend stopped the transfer.",
    "DialogReceiveFile.FileDone": "The file has arrived.",
    "DialogReceiveFile.FileAbortConfirmation": "Stop receiving the file?",
    "DialogSimpleChat.General.Title": "Chat %d",
    "DialogSimpleChat.General.FriendRefused": "%s does not want to chat.",
    "DialogSimpleChat.General.UserHasEnteredTheRoom": "%s has come in.",
    "DialogSimpleChat.General.UserHasExitedTheRoom": "%s has left.",
    "DialogSimpleChat.General.IRCError": "The chat connection was lost.",
    "DialogSimpleChat.General.CommandDisabled": "Chat is not available.",
    "DialogSimpleChat.Error.ComFailed": "The chat component could not be started.",
    "DialogSimpleChat.General.SaveHistory": "Save this conversation?",
    "DialogSimpleChat.General.FriendsListColumnHeader": "Here",
    "DialogSimpleChat.General.SaveFailed": "The conversation could not be saved to %s.",
    "AppName": "Friends List",
    "DialogFriends.FriendsMenu.MenuFriendsTitle": "Friend",
    "DialogFriends.FriendsMenu.MenuFriendsIncomingEvent": "Open the next event",
    "DialogFriends.FriendsMenu.MenuFriendsSendPage": "Send a page",
    "DialogFriends.FriendsMenu.MenuFriendsChatRequest": "Chat",
    "DialogFriends.FriendsMenu.MenuFriendsNewChatRequest": "New chat",
    "DialogFriends.FriendsMenu.MenuFriendsChatSessionItem": "Invite into chat %d",
    "DialogFriends.FriendsMenu.MenuFriendsSendFile": "Send a file",
    "DialogFriends.FriendsMenu.MenuFriendsSendEmail": "Send an e-mail",
    "DialogFriends.FriendsMenu.MenuFriendsJoinGame": "Join the game",
    "DialogFriends.FriendsMenu.MenuFriendsUserInfo": "Information",
    "DialogFriends.FriendsMenu.MenuFriendsUserHistory": "History",
    "DialogFriends.FriendsMenu.MenuFriendsUserOptions": "Options",
    "DialogFriends.FriendsMenu.MenuFriendsUserOptionsAcceptPages": "Accept pages",
    "DialogFriends.FriendsMenu.MenuFriendsUserOptionsAcceptFiles": "Accept files",
    "DialogFriends.FriendsMenu.MenuFriendsUserOptionsAutoFiles": "Accept files without asking",
    "DialogFriends.FriendsMenu.MenuFriendsUserOptionsInvisible": "Appear invisible",
    "DialogFriends.FriendsMenu.MenuFriendsUserOptionsAway": "Appear away",
    "DialogFriends.FriendsMenu.MenuFriendsAddToFriends": "Add to my friends",
    "DialogFriends.FriendsMenu.MenuFriendsAddToNewGroup": "Move to a group",
    "DialogFriends.FriendsMenu.MenuFriendsRemoveUser": "Remove",
    "DialogFriends.FriendGroupMenu.MenuGroupsSendPage": "Page the group",
    "DialogFriends.FriendGroupMenu.MenuGroupsRenameGroup": "Rename the group",
    "DialogFriends.FriendGroupMenu.MenuGroupsRemoveGroup": "Remove the group",
    "DialogFriends.FriendGroupMenu.MenuGroupsSortUsers": "Sort friends",
    "DialogFriends.FriendGroupMenu.MenuGroupsSortUsersByName": "By name",
    "DialogFriends.FriendGroupMenu.MenuGroupsSortUsersByStatus": "By status",
    "DialogFriends.UserMenu.MenuUserTitleChangeStatus": "Change status",
    "DialogFriends.UserMenu.MenuUserMyInfos": "My information",
    "DialogFriends.General.PageConfirm": "%s is %s. Page anyway?",
    "DialogFriends.General.PageConfirmMultiple": "A friend is %s. Page anyway?",
    "DialogFriends.General.ChatConfirm": "%s is %s. Ask to chat anyway?",
    "DialogFriends.General.ChatConfirmMultiple": "A friend is %s. Ask to chat anyway?",
    "DialogSendFile.FileConfirm": "%s is %s. Send the file anyway?",
    "DialogSendFile.FileConfirmMultiple": "A friend is %s. Send the file anyway?",
    "DialogFriends.General.GettingFriendGameInfo": "Looking up your friend's game...",
    "DialogFriends.General.GettingFriendGameInfoFail": "Your friend's game could not be found.",
    "DialogFriends.General.RemoveUserConfirm": "Remove %s from your friends?",
    "DialogFriends.General.RemoveMultipleUserConfirm": "Remove the selected friends?",
    "DialogFriends.General.RemoveGroupConfirm": "Remove the group %s and its friends?",
    "DialogFriends.Error.EditGroupNameDuplicate": "There is a group of that name already.",
    "DialogFriends.General.CommandLineAddConfirm": "Another program asks to add %s to your friends, in %s. Add them?",
    "DialogFriends.General.CommandLineChatConfirm": "Another program asks to invite %s to a chat. Invite them?",
    "DialogAddFriends.General.Title": "Find friends",
    "DialogAddFriends.General.LabelNickname": "Nickname",
    "DialogAddFriends.General.LabelName": "First name",
    "DialogAddFriends.General.LabelLastname": "Last name",
    "DialogAddFriends.General.LabelCountry": "Country",
    "DialogAddFriends.General.LabelEmail": "E-mail",
    "DialogAddFriends.General.ListColumnHeader": "Player",
    "DialogAddFriends.General.ListColumnHeaderStatus": "Status",
    "DialogAddFriends.General.ButtonSearch": "Search",
    "DialogAddFriends.ToolTips.ButtonAddToolTip": "Add the selected players as friends",
    "DialogAddFriends.ToolTips.ButtonInfoToolTip": "Show the player's information",
    "DialogAddFriends.ToolTips.ButtonHelpToolTip": "Help",
    "DialogAddFriends.ToolTips.ButtonMinimizeToolTip": "Minimise",
    "DialogAddFriends.ToolTips.ButtonCloseToolTip": "Close",
    "DialogAddFriends.ToolTips.ButtonExitToolTip": "Close",
    "DialogAddFriends.ToolTips.ButtonSearchToolTip": "Search the directory",
    "DialogAddFriends.General.ButtonAdd": "Add",
    "DialogAddFriends.General.ButtonInfo": "Information",
    "DialogAddFriends.General.ButtonClose": "Close",
    "DialogAddFriends.General.SearchFail": "No player found",
    "DialogAddFriends.General.MoreThan20Items": "More than 20 players: narrow the search",
    "DialogAddFriends.General.Searching": "Searching the directory...",
    "DialogAddFriends.AddFriendMenu.MenuAddFriendsInfo": "Information",
    "DialogAddFriends.AddFriendMenu.MenuAddFriendsAddToFriends": "Add to my friends",
    "Countries.NumberOfCountries": "4",
    "Countries.Country0": "US,United States",
    "Countries.Country1": "FR,France",
    "Countries.Country2": "DE,Germany",
    "Countries.Country3": "Nowhere",
}
for mood in MOODS:
    TEXTS["DialogFriends.UserMenu.MenuUserMood" + mood] = split_words(mood)
for key, text in STATUSES.items():
    TEXTS["DialogFriends.UserMenu.MenuUserStatus" + key] = text
# The chat window's participant menu.
TEXTS.update({
    "DialogSimpleChat.ChatMenu.MenuChatSendPage": "Send a page",
    "DialogSimpleChat.ChatMenu.MenuChatRequest": "Invite to a chat",
    "DialogSimpleChat.ChatMenu.MenuChatNewChatRequest": "A new chat",
    "DialogSimpleChat.ChatMenu.MenuChatSessionItem": "Chat %d",
    "DialogSimpleChat.ChatMenu.MenuChatSendFile": "Send a file",
    "DialogSimpleChat.ChatMenu.MenuChatSendEmail": "Send an e-mail",
    "DialogSimpleChat.ChatMenu.MenuChatUserInfo": "User information",
    "DialogSimpleChat.ChatMenu.MenuChatAddToFriends": "Add to my friends",
})


def xml_escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def language_file():
    tree = {}
    for key, text in TEXTS.items():
        parts = key.split(".")
        node = tree
        for p in parts[:-1]:
            node = node.setdefault(p, {})
        node[parts[-1]] = text

    def write(node, depth):
        out = ""
        pad = "  " * depth
        for name in sorted(node):
            value = node[name]
            if isinstance(value, dict):
                out += f'{pad}<section id="{name}">\n' + write(value, depth + 1) + f"{pad}</section>\n"
            else:
                out += f'{pad}<entry id="{name}"><en>{xml_escape(value)}</en></entry>\n'
        return out

    return ('<?xml version="1.0" encoding="utf-8"?>\n'
            "<!-- The friends plug-in's texts in English, by dotted key. -->\n"
            "<languagefile>\n  <enumlang>\n    <lang code=\"en\">English</lang>\n  </enumlang>\n"
            "  <stringtable>\n" + write(tree, 2) + "  </stringtable>\n</languagefile>\n")


TILE = 16
# Tile sheet rows: 0 sheet top, 1 sheet middle, 2 sheet bottom, 3 option top,
# 4 page bottom; columns 0-3 icons (3022 sound button and templates).
TILE_COLOURS = [(52, 64, 96), (36, 44, 68), (52, 64, 96), (80, 96, 140), (64, 76, 110)]


# The icon sheet of the friends window (16 by 16 tiles, magenta
# transparent): row 0 the statuses by the columns below, rows 1 to 4 the
# moods (12 a row), row 5 the groups (open, closed, with news) and the game
# overlays.
STATUS_TILES = [("unknown", (128, 128, 128)), ("online", (40, 200, 60)), ("brb", (230, 200, 40)),
                ("away", (230, 140, 30)), ("pager", (60, 120, 240)), ("chat", (150, 80, 230)),
                ("file", (40, 190, 200)), ("systempage", (220, 40, 40)), ("offline", (90, 90, 90)),
                ("invisible", (200, 200, 220)), ("coreonline", (120, 220, 120)), ("gamestart", (250, 250, 250))]
GROUP_TILES = ["img_group_expand", "img_group_collapsed", "img_group_incoming", "img_status_gameopen",
               "img_status_gameclosed"]
ALL_MOODS = ["None"] + MOODS


def icon_entries():
    out = ""
    for column, (name, _) in enumerate(STATUS_TILES):
        out += f'    <entry key="tiling.img_status_{name}" source="FriendsIcons.bmp" column="{column}" row="0" cx="16" cy="16"/>\n'
    for i, mood in enumerate(ALL_MOODS):
        out += (f'    <entry key="tiling.img_mood_{mood.lower()}" source="FriendsIcons.bmp" column="{i % 12}" '
                f'row="{1 + i // 12}" cx="16" cy="16"/>\n')
    for column, name in enumerate(GROUP_TILES):
        out += f'    <entry key="tiling.{name}" source="FriendsIcons.bmp" column="{column}" row="5" cx="16" cy="16"/>\n'
    return out


def icon_sheet():
    width, height = 16 * 12, 16 * 6

    def pixel(x, y):
        column, row, ix, iy = x // 16, y // 16, x % 16, y % 16
        if row == 0:
            if column >= len(STATUS_TILES) or (ix - 7.5) ** 2 + (iy - 7.5) ** 2 > 30:
                return (255, 0, 255)
            return STATUS_TILES[column][1]
        if row <= 4:
            i = (row - 1) * 12 + column
            if i >= len(ALL_MOODS) or i == 0 or not (3 <= ix <= 12 and 3 <= iy <= 12):
                return (255, 0, 255)
            return ((i * 53) % 200 + 40, (i * 97) % 200 + 40, (i * 31) % 200 + 40)
        if column == 0 and 3 <= iy <= 11 and abs(ix - 8) <= (11 - iy) // 2 + 0:
            return (240, 230, 200)
        if column in (1, 2) and 3 <= ix <= 11 and abs(iy - 8) <= (11 - ix) // 2:
            return (240, 230, 200) if column == 1 else (255, 150, 40)
        if column == 3 and ix >= 10 and iy >= 10:
            return (40, 220, 40)
        if column == 4 and ix >= 10 and iy >= 10:
            return (220, 40, 40)
        return (255, 0, 255)

    return bmp(width, height, pixel)


# The menus' icon strip (16 by 16 tiles, 12 columns by 7 rows, magenta
# transparent): each tile a small square of its own colour with a darker
# rim, so that every "{column,row}" of the menus shows a distinct icon.
def menu_icons():
    width, height = 16 * 12, 16 * 7

    def pixel(x, y):
        column, row, ix, iy = x // 16, y // 16, x % 16, y % 16
        if not (2 <= ix <= 13 and 2 <= iy <= 13):
            return (255, 0, 255)
        i = row * 12 + column
        r, g, b = ((i * 71) % 180 + 60, (i * 113) % 180 + 60, (i * 37) % 180 + 60)
        if ix in (2, 13) or iy in (2, 13):
            return (r // 2, g // 2, b // 2)
        return (r, g, b)

    return bmp(width, height, pixel)


# The friend card's button sheet (20 by 20 tiles in one row, magenta
# transparent): send page (a sheet with lines), chat request (a speech
# bubble), send file (an arrow up over a tray), user information (an "i").
CARD_BUTTON = 20


def card_buttons():
    width, height = CARD_BUTTON * 4, CARD_BUTTON

    def pixel(x, y):
        column, ix, iy = x // CARD_BUTTON, x % CARD_BUTTON, y
        rim = (60, 70, 90)
        if not (1 <= ix <= 18 and 1 <= iy <= 18):
            return (255, 0, 255)
        if ix in (1, 18) or iy in (1, 18):
            return rim
        face = (236, 240, 248)
        if column == 0 and 5 <= ix <= 14 and 4 <= iy <= 15:
            return (40, 60, 120) if iy in (7, 10, 13) and 7 <= ix <= 12 else (255, 255, 255)
        if column == 1:
            if (ix - 9.5) ** 2 / 36 + (iy - 8) ** 2 / 16 <= 1 or (6 <= ix <= 8 and 11 <= iy <= 15 and ix - 6 <= 15 - iy):
                return (250, 210, 60)
        if column == 2:
            if 4 <= ix <= 15 and 14 <= iy <= 15:
                return (40, 140, 60)
            if 8 <= ix <= 11 and 7 <= iy <= 12 or 4 <= iy <= 7 and abs(ix - 9.5) <= iy - 3:
                return (40, 170, 70)
        if column == 3:
            if (ix - 9.5) ** 2 + (iy - 9.5) ** 2 <= 42:
                if 9 <= ix <= 10 and (iy in (5, 6) or 8 <= iy <= 14):
                    return (255, 255, 255)
                return (50, 90, 200)
        return face

    return bmp(width, height, pixel)


# The file windows' progress picture: a bar from blue to green, drawn as far
# as the transfer has come.
PROGRESS = (252, 10)


def progress_picture():
    width, height = PROGRESS

    def pixel(x, y):
        if y in (0, height - 1):
            return (30, 60, 110)
        t = x / (width - 1)
        return (int(40 + 20 * t), int(110 + 110 * t), int(220 - 140 * t))

    return bmp(width, height, pixel)


def layout_file():
    tiles = ""
    return f"""<?xml version="1.0" encoding="utf-8"?>
<!-- The friends plug-in's widget layout: one section per skinned window (see Limner/CXMLControl.h). -->
<limner>
  <dialog id="220">
    <entry key="color.background">242C44</entry>
    <entry key="tiling.tilesize" cx="{TILE * 15}" cy="{TILE}"/>
    <entry key="tiling.tileimage">FriendsTiles.bmp</entry>
    <entry key="tiling.top" source="FriendsTiles.bmp" column="0" row="0" cx="{TILE * 15}" cy="{TILE}"/>
    <entry key="tiling.middle" source="FriendsTiles.bmp" column="0" row="1" cx="{TILE * 15}" cy="{TILE}"/>
    <entry key="tiling.bottom" source="FriendsTiles.bmp" column="0" row="2" cx="{TILE * 15}" cy="{TILE}"/>
    <entry key="tiling.optiontop" source="FriendsTiles.bmp" column="0" row="3" cx="{TILE * 15}" cy="{TILE}"/>
    <entry key="tiling.pagebottom" source="FriendsTiles.bmp" column="0" row="4" cx="{TILE * 15}" cy="{TILE}"/>
    <entry key="color.text_incomingevent">2060C0</entry>
    <entry key="color.text_outgoingevent">C04020</entry>
    <entry key="color.text_noevent">808080</entry>
  </dialog>
  <dialog id="201">
    <entry key="tiling.treetilesize" cx="16" cy="16"/>
    <entry key="tiling.treeimage">FriendsIcons.bmp</entry>
    <entry key="tiling.moodstatustilesize" cx="16" cy="16"/>
    <entry key="tiling.moodstatusimages">FriendsIcons.bmp</entry>
    <entry key="color.childbackground">1C2438</entry>
    <entry key="color.offline">8890A0</entry>
    <entry key="color.text">E8ECF4</entry>
    <entry key="private.treedeltay">30</entry>
{icon_entries()}  </dialog>
  <dialog id="3019">
    <entry key="color.background">F0F0F0</entry>
  </dialog>
  <dialog id="3020">
    <entry key="color.background">F0F0F0</entry>
  </dialog>
  <dialog id="3021">
    <entry key="color.background">F0F0F0</entry>
  </dialog>
  <dialog id="3041">
    <entry key="color.background">F0F0F0</entry>
  </dialog>
  <dialog id="270">
    <entry key="image.progress">Progress.bmp</entry>
    <entry key="config.progress_position" x="9" y="96"/>
  </dialog>
  <dialog id="3000">
    <entry key="image.progress">Progress.bmp</entry>
    <entry key="config.progress_position" x="9" y="74"/>
  </dialog>
  <dialog id="3026">
    <entry key="tiling.tilesize" cx="{CARD_BUTTON}" cy="{CARD_BUTTON}"/>
    <entry key="tiling.tileimage">CardButtons.bmp</entry>
    <entry key="tiling.sendpage" source="CardButtons.bmp" column="0" row="0" cx="{CARD_BUTTON}" cy="{CARD_BUTTON}"/>
    <entry key="tiling.chatrequest" source="CardButtons.bmp" column="1" row="0" cx="{CARD_BUTTON}" cy="{CARD_BUTTON}"/>
    <entry key="tiling.sendfile" source="CardButtons.bmp" column="2" row="0" cx="{CARD_BUTTON}" cy="{CARD_BUTTON}"/>
    <entry key="tiling.userinfo" source="CardButtons.bmp" column="3" row="0" cx="{CARD_BUTTON}" cy="{CARD_BUTTON}"/>
  </dialog>
  <menu id="0">
    <entry key="image.icons">MenuIcons.bmp</entry>
    <entry key="size.icon" cx="16" cy="16"/>
    <entry key="color.text">1C2438</entry>
    <entry key="color.background">F4F4F8</entry>
    <entry key="color.highlight">3C5A96</entry>
    <entry key="color.highlighttext">FFFFFF</entry>
  </menu>
{tiles}</limner>
"""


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


def tile_sheet():
    width, height = TILE * 15, TILE * len(TILE_COLOURS)  # as wide as the history window

    def pixel(x, y):
        row = y // TILE
        # Rounded corners of the top and bottom tiles are magenta (cut from the window's shape).
        iy = y % TILE
        corner = (row in (0, 3) and iy < 3 or row in (2, 4) and iy >= TILE - 3) and (x < 3 or x >= width - 3)
        if corner:
            return (255, 0, 255)
        r, g, b = TILE_COLOURS[row]
        if row == 1 and x % 24 == 0:
            return (r + 20, g + 20, b + 20)
        return (r, g, b)

    return bmp(width, height, pixel)


def text(data):
    raw = data.encode("latin-1")
    if len(raw) < 255:
        return bytes([len(raw)]) + raw
    if len(raw) < 0xFFFE:
        return b"\xff" + struct.pack("<H", len(raw)) + raw
    return b"\xff\xff\xff" + struct.pack("<I", len(raw)) + raw


def history(records):
    out = text("ListCtrl - StoreObject") + struct.pack("<i", len(records))
    for rid, when, direction, kind, friend, body in records:
        out += struct.pack("<iIII", rid, when, direction, kind) + text(friend) + text(body)
    return out


SAMPLE_HISTORY = [
    (1, 1016821805, 0, 31, "bob", "Are you coming to the match tonight?"),
    (2, 1016821925, 1, 57, "bob", "Yes, at nine. Keep a place for me."),
    (3, 1016822105, 0, 8, "bob", "map_pack.zip (48213 bytes)"),
]


# The event sounds: each a few notes (frequency in Hz, length in ms), so that a
# person tells the events apart and a test finds each note's pitch.
SOUNDS = {
    "TqFriends_IncomingPage": [(880, 120), (1175, 160)],
    "TqFriends_IncomingSystem": [(660, 300)],
    "TqFriends_IncomingChat": [(988, 100), (0, 60), (988, 100)],
    "TqFriends_IncomingFile": [(523, 120), (784, 180)],
    "TqFriends_UserOnline": [(784, 200)],
}
SOUND_RATE = 22050


def wave_file(notes):
    """A mono 16-bit PCM wave: each note a sine at half the full level with
    5 ms ramps at both ends (no clicks); a frequency of 0 is a pause."""
    samples = []
    ramp = SOUND_RATE * 5 // 1000
    for freq, ms in notes:
        count = SOUND_RATE * ms // 1000
        for i in range(count):
            level = min(1.0, i / ramp, (count - 1 - i) / ramp)
            value = 0.5 * level * math.sin(2 * math.pi * freq * i / SOUND_RATE) if freq else 0.0
            samples.append(int(round(value * 32767)))
    data = struct.pack("<%dh" % len(samples), *samples)
    fmt = struct.pack("<HHIIHH", 1, 1, SOUND_RATE, SOUND_RATE * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    repo = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "..")
    folder = os.path.join(repo, "Plugins", "FriendsPlugin", "sample")
    os.makedirs(os.path.join(folder, "images"), exist_ok=True)
    os.makedirs(os.path.join(folder, "Sounds"), exist_ok=True)
    for name, notes in SOUNDS.items():
        with open(os.path.join(folder, "Sounds", name + ".wav"), "wb") as f:
            f.write(wave_file(notes))
    with open(os.path.join(folder, "FriendsList.xml"), "w", encoding="utf-8", newline="\n") as f:
        f.write(layout_file())
    with open(os.path.join(folder, "friends_english.xml"), "w", encoding="utf-8", newline="\n") as f:
        f.write(language_file())
    with open(os.path.join(folder, "images", "FriendsTiles.bmp"), "wb") as f:
        f.write(tile_sheet())
    with open(os.path.join(folder, "images", "FriendsIcons.bmp"), "wb") as f:
        f.write(icon_sheet())
    with open(os.path.join(folder, "images", "MenuIcons.bmp"), "wb") as f:
        f.write(menu_icons())
    with open(os.path.join(folder, "images", "CardButtons.bmp"), "wb") as f:
        f.write(card_buttons())
    with open(os.path.join(folder, "images", "Progress.bmp"), "wb") as f:
        f.write(progress_picture())
    with open(os.path.join(folder, "alice%bob.his"), "wb") as f:
        f.write(history(SAMPLE_HISTORY))


if __name__ == "__main__":
    main()
