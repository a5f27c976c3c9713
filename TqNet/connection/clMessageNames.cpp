#include "connection/clMessage.h"

#include <cstdio>
#include <cstring>

namespace {

struct Name {
    uint16_t number;
    const char* text;
};

constexpr Name kTqNames[] = {
    {1, "NEWUSERREQUEST"}, {2, "CONNECTIONREQUEST"}, {3, "PLAYERNEW"}, {4, "DISCONNECTION"},
    {5, "PLAYERREMOVED"}, {7, "NEWS"}, {8, "SEARCHPLAYER"}, {9, "REMOVEACCOUNT"}, {11, "SERVERSLIST"},
    {13, "SESSIONLIST"}, {15, "PLAYERLIST"}, {16, "GETGROUPINFO"}, {17, "GROUPINFO"}, {18, "GETPLAYERINFO"},
    {19, "PLAYERINFO"}, {20, "CHATALL"}, {21, "CHATLIST"}, {22, "CHATSESSION"}, {24, "CHAT"},
    {26, "CREATESESSION"}, {27, "SESSIONNEW"}, {28, "JOINSESSION"}, {31, "JOINNEW"}, {32, "LEAVESESSION"},
    {33, "JOINLEAVE"}, {34, "SESSIONREMOVE"}, {38, "TqSUCCESS"}, {39, "TqFAIL"}, {40, "BEGINGAME"},
    {45, "UPDATEPLAYERINFO"}, {48, "MASTERCHANGED"}, {51, "UPDATESESSIONSTATE"}, {52, "URGENTMESSAGE"},
    {54, "NEWWAITMODULE"}, {55, "KILLMODULE"}, {58, "STILLALIVE"}, {59, "PING"}, {60, "PLAYERKICK"},
    {61, "PLAYERMUTE"}, {62, "ALLOWGAME"}, {63, "FORBIDGAME"}, {64, "GAMELIST"}, {65, "UPDATEADVERTISMEMENTS"},
    {66, "UPDATENEWS"}, {67, "VERSIONLIST"}, {68, "UPDATEVERSIONS"}, {70, "UPDATEDISTANTROUTERS"},
    {71, "ADMINLOGIN"}, {72, "STAT_PLAYER"}, {73, "STAT_GAME"}, {74, "UPDATEFRIEND"}, {75, "ADDFRIEND"},
    {76, "DELFRIEND"}, {77, "LOGINWAITMODULE"}, {78, "LOGINFRIENDS"}, {79, "ADDIGNOREFRIEND"},
    {80, "DELIGNOREFRIEND"}, {81, "STATUSCHANGE"}, {82, "JOINARENA"}, {83, "LEAVEARENA"}, {84, "IGNORELIST"},
    {85, "IGNOREFRIEND"}, {86, "GETARENA"}, {87, "GETSESSION"}, {88, "PAGEPLAYER"}, {89, "FRIENDLIST"},
    {90, "PEERMSG"}, {91, "PEERPLAYER"}, {92, "DISCONNECTFRIENDS"}, {93, "JOINWAITMODULE"}, {94, "LOGINSESSION"},
    {95, "DISCONNECTSESSION"}, {96, "PLAYERDISCONNECT"}, {97, "ADVERTISEMENT"}, {98, "MODIFYUSER"},
    {99, "STARTGAME"}, {100, "CHANGEVERSION"}, {101, "PAGER"}, {102, "LOGIN"}, {103, "PHOTO"},
    {104, "LOGINARENA"}, {106, "SQLCREATE"}, {107, "SQLSELECT"}, {108, "SQLDELETE"}, {109, "SQLSET"},
    {110, "SQLSTAT"}, {111, "SQLQUERY"}, {127, "ROUTEURLIST"}, {131, "DISTANCEVECTOR"}, {132, "WRAPPEDMESSAGE"},
    {133, "CHANGEFRIEND"}, {134, "NEWRELFRIEND"}, {135, "DELRELFRIEND"}, {136, "NEWIGNOREFRIEND"},
    {137, "DELETEIGNOREFRIEND"}, {138, "ARENACONNECTION"}, {139, "ARENADISCONNECTION"}, {140, "ARENAWAITMODULE"},
    {141, "ARENANEW"}, {143, "NEWBASICGROUP"}, {144, "ARENAREMOVED"}, {145, "DELETEBASICGROUP"},
    {146, "SESSIONSBEGIN"}, {148, "GROUPDATA"}, {151, "ARENA_MESSAGE"}, {157, "ARENALISTREQUEST"},
    {158, "ROUTERPLAYERNEW"}, {159, "BASEGROUPREQUEST"}, {166, "UPDATEPLAYERPING"}, {169, "UPDATEGROUPSIZE"},
    {179, "SLEEP"}, {180, "WAKEUP"}, {181, "SYSTEMPAGE"}, {189, "SESSIONOPEN"}, {190, "SESSIONCLOSE"},
    {192, "LOGINCLANMANAGER"}, {193, "DISCONNECTCLANMANAGER"}, {194, "CLANMANAGERPAGE"},
    {195, "UPDATECLANPLAYER"}, {196, "PLAYERCLANS"}, {199, "GETPERSISTANTGROUPINFO"}, {202, "UPDATEGROUPPING"},
    {203, "DEFERREDGAMESTARTED"}, {205, "BEGINCLIENTHOSTGAME"}, {209, "LOBBY_MSG"}, {210, "LOBBYSERVERLOGIN"},
    {211, "SETGROUPSZDATA"}, {212, "GROUPSZDATA"},
};

constexpr Name kLobbyNames[] = {
    {3, "LB_LOBBYSERVERJOIN"}, {5, "LB_SLEEP"}, {6, "LB_WAKEUP"}, {8, "LB_GROUPLEAVE"}, {11, "LB_LOBBYCREATE"},
    {12, "LB_ROOMCREATE"}, {15, "LB_GAMESTART"}, {16, "LB_MATCHFINISHED"}, {17, "LB_MATCHSTART"},
    {19, "LB_LOBBYSRVREMOVED"}, {20, "LB_LOBBYSRVNEW"}, {21, "LB_LOBBYLOGIN"}, {23, "LB_LOBBYJOIN"},
    {24, "LB_ROOMJOIN"}, {27, "LB_MASTERNEW"}, {30, "LB_MATCHRESULTS"}, {31, "LB_UPDATEGROUPSETTINGS"},
    {32, "LB_UPDATEPING"}, {33, "LB_GAMEREADY"}, {34, "LB_GAMECONNECTED"}, {35, "LB_GAMEFINISHED"},
    {36, "LB_PLAYERBAN"}, {37, "LB_GETPLAYERBANNEDLIST"}, {38, "TqSUCCESS"}, {39, "TqFAIL"},
    {40, "LB_PLAYERUNBAN"}, {41, "LB_GAMEUPDATEINFO"}, {50, "LB_MEMBERGROUPJOIN"}, {51, "LB_MEMBERGROUPLEAVE"},
    {52, "LB_GROUPREMOVED"}, {53, "LB_GROUPINFO"}, {54, "LB_GROUPNEW"}, {55, "LB_GROUPREMOVE"},
    {56, "LB_GAMESTARTED"}, {57, "LB_GROUPCONFIGUPDATE"}, {59, "LB_MASTERCHANGE"}, {62, "LB_MATCHSTARTED"},
    {64, "LB_PLAYERBANNEDLIST"}, {65, "LB_MATCHREADY"}, {101, "LB_URGENTMESSAGE"}, {102, "LB_CONNECTIONREQUEST"},
    {103, "LB_MEMBERNEW"}, {104, "LB_MEMBERREMOVE"}, {105, "LB_NEWWAITMODULE"}, {150, "LB_GMLOGIN"},
    {151, "LB_GMMEMBERSLIST"}, {152, "LB_GMMEMBERNEW"}, {153, "LB_GMMEMBERREMOVE"}, {154, "LB_GMMASTERCHANGE"},
    {155, "LB_GMUPDATEGROUPSETTINGS"},
};

template <size_t N>
const char* Find(const Name (&table)[N], unsigned number)
{
    for (const Name& n : table)
        if (n.number == number) return n.text;
    return nullptr;
}

void Write(const char* name, int number, char* out)
{
    if (name) std::strcpy(out, name);
    else std::snprintf(out, 25, "%d", number);
}

} // namespace

const char* FindTqMessageName(uint8_t number) { return Find(kTqNames, number); }
const char* FindLobbyMessageName(uint16_t number) { return Find(kLobbyNames, number); }

void GetTqMessageName(int number, char* out) { Write(FindTqMessageName(uint8_t(number)), number, out); }
void GetLobbyMessageName(int number, char* out) { Write(FindLobbyMessageName(uint16_t(number)), number, out); }

void GetGameSendModeName(int mode, char* out)
{
    static constexpr Name kModes[] = {{1, "SENDTOOTHERPLAYERS"}, {2, "SENDTOPLAYERGROUP"}, {3, "SENDTOPLAYER"},
                                      {4, "SENDTOSERVER"},       {5, "SENDTOALLPLAYERS"}};
    Write(mode >= 0 ? Find(kModes, unsigned(mode)) : nullptr, mode, out);
}

void GetGameEventName(const clGameMessage& message, char* out)
{
    static constexpr Name kEvents[] = {{239, "EVENT_PLAYERINFOS"}, {240, "EVENT_SERVERTIME"}, {241, "EVENT_NEWMASTER"},
                                       {242, "EVENT_PLAYERLEFT"},  {243, "EVENT_NEWPLAYER"},  {249, "EVENT_OWNID"},
                                       {250, "EVENT_REGISTER"}};
    // An empty payload has no event byte: it prints as 0.
    const int event = message.m_length ? message.m_payload[0] : 0;
    Write(Find(kEvents, unsigned(event)), event, out);
}
