#include "Chattock/IrcEngine.h"

#include <gtest/gtest.h>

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

} // namespace
