/*
 * Keeps the state of one chat and turns peer messages, chat component notices and typed lines into
 * calls on ChatSides and ICoIrc. A host connects in Start; a guest answers there and connects only
 * on the host's go message. OnWelcome then joins the channel whose group number is the unique id,
 * and from then on Send passes lines. The mutex guards the two name maps and the rows, and is
 * released before ChatSides is called. Close ends the session for good, while the table at the end
 * hands out session numbers to windows.
 */
#include "FriendsPlugin/ChatSession.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>

#include "Brasswick/SafeFormat.h"
#include "Brasswick/Utilities.h"
#include "Ossary/Messages.h"
#include "com/Com.h"
#include "connection/clTrace.h"

namespace cordeline {

LONG NewChatUniqueId()
{
    for (;;) {
        uint32_t bits = 0;
        if (!SecureRandom(&bits, sizeof bits)) return 1;
        // Clearing the top bit keeps the signed value from being negative: 0x80000005 becomes 5.
        const LONG id = static_cast<LONG>(bits & 0x7FFFFFFFu);
        if (id != 0) return id;
    }
}

CString NewChatPassword() { return SecureRandomAlphaNumeric(23); }

bool IsValidChatRequest(const CString& channelName, const CString& password)
{
    const std::string c = channelName.GetString(), p = password.GetString();
    // The length limit keeps atoll far from overflow, but ten digits can still exceed 32 bits:
    // "2147483648" passes here and fails the range test below, as does "0".
    if (c.empty() || c.size() > 10 || c.find_first_not_of("0123456789") != std::string::npos) return false;
    const long long id = std::atoll(c.c_str());
    if (id <= 0 || id > 0x7FFFFFFF) return false;
    if (p.empty() || p.size() > 64) return false;
    // Explicit ranges keep the test independent of the locale.
    return std::all_of(p.begin(), p.end(), [](char ch) {
        return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
    });
}

// The characters are dropped, not replaced by blanks: "a\r\nb" becomes "ab". Nicknames pass
// through here before they are stored or looked up, so both sides of a lookup have the same form.
std::string StripLineBreaks(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != '\r' && c != '\n' && c != '\0') out += c;
    return out;
}

ChatSession::ChatSession(ChatSides& sides, ICoIrc* irc, HWND window, const CString& own, const CString& ownNick,
                         LONG uniqueId, const CString& password, bool host, const CString& inviter)
    : sides_(sides), irc_(irc), window_(window), own_(own), ownNick_(StripLineBreaks(ownNick.GetString()).c_str()),
      password_(password), inviter_(inviter), uniqueId_(uniqueId), host_(host)
{
    // The own user is a participant from the start, so in a host's session the join round in
    // OnPeer also covers the host.
    AddParticipant(own_, ownNick_);
}

CString ChatSession::Guid() const { return CString(std::to_string(uniqueId_).c_str()); }

void ChatSession::Start()
{
    if (host_) {
        if (irc_) irc_->ConnectToIrc(window_, 1);
        return;
    }
    // The guest does not connect yet; that waits for message 7 in OnPeer.
    sides_.SendPeer(CMessagePeerChatAns(Guid(), inviter_, own_, ownNick_, 1));
}

void ChatSession::AddPendingInvitee(const CString& name)
{
    if (std::find(pending_.begin(), pending_.end(), name) == pending_.end()) pending_.push_back(name);
}

// The digits test comes before atoll, which would otherwise read "12abc" as 12. Leading zeros do
// no harm: "0042" matches the id 42.
bool ChatSession::OfSession(const CMessagePeer& m) const
{
    const std::string g = m.GetGUID().GetString();
    return !g.empty() && g.find_first_not_of("0123456789") == std::string::npos && g.size() <= 10 &&
           std::atoll(g.c_str()) == uniqueId_;
}

// Returns a copy made under the lock, so the caller can walk it while participants come and go.
std::vector<CString> ChatSession::Participants() const
{
    std::lock_guard lk(lock_);
    return rows_;
}

CString ChatSession::NickOf(const CString& name) const
{
    std::lock_guard lk(lock_);
    auto it = nickByName_.find(name);
    return it == nickByName_.end() ? CString() : it->second;
}

// A name that is already present gets the new nickname but keeps its one row and its place.
void ChatSession::AddParticipant(const CString& name, const CString& nick)
{
    std::lock_guard lk(lock_);
    nickByName_[name] = nick;
    nameByNick_[nick] = name;
    if (std::find(rows_.begin(), rows_.end(), name) == rows_.end()) rows_.push_back(name);
}

void ChatSession::RemoveParticipant(const CString& name, const CString& nick)
{
    std::lock_guard lk(lock_);
    nickByName_.erase(name);
    nameByNick_.erase(nick);
    rows_.erase(std::remove(rows_.begin(), rows_.end(), name), rows_.end());
}

// Returns true only if the message was acted on. The message type decides which class the message
// is cast to, so each case must cast to the class of its own number.
bool ChatSession::OnPeer(const CMessagePeer& m)
{
    if (closed_ || !OfSession(m)) return false;
    // The relay is the user the role checks below compare; a message without a relay sender counts
    // as relayed by its originator.
    const CString& relay = m.GetRelaySender().IsEmpty() ? m.GetFriendFrom() : m.GetRelaySender();
    const auto same = [](const CString& a, const CString& b) { return strcasecmp(a.GetString(), b.GetString()) == 0; };
    const auto refuse = [&](const char* why) {
        clWarnTrace("chat %d: message %d relayed by \"%s\" ignored: %s", static_cast<int>(uniqueId_), m.GetMessageType(),
                    relay.GetString(), why);
        return false;
    };
    switch (m.GetMessageType()) {
    case 4: {
        if (!host_) return refuse("answers go to the host");
        const auto& a = static_cast<const CMessagePeerChatAns&>(m);
        auto it = std::find_if(pending_.begin(), pending_.end(), [&](const CString& p) { return same(p, relay); });
        if (it == pending_.end()) return refuse("not a pending invitee");
        // Copied before the erase, which invalidates the iterator. From here on the name is
        // spelled as it was invited, although the answer was matched without regard to case.
        const CString who = *it;
        pending_.erase(it);
        if (!a.GetAccept()) {
            sides_.Notice("DialogSimpleChat.General.FriendRefused", who);
            return true;
        }
        const CString nick = StripLineBreaks(a.GetFriendNick().GetString()).c_str();
        std::vector<std::pair<CString, CString>> everyone;
        {
            // Only the copy is made under the lock. The mutex is not recursive, so a SendPeer that
            // led back into AddParticipant would deadlock if it were still held.
            std::lock_guard lk(lock_);
            everyone.assign(nickByName_.begin(), nickByName_.end());
        }
        // With host H and guest A present and B accepting, H and A are told of B, then B is told
        // of H and A, and only then does B get its go. B enters the host's own maps through the
        // notice sent to H, handled in case 5.
        for (const auto& [name, n] : everyone) sides_.SendPeer(CMessagePeerChatFriendJoin(Guid(), name, who, nick));
        for (const auto& [name, n] : everyone) sides_.SendPeer(CMessagePeerChatFriendJoin(Guid(), who, name, n));
        sides_.SendPeer(CMessagePeerChatGo(a.GetGUID(), who, own_));
        return true;
    }
    case 5: {
        // Announcements come from the host alone: in the host's window the
        // host itself, in a guest's its inviter.
        if (!same(relay, host_ ? own_ : inviter_)) return refuse("a join notice not from the host");
        const auto& j = static_cast<const CMessagePeerChatFriendJoin&>(m);
        const CString name = m.GetFriendFrom();
        // This list keeps each name once, leaves out the own user, and is not shortened when
        // somebody parts.
        if (std::find(everJoined_.begin(), everJoined_.end(), name) == everJoined_.end() && name != own_)
            everJoined_.push_back(name);
        AddParticipant(name, StripLineBreaks(j.GetFriendNick().GetString()).c_str());
        return true;
    }
    case 6: {
        if (!same(relay, m.GetFriendFrom())) return refuse("a part for somebody else");
        // The own user, logged in a second time elsewhere, parts there: here
        // only the own window's close takes him out.
        if (same(m.GetFriendFrom(), own_)) return refuse("a part of the own user");
        const auto& p = static_cast<const CMessagePeerChatFriendPart&>(m);
        RemoveParticipant(m.GetFriendFrom(), StripLineBreaks(p.GetFriendNick().GetString()).c_str());
        return true;
    }
    case 7:
        if (host_ || !same(relay, inviter_)) return refuse("a go not from the inviter");
        if (irc_) irc_->ConnectToIrc(window_, 1);
        return true;
    default: return false;
    }
}

void ChatSession::OnWelcome()
{
    // Set before the test of irc_, so Send accepts lines even without a chat component.
    connected_ = true;
    if (!irc_) return;
    BSTR password = com::AllocBstrFromAnsi(password_.GetString());
    irc_->JoinChannel(window_, uniqueId_, password, nullptr);
    // The string stays the caller's after the call, as COM has it for input arguments, so it is
    // freed here.
    SysFreeString(password);
}

void ChatSession::OnError(const std::string& text)
{
    // From here Send refuses lines until another welcome arrives.
    connected_ = false;
    sides_.Log(StripLineBreaks(text), false);
    sides_.Log(sides_.Text("DialogSimpleChat.General.IRCError", CString()), false);
    sides_.Disable();
}

// With the default tag, "/me waves" from Ann becomes "* Ann waves", and "hello" becomes "[Ann]
// hello". The prefix is matched in either case here, while Send lets only the lower-case form out.
std::string ChatSession::Shown(const std::string& who, const std::string& text) const
{
    if (text.size() >= 4 && strncasecmp(text.c_str(), "/me ", 4) == 0)
        return client::SafeFormat("%s %s %s", {emote_, who, text.substr(4)});
    return client::SafeFormat("[%s] %s", {who, text});
}

bool ChatSession::OnLine(LONG group, const std::string& nick, const std::string& text)
{
    if (closed_ || group != uniqueId_) return false;
    CString name;
    {
        std::lock_guard lk(lock_);
        auto it = nameByNick_.find(StripLineBreaks(nick).c_str());
        if (it == nameByNick_.end()) {
            clWarnTrace("chat %d: a line from nickname \"%s\", no participant, ignored", static_cast<int>(uniqueId_), nick.c_str());
            return false;
        }
        // Copied so that the lock is free again before the log is written.
        name = it->second;
    }
    sides_.Log(Shown(name.GetString(), StripLineBreaks(text)), false);
    return true;
}

void ChatSession::OnEntered(LONG group, const std::string& nick, bool entered)
{
    if (group != uniqueId_) return;
    CString name;
    {
        std::lock_guard lk(lock_);
        auto it = nameByNick_.find(StripLineBreaks(nick).c_str());
        // An unknown nickname is passed over without a trace, unlike in OnLine.
        if (it == nameByNick_.end()) return;
        name = it->second;
    }
    sides_.Log(sides_.Text(entered ? "DialogSimpleChat.General.UserHasEnteredTheRoom"
                                   : "DialogSimpleChat.General.UserHasExitedTheRoom",
                           name),
               false);
}

bool ChatSession::Send(const std::string& typed)
{
    if (!connected_ || closed_) return false;
    // Line breaks go before the cut, so they do not use up the limit: 400 characters followed by
    // CR and LF are sent whole.
    std::string line = StripLineBreaks(typed);
    if (line.size() > kChatInputLimit) line.resize(kChatInputLimit);
    // This also turns away an empty line, which makes line[0] below valid.
    if (line.find_first_not_of(" \t") == std::string::npos) return false;
    if (line[0] == '/' && line.compare(0, 4, "/me ") != 0) return false; // commands and "/ME " are not lines
    if (irc_) {
        BSTR text = com::AllocBstrFromAnsi(line.c_str());
        irc_->SendMessageA(window_, uniqueId_, text);
        SysFreeString(text);
    }
    sides_.Log(Shown(own_.GetString(), line), true);
    return true;
}

void ChatSession::Close()
{
    if (closed_) return;
    // Set before anything is sent, so a second Close does nothing and messages arriving meanwhile
    // are ignored.
    closed_ = true;
    std::vector<CString> everyone = Participants();
    for (const CString& p : everyone) sides_.SendPeer(CMessagePeerChatFriendPart(Guid(), p, own_, ownNick_));
    // Cancels go out in the reverse order of the invitations.
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it)
        sides_.SendPeer(CMessagePeerChatFriendCancel(Guid(), *it, own_, ownNick_));
    pending_.clear();
    if (irc_) {
        // The channel is left while the connection still stands.
        irc_->LeaveChannel(window_, uniqueId_);
        irc_->DisconnectFromIrc(window_);
    }
}

ChatSessionTable& ChatSessionTable::Get()
{
    // Built on the first call; the language makes that initialisation thread-safe.
    static ChatSessionTable table;
    return table;
}

int ChatSessionTable::Take(void* window)
{
    // The search and the entry share one lock, so two callers cannot get the same number. With 1
    // and 3 taken, the result is 2.
    std::lock_guard lk(lock_);
    for (int n = 1; n <= kMaxChatSessions; ++n)
        if (!sessions_.count(n)) {
            sessions_[n] = window;
            return n;
        }
    return 0;
}

void ChatSessionTable::Release(int number)
{
    std::lock_guard lk(lock_);
    // A number that is not in the table is ignored.
    sessions_.erase(number);
}

void* ChatSessionTable::Find(int number) const
{
    std::lock_guard lk(lock_);
    auto it = sessions_.find(number);
    return it == sessions_.end() ? nullptr : it->second;
}

std::vector<int> ChatSessionTable::Numbers() const
{
    std::lock_guard lk(lock_);
    std::vector<int> out;
    // The map is ordered, so the numbers come out ascending.
    for (const auto& [n, w] : sessions_) out.push_back(n);
    return out;
}

} // namespace cordeline
