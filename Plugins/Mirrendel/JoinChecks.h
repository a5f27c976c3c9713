// The room window's decisions on a join, before and after the request: the
// checks a join must pass, which request a group takes, and what a refused
// join leads to. The window shows the boxes and sends the requests.
#pragma once

#include <cstdint>
#include <string>

#include "Mirrendel/GroupEntry.h"

namespace mirrendel {

enum class JoinVerdict {
    Nothing,         // id 0
    NotAvailable,    // "DialogSession.SessionError.NotAvailable"
    Full,            // "DialogSession.SessionError.NoMorePlayers"
    Closed,          // "TqNet.Error.SessionJoinClosed"
    NotInstalled,    // "DialogSession.Error.GameNotInstalled"
    UndetectedLocal, // "DialogSession.SessionError.UndetectedVersionCantJoinGroup"
    LocalOlder,      // "DialogSession.SessionError.JoinSuperiorVersion", Yes looks for a patch
    LocalNewer,      // "DialogSession.SessionError.JoinPreviousVersion"
    AskPassword,     // the password dialog, then the request
    Send,            // the request with the stored password
};

struct JoinContext {
    int32_t groupId = 0;
    const CGroupEntry* record = nullptr;
    // Asked only of game groups and sessions; the window detects it.
    bool gameInstalled = true;
    bool ignoreVersion = false;
    std::string localServiceVersion;
};

// The checks in their order; the first that fails decides.
JoinVerdict CheckJoin(const JoinContext& c);

// Versions are read as decimal numbers, so "1.10" is below "1.9": peers
// compare them so, and a session must be refused the same on every client.
// The leading number of the text counts; a text without one is 0.
double VersionNumber(const std::string& text);
bool IsUndetectedVersion(const std::string& text); // "undetected", any case

enum class JoinRequestKind { None, Session, Lobby, Room };
// Root groups, folders and game groups are joined on the session service,
// lobbies and rooms on the lobby service.
JoinRequestKind JoinRequestFor(uint32_t groupType);

// The service's failure code of a join answer; any other result is success.
inline constexpr int32_t kJoinFailed = 39;

enum class JoinFailure {
    RetryWithoutPassword, // the parent's join again, with an empty password
    PasswordAgain,        // the password emptied and the group shown again
    Report,               // the list restored and the reason reported
};
JoinFailure ClassifyJoinFailure(bool sessionServiceConnected, int32_t reason, bool joiningParent);

} // namespace mirrendel
