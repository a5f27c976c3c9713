// clChattockLib: the chat component's IRC engine. It owns one TCP connection
// to the chat server, writes command lines (at most 15 parameters, 510
// characters before CR LF), parses and dispatches received lines, maps the
// service's groups onto channel names ("#GrpChnId<id>", "#LobbyGrp<a>.<b>",
// "#PrvGroup<id>"), wraps chat lines in the font encoding
// "name%colour%size%style%set%family%text" and answers the server's AUTH
// challenge.
//
// Every received value is copied into a bounded field: nick and ident 9
// characters, user name 15, server address 129, font family 131; a received
// chat line whose name is over 15 characters or family over 123 is dropped;
// names lists fill 50 buffers of 10 characters (longer names are dropped) and
// the channel-key list holds 2048 characters; a received line over 512 bytes
// without CR LF loses its first 512 bytes.
//
// The key derivation's two scramble keys are the client's scrambler keys (the
// settings of the client foundation, Brasswick's CurrentKeys: k1 is the
// 36-character key, k2 the 57-character one) and its 62-character alphabet is
// the setting "Alphabet" under "SOFTWARE\Oberane\Tessary\Scrambler"
// (HKEY_LOCAL_MACHINE), with the default kDefaultAlphabet; the chat server
// must use the same values.
//
// Not thread-safe: the chat component serialises every call.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "sock/WinSock.h"

namespace irc {

constexpr const char* kDefaultAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kMaxLine = 510;
constexpr int kMaxParams = 15;
constexpr int kNameBuffers = 50;
constexpr size_t kKeyListSize = 2048;

struct Font {
    int32_t colour = 0xFFFFFF, size = 9, style = 0, set = 0;
    std::string family = "Arial";
};

// A parsed line: prefix (cut at "!"), command, parameters.
struct Line {
    std::string prefix, command;
    std::vector<std::string> params;
};
// False for a line that is only a prefix or has no command.
bool ParseLine(const std::string& text, Line* out);

// A decoded chat text; false when it does not match the encoding.
struct ChatText {
    std::string name;
    Font font;
    std::string text;
};
bool DecodeChat(const std::string& text, ChatText* out);
std::string EncodeChat(const std::string& user, const Font& font, const std::string& text);
std::string EncodeAction(const std::string& user, const Font& font, const std::string& text);
// Channel names of the three kinds.
std::string GroupChannel(int32_t id);
std::string LobbyChannel(int32_t a, int32_t b);
std::string PrivateChannel(int32_t id);

// Kinds of channel: 0 none, 1 group, 2 lobby, 3 private group.
int ChannelKind(const std::string& channel, int32_t* a, int32_t* b);

// The key derivation over "%s%s%08x" of the two texts and the number, cut to limit characters.
std::string DeriveKey(const std::string& first, const std::string& second, uint32_t number, size_t limit);

struct Callbacks {
    void (*error)(void* ctx, const char* text) = nullptr;
    void (*welcome)(void* ctx) = nullptr;
    void (*groupMessage)(void* ctx, const char* nick, const char* name, int32_t group, const char* text,
                         const Font& font) = nullptr;
    void (*privateMessage)(void* ctx, const char* nick, const char* name, const char* text, const Font& font) = nullptr;
    void (*join)(void* ctx, const char* nick, int32_t group) = nullptr;
    void (*leave)(void* ctx, const char* nick, int32_t group, const char* reason) = nullptr;
    void (*groupNames)(void* ctx, int32_t group, const std::vector<std::string>& names) = nullptr;
    void (*serverText)(void* ctx, const char* text) = nullptr;
    // Lobby channels, actions, quits, away notices and every raw line: the
    // chat component leaves these null.
    void (*lobbyMessage)(void* ctx, const char* nick, const char* name, int32_t a, int32_t b, const char* text,
                         const Font& font) = nullptr;
    void (*groupAction)(void* ctx, const char* nick, const char* name, int32_t group, const char* text,
                        const Font& font) = nullptr;
    void (*lobbyAction)(void* ctx, const char* nick, const char* name, int32_t a, int32_t b, const char* text,
                        const Font& font) = nullptr;
    void (*privateAction)(void* ctx, const char* nick, const char* name, const char* text, const Font& font) = nullptr;
    void (*lobbyJoin)(void* ctx, const char* nick, int32_t a, int32_t b) = nullptr;
    void (*lobbyLeave)(void* ctx, const char* nick, int32_t a, int32_t b, const char* reason) = nullptr;
    void (*quit)(void* ctx, const char* nick, const char* reason) = nullptr;
    void (*away)(void* ctx, const char* nick, const char* message) = nullptr;
    void (*awayCleared)(void* ctx) = nullptr;
    void (*awaySet)(void* ctx) = nullptr;
    void (*lobbyNames)(void* ctx, int32_t a, int32_t b, const std::vector<std::string>& names) = nullptr;
    // Prefix (when there is one), command and parameters joined by one blank.
    void (*rawLine)(void* ctx, const char* line) = nullptr;
    void* context = nullptr;
};

class clChattockLib {
public:
    explicit clChattockLib(const std::string& userName);
    ~clChattockLib();

    bool Connect(const std::string& address, uint16_t port);
    void Disconnect();
    bool Login(const std::string& nick, const std::string& ident, const std::string& lastField);
    void Quit(const std::string& reason);
    bool Pump();
    bool IsConnected() const { return socket_ != INVALID_SOCKET; }

    bool JoinGroup(int32_t id, const std::string& games, const std::string& allowedGames);
    bool JoinPrivate(int32_t id, const std::string& password);
    bool LeaveGroup(int32_t id, const std::string& reason);
    bool LeavePrivate(int32_t id);
    bool SayGroup(int32_t id, const std::string& text);
    bool SayPrivate(int32_t id, const std::string& text);
    bool SayUser(const std::string& nick, const std::string& text);
    bool JoinLobby(int32_t a, int32_t b);
    bool LeaveLobby(int32_t a, int32_t b, const std::string& reason);
    bool SayLobby(int32_t a, int32_t b, const std::string& text);
    // Actions: the chat encoding wrapped as "\x01ACTION ...\x01".
    bool ActGroup(int32_t id, const std::string& text);
    bool ActLobby(int32_t a, int32_t b, const std::string& text);
    bool ActPrivate(int32_t id, const std::string& text);
    bool ActUser(const std::string& nick, const std::string& text);
    bool Silence(const std::string& nick);   // SILENCE :+nick!*@*
    bool Unsilence(const std::string& nick); // SILENCE :-nick!*@*
    bool SetAway(const std::string& text);
    bool ClearAway();

    void SetUserName(const std::string& name) { user_ = Bounded(name, 15); }
    const std::string& UserName() const { return user_; }
    Font& FontProperties() { return font_; }
    const std::string& Nick() const { return nick_; }
    const std::string& KeyList() const { return keys_; }
    Callbacks& Events() { return cb_; }

    // Sends one command; false when not connected, over 15 parameters or too long.
    bool SendCommand(const std::string& name, const std::vector<std::string>& params);
    // Feeds received bytes as if they came from the socket (fuzzing and tests).
    void FeedReceived(const std::string& bytes);
    // Dispatches one received line (without CR LF).
    void Dispatch(const std::string& line);
    // Clock for the reconnect rule (seconds); tests move it.
    void SetClock(time_t (*now)()) { now_ = now; }

    static std::string Bounded(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

private:
    void OnPrivmsg(const Line& l);
    void OnNames(const Line& l);
    void OnNamesEnd(const Line& l);
    void DeliverNames();
    void AddKey(const std::string& channel, const std::string& key);
    void RemoveKey(const std::string& channel);
    void ServerText(const std::vector<std::string>& params, size_t from);
    bool DrainLines();

    SOCKET socket_ = INVALID_SOCKET;
    std::string recv_, send_;
    std::string nick_, ident_, address_, user_;
    uint16_t port_ = 0;
    time_t lastConnect_ = 0;
    time_t (*now_)() = nullptr;
    Font font_;
    std::string keys_;
    // names list state
    std::vector<std::string> names_;
    std::string namesChannel_;
    bool collecting_ = false;
    Callbacks cb_;
};

// The process-wide instance and its plain operations, as the chat
// component calls them (under its own locks).
bool ircInit(const std::string& userName);
void ircRelease();
clChattockLib* ircInstance();

} // namespace irc
