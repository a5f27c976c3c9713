#include "client/clSessionService.h"

#include "ArenaTestRig.h"

#include <gtest/gtest.h>

using namespace proxytest;

namespace {
// A session service logged in, with arena 1000 (ids 1000 to 1999) connected.
struct Rig {
    Rig()
    {
        service.SetCallbacks(&seen);
        EXPECT_TRUE(service.Init(&peer.connection, &queue, "ann"));
        service.m_active = 1;
        service.m_arenas->AddArena(1000, 1000, "north", "127.0.0.1");
        LogIn(*service.m_arenas, arena, 1000);
    }
    std::unique_ptr<clTqMessage> FromArena() { return arena.Next(*service.m_arenas); }
    Peer peer;
    ArenaServer arena;
    CMsgQueue queue;
    SessionRecorder seen;
    clSessionService service;
};

std::string Sent(const std::unique_ptr<clTqMessage>& m)
{
    return m ? std::to_string(m->m_type) + " " + Items(*m->m_payload) : "nothing";
}

clDataList Items32(std::initializer_list<int32_t> values)
{
    clDataList l;
    for (int32_t v : values) Add32(l, v);
    return l;
}
} // namespace

TEST(clSessionService, RequestsCarryTheirItemsToTheirRoute)
{
    Rig r;
    const int32_t ids[] = {1001, 7};
    const uint8_t data[] = {1, 2, 3};
    r.service.SetNumericGameResult(1005, "bob", "kills", 3);
    struct Row {
        std::function<bool()> send;
        bool router;
        const char* sent;
    };
    const Row rows[] = {
        {[&] { return r.service.CreateSession("g", "kel", "1.0", "2.0", 1, 8, 2, "info", "pw", 1000); }, false,
         "26 s:g s:kel s:1.0 b:01000000 b:08000000 b:02000000 s:info s:pw b:e8030000 s:2.0"},
        {[&] { return r.service.JoinSession(1001, "pw", "1.0", 5); }, false, "28 b:e9030000 s:pw s:1.0 b:01"},
        {[&] { return r.service.JoinSession(1001, "", "1.0", 0); }, false, "28 b:e9030000 s: s:1.0 b:00"},
        {[&] { return r.service.LeaveSession(1001); }, false, "32 b:e9030000"},
        {[&] { return r.service.BeginGame(1001); }, false, "40 b:e9030000"},
        {[&] { return r.service.PlayerKick("bob", 1001, "rude"); }, false, "60 s:bob b:e9030000 s:rude"},
        {[&] { return r.service.SetGroupData(1001, data, 3); }, false, "147 b:e9030000 b:010203"},
        {[&] { return r.service.GameFinished(1001); }, false, "149 b:e9030000"},
        {[&] { return r.service.NewMaster(1001); }, false, "150 b:e9030000"},
        {[&] { return r.service.RootGroupSizeRequest(ids, 2); }, true, "169 b:e9030000 b:07000000"},
        {[&] { return r.service.RootGroupSizeRequest(ids, 0); }, true, "169 "},
        {[&] { return r.service.Sleep(); }, false, "179 "},
        {[&] { return r.service.WakeUp(); }, false, "180 "},
        {[&] { return r.service.GetParentID(1001); }, false, "183 b:e9030000"},
        {[&] { return r.service.JoinedQuakeLike("kel", "1.2.3.4:5"); }, true, "188 s:kel s:1.2.3.4:5"},
        {[&] { return r.service.ChangeRequestedGames("kel"); }, true, "191 s:kel"},
        {[&] { return r.service.DirectPlayStarting(1001); }, false, "203 b:e9030000"},
        {[&] { return r.service.BeginClientHostGame(1001); }, false, "205 b:e9030000"},
        {[&] { return r.service.GameResult(1005); }, false, "207 s:1005 l(s:1 s:1 l(s:bob l(l(s:kills s:2 b:03000000))))"},
        {[&] { return r.service.SetGroupSZData(1001, "hello"); }, false, "211 b:e9030000 s:hello"},
        {[&] { return r.service.UpdatePlayerGroupPing(1001, 0x1234); }, false, "216 b:e9030000 b:3412"},
        {[&] { return r.service.Disconnect(); }, true, "95 "},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(row.send()) << row.sent;
        auto m = row.router ? r.peer.Next() : r.FromArena();
        EXPECT_EQ(Sent(m), row.sent);
        if (m) {
            EXPECT_EQ(m->m_destination, row.router ? 1 : 2) << row.sent;
        }
    }
}

TEST(clSessionService, RequestsNeedTheSessionAndTheirOwnInputs)
{
    Peer peer;
    CMsgQueue queue;
    clSessionService s;
    EXPECT_FALSE(s.Login("games", 1));          // no main connection
    EXPECT_FALSE(s.JoinedQuakeLike("a", "b"));
    EXPECT_FALSE(s.Init(nullptr, &queue, "ann"));
    EXPECT_FALSE(s.Init(&peer.connection, &queue, nullptr));
    ASSERT_TRUE(s.Init(&peer.connection, &queue, "ann"));
    EXPECT_STREQ(s.m_arenas->m_alias, "ann");
    EXPECT_FALSE(s.BeginGame(1)); // not active
    EXPECT_FALSE(s.Sleep());
    EXPECT_TRUE(s.Login("games", 0));
    EXPECT_EQ(s.m_publicAddress, 0);
    EXPECT_EQ(Sent(peer.Next()), "94 s:games");
    EXPECT_TRUE(s.JoinedQuakeLike("a", "b")); // needs only the main connection
    s.m_active = 1;
    EXPECT_FALSE(s.SetGroupSZData(1, nullptr));
    EXPECT_FALSE(s.GameResult(77)); // nothing collected for the group
    EXPECT_TRUE(s.Reset());
    EXPECT_EQ(s.m_arenas, nullptr);
    EXPECT_FALSE(s.BeginGame(1));
}

TEST(clSessionService, GameResultsGatherPerGroupUntilTheServiceGoes)
{
    clSessionService s;
    EXPECT_TRUE(s.SetNumericGameResult(5, "ann", "kills", 3));
    EXPECT_TRUE(s.SetNumericGameResult(5, "bob", "kills", 4));
    EXPECT_TRUE(s.SetStringGameResult(6, "ann", "team", "red"));
    const uint8_t b[] = {9};
    EXPECT_TRUE(s.SetBinaryGameResult(6, "ann", "blob", b, 1));
    ASSERT_EQ(s.m_gameResults.size(), 2u);
    EXPECT_EQ(s.m_gameResults[5]->m_players.size(), 2u);
    EXPECT_EQ(s.m_gameResults[6]->m_players.size(), 1u);
}

TEST(clSessionService, AnswersAndNoticesReachTheirSlotOrAreRefused)
{
    Rig r;
    // Item builders.
    auto group = [](bool tail, const char* name = "g", const char* info = "info") {
        clDataList l;
        l.AddString(name);
        for (int32_t v : {1001, 1000, 8, 2, 3, 1}) Add32(l, v);
        l.AddString("mas");
        Add32(l, 9);
        l.AddString(info);
        l.AddString("kel");
        if (tail) {
            l.AddString("x");
            l.AddString("y");
            l.AddString("1.0");
            l.AddString("2.0");
            l.AddString("10.0.0.1");
            l.AddString("10.0.0.2");
        }
        return l;
    };
    auto with = [](clDataList l, std::function<void(clDataList&)> f) {
        f(l);
        return l;
    };
    const uint8_t one = 1;
    struct Row {
        std::function<CCurMessage*()> make;
        uint16_t key;
        const char* slot; // "" when refused
    };
    const Row rows[] = {
        {[&] { auto d = Items32({1001}); return Reply(38, 40, 0, &d); }, 40, "OnBeginGame 38 0 1001"},
        {[&] { auto d = Items32({5, 1001}); return Reply(39, 40, 5); }, 40, ""}, // failure list without the group
        {[&] {
             clDataList l;
             l.AddBinary(&one, 0);
             return Message(38, l);
         }, 40, ""}, // envelope with an empty request block
        {[&] {
             clDataList d;
             Add32(d, 1001);
             d.AddString("sess");
             d.AddString("kel");
             d.AddString("1.2.3.4");
             Add32(d, 2300);
             return Reply(38, 205, 0, &d);
         }, 205, "OnBeginClientHostGame 38 0 1001 'sess' 'kel' '1.2.3.4' 2300"},
        {[&] {
             clDataList d;
             Add32(d, 1001);
             d.AddString(std::string(40, 's').c_str()); // a session name too long for its buffer
             d.AddString("kel");
             d.AddString("1.2.3.4");
             Add32(d, 2300);
             return Reply(38, 205, 0, &d);
         }, 205, ""},
        {[&] {
             clDataList d;
             d.AddString("g");
             Add32(d, 1001);
             return Reply(38, 26, 0, &d);
         }, 26, "OnCreateSession 38 0 'g' 1001"},
        {[&] {
             clDataList m, d;
             m.AddBinary("\x1a", 1);
             Add32(d, 12);
             d.AddString("g");
             m.AddList(d);
             return Message(39, m);
         }, 26, "OnCreateSession 39 12 'g' 0"},
        {[&] { return Message(145, Items32({1001})); }, 145, "OnDeleteBasicGroup 1001"},
        {[&] { return Message(145, clDataList()); }, 145, ""},
        {[&] { return Message(17, group(true)); }, 17,
         "OnGroupInfo 'g' 1001 1000 8 2 3 1 'mas' '9' 'info' 'kel' '1.0' '2.0' '10.0.0.1' '10.0.0.2'"},
        {[&] { return Message(17, group(false)); }, 17, "OnGroupInfo 'g' 1001 1000 8 2 3 1 'mas' '9' 'info' 'kel' '' '' '' ''"},
        {[&] {
             auto l = group(false);
             l.RemoveAt(10);
             return Message(17, l);
         }, 17, ""},
        {[&] { return Message(17, group(false, std::string(36, 'n').c_str())); }, 17, ""},
        // Info is a display text: cut, not refused.
        {[&] { return Message(17, group(false, "g", std::string(2000, 'i').c_str())); }, 17, nullptr},
        {[&] { return Message(27, group(true)); }, 27,
         "OnSessionNew 'g' 1001 8 2 3 1 'mas' '9' 'info' 'kel' 1000 '1.0' '2.0' '10.0.0.1' '10.0.0.2'"},
        {[&] { return Message(143, with(group(false), [](clDataList& g) { g.AddString("kel,tac"); })); }, 143,
         "OnNewBasicGroup 'g' 1001 1000 8 2 3 1 'mas' '9' 'info' 'kel' 'kel,tac'"},
        {[&] { return Message(142, Items32({1001, 43})); }, 142, "OnGroupNotAccessible 1001 43"},
        {[&] { return Message(142, Items32({1001})); }, 142, ""},
        {[&] { auto d = Items32({1001}); return Reply(38, 28, 0, &d); }, 28, "OnJoinSession 38 0 1001"},
        {[&] { return Reply(38, 94); }, 94, "OnLoginSession 38 0"},
        {[&] { return Reply(39, 94, 6); }, 94, "OnLoginSession 39 6"},
        {[&] {
             clDataList l;
             Add32(l, 1001);
             l.AddString("bob");
             return Message(48, l);
         }, 48, "OnMasterChanged 1001 'bob' '' ''"},
        {[&] {
             clDataList l;
             Add32(l, 1001);
             l.AddString(std::string(16, 'b').c_str());
             return Message(48, l);
         }, 48, ""},
        {[&] {
             clDataList l;
             Add32(l, 1001);
             l.AddString("rude");
             l.AddString("g");
             return Message(60, l);
         }, 60, "OnPlayerKick 1001 'rude' 'g'"},
        {[&] { return Message(183, Items32({1001, 1000})); }, 183, "OnGetParentId 1001 1000"},
        {[&] {
             clDataList l;
             l.AddString("bob");
             Add32(l, 1001);
             const uint8_t k = 7;
             l.AddBinary(&k, 1);
             l.AddString("1.1.1.1");
             return Message(31, l);
         }, 31, "OnJoinNew 'bob' 1001 1 '1.1.1.1' ''"},
        {[&] {
             clDataList l;
             l.AddString("bob");
             Add32(l, 1001);
             return Message(33, l);
         }, 33, "OnJoinLeave 'bob' 1001"},
        {[&] { return Message(51, Items32({1001, 2})); }, 51, "OnUpdateSessionState 1001 2"},
        {[&] { return Message(34, Items32({1001})); }, 34, "OnSessionRemove 1001"},
        {[&] { auto d = Items32({5, 1001}); return Message(39, with(clDataList(), [&](clDataList& m) {
                   const uint8_t n = 147;
                   m.AddBinary(&n, 1);
                   m.AddList(d);
               })); }, 147, "OnSetGroupData 39 5 1001"},
        {[&] {
             clDataList l;
             Add32(l, 1001);
             l.AddString("1.2.3.4");
             Add32(l, 2300);
             return Message(99, l);
         }, 99, "OnStartGame 1001 '1.2.3.4' 2300 ''"},
        {[&] {
             clDataList l;
             l.AddString("bob");
             l.AddBinary("\x20", 1);
             Add32(l, 1001);
             return Message(166, l);
         }, 166, "OnUpdatePlayerPing 'bob' 1001 32 65535"},
        {[&] {
             clDataList l;
             l.AddString("bob");
             l.AddBinary("\x20", 1);
             Add32(l, 1001);
             l.AddBinary("\x01\x02", 2);
             return Message(166, l);
         }, 166, "OnUpdatePlayerPing 'bob' 1001 32 513"},
        {[&] {
             clDataList l;
             l.AddString("bob");
             l.AddBinary("\x20\x00", 2); // a ping is one byte
             Add32(l, 1001);
             return Message(166, l);
         }, 166, ""},
        {[&] {
             clDataList l;
             Add32(l, 1001);
             l.AddBinary("\x09", 1);
             return Message(202, l);
         }, 202, "OnUpdateGroupPing 1001 9"},
        {[&] { return Message(169, Items32({1001, 4})); }, 169, "OnUpdateGroupSize 1001 4"},
        {[&] { auto d = Items32({1001}); return Reply(38, 211, 0, &d); }, 211, "OnSetGroupSZData 38 0 1001"},
        {[&] {
             clDataList l;
             Add32(l, 1001);
             l.AddString(std::string(1024, 't').c_str());
             return Message(212, l);
         }, 212, nullptr},
        {[&] {
             clDataList l;
             Add32(l, 1001);
             l.AddString(std::string(1025, 't').c_str());
             return Message(212, l);
         }, 212, ""},
        {[&] { return Message(212, Items32({1001, 1002})); }, 212, ""}, // a number where the text belongs
        {[&] { return Message(35, Items32({1001})); }, 35, ""}, // no handler for the key
    };
    for (const Row& row : rows) {
        r.seen.calls.clear();
        r.queue.Push(row.make());
        r.service.Handle(row.key);
        if (row.slot == nullptr) {
            EXPECT_EQ(r.seen.calls.size(), 1u) << row.key;
        } else if (*row.slot) {
            EXPECT_EQ(r.seen.Last(), row.slot);
        } else {
            EXPECT_TRUE(r.seen.calls.empty()) << row.key << " " << r.seen.Last();
        }
        r.queue.Clear();
    }
}

TEST(clSessionService, GroupDataArrivesWholeAndArenaNoticesReachTheList)
{
    Rig r;
    clDataList l;
    Add32(l, 1001);
    const uint8_t bytes[] = {0, 1, 2, 0xff};
    l.AddBinary(bytes, 4);
    r.queue.Push(Message(148, l));
    EXPECT_TRUE(r.service.HandleGroupData());
    EXPECT_EQ(r.seen.Last(), "OnGroupData 1001 @ 4");

    // Joined sessions and announced groups are told to the arena list.
    auto d = Items32({1001});
    r.queue.Push(Reply(38, 28, 0, &d));
    r.service.HandleJoinSession();
    EXPECT_EQ(r.service.m_arenas->Find(1000)->m_sessions.size(), 1u);
    r.queue.Push(Message(143, [] {
        clDataList g;
        g.AddString("g");
        for (int32_t v : {1005, 1000, 8, 2, 3, 1}) Add32(g, v);
        g.AddString("m");
        Add32(g, 0);
        g.AddString("");
        g.AddString("kel");
        g.AddString("");
        return g;
    }()));
    r.service.HandleNewBasicGroup();
    EXPECT_EQ(r.service.m_arenas->Find(1000)->m_basicGroups.count(1005), 1u);
    r.queue.Push(Message(145, Items32({1005})));
    r.service.HandleDeleteBasicGroup();
    EXPECT_EQ(r.service.m_arenas->Find(1000)->m_basicGroups.count(1005), 0u);
}

TEST(clSessionService, ArenaManagementFromTheRouterAndTheArenas)
{
    Rig r;
    auto& arenas = *r.service.m_arenas;
    // ARENANEW, with a name cut to its field; an address that cannot fit is refused.
    clDataList add;
    Add32(add, 5000);
    Add32(add, 100);
    add.AddString(std::string(50, 'n').c_str());
    add.AddString("127.0.0.1");
    r.queue.Push(Message(141, add));
    EXPECT_TRUE(r.service.HandleArenaNew());
    ASSERT_NE(arenas.Find(5000), nullptr);
    EXPECT_EQ(std::string(arenas.Find(5000)->m_name), std::string(32, 'n'));
    clDataList bad;
    Add32(bad, 6000);
    Add32(bad, 100);
    bad.AddString("n");
    bad.AddString(std::string(129, '1').c_str());
    r.queue.Push(Message(141, bad));
    EXPECT_FALSE(r.service.HandleArenaNew());
    EXPECT_EQ(arenas.Find(6000), nullptr);

    // A refused join turns held requests into notices with the router's code.
    EXPECT_TRUE(r.service.BeginGame(5001));
    EXPECT_EQ(Sent(r.peer.Next()), "82 b:88130000");
    clDataList m, why;
    m.AddBinary("\x52", 1);
    Add32(why, 61);
    Add32(why, 5000);
    m.AddList(why);
    r.queue.Push(Message(39, m));
    EXPECT_TRUE(r.service.HandleJoinArena());
    std::unique_ptr<CCurMessage> notice(arenas.GetMessage());
    ASSERT_TRUE(notice);
    EXPECT_EQ(Items(*notice->m_data), "b:89130000 b:3d000000");

    // An answer to the join with a port outside 1..65535 is refused.
    auto where = Items32({5000, 70000});
    r.queue.Push(Reply(38, 82, 0, &where));
    EXPECT_FALSE(r.service.HandleJoinArena());

    // Login answers count only from the arena they name; the success sends 206.
    auto other = Items32({5000});
    auto login = Reply(38, 104, 0, &other);
    login->m_source = 1000;
    r.queue.Push(login);
    EXPECT_FALSE(r.service.HandleLoginArena());
    EXPECT_NE(arenas.Find(5000)->m_state, 2);
    auto self = Items32({1000});
    login = Reply(38, 104, 0, &self);
    login->m_source = 1000;
    r.queue.Push(login);
    EXPECT_TRUE(r.service.HandleLoginArena());
    auto net = r.FromArena();
    ASSERT_TRUE(net);
    EXPECT_EQ(net->m_type, 206);
    clDataBin* mask = nullptr;
    clDataBin* address = nullptr;
    EXPECT_TRUE(net->m_payload->GetBinaryItemAt(mask, 0) && mask->size() == 4);
    EXPECT_TRUE(net->m_payload->GetBinaryItemAt(address, 1) && address->size() == 4);

    // A ping is answered to the arena that sent it.
    auto ping = Message(59, Items32({1000}));
    ping->m_source = 1000;
    r.queue.Push(ping);
    EXPECT_TRUE(r.service.HandlePing());
    EXPECT_EQ(Sent(r.FromArena()), "59 ");

    // ARENAREMOVED loses the arena.
    r.queue.Push(Message(144, Items32({5000})));
    EXPECT_TRUE(r.service.HandleArenaRemoved());
    EXPECT_EQ(arenas.Find(5000), nullptr);
}

TEST(clSessionService, DisconnectionEndsTheSessionOnlyWithoutALoggedInArena)
{
    Rig r;
    r.queue.Push(Message(139, clDataList()));
    EXPECT_TRUE(r.service.HandleArenaDisconnection());
    EXPECT_EQ(r.seen.Last(), "OnArenaDisconnection");
    EXPECT_EQ(r.service.m_active, 1); // arena 1000 is still logged in
    r.service.m_arenas->AllArenasLost();
    r.queue.Push(Message(139, clDataList()));
    r.service.HandleArenaDisconnection();
    EXPECT_EQ(r.service.m_active, 0);
    r.seen.calls.clear();
    r.queue.Push(Message(139, clDataList()));
    r.service.HandleArenaDisconnection();
    EXPECT_TRUE(r.seen.calls.empty()); // not active: no slot
}

TEST(clSessionService, NetworkFormOfDottedTexts)
{
    const struct {
        const char* text;
        uint32_t bytes;
    } rows[] = {{"192.168.1.20", 0xC0A80114}, {"255.255.255.0", 0xFFFFFF00}, {"10.1", 0x00000A01},
                {"", 0}, {"1.2.3.4.5", 0x01020304}};
    for (const auto& row : rows) {
        uint8_t b[4];
        clSessionService::DottedToNetwork(row.text, b);
        const uint32_t got = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
        EXPECT_EQ(got, row.bytes) << row.text;
    }
}
