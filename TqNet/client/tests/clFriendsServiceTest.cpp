#include "client/clFriendsService.h"

#include "ProxyTestPeer.h"

#include <functional>
#include <gtest/gtest.h>

using namespace proxytest;

namespace {
std::vector<std::string> g_seen;
void Add(uint8_t r, int32_t why, const char* f) { g_seen.push_back("add " + std::to_string(r) + " " + std::to_string(why) + " " + f); }
void Page(uint8_t r, int32_t why, const char* f) { g_seen.push_back("page " + std::to_string(r) + " " + std::to_string(why) + " " + f); }
void Pager(const char* f, const char* m, const char* t) { g_seen.push_back(std::string("pager ") + f + "," + m + "," + t); }
void Peer(const char* f, const void* d, int32_t n)
{
    g_seen.push_back(std::string("peer ") + f + " " + std::string(static_cast<const char*>(d), size_t(n)));
}
void Update(const char* f, int32_t s, const char* g, int32_t m, int32_t o)
{
    g_seen.push_back("update " + std::string(f) + " " + std::to_string(s) + " " + g + " " + std::to_string(m) + " " +
                     std::to_string(o));
}
void Search(uint8_t r, int32_t why, const char* p, int32_t s)
{
    g_seen.push_back("search " + std::to_string(r) + " " + std::to_string(why) + " " + p + " " + std::to_string(s));
}

struct Fixture {
    Fixture()
    {
        g_seen.clear();
        service.Init(&connection, &queue);
        auto* cb = service.DefaultCallbacks();
        cb->SetOnAddFriend(&Add);
        cb->SetOnPagePlayer(&Page);
        cb->SetOnPager(&Pager);
        cb->SetOnPeerMsg(&Peer);
        cb->SetOnUpdateFriend(&Update);
        cb->SetOnSearchPlayer(&Search);
    }
    CConnection connection;
    CMsgQueue queue;
    clFriendsService service;
};
} // namespace

TEST(clFriendsService, RequestsCarryTheirItemsInOrder)
{
    proxytest::Peer peer;
    clFriendsService service;
    EXPECT_FALSE(service.FriendList());
    service.Init(&peer.connection, nullptr);
    CheckSent(peer, {
        {[&] { return service.Login(2, 258); }, 78, "b:02000000 b:02010000"},
        {[&] { return service.Disconnect(); }, 92, ""},
        {[&] { return service.FriendList(); }, 89, ""},
        {[&] { return service.AddFriend("bob", "mates", 1); }, 75, "s:bob s:mates b:01000000"},
        {[&] { return service.ChangeFriend("bob", "g", -1); }, 133, "s:bob s:g b:ffffffff"},
        {[&] { return service.DelFriend("bob"); }, 76, "s:bob"},
        {[&] { return service.GetSession("bob"); }, 87, "s:bob"},
        {[&] { return service.PagePlayer("bob", "hi"); }, 88, "l(s:bob) s:hi"},
        {[&] { return service.PeerPlayer("bob", "xy", 2); }, 91, "s:bob l(b:02000000 b:7879)"},
        {[&] { return service.PeerPlayer("bob", nullptr, 0); }, 91, "s:bob l(b:00000000 b:)"},
        {[&] { return service.StatusChange(1, 2); }, 81, "b:01000000 b:02000000"},
        {[&] { return service.SearchPlayer("a", "l", "f", "c", "e", 7, "g"); }, 8, "s:a s:l s:f s:c s:e s:0 s:g"},
        {[&] { return service.SearchPlayer("a", "l", "f", "c", "e", 2, "g"); }, 8, "s:a s:l s:f s:c s:e s:2 s:g"},
        {[&] { return service.GetPlayerScores("bob"); }, 152, "s:bob"},
        {[&] { return service.JoinedWebBased("w"); }, 200, "s:w"},
        {[&] { return service.LeaveWebBased("w"); }, 201, "s:w"},
    });
}

TEST(clFriendsService, AnswersAndNoticesAreCheckedBeforeAnyCallback)
{
    clDataList addOk;
    addOk.AddBinary("\x4b", 1);
    addOk.AddString("bob");
    clDataList failWithFriend;
    failWithFriend.AddBinary("\x58", 1);
    clDataList why;
    Add32(why, 3);
    why.AddString("carol");
    failWithFriend.AddList(why);
    clDataList pager;
    for (const char* t : {"bob", "hello", "12:00"}) pager.AddString(t);
    clDataList pagerShort;
    pagerShort.AddString("bob");
    pagerShort.AddString("hello");
    auto peerMsg = [](int32_t announced, const char* bytes, uint32_t n) {
        clDataList l, block;
        l.AddString("bob");
        Add32(block, announced);
        block.AddBinary(bytes, n);
        l.AddList(block);
        return Message(90, l);
    };
    clDataList update;
    update.AddString("bob");
    Add32(update, 1);
    update.AddString(std::string(50, 'g').c_str()); // a group name: display text, cut
    Add32(update, 2);
    Add32(update, 3);
    clDataList longName;
    longName.AddString(std::string(16, 'n').c_str()); // one more than an identifier holds
    Add32(longName, 1);
    const struct {
        CCurMessage* message;
        bool (clFriendsService::*handle)();
        bool accepted;
        const char* seen;
    } rows[] = {
        {Message(38, addOk), &clFriendsService::HandleAddFriend, true, "add 38 0 bob"},
        {Reply(38, 75), &clFriendsService::HandleAddFriend, false, nullptr},
        {Reply(39, 75, 9), &clFriendsService::HandleAddFriend, true, "add 39 9 "},
        {Message(39, failWithFriend), &clFriendsService::HandlePagePlayer, true, "page 39 3 carol"},
        {Message(101, pager), &clFriendsService::HandlePager, true, "pager bob,hello,12:00"},
        {Message(101, pagerShort), &clFriendsService::HandlePager, false, nullptr},
        {peerMsg(2, "xy", 2), &clFriendsService::HandlePeerMsg, true, "peer bob xy"},
        {peerMsg(3, "xy", 2), &clFriendsService::HandlePeerMsg, false, nullptr},
        {peerMsg(-1, "", 0), &clFriendsService::HandlePeerMsg, false, nullptr},
        {peerMsg(2000000000, "xy", 2), &clFriendsService::HandlePeerMsg, false, nullptr}, // nothing allocated
        {Message(74, update), &clFriendsService::HandleUpdateFriend, true,
         "update bob 1 ggggggggggggggggggggggggggggggggggg 2 3"},
        {Reply(38, 8, 0, &longName), &clFriendsService::HandleSearchPlayer, false, nullptr},
        {Message(75, addOk), &clFriendsService::HandleUpdateFriend, false, nullptr}, // wrong notice type
    };
    for (const auto& row : rows) {
        Fixture f;
        f.queue.Push(row.message);
        EXPECT_EQ((f.service.*row.handle)(), row.accepted) << (row.seen ? row.seen : "refused");
        if (row.seen) EXPECT_EQ(g_seen, std::vector<std::string>{row.seen});
        else EXPECT_TRUE(g_seen.empty()) << g_seen[0];
    }
}
