// HvGameDirectories: the table of the game's folders, all built from one root
// (the game folder) at start-up, plus the current save and replay folders that
// a campaign or a quick mission moves to its own mod folder.
//
// Rules:
// - Every folder except root is root followed by a fixed suffix; SetRoot drops
//   one trailing backslash first, so "C:\game\" and "C:\game" give the same table.
// - The current folders start as copies of saveFolder and replayFolder; only they
//   change later (callers assign them directly).
// - Paths keep the Windows form; the path mapper turns them into host paths.
// Owned by the game-state manager from its initialisation to its destruction.
#pragma once

#include "foundation/HvString.h"

// Creates every folder of the path up to its last backslash (the text after it
// is not created). False for an empty path and for a relative path without a
// drive; an absolute path ("\x\y\" or a host path "/x/y/") needs no drive.
// True when every folder exists afterwards.
bool CreateDirectoryPath(const HvString& path);

class HvGameDirectories {
public:
    // Used only when the working folder cannot be determined.
    static constexpr const char* kDefaultRoot = "C:\\Kelvra";

    HvGameDirectories();
    virtual ~HvGameDirectories();
    virtual void SetRoot(const HvString& path);

    // SetRoot(working folder), or the default root with two log lines when the
    // system cannot tell the working folder.
    void InitFromWorkingFolder();

    HvString root;
    HvString actorFolder;
    HvString characterFolder;
    HvString mapFolder;
    HvString motionFolder;
    HvString missionFolder;
    HvString musicFolder;
    HvString modSoundFolder;
    HvString replayFolder;
    HvString saveFolder;
    HvString currentReplayFolder;
    HvString currentSaveFolder;
    HvString modelFolder;
    HvString texturesFolder;
    HvString shellArtFolder;
    HvString shellFontsFolder;

protected:
    // The working folder in Windows form; empty when it cannot be had.
    virtual HvString QueryWorkingFolder(HvString& error) const;
};
