#include "Mirrendel/RoomRules.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>

namespace mirrendel {

namespace {

const std::map<int32_t, const char*>& SessionReasons()
{
    static const std::map<int32_t, const char*> m = {
        {22, "GameNotAllowed"}, {23, "NumberOfPlayers"}, {24, "NumberOfSpectators"}, {25, "VisitorsNotAllowed"},
        {26, "NotRegistered"},  {27, "NoMorePlayers"},   {28, "NoMoreSpectators"},   {31, "InProgress"},
        {32, "JoinVersion"},    {33, "JoinPassword"},    {34, "AlreadyInSession"},   {35, "NotMaster"},
        {36, "NotInSession"},   {37, "MinPlayers"},      {40, "AddConnection"},      {41, "SendLoginMsg"},
        {42, "LoginMsg"},       {45, "InvalidGroupName"}, {46, "InvalidGameType"},
    };
    return m;
}

const std::map<int32_t, const char*>& LobbyReasons()
{
    static const std::map<int32_t, const char*> m = {
        {1, "NotAvailable"},   {2, "GameNotAllowed"}, {4, "VisitorsNotAllowed"}, {5, "NoMorePlayers"},
        {6, "NoMoreSpectators"}, {8, "NotRegistered"}, {9, "InProgress"},        {10, "JoinVersion"},
        {11, "JoinPassword"},  {12, "AlreadyInSession"}, {13, "NotMaster"},      {14, "NotInSession"},
        {15, "MinPlayers"},    {16, "AddConnection"}, {17, "SendLoginMsg"},      {18, "LoginMsg"},
        {21, "InvalidGroupName"}, {22, "InvalidGameType"},
    };
    return m;
}

bool LobbyReasonWithoutText(int32_t r) { return r == 7 || (r >= 23 && r <= 27) || (r >= 30 && r <= 33); }

// The order of two numbers without subtracting them (no overflow).
int Order(long a, long b) { return a < b ? -1 : a > b ? 1 : 0; }

} // namespace

GroupError ClassifyGroupError(bool sessionService, int32_t reason)
{
    GroupError e;
    const std::string prefix = "DialogSession.SessionError.";
    if (sessionService && reason == 30) {
        e.action = GroupErrorAction::RemoveGroup;
        e.key = prefix + "NotAvailable";
        return e;
    }
    if ((sessionService && reason == 43) || (!sessionService && reason == 19)) {
        e.action = GroupErrorAction::RetryTopLevel;
        if (!sessionService) e.key = prefix + "NoHostArena";
        return e;
    }
    if ((sessionService && reason == 44) || (!sessionService && reason == 20)) {
        e.action = GroupErrorAction::ArenaDisconnected;
        return e;
    }
    const auto& table = sessionService ? SessionReasons() : LobbyReasons();
    auto it = table.find(reason);
    if (it != table.end()) {
        e.key = prefix + it->second;
        e.withGameVersion = std::string(it->second) == "JoinVersion";
    } else if (!sessionService && LobbyReasonWithoutText(reason)) {
        e.key = "No text (yet) for this error : %d.";
        e.untranslated = true;
        e.withReason = true;
    } else {
        e.key = prefix + "Undetermined";
        e.withReason = true;
    }
    return e;
}

Kick ClassifyKick(bool sessionMessage, int32_t groupId, const std::string& reason)
{
    Kick k;
    if (groupId == 0) {
        k.kind = KickKind::Arena;
        if (sessionMessage) {
            k.key = "TqNet.Error.PlayerKickedFromArena";
            k.withReason = true;
        }
        return k;
    }
    if (!sessionMessage) {
        k.kind = KickKind::Master;
        return k;
    }
    if (reason.empty()) {
        k.kind = KickKind::Master;
        k.key = "TqNet.Error.PlayerKickedByMaster";
        k.withGroupName = true;
        return k;
    }
    k.kind = KickKind::Group;
    k.key = "TqNet.Error.PlayerKickedFromGroup";
    k.withGroupName = true;
    k.withReason = true;
    return k;
}

SessionStatus StatusOf(const CGroupEntry& r)
{
    if (r.IsClosed()) return SessionStatus::Closed;
    if (r.IsFull()) return SessionStatus::Full;
    if (r.IsPrivate()) return SessionStatus::Private;
    if (r.IsStartedOpen()) return SessionStatus::StartedOpen;
    return SessionStatus::None;
}

const char* TipKeyOf(SessionStatus s)
{
    switch (s) {
    case SessionStatus::Closed: return "DialogSession.Tooltips.SessionStarted";
    case SessionStatus::Full: return "DialogSession.Tooltips.SessionFull";
    case SessionStatus::Private: return "DialogSession.Tooltips.SessionPrivate";
    case SessionStatus::StartedOpen: return "DialogSession.Tooltips.SessionOpen";
    default: return "DialogSession.Tooltips.JoinSession";
    }
}

bool ParsePlayers(const std::string& text, int& players, int& places)
{
    players = places = 0;
    const size_t slash = text.find('/');
    if (slash == std::string::npos) return false;
    // Numbers past int's range are held at its ends.
    auto number = [](const std::string& t) {
        const long v = std::strtol(t.c_str(), nullptr, 10);
        return static_cast<int>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
    };
    players = number(text.substr(0, slash));
    places = number(text.substr(slash + 1));
    return true;
}

int CompareStatus(int statusA, int statusB, int playersA, int playersB)
{
    if (statusA < 0 || statusB < 0) return 0; // not drawn yet: no order
    if (statusA != statusB) return Order(statusA, statusB);
    return Order(playersB, playersA);
}

int ComparePlayers(const std::string& a, const std::string& b, int statusA, int statusB)
{
    int pa = 0, ma = 0, pb = 0, mb = 0;
    ParsePlayers(a, pa, ma);
    ParsePlayers(b, pb, mb);
    if (pa != pb) return Order(pb, pa);
    if (ma != mb) return Order(mb, ma);
    return CompareStatus(statusA, statusB, pa, pb);
}

int ComparePingTiles(int tileA, int tileB, int statusA, int statusB, int playersA, int playersB)
{
    if (tileA < 0 || tileB < 0) return 0;
    if (tileA != tileB) {
        if (tileA == 11) return -1; // the master's first
        if (tileB == 11) return 1;
        return Order(tileA, tileB);
    }
    return CompareStatus(statusA, statusB, playersA, playersB);
}

int ComparePingDigits(const std::string& a, const std::string& b, int statusA, int statusB, int playersA,
                      int playersB)
{
    if (a == b) return CompareStatus(statusA, statusB, playersA, playersB);
    // "N/A" last, then three blanks (not measured); "*" (the master) first.
    auto rank = [](const std::string& t) { return t == "*" ? 0 : t == "N/A" ? 3 : t == "   " ? 2 : 1; };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return Order(ra, rb);
    return Order(std::strtol(a.c_str(), nullptr, 10), std::strtol(b.c_str(), nullptr, 10));
}

int PingTile(const CGroupEntry& r)
{
    if (r.IsMaster()) return 11;
    if (r.GetPing() == kPingNoAddress) return 13;
    if (r.GetPing() == kPingNotMeasured) return 12;
    return PingBar(r.GetPing());
}

int PingBar(int ping)
{
    static const int kBars[20] = {0, 1, 2, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 8, 8, 9, 9, 10, 10};
    return kBars[std::clamp(ping, 0, 998) / 50];
}

} // namespace mirrendel
