#include "client/clLoginService.h"

#include "ProxyTestPeer.h"

#include <functional>
#include <gtest/gtest.h>

using namespace proxytest;

namespace {
std::vector<std::string> g_seen;
void Login(uint8_t r, int32_t why) { g_seen.push_back("login " + std::to_string(r) + " " + std::to_string(why)); }
void Join(uint8_t r, const char* a, uint16_t p, int32_t why)
{
    g_seen.push_back("join " + std::to_string(r) + " " + a + " " + std::to_string(p) + " " + std::to_string(why));
}
void Info(uint8_t r, const char* alias, const char* last, const char* first, const char* country, const char* mail,
          const char* nick, const char* ip, int32_t why)
{
    g_seen.push_back("info " + std::to_string(r) + " " + alias + "," + last + "," + first + "," + country + "," + mail +
                     "," + nick + "," + ip + " " + std::to_string(why));
}
void Page(int32_t sub, const char* text) { g_seen.push_back("page " + std::to_string(sub) + " " + text); }
void Lost() { g_seen.push_back("lost"); }

struct Fixture {
    Fixture()
    {
        g_seen.clear();
        service.Init(&connection, &queue);
        auto* cb = service.DefaultCallbacks();
        cb->SetOnLogin(&Login);
        cb->SetOnJoinWaitModule(&Join);
        cb->SetOnPlayerInfo(&Info);
        cb->SetOnSystemPage(&Page);
        cb->SetOnDisconnection(&Lost);
    }
    CConnection connection;
    CMsgQueue queue;
    clLoginService service;
};
} // namespace

TEST(clLoginService, RequestsCarryTheirItemsInOrder)
{
    Peer peer;
    clLoginService service;
    EXPECT_FALSE(service.LoginRouter("a", "b", "c", 0)); // no connection: nothing sent
    ASSERT_TRUE(service.Init(&peer.connection, nullptr));
    CConnection other;
    EXPECT_FALSE(service.Init(&other, nullptr));
    CheckSent(peer, {
        {[&] { return service.LoginRouter("alias", "secret", "1.0", 0); }, 102, "s:alias s:secret s:1.0 b:00"},
        {[&] { return service.LoginRouter("alias", "secret", "1.0", 5); }, 102, "s:alias s:secret s:1.0 b:01"},
        {[&] { return service.JoinWaitModule(); }, 93, ""},
        {[&] { return service.LoginWaitModule("alias"); }, 77, "s:alias"},
        {[&] { return service.PlayerInfo("bob"); }, 19, "s:bob"},
        {[&] { return service.Sleep(); }, 179, ""},
        {[&] { return service.WakeUp(); }, 180, ""},
        {[&] { return service.ModifyUser("1", "2", "3", "4", "5"); }, 98, "s: s:1 s:2 s:3 s:4 s:5"},
        {[&] { return service.NewUser("1", "2", "3", "4", "5", "6", "7"); }, 1, "s:1 s:2 s:3 s:4 s:5 s:6 s:7"},
    });
}

TEST(clLoginService, AnswersAreCheckedBeforeAnyCallback)
{
    clDataList wait;
    wait.AddString("10.0.0.2");
    Add32(wait, 4001);
    clDataList shortPort;
    shortPort.AddString("10.0.0.2");
    shortPort.AddBinary("\x01\x02", 2);
    clDataList longAddress;
    longAddress.AddString(std::string(140, 'a').c_str());
    Add32(longAddress, 4001);
    clDataList info;
    for (const char* t : {"nick-too-long-for-it", "bob", "Last", "First", "FR", "b@x", "1.2.3.4"}) info.AddString(t);
    clDataList failNoCode;
    failNoCode.AddBinary("\x66", 1);
    clDataList failShortCode;
    failShortCode.AddBinary("\x66", 1);
    clDataList two;
    two.AddBinary("\x01\x02", 2);
    failShortCode.AddList(two);
    clDataList pageOk;
    Add32(pageOk, 3);
    pageOk.AddString("maintenance");
    const struct {
        CCurMessage* message;
        bool (clLoginService::*handle)();
        bool accepted;
        const char* seen;
    } rows[] = {
        {Reply(38, 102), &clLoginService::HandleLoginRouter, true, "login 38 0"},
        {Reply(39, 102, 13), &clLoginService::HandleLoginRouter, true, "login 39 13"},
        {Reply(38, 77), &clLoginService::HandleLoginRouter, false, nullptr}, // answers another request
        {Message(39, failNoCode), &clLoginService::HandleLoginRouter, false, nullptr},
        {Message(39, failShortCode), &clLoginService::HandleLoginRouter, false, nullptr},
        {Reply(38, 93, 0, &wait), &clLoginService::HandleJoinWaitModule, true, "join 38 10.0.0.2 4001 0"},
        {Reply(39, 93, 20), &clLoginService::HandleJoinWaitModule, true, "join 39  0 20"},
        {Reply(38, 93, 0, &shortPort), &clLoginService::HandleJoinWaitModule, false, nullptr},
        {Reply(38, 93, 0, &longAddress), &clLoginService::HandleJoinWaitModule, false, nullptr}, // identifier: dropped
        {Reply(38, 93), &clLoginService::HandleJoinWaitModule, false, nullptr},
        // The nickname is a display text: cut to its 12-byte buffer.
        {Reply(38, 19, 0, &info), &clLoginService::HandlePlayerInfo, true,
         "info 38 bob,Last,First,FR,b@x,nick-too-lo,1.2.3.4 0"},
        {Reply(39, 19, 7), &clLoginService::HandlePlayerInfo, true, "info 39 ,,,,,, 7"},
        {Message(181, pageOk), &clLoginService::HandleSystemPage, true, "page 3 maintenance"},
        {Message(181, wait), &clLoginService::HandleSystemPage, false, nullptr},
    };
    for (const auto& row : rows) {
        Fixture f;
        f.queue.Push(row.message);
        EXPECT_EQ((f.service.*row.handle)(), row.accepted) << (row.seen ? row.seen : "refused");
        if (row.seen) EXPECT_EQ(g_seen, std::vector<std::string>{row.seen});
        else EXPECT_TRUE(g_seen.empty()) << g_seen[0];
    }
}

TEST(clLoginService, LossIsReportedOnceAndResetForgetsTheConnection)
{
    Fixture f;
    f.queue.Push(Reply(38, 102));
    f.service.FetchMessage(102);
    EXPECT_TRUE(f.service.OnDisconnected());
    EXPECT_EQ(f.service.m_current, nullptr);
    EXPECT_EQ(g_seen, std::vector<std::string>{"lost"});
    f.service.Reset();
    EXPECT_FALSE(f.service.Connect("127.0.0.1", 1));
    EXPECT_FALSE(f.service.Disconnect());
    EXPECT_FALSE(f.service.JoinWaitModule());
}

TEST(clLoginService, PasswordIsWipedFromTheRequestList)
{
    clDataList list;
    list.AddString("alias");
    list.AddString("secret");
    clDataList nested;
    nested.AddString("inner");
    list.AddList(nested);
    clWipeTexts(list);
    clDataStr* s = nullptr;
    ASSERT_TRUE(list.GetStringItem(s, 1));
    EXPECT_EQ(*s, ExtAlloc::string(6, '\0'));
    clDataList* n = nullptr;
    ASSERT_TRUE(list.GetListItemAt(n, 2));
    ASSERT_TRUE(n->GetStringItem(s, 0));
    EXPECT_EQ(*s, ExtAlloc::string(5, '\0'));
}
