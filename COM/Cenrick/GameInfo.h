// GameInfo: the catalogue's record of one game, filled field by field by the
// configuration component for callers in the same process (field order and
// types are shared with them). Value semantics: assignment copies every
// field, the room types element by element.
//
// Game types: -1 unset, 0 DirectPlay lobby launch, 1 the service's own game
// link, 2 another maker's executable, 3 hybrid executable started from a
// command-line template, 4 web based. Status bits: 1 the installation was
// looked for, 2 it was found (0 never examined, 1 not found, 3 found).
#pragma once

#include "com/Com.h"
#include "mfc/CString.h"
#include "mfc/Collections.h"

using GameRoomTypes = CArray<DWORD, DWORD>;
// Game id to key name.
using GameList = CMap<LONG, LONG, CString, const CString&>;

class GameInfo {
public:
    GameInfo() = default;
    GameInfo(const GameInfo& other) { *this = other; }
    GameInfo& operator=(const GameInfo& other);
    virtual ~GameInfo() = default;

    CString prettyName;
    CString keyName;
    CString category;
    CString exeName;
    LONG gameType = -1;
    LONG arenaMode = -1;
    CString linkVersion;
    CString commandLine;
    CString largeIconFile;
    LONG largeIcon[2] = {0, 0};
    CString smallIconFile;
    LONG smallIcon[2] = {0, 0};
    GUID directPlayGuid = {};
    CString version;
    LONG id = 0;
    LONG parentId = 0;
    LONG minPlayers = 0;
    LONG maxPlayers = 0;
    GameRoomTypes roomTypes;
    DWORD status = 0;
};

inline GameInfo& GameInfo::operator=(const GameInfo& o)
{
    if (this == &o) return *this;
    prettyName = o.prettyName;
    keyName = o.keyName;
    category = o.category;
    exeName = o.exeName;
    gameType = o.gameType;
    arenaMode = o.arenaMode;
    linkVersion = o.linkVersion;
    commandLine = o.commandLine;
    largeIconFile = o.largeIconFile;
    largeIcon[0] = o.largeIcon[0];
    largeIcon[1] = o.largeIcon[1];
    smallIconFile = o.smallIconFile;
    smallIcon[0] = o.smallIcon[0];
    smallIcon[1] = o.smallIcon[1];
    directPlayGuid = o.directPlayGuid;
    version = o.version;
    id = o.id;
    parentId = o.parentId;
    minPlayers = o.minPlayers;
    maxPlayers = o.maxPlayers;
    roomTypes.RemoveAll();
    for (INT_PTR i = 0; i < o.roomTypes.GetSize(); ++i) roomTypes.Add(o.roomTypes[i]);
    status = o.status;
    return *this;
}
