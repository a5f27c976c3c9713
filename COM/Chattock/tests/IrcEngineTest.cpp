#include "Chattock/IrcEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "IrcServerFake.h"
#include "testsupport/TempFolder.h"

namespace {

using namespace std::chrono_literals;

struct Recorder {
    int welcomes = 0;
    std::vector<std::string> messages, privates, joins, errors, server;
    std::vector<std::vector<std::string>> names;
    int32_t lastGroup = 0;
    irc::Font lastFont;
    void Attach(irc::clChattockLib& lib)
    {
        auto& cb = lib.Events();
        cb.context = this;
        cb.welcome = [](void* c) { ++static_cast<Recorder*>(c)->welcomes; };
        cb.groupMessage = [](void* c, const char* nick, const char* name, int32_t g, const char* text,
                             const irc::Font& f) {
            auto* r = static_cast<Recorder*>(c);
            r->messages.push_back(std::string(nick) + "|" + name + "|" + text);
            r->lastGroup = g;
            r->lastFont = f;
        };
        cb.privateMessage = [](void* c, const char* nick, const char* name, const char* text, const irc::Font&) {
            static_cast<Recorder*>(c)->privates.push_back(std::string(nick) + "|" + name + "|" + text);
        };
        cb.join = [](void* c, const char* nick, int32_t g) {
            static_cast<Recorder*>(c)->joins.push_back(std::string(nick) + "@" + std::to_string(g));
        };
        cb.error = [](void* c, const char* t) { static_cast<Recorder*>(c)->errors.push_back(t); };
        cb.serverText = [](void* c, const char* t) { static_cast<Recorder*>(c)->server.push_back(t); };
        cb.groupNames = [](void* c, int32_t, const std::vector<std::string>& n) {
            static_cast<Recorder*>(c)->names.push_back(n);
        };
    }
};

template <typename Pred>
bool PumpUntil(std::initializer_list<irc::clChattockLib*> libs, Pred done)
{
    auto until = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < until) {
        for (auto* l : libs) l->Pump();
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

TEST(IrcParse, LinesTable)
{
    struct Row {
        const char* text;
        bool ok;
        const char* prefix;
        const char* command;
        std::vector<std::string> params;
    } rows[] = {
        {":nick!u@h PRIVMSG #c :hello there", true, "nick", "PRIVMSG", {"#c", "hello there"}},
        {"  PING 12345", true, "", "PING", {"12345"}},
        {":only-prefix", false, "", "", {}},
        {"", false, "", "", {}},
        {":p   JOIN   #a  :", true, "p", "JOIN", {"#a", ""}},
        {"X 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17", true, "", "X",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"}},
    };
    for (const auto& r : rows) {
        irc::Line l;
        EXPECT_EQ(irc::ParseLine(r.text, &l), r.ok) << r.text;
        if (!r.ok) continue;
        EXPECT_EQ(l.prefix, r.prefix) << r.text;
        EXPECT_EQ(l.command, r.command) << r.text;
        EXPECT_EQ(l.params, r.params) << r.text;
    }
}

TEST(IrcParse, ChatEncodingAndChannels)
{
    irc::ChatText c;
    ASSERT_TRUE(irc::DecodeChat("Joe%16777215%9%0%0%Arial%50% off", &c));
    EXPECT_EQ(c.name, "Joe");
    EXPECT_EQ(c.font.colour, 16777215);
    EXPECT_EQ(c.text, "50% off");
    const char* bad[] = {"%1%2%3%4%F%t", "Joe%1%2%3%4%%t", "Joe%x%2%3%4%F%t", "Joe%1%2%3%4%F",
                         "0123456789abcdef%1%2%3%4%F%t"}; // empty name, empty family, not a number, 5 fields, 16-char name
    for (const char* b : bad) EXPECT_FALSE(irc::DecodeChat(b, &c)) << b;
    EXPECT_FALSE(irc::DecodeChat("J%1%2%3%4%" + std::string(124, 'f') + "%t", &c));
    EXPECT_EQ(irc::EncodeChat("Ann", {255, 12, 1, 0, "Tahoma"}, "hi%"), "Ann%255%12%1%0%Tahoma%hi%");
    int32_t a, b;
    EXPECT_EQ(irc::ChannelKind("#GrpChnId42", &a, &b), 1);
    EXPECT_EQ(a, 42);
    EXPECT_EQ(irc::ChannelKind("#LobbyGrp3", &a, &b), 2);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, -1);
    EXPECT_EQ(irc::ChannelKind("#LobbyGrp3.7", &a, &b), 2);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(irc::ChannelKind("#PrvGroup9", &a, &b), 3);
    EXPECT_EQ(irc::ChannelKind("#other", &a, &b), 0);
}

TEST(IrcParse, KeyDerivationUsesOnly23CharactersAndTheSettings)
{
    testsupport::TempHome home("corvane-chattock-key");
    std::string k = irc::DeriveKey("", "GAME", 42, 23);
    EXPECT_EQ(k.size(), 12u);
    for (char ch : k) EXPECT_NE(std::string(irc::kDefaultAlphabet).find(ch), std::string::npos);
    EXPECT_EQ(irc::DeriveKey("", std::string(30, 'g'), 1, 23), irc::DeriveKey("", std::string(30, 'g'), 2, 23));
    EXPECT_NE(irc::DeriveKey("", "GAME", 1, 23), irc::DeriveKey("", "GAME", 2, 23));
}

class IrcEngineTest : public ::testing::Test {
protected:
    testsupport::TempHome home_{"corvane-chattock"};
    IrcServerFake server_;
};

TEST_F(IrcEngineTest, WelcomeSendsModeAndPingIsAnswered)
{
    irc::clChattockLib lib("Ann");
    Recorder r;
    r.Attach(lib);
    ASSERT_TRUE(lib.Connect("127.0.0.1", server_.port));
    ASSERT_TRUE(lib.Login("ann", "VantorIRC", "Ann"));
    ASSERT_TRUE(PumpUntil({&lib}, [&] { return r.welcomes == 1 && server_.Saw("MODE ann :+i"); }));
    server_.Broadcast("PING :12345\r\n:fake 372 ann :motd line\r\n:fake 433 ann :taken\r\n");
    ASSERT_TRUE(PumpUntil({&lib}, [&] { return server_.Saw("PONG :12345"); }));
    ASSERT_TRUE(PumpUntil({&lib}, [&] { return !r.server.empty(); }));
    EXPECT_EQ(r.server[0], "motd line"); // 433 dropped, 372 as server text
    EXPECT_TRUE(server_.Saw("USER VantorIRC +i 0 :Ann"));
    std::vector<std::string> sixteen(16, "p");
    EXPECT_FALSE(lib.SendCommand("X", sixteen));
    EXPECT_TRUE(lib.LeavePrivate(9));
    ASSERT_TRUE(PumpUntil({&lib}, [&] { return server_.Saw("PART :#PrvGroup9"); }));
    lib.Quit("");
    EXPECT_FALSE(lib.IsConnected());
    ASSERT_TRUE(PumpUntil({&lib}, [&] { return server_.Saw("QUIT :"); }));
    // The same server again within 20 seconds: refused.
    EXPECT_FALSE(lib.Connect("127.0.0.1", server_.port));
}

TEST_F(IrcEngineTest, RoomAndPrivateChatBetweenTwoClients)
{
    irc::clChattockLib a("Ann"), b("Bob");
    Recorder ra, rb;
    ra.Attach(a);
    rb.Attach(b);
    ASSERT_TRUE(a.Connect("127.0.0.1", server_.port));
    ASSERT_TRUE(b.Connect("127.0.0.1", server_.port));
    a.Login("ann", "VantorIRC", "Ann");
    b.Login("bob", "VantorIRC", "Bob");
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return ra.welcomes && rb.welcomes; }));
    a.JoinGroup(42, "GAME", "");
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return ra.joins.size() == 1; })); // bob's join is told to members only
    b.JoinGroup(42, "GAME", "");
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return ra.joins.size() == 2; }));
    EXPECT_EQ(ra.joins[1], "bob@42");
    EXPECT_NE(a.KeyList().find("#GrpChnId42:"), std::string::npos);
    a.FontProperties() = {0x00FF00, 12, 1, 0, "Tahoma"};
    ASSERT_TRUE(a.SayGroup(42, "hello 100% room"));
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return !rb.messages.empty(); }));
    EXPECT_EQ(rb.messages[0], "ann|Ann|hello 100% room");
    EXPECT_EQ(rb.lastGroup, 42);
    EXPECT_EQ(rb.lastFont.colour, 0x00FF00);
    EXPECT_EQ(rb.lastFont.family, "Tahoma");
    ASSERT_TRUE(b.SayUser("ann", "just you"));
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return !ra.privates.empty(); }));
    EXPECT_EQ(ra.privates[0], "bob|Bob|just you");
    // A text with a line break cannot start a second command.
    ASSERT_TRUE(a.SayGroup(42, "x\r\nQUIT :gotcha"));
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return rb.messages.size() == 2; }));
    EXPECT_FALSE(server_.Saw("QUIT :gotcha"));
}

TEST(IrcEngine, OverLongLinesNamesListsAndKeyListAreBounded)
{
    irc::clChattockLib lib("Ann");
    Recorder r;
    r.Attach(lib);
    lib.FeedReceived(std::string(600, 'x'));
    lib.FeedReceived(":s 372 me :tail\r\n");
    // The first 512 bytes are gone; the other 88 begin the line parsed when
    // its CR LF arrives (a command without a handler of its own: server text).
    ASSERT_EQ(r.server.size(), 1u);
    EXPECT_EQ(r.server[0], "372 me tail");
    lib.FeedReceived(":s 372 me :next\r\n");
    ASSERT_EQ(r.server.size(), 2u);
    EXPECT_EQ(r.server[1], "next");

    std::string many;
    for (int i = 0; i < 60; ++i) many += "@n" + std::to_string(i) + " ";
    many += "averyveryverylongname";
    lib.FeedReceived(":s 353 me = #GrpChnId5 :" + many + "\r\n:s 366 me #GrpChnId5 :End\r\n");
    ASSERT_EQ(r.names.size(), 2u);
    EXPECT_EQ(r.names[0].size(), 50u);
    EXPECT_EQ(r.names[1].size(), 10u); // the 21-character name is dropped
    EXPECT_EQ(r.names[0][0], "n0");
    lib.FeedReceived(":s 366 me #GrpChnId6 :End\r\n");
    ASSERT_EQ(r.names.size(), 3u);
    EXPECT_TRUE(r.names[2].empty());

    // Joins while not connected still record keys, never past 2048 characters.
    for (int i = 0; i < 200; ++i) lib.JoinPrivate(i, std::string(20, 'k'));
    EXPECT_LE(lib.KeyList().size(), irc::kKeyListSize);
    EXPECT_GT(lib.KeyList().size(), 1900u);
    lib.FeedReceived(":s 366 me #PrvGroup0 :End\r\n");
    EXPECT_EQ(lib.KeyList().find("#PrvGroup0:"), std::string::npos);
    EXPECT_NE(lib.KeyList().find("#PrvGroup1:"), std::string::npos);
}

// Records the callbacks the chat component leaves unset, one text per call:
// "kind|arguments".
struct LobbyRecorder {
    std::vector<std::string> seen;
    static LobbyRecorder* Of(void* c) { return static_cast<LobbyRecorder*>(c); }
    static std::string F(const irc::Font& f) { return std::to_string(f.colour) + "/" + f.family; }
    void Attach(irc::clChattockLib& lib)
    {
        auto& cb = lib.Events();
        cb.context = this;
        cb.lobbyMessage = [](void* c, const char* nick, const char* name, int32_t a, int32_t b, const char* text,
                             const irc::Font& f) {
            Of(c)->seen.push_back("lobby|" + std::string(nick) + "|" + name + "|" + std::to_string(a) + "." +
                                  std::to_string(b) + "|" + text + "|" + F(f));
        };
        cb.groupAction = [](void* c, const char* nick, const char* name, int32_t g, const char* text,
                            const irc::Font& f) {
            Of(c)->seen.push_back("groupact|" + std::string(nick) + "|" + name + "|" + std::to_string(g) + "|" + text +
                                  "|" + F(f));
        };
        cb.lobbyAction = [](void* c, const char* nick, const char* name, int32_t a, int32_t b, const char* text,
                            const irc::Font&) {
            Of(c)->seen.push_back("lobbyact|" + std::string(nick) + "|" + name + "|" + std::to_string(a) + "." +
                                  std::to_string(b) + "|" + text);
        };
        cb.privateAction = [](void* c, const char* nick, const char* name, const char* text, const irc::Font&) {
            Of(c)->seen.push_back("privact|" + std::string(nick) + "|" + name + "|" + text);
        };
        cb.lobbyJoin = [](void* c, const char* nick, int32_t a, int32_t b) {
            Of(c)->seen.push_back("lobbyjoin|" + std::string(nick) + "|" + std::to_string(a) + "." + std::to_string(b));
        };
        cb.lobbyLeave = [](void* c, const char* nick, int32_t a, int32_t b, const char* reason) {
            Of(c)->seen.push_back("lobbyleave|" + std::string(nick) + "|" + std::to_string(a) + "." +
                                  std::to_string(b) + "|" + reason);
        };
        cb.quit = [](void* c, const char* nick, const char* reason) {
            Of(c)->seen.push_back("quit|" + std::string(nick) + "|" + reason);
        };
        cb.away = [](void* c, const char* nick, const char* message) {
            Of(c)->seen.push_back("away|" + std::string(nick) + "|" + message);
        };
        cb.awayCleared = [](void* c) { Of(c)->seen.push_back("awaycleared"); };
        cb.awaySet = [](void* c) { Of(c)->seen.push_back("awayset"); };
        cb.lobbyNames = [](void* c, int32_t a, int32_t b, const std::vector<std::string>& names) {
            std::string all;
            for (const auto& n : names) all += (all.empty() ? "" : ",") + n;
            Of(c)->seen.push_back("lobbynames|" + std::to_string(a) + "." + std::to_string(b) + "|" + all);
        };
        cb.serverText = [](void* c, const char* t) { Of(c)->seen.push_back("server|" + std::string(t)); };
        cb.join = [](void* c, const char* nick, int32_t g) {
            Of(c)->seen.push_back("join|" + std::string(nick) + "|" + std::to_string(g));
        };
        cb.groupMessage = [](void* c, const char* nick, const char*, int32_t, const char* text, const irc::Font&) {
            Of(c)->seen.push_back("msg|" + std::string(nick) + "|" + text);
        };
        cb.privateMessage = [](void* c, const char* nick, const char*, const char* text, const irc::Font&) {
            Of(c)->seen.push_back("priv|" + std::string(nick) + "|" + text);
        };
    }
    size_t Count(const std::string& prefix) const
    {
        return static_cast<size_t>(std::count_if(seen.begin(), seen.end(),
                                                 [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
    }
    bool Has(const std::string& s) const { return std::find(seen.begin(), seen.end(), s) != seen.end(); }
};

TEST_F(IrcEngineTest, LobbyChannelsActionsSilenceAndAwayBetweenTwoClients)
{
    irc::clChattockLib a("Ann"), b("Bob");
    LobbyRecorder la, lb;
    la.Attach(a);
    lb.Attach(b);
    ASSERT_TRUE(a.Connect("127.0.0.1", server_.port));
    ASSERT_TRUE(b.Connect("127.0.0.1", server_.port));
    a.Login("ann", "VantorIRC", "Ann");
    b.Login("bob", "VantorIRC", "Bob");
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return server_.Saw("MODE ann :+i") && server_.Saw("MODE bob :+i"); }));
    ASSERT_TRUE(a.JoinLobby(3, 7));
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return la.Has("lobbyjoin|ann|3.7"); }));
    ASSERT_TRUE(b.JoinLobby(3, 7));
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return la.Has("lobbyjoin|bob|3.7"); }));
    EXPECT_TRUE(server_.Saw("JOIN :#LobbyGrp3.7"));

    a.FontProperties() = {0x00FF00, 12, 1, 0, "Tahoma"};
    ASSERT_TRUE(a.SayLobby(3, 7, "hi 5% lobby"));
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return lb.Has("lobby|ann|Ann|3.7|hi 5% lobby|65280/Tahoma"); }));
    ASSERT_TRUE(a.ActLobby(3, 7, "waves"));
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return lb.Has("lobbyact|ann|Ann|3.7|waves"); }));
    EXPECT_TRUE(server_.Saw("PRIVMSG #LobbyGrp3.7 :\x01" "ACTION Ann%65280%12%1%0%Tahoma%waves\x01"));

    // Group and private-group actions reach the group action callback, a nick's the private one.
    // One join after the other: the server tells only those already in the channel.
    a.JoinGroup(42, "GAME", "");
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return la.Has("join|ann|42"); }));
    b.JoinGroup(42, "GAME", "");
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return la.Has("join|bob|42"); }));
    ASSERT_TRUE(a.ActGroup(42, "nods"));
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return lb.Has("groupact|ann|Ann|42|nods|65280/Tahoma"); }));
    a.JoinPrivate(8, "pw");
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return la.Has("join|ann|8"); }));
    b.JoinPrivate(8, "pw");
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return la.Has("join|bob|8"); }));
    ASSERT_TRUE(a.ActPrivate(8, "shrugs"));
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return lb.Has("groupact|ann|Ann|8|shrugs|65280/Tahoma"); }));
    ASSERT_TRUE(b.ActUser("ann", "winks"));
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return la.Has("privact|bob|Bob|winks"); }));
    // Actions never show up as plain messages.
    EXPECT_EQ(lb.Count("msg|") + la.Count("msg|") + la.Count("priv|") + lb.Count("priv|"), 0u);

    ASSERT_TRUE(a.LeaveLobby(3, 7, "bye"));
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return lb.Has("lobbyleave|ann|3.7|bye"); }));
    EXPECT_TRUE(server_.Saw("PART #LobbyGrp3.7 :bye"));
    ASSERT_TRUE(a.Silence("bob"));
    ASSERT_TRUE(a.Unsilence("bob"));
    ASSERT_TRUE(a.SetAway("lunch"));
    ASSERT_TRUE(a.ClearAway());
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] {
        return server_.Saw("SILENCE :+bob!*@*") && server_.Saw("SILENCE :-bob!*@*") && server_.Saw("AWAY :lunch") &&
               server_.Saw("AWAY");
    }));
    a.Disconnect();
    EXPECT_FALSE(a.JoinLobby(1, 2)); // every send needs the connection
    EXPECT_FALSE(a.ActUser("bob", "x"));
}

TEST(IrcEngine, ReceivedLobbyActionQuitAwayAndRawLines)
{
    irc::clChattockLib lib("Ann");
    LobbyRecorder r;
    r.Attach(lib);
    // Raw lines on their own engine: every callback shares one context.
    std::vector<std::string> raw;
    irc::clChattockLib rawLib("Raw");
    rawLib.Events().context = &raw;
    rawLib.Events().rawLine = [](void* c, const char* line) {
        static_cast<std::vector<std::string>*>(c)->push_back(line);
    };
    rawLib.Dispatch(":bob!u@h PRIVMSG #GrpChnId1 :hello there");
    rawLib.Dispatch("PING :77");
    ASSERT_EQ(raw.size(), 2u);
    EXPECT_EQ(raw[0], "bob PRIVMSG #GrpChnId1 hello there");
    EXPECT_EQ(raw[1], "PING 77");

    struct Row {
        const char* line;
        const char* expected; // "" when the line must call nothing
    } rows[] = {
        {":bob!u@h PRIVMSG #LobbyGrp3 :Bob%1%9%0%0%Arial%x", "lobby|bob|Bob|3.-1|x|1/Arial"},
        {":bob PRIVMSG #LobbyGrp4.5 :\x01" "ACTION Bob%1%9%0%0%Arial%jumps\x01", "lobbyact|bob|Bob|4.5|jumps"},
        {":bob PRIVMSG #LobbyGrp4.5 :\x01" "ACTION Bob%1%9%0%0%Arial%no end", ""},  // unclosed
        {":bob PRIVMSG #LobbyGrp4.5 :\x01" "VERSION Bob%1%9%0%0%Arial%v\x01", ""},  // other request
        {":bob PRIVMSG #LobbyGrp4.5 :\x01" "ACTION\x01", ""},                       // no blank
        {":bob PRIVMSG #LobbyGrp4.5 :\x01" "ACTION %1%9%0%0%Arial%v\x01", ""},      // empty name
        {":bob PRIVMSG #Elsewhere :\x01" "ACTION Bob%1%9%0%0%Arial%v\x01", ""},     // unknown channel
        {":bob JOIN #LobbyGrp4.5", "lobbyjoin|bob|4.5"},
        {":bob PART #LobbyGrp4.5 :gone home", "lobbyleave|bob|4.5|gone home"},
        {":bob PART #LobbyGrp4.5", "lobbyleave|bob|4.5|"},
        {":bob QUIT :tired", "quit|bob|tired"},
        {":bob QUIT", ""}, // only a quit with a reason is reported
        {":s 301 ann bob :gone fishing", "away|bob|gone fishing"},
        {":s 301 ann bob", ""},
        {":s 305 ann :You are no longer away", "awaycleared"},
        {":s 306 ann :You are away", "awayset"},
        {":s 400 ann :unknown reply", "server|unknown reply"},
        {":s 401 ann bob :No such nick", ""},
        {":s NOTICE ann :hello", "server|ann hello"},
    };
    for (const auto& row : rows) {
        r.seen.clear();
        lib.Dispatch(row.line);
        if (*row.expected) {
            ASSERT_EQ(r.seen.size(), 1u) << row.line;
            EXPECT_EQ(r.seen[0], row.expected);
        } else {
            EXPECT_TRUE(r.seen.empty()) << row.line << " gave " << (r.seen.empty() ? "" : r.seen[0]);
        }
    }

    // Names lists of lobby channels go to the lobby callback; a new channel delivers the last one first.
    r.seen.clear();
    lib.Dispatch(":s 353 ann = #LobbyGrp2.9 :@ann +bob carl");
    lib.Dispatch(":s 353 ann = #GrpChnId3 :dave");
    lib.Dispatch(":s 366 ann #GrpChnId3 :End");
    lib.Dispatch(":s 366 ann #LobbyGrp6.1 :End");
    ASSERT_EQ(r.seen.size(), 2u);
    EXPECT_EQ(r.seen[0], "lobbynames|2.9|ann,bob,carl");
    EXPECT_EQ(r.seen[1], "lobbynames|6.1|");
}

} // namespace
