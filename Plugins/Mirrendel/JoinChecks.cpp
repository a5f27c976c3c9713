/*
 * Turns the state of a join into decisions and changes nothing itself. CheckJoin examines one
 * group record and gives the first verdict that applies, comparing versions through VersionNumber
 * and IsUndetectedVersion. JoinRequestFor picks the request from a group's type bits, and
 * ClassifyJoinFailure chooses what follows a refusal.
 */
#include "Mirrendel/JoinChecks.h"

#include <charconv>

namespace mirrendel {

double VersionNumber(const std::string& text)
{
    size_t from = 0;
    while (from < text.size() && (text[from] == ' ' || text[from] == '\t')) ++from;
    double value = 0;
    // from_chars ignores the locale and stops at the first character that does not fit, so "1.9b"
    // gives 1.9; a leading plus sign gives 0.
    const auto r = std::from_chars(text.data() + from, text.data() + text.size(), value, std::chars_format::fixed);
    return r.ec == std::errc() ? value : 0;
}

bool IsUndetectedVersion(const std::string& text)
{
    static const char kWord[] = "undetected";
    if (text.size() != sizeof kWord - 1) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kWord[i]) return false;
    }
    return true;
}

JoinVerdict CheckJoin(const JoinContext& c)
{
    if (c.groupId == 0) return JoinVerdict::Nothing;
    const CGroupEntry* r = c.record;
    if (!r || r->GetGroupId() != c.groupId) return JoinVerdict::NotAvailable;
    if (r->IsFull()) return JoinVerdict::Full;
    if (r->IsClosed()) return JoinVerdict::Closed;
    const bool session = (r->GetGroupType() & (kGroupGame | kGroupRoom)) != 0;
    if (session && !c.gameInstalled) return JoinVerdict::NotInstalled;
    if (!c.ignoreVersion && !r->GetServiceVersion().empty() && !IsUndetectedVersion(r->GetServiceVersion())) {
        // Must come before the numbers: "undetected" reads as 0 and would give LocalOlder against
        // a version such as 1.9.
        if (IsUndetectedVersion(c.localServiceVersion)) return JoinVerdict::UndetectedLocal;
        const double local = VersionNumber(c.localServiceVersion), theirs = VersionNumber(r->GetServiceVersion());
        if (local < theirs) return JoinVerdict::LocalOlder;
        if (local > theirs) return JoinVerdict::LocalNewer;
    }
    // Comes last, so no password is asked for a join that an earlier check refuses.
    if (r->IsPrivate() && !r->IsMaster()) return JoinVerdict::AskPassword;
    return JoinVerdict::Send;
}

JoinRequestKind JoinRequestFor(uint32_t groupType)
{
    if (groupType & (kGroupRoot | kGroupFolder | kGroupGame)) return JoinRequestKind::Session;
    if (groupType & kGroupLobby) return JoinRequestKind::Lobby;
    if (groupType & kGroupRoom) return JoinRequestKind::Room;
    return JoinRequestKind::None;
}

JoinFailure ClassifyJoinFailure(bool sessionServiceConnected, int32_t reason, bool joiningParent)
{
    // What a reason leads to depends on the connection: 34 gives PasswordAgain only while
    // connected, 12 only when not.
    if (sessionServiceConnected && reason == 32 && joiningParent) return JoinFailure::RetryWithoutPassword;
    if ((sessionServiceConnected && reason == 34) || (!sessionServiceConnected && reason == 12))
        return JoinFailure::PasswordAgain;
    return JoinFailure::Report;
}

} // namespace mirrendel
