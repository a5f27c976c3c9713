// One person-to-person chat session without a window: who takes part (name
// and chat nickname both ways, rows in order), the host's invitations and
// their answers, the join and part notices, the chat component's welcome,
// lines and errors, and what closing sends. The chat window runs one and
// shows what it says through ChatSides.
//
// Every peer message must be of the session (its GUID, read as a decimal
// number, is the unique id) and from the right user: an answer from a
// pending invitee (once), a go from the inviter, a part from the participant
// itself, and a join notice only as relayed by the host (a guest's inviter;
// in the host's window, the host itself). Anything else is ignored and
// logged. A line's sender is the participant its chat nickname maps to, never
// a name in its text; CR, LF and NUL are stripped from lines and nicknames.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Chattock/ICoIrc.h"
#include "Ossary/CMessage.h"
#include "mfc/CString.h"

class CMessagePeer;

namespace cordeline {

class ChatSides {
public:
    virtual ~ChatSides() = default;
    virtual void SendPeer(const CMessage& message) = 0;
    // A line for the log: own lines in the own format.
    virtual void Log(const std::string& text, bool own) = 0;
    // An information box with the translation of key, formatted with name.
    virtual void Notice(const char* key, const CString& name) = 0;
    // A translated text for the log (entered, left, the chat error).
    virtual std::string Text(const char* key, const CString& name) = 0;
    // The chat error: the window goes grey.
    virtual void Disable() = 0;
};

// The session's numbers and words.
constexpr int kMaxChatSessions = 999;
constexpr size_t kChatInputLimit = 400;
constexpr DWORD kChatLineSpacingMs = 750;
// A session's unique id: 31 random bits, never 0 (it is also the channel's
// group number, written "%ld").
LONG NewChatUniqueId();
CString NewChatPassword(); // 23 letters and digits
// A chat request a guest may take: ChannelName of digits only (a positive
// 32-bit number), the password [A-Za-z0-9]{1,64}.
bool IsValidChatRequest(const CString& channelName, const CString& password);
// CR, LF and NUL out.
std::string StripLineBreaks(const std::string& text);

class ChatSession {
public:
    ChatSession(ChatSides& sides, ICoIrc* irc, HWND window, const CString& own, const CString& ownNick, LONG uniqueId,
                const CString& password, bool host, const CString& inviter);

    // Initialisation: the host connects to the chat, a guest answers Yes.
    void Start();
    void AddPendingInvitee(const CString& name);
    bool OnPeer(const CMessagePeer& message);
    void OnWelcome();
    void OnError(const std::string& text);
    // A line of the channel; false when it was not for this session or came
    // from a nickname that is no participant.
    bool OnLine(LONG group, const std::string& nick, const std::string& text);
    // The chat component's entered and left notices.
    void OnEntered(LONG group, const std::string& nick, bool entered);
    // Enter: false when nothing goes (not connected, empty, a command). The
    // caller keeps the 750 ms between lines.
    bool Send(const std::string& line);
    // The window closes: parts, cancels, the channel left.
    void Close();

    bool IsConnected() const { return connected_; }
    bool IsHost() const { return host_; }
    LONG UniqueId() const { return uniqueId_; }
    const CString& Password() const { return password_; }
    std::vector<CString> Participants() const;
    const std::vector<CString>& PendingInvitees() const { return pending_; }
    const std::vector<CString>& EverJoined() const { return everJoined_; }
    CString NickOf(const CString& name) const;
    void SetEmoteTag(const std::string& tag) { emote_ = tag; }

private:
    bool OfSession(const CMessagePeer& m) const;
    void AddParticipant(const CString& name, const CString& nick);
    void RemoveParticipant(const CString& name, const CString& nick);
    std::string Shown(const std::string& who, const std::string& text) const;
    CString Guid() const;

    ChatSides& sides_;
    ICoIrc* irc_;
    HWND window_;
    CString own_, ownNick_, password_, inviter_;
    LONG uniqueId_;
    bool host_, connected_ = false, closed_ = false;
    std::string emote_ = "*";
    mutable std::mutex lock_;
    std::map<CString, CString> nickByName_, nameByNick_;
    std::vector<CString> rows_, pending_, everJoined_;
};

// The process's open chat sessions by number (1 to 999), as the friends
// window and the chat windows share them.
class ChatSessionTable {
public:
    static ChatSessionTable& Get();
    // The smallest free number, taken; 0 when 999 are open.
    int Take(void* window);
    void Release(int number);
    void* Find(int number) const;
    std::vector<int> Numbers() const;

private:
    mutable std::mutex lock_;
    std::map<int, void*> sessions_;
};

} // namespace cordeline
