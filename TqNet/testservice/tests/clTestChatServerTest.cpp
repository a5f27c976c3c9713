// The test service's chat server against raw IRC clients on 127.0.0.1: the
// welcome, channels of the service's names only, private keys, relay to
// members and nicks, QUIT to co-members, and the bounds.
#include "testservice/clTestChatServer.h"
#include "testservice/clTestService.h"

#include "LogInDirectly.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace chatservertest {

struct RawIrc {
    explicit RawIrc(uint16_t port)
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawIrc() { ::close(fd); }
    void Say(const std::string& line)
    {
        const std::string b = line + "\r\n";
        (void)::send(fd, b.data(), b.size(), MSG_NOSIGNAL);
    }
    // What arrived, without waiting.
    void Take()
    {
        char buf[4096];
        ssize_t n;
        while ((n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0) got.append(buf, size_t(n));
        if (n == 0) closed = true;
    }
    bool Has(const std::string& text) const { return got.find(text) != std::string::npos; }
    int fd;
    bool connected = false, closed = false;
    std::string got;
};

// Pumps the server until the condition holds (2 s at most).
template <class F> bool ChatPumpUntil(clTestChatServer& s, std::initializer_list<RawIrc*> clients, F done)
{
    for (int i = 0; i < 2000; ++i) {
        s.Pump();
        for (RawIrc* c : clients) c->Take();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void ChatLogin(clTestChatServer& s, RawIrc& c, const std::string& nick)
{
    c.Say("NICK " + nick);
    c.Say("USER " + nick + " 0 * :" + nick);
    ASSERT_TRUE(ChatPumpUntil(s, {&c}, [&] { return c.Has(" 001 " + nick + " "); })) << c.got;
}

TEST(TestChatServer, ChannelNamesOfTheService)
{
    struct Case {
        const char* name;
        int kind;
    } cases[] = {{"#GrpChnId12", 1},  {"#GrpChnId-1", 1}, {"#LobbyGrp3.4", 2}, {"#LobbyGrp-1.-1", 2},
                 {"#PrvGroup77", 3},  {"#GrpChnId", 0},   {"#GrpChnIdx", 0},   {"#LobbyGrp3", 0},
                 {"#LobbyGrp3.", 0},  {"#PrvGroup1a", 0}, {"#other", 0},       {"#GrpChnId12345678901", 0},
                 {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(clTestChatServer::ChannelKind(c.name), c.kind) << c.name;
}

TEST(TestChatServer, LinesAndEmotesGoToTheOtherMembers)
{
    clTestChatServer s;
    ASSERT_TRUE(s.Start());
    RawIrc ann(s.Port()), bob(s.Port()), cid(s.Port());
    ASSERT_TRUE(ann.connected && bob.connected && cid.connected);
    ChatLogin(s, ann, "ann");
    ChatLogin(s, bob, "bob");
    ChatLogin(s, cid, "cid");
    ann.Say("JOIN #GrpChnId5 key");
    bob.Say("JOIN #GrpChnId5 key");
    ASSERT_TRUE(ChatPumpUntil(s, {&ann, &bob}, [&] { return ann.Has(":bob!bob@127.0.0.1 JOIN #GrpChnId5"); }));
    EXPECT_TRUE(bob.Has(":bob!bob@127.0.0.1 JOIN #GrpChnId5")); // the joiner hears his own join
    EXPECT_EQ(s.Members("#GrpChnId5"), (std::set<std::string>{"ann", "bob"}));
    ann.Say("PRIVMSG #GrpChnId5 :hello");
    ann.Say("PRIVMSG #GrpChnId5 :\x01" "ACTION waves\x01");
    ASSERT_TRUE(ChatPumpUntil(s, {&bob}, [&] { return bob.Has("ACTION waves"); })) << bob.got;
    EXPECT_TRUE(bob.Has(":ann!ann@127.0.0.1 PRIVMSG #GrpChnId5 :hello\r\n"));
    // Not to the sender, not to a stranger; a non-member may not speak there.
    cid.Say("PRIVMSG #GrpChnId5 :intruder");
    ASSERT_TRUE(ChatPumpUntil(s, {&cid}, [&] { return cid.Has(" 404 cid #GrpChnId5 "); }));
    s.Pump();
    ann.Take();
    bob.Take();
    EXPECT_FALSE(ann.Has("PRIVMSG #GrpChnId5 :hello"));
    EXPECT_FALSE(cid.Has("hello"));
    EXPECT_FALSE(bob.Has("intruder"));
    // To a nick; to a missing nick.
    bob.Say("PRIVMSG cid :psst");
    bob.Say("PRIVMSG nobody :hi");
    ASSERT_TRUE(ChatPumpUntil(s, {&bob, &cid}, [&] { return cid.Has(":bob!bob@127.0.0.1 PRIVMSG cid :psst"); }));
    ASSERT_TRUE(ChatPumpUntil(s, {&bob}, [&] { return bob.Has(" 401 bob nobody "); }));
    EXPECT_TRUE(s.Saw("PRIVMSG cid :psst"));
    // A client that goes is a QUIT to its channels' members.
    ::shutdown(ann.fd, SHUT_RDWR);
    ASSERT_TRUE(ChatPumpUntil(s, {&bob}, [&] { return bob.Has(":ann!ann@127.0.0.1 QUIT "); }));
    EXPECT_EQ(s.Members("#GrpChnId5"), (std::set<std::string>{"bob"}));
    EXPECT_FALSE(cid.Has("QUIT"));
}

TEST(TestChatServer, APrivateChannelKeepsItsFirstKey)
{
    clTestChatServer s;
    ASSERT_TRUE(s.Start());
    RawIrc host(s.Port()), guest(s.Port()), stranger(s.Port());
    ChatLogin(s, host, "host");
    ChatLogin(s, guest, "guest");
    ChatLogin(s, stranger, "stranger");
    host.Say("JOIN #PrvGroup99 Secret23");
    ASSERT_TRUE(ChatPumpUntil(s, {&host}, [&] { return host.Has("JOIN #PrvGroup99"); }));
    stranger.Say("JOIN #PrvGroup99 guess");
    stranger.Say("JOIN #PrvGroup99");
    ASSERT_TRUE(ChatPumpUntil(s, {&stranger}, [&] { return stranger.got.find(" 475 ") != stranger.got.rfind(" 475 "); }));
    guest.Say("JOIN #PrvGroup99 Secret23");
    ASSERT_TRUE(ChatPumpUntil(s, {&host}, [&] { return host.Has(":guest!guest@127.0.0.1 JOIN #PrvGroup99"); }));
    EXPECT_EQ(s.Members("#PrvGroup99"), (std::set<std::string>{"guest", "host"}));
    // Emptied, the channel forgets its key: a new first joiner sets another.
    host.Say("PART #PrvGroup99");
    guest.Say("PART #PrvGroup99 :bye");
    ASSERT_TRUE(ChatPumpUntil(s, {&guest}, [&] { return guest.Has(":guest!guest@127.0.0.1 PART #PrvGroup99 :bye"); }));
    stranger.Say("JOIN #PrvGroup99 mine");
    ASSERT_TRUE(ChatPumpUntil(s, {&stranger}, [&] { return stranger.Has(":stranger!stranger@127.0.0.1 JOIN #PrvGroup99"); }));
}

TEST(TestChatServer, RefusesWhatIsNotIrcOfTheService)
{
    clTestChatServer s;
    ASSERT_TRUE(s.Start());
    RawIrc early(s.Port()), ann(s.Port()), twin(s.Port()), bad(s.Port()), longLine(s.Port());
    early.Say("JOIN #GrpChnId1");
    ASSERT_TRUE(ChatPumpUntil(s, {&early}, [&] { return early.Has(" 451 * "); }));
    ChatLogin(s, ann, "ann");
    twin.Say("NICK ann");
    bad.Say("NICK a:b");
    ASSERT_TRUE(ChatPumpUntil(s, {&twin, &bad}, [&] { return twin.Has(" 433 ") && bad.Has(" 432 "); }));
    ann.Say("JOIN #general");
    ASSERT_TRUE(ChatPumpUntil(s, {&ann}, [&] { return ann.Has(" 403 ann #general "); }));
    EXPECT_TRUE(s.Members("#general").empty());
    // 600 bytes without a line end: the client is closed, nothing kept.
    longLine.Say("NICK " + std::string(600, 'x'));
    ASSERT_TRUE(ChatPumpUntil(s, {&longLine}, [&] { return longLine.closed; }));
    EXPECT_EQ(s.Nicks(), (std::set<std::string>{"ann"}));
}

// A member that renames itself stays the member; whoever takes its old nick
// next reads and writes nothing of the private channel without its key.
TEST(TestChatServer, MembershipFollowsTheConnectionNotTheNick)
{
    clTestChatServer s;
    ASSERT_TRUE(s.Start());
    RawIrc ann(s.Port()), bob(s.Port()), mallory(s.Port());
    ChatLogin(s, ann, "ann");
    ChatLogin(s, bob, "bob");
    ann.Say("JOIN #PrvGroup5 secret");
    bob.Say("JOIN #PrvGroup5 secret");
    ASSERT_TRUE(ChatPumpUntil(s, {&ann, &bob}, [&] { return ann.Has(":bob!bob@127.0.0.1 JOIN #PrvGroup5"); }));
    ann.Say("NICK ann2");
    ASSERT_TRUE(ChatPumpUntil(s, {&ann}, [&] { return s.Members("#PrvGroup5").count("ann2") == 1; }));
    EXPECT_EQ(s.Members("#PrvGroup5"), (std::set<std::string>{"ann2", "bob"}));
    ChatLogin(s, mallory, "ann");
    mallory.Say("PRIVMSG #PrvGroup5 :let me in");
    ASSERT_TRUE(ChatPumpUntil(s, {&mallory}, [&] { return mallory.Has(" 404 ann #PrvGroup5 "); })) << mallory.got;
    bob.Say("PRIVMSG #PrvGroup5 :for members");
    ASSERT_TRUE(ChatPumpUntil(s, {&ann, &bob, &mallory}, [&] { return ann.Has(":bob!bob@127.0.0.1 PRIVMSG #PrvGroup5 :for members"); }));
    EXPECT_FALSE(mallory.Has("for members"));
    EXPECT_EQ(s.Members("#PrvGroup5"), (std::set<std::string>{"ann2", "bob"}));
}

// Idle connections that never register cannot lock the port: past the bound
// the oldest goes, and a real registration is welcomed at once.
TEST(TestChatServer, IdleUnregisteredConnectionsGoOldestFirst)
{
    clTestChatServer s;
    ASSERT_TRUE(s.Start());
    std::vector<std::unique_ptr<RawIrc>> idle;
    for (size_t i = 0; i < clTestChatServer::MaxClients; ++i) {
        idle.push_back(std::make_unique<RawIrc>(s.Port()));
        s.Pump();
    }
    ASSERT_TRUE(ChatPumpUntil(s, {idle.front().get()}, [&] { return idle.front()->closed; })) << "the oldest went";
    RawIrc ann(s.Port());
    ChatLogin(s, ann, "ann");
    EXPECT_EQ(s.Nicks(), (std::set<std::string>{"ann"}));
    // The newest idle ones are still there.
    idle.back()->Take();
    EXPECT_FALSE(idle.back()->closed);
}

// The service's chat speaks only as a user it logged in: from his login's
// address, under his own nick; a connection that never logged in is refused
// and closed, and a welcomed one cannot take another user's nick.
TEST(TestChatServer, TheServicesChatSpeaksOnlyAsAUserItLoggedIn)
{
    clTestService service;
    ASSERT_TRUE(service.Start());
    ASSERT_NE(service.ChatPort(), 0);
    const auto pumpUntil = [&](std::initializer_list<RawIrc*> clients, const std::function<bool()>& done) {
        for (int i = 0; i < 2000; ++i) {
            service.Pump();
            for (RawIrc* c : clients) c->Take();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    RawIrc stranger(service.ChatPort());
    stranger.Say("NICK ann");
    stranger.Say("USER VantorIRC +i 0 :ann");
    EXPECT_TRUE(pumpUntil({&stranger}, [&] { return stranger.closed; })) << stranger.got;
    EXPECT_TRUE(stranger.Has(" 465 ann ")) << stranger.got;
    EXPECT_FALSE(stranger.Has(" 001 ")) << stranger.got;

    CProxyClient login;
    ASSERT_TRUE(LogInDirectly(login, service, "ann"));
    RawIrc impostor(service.ChatPort()), ann(service.ChatPort());
    impostor.Say("NICK bob"); // ann's login, another's nick
    impostor.Say("USER VantorIRC +i 0 :ann");
    ann.Say("NICK ann");
    ann.Say("USER VantorIRC +i 0 :ann");
    EXPECT_TRUE(pumpUntil({&impostor, &ann}, [&] { return impostor.closed && ann.Has(" 001 ann "); }))
        << impostor.got << "|" << ann.got;
    EXPECT_TRUE(impostor.Has(" 465 bob ")) << impostor.got;
    ann.Say("NICK bob");
    EXPECT_TRUE(pumpUntil({&ann}, [&] { return ann.Has(" 432 ann bob "); })) << ann.got;
    EXPECT_EQ(service.Chat().Nicks(), (std::set<std::string>{"ann"}));
}

} // namespace chatservertest
