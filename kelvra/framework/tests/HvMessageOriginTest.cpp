// The origin table, row by row: every id the message manager knows is walked
// by one parameterised test, which sends it as a client to the server, as the
// server to a client, and as a client about another player or another
// player's object, and checks each verdict against the row's rule. A second
// table pins the rows the game's safety rests on.
#include "framework/HvMessageOrigin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"

using namespace HvMessageOrigin;

namespace {

// Object 7 is player 3's, object 8 player 4's; nothing else exists.
int32_t Owner(int32_t id) { return id == 7 ? 3 : id == 8 ? 4 : -1; }

// Fire team (1, 2, 3) has a member of player 3's; no other team exists.
bool OwnsTeam(int32_t company, int32_t platoon, int32_t team, uint8_t player)
{
    return company == 1 && platoon == 2 && team == 3 && player == 3;
}

// Team record 5 is player 3's, record 6 player 4's; the other slots are empty.
int32_t RecordOwner(int32_t slot) { return slot == 5 ? 3 : slot == 6 ? 4 : -1; }

struct Lookup {
    Lookup()
    {
        SetOwnerLookup(&Owner);
        SetTeamLookup(&OwnsTeam);
        SetRecordLookup(&RecordOwner);
    }
    ~Lookup()
    {
        SetOwnerLookup(nullptr);
        SetTeamLookup(nullptr);
        SetRecordLookup(nullptr);
    }
};

// A team record's update of a slot, as the lobby sends it.
Verdict Record(uint16_t id, uint16_t slot, uint8_t sender, bool localIsServer, bool fromServer)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    m->AddParam(HvUShort::Create(slot));
    m->AddParam(HvInt::Create(1));
    const Verdict v = Check(*m, sender, localIsServer, fromServer);
    m->Release();
    return v;
}

// An order to fire team (company, platoon, team), as the command mode sends it.
Verdict Order(uint16_t id, uint32_t company, uint32_t platoon, uint32_t team, uint8_t sender, bool localIsServer,
              bool fromServer)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    m->AddParam(HvULong::Create(company));
    m->AddParam(HvULong::Create(platoon));
    m->AddParam(HvULong::Create(team));
    m->AddParam(HvInt::Create(1));
    const Verdict v = Check(*m, sender, localIsServer, fromServer);
    m->Release();
    return v;
}

// A message whose parameters 0 and 1 are the player (HvChar) or the object (HvLong).
HvGameMessage* Make(uint16_t id, int32_t value, bool object)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    for (int i = 0; i < 2; ++i)
        if (object)
            m->AddParam(HvLong::Create(value));
        else
            m->AddParam(HvChar::Create(static_cast<int8_t>(value)));
    return m;
}

Verdict Verdict_(uint16_t id, int32_t value, bool object, uint8_t sender, bool localIsServer, bool fromServer)
{
    HvGameMessage* m = Make(id, value, object);
    const Verdict v = Check(*m, sender, localIsServer, fromServer);
    m->Release();
    return v;
}

class EveryRow : public ::testing::TestWithParam<uint16_t> {};

} // namespace

TEST_P(EveryRow, IsHeldToItsRule)
{
    Lookup lookup;
    const uint16_t id = GetParam();
    const Rule rule = RuleOf(id);
    // Every row names its object or player in parameter 0, but the explosive
    // set off (441), whose soldier is parameter 1, and a team record's
    // creation (127), whose owner is (Make puts the value in both).
    ASSERT_EQ(rule.param, id == 441 || id == 127 ? 1 : 0);
    const bool object = rule.origin == kOwnObject;
    // Player 3 sends, about itself or its own object 7.
    const int32_t own = object ? 7 : 3, others = object ? 8 : 4;
    const Verdict up = Verdict_(id, own, object, 3, true, false);     // client to server
    const Verdict down = Verdict_(id, own, object, 0, false, true);   // server to client
    const Verdict aside = Verdict_(id, others, object, 3, true, false); // about another
    const Verdict peer = Verdict_(id, own, object, 3, false, false);  // a client, not from the server
    switch (rule.origin) {
    case kLocalOnly:
        EXPECT_EQ(up, kWrongOrigin);
        EXPECT_EQ(down, kWrongOrigin);
        EXPECT_EQ(peer, kWrongOrigin);
        EXPECT_FALSE(ClientMaySend(id));
        break;
    case kServerToPeers:
        EXPECT_EQ(up, kWrongOrigin);
        EXPECT_EQ(down, kAccepted);
        EXPECT_EQ(peer, kWrongOrigin);
        EXPECT_FALSE(ClientMaySend(id));
        EXPECT_FALSE(MayForward(id));
        break;
    case kClientToServer:
        EXPECT_EQ(up, kAccepted);
        EXPECT_EQ(down, kWrongOrigin);
        EXPECT_TRUE(ClientMaySend(id));
        EXPECT_FALSE(MayForward(id));
        break;
    case kRelayable:
        EXPECT_EQ(up, kAccepted);
        EXPECT_EQ(down, kAccepted);
        EXPECT_EQ(aside, kAccepted);
        EXPECT_TRUE(MayForward(id));
        break;
    case kForItself:
        EXPECT_EQ(up, kAccepted);
        EXPECT_EQ(aside, kNotForItself);
        EXPECT_EQ(down, kAccepted) << "the server speaks for anyone";
        EXPECT_TRUE(MayForward(id));
        break;
    case kSpeaksViaServer:
        EXPECT_EQ(up, kAccepted);
        EXPECT_EQ(aside, kNotForItself);
        EXPECT_EQ(down, kAccepted);
        EXPECT_EQ(peer, kWrongOrigin) << "a client hears it only from the server";
        EXPECT_TRUE(ClientMaySend(id));
        EXPECT_FALSE(MayForward(id)) << "the server's relay decides who hears it";
        break;
    case kWithServer:
        EXPECT_EQ(up, kAccepted);
        EXPECT_EQ(down, kAccepted);
        EXPECT_EQ(peer, kWrongOrigin) << "never from another client";
        EXPECT_TRUE(ClientMaySend(id));
        EXPECT_FALSE(MayForward(id));
        break;
    case kAsksForItself:
        EXPECT_EQ(up, kAccepted);
        EXPECT_EQ(aside, kNotForItself);
        EXPECT_EQ(down, kWrongOrigin);
        EXPECT_EQ(peer, kWrongOrigin);
        EXPECT_TRUE(ClientMaySend(id));
        EXPECT_FALSE(MayForward(id));
        break;
    case kForOwnTeam:
        EXPECT_EQ(Order(id, 1, 2, 3, 3, true, false), kAccepted) << "its own fire team";
        EXPECT_EQ(Order(id, 1, 2, 3, 4, true, false), kNotItsTeam) << "another player's fire team";
        EXPECT_EQ(Order(id, 1, 2, 4, 3, true, false), kNotItsTeam) << "a fire team with no member of its own";
        EXPECT_EQ(Order(id, 1, 2, 3, 4, false, true), kAccepted) << "forwarded by the server";
        EXPECT_TRUE(ClientMaySend(id));
        EXPECT_TRUE(MayForward(id));
        break;
    case kOwnTeamRecord:
        EXPECT_EQ(Record(id, 5, 3, true, false), kAccepted) << "its own team record";
        EXPECT_EQ(Record(id, 6, 3, true, false), kNotItsObject) << "another player's record";
        EXPECT_EQ(Record(id, 9, 3, true, false), kNotItsObject) << "an empty slot";
        EXPECT_EQ(Record(id, 5, 0, false, true), kWrongOrigin) << "a request the server alone takes";
        EXPECT_TRUE(ClientMaySend(id));
        EXPECT_FALSE(MayForward(id));
        break;
    case kOwnObject:
        EXPECT_EQ(up, kAccepted);
        EXPECT_EQ(aside, kNotItsObject);
        EXPECT_EQ(Verdict_(id, 99, true, 3, true, false), kNotItsObject) << "no such object";
        EXPECT_EQ(down, kAccepted);
        EXPECT_TRUE(MayForward(id));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(MessageOrigin, EveryRow, ::testing::Range<uint16_t>(0, kLastId + 1),
                         [](const ::testing::TestParamInfo<uint16_t>& info) { return std::to_string(info.param); });

// The rows a hostile player would use, and what the real client sends.
TEST(MessageOriginTest, WhatAPlayerMayNotMakeTheServerDo)
{
    struct Row {
        uint16_t id;
        Origin origin;
        const char* what;
    } rows[] = {
        {151, kLocalOnly, "quit"},
        {37, kLocalOnly, "a state request"},
        {111, kLocalOnly, "a screenshot"},
        {47, kLocalOnly, "replay recording"},
        {63, kLocalOnly, "replay recording"},
        {52, kLocalOnly, "journal playback"},
        {50, kLocalOnly, "journal recording"},
        {116, kServerToPeers, "load a mission"},
        {117, kServerToPeers, "load an environment"},
        {118, kServerToPeers, "load a map part"},
        {120, kServerToPeers, "load a map"},
        {71, kServerToPeers, "delete an object"},
        {69, kServerToPeers, "create an object"},
        {72, kServerToPeers, "change an owner"},
        {22, kServerToPeers, "a control assignment"},
        {138, kServerToPeers, "a player left"},
        {411, kServerToPeers, "a hit report: only the server's simulation decides one"},
        {360, kServerToPeers, "the server's gun table"},
        {21, kForItself, "a control request"},
        {253, kAsksForItself, "a team position, for itself"},
        {255, kAsksForItself, "a kit, for itself"},
        {257, kAsksForItself, "an actor, for itself"},
        {282, kAsksForItself, "a platoon-leader vote, as the voter"},
        {284, kAsksForItself, "observing, for itself"},
        {292, kAsksForItself, "ready, for itself"},
        {313, kAsksForItself, "a vote to kick or keep, as the voter"},
        {315, kAsksForItself, "a new name, for itself"},
        {127, kAsksForItself, "a team record, owned by itself"},
        {298, kClientToServer, "a kick vote's request: any player may ask, naming the target"},
        {417, kForOwnTeam, "its fire team's movement rule"},
        {418, kForOwnTeam, "its fire team's combat rule"},
        {464, kForOwnTeam, "its fire team's formation"},
        {461, kForOwnTeam, "its fire team's door order"},
        {31, kForItself, "an observe request"},
        {327, kOwnObject, "its soldier's state"},
        {407, kOwnObject, "its shot struck a surface"},
        {408, kOwnObject, "its shot struck an object"},
        {409, kOwnObject, "its shot missed"},
        {410, kServerToPeers, "a shot's impact, as the server resolved it"},
        {422, kOwnObject, "its soldier operates something"},
        {440, kOwnObject, "its soldier leaves a manned gun"},
        {441, kOwnObject, "its soldier sets off an explosive"},
        {442, kOwnObject, "its soldier places an explosive"},
        {89, kForItself, "a chat line, spoken as oneself"},
        {91, kSpeaksViaServer, "a relayed chat line"},
        {148, kWithServer, "a map check"},
        {175, kLocalOnly, "a console line"},
        {181, kServerToPeers, "open a screen"},
        {183, kServerToPeers, "close every screen (the after-action page's CONTINUE)"},
        {182, kLocalOnly, "close a screen"},
        {504, kServerToPeers, "the UI's timed notice"},
        {505, kServerToPeers, "the mission's end"},
        {98, kServerToPeers, "a rules notice"},
        {90, kServerToPeers, "the host's notice in the chat"},
        {196, kLocalOnly, "mouse look"},
        {209, kLocalOnly, "mouse movement"},
        {474, kLocalOnly, "a key action"},
        {509, kLocalOnly, "a key action"},
    };
    for (const Row& r : rows) EXPECT_EQ(Of(r.id), r.origin) << r.id << ": " << r.what;
    EXPECT_EQ(Of(kLastId + 1), kLocalOnly) << "beyond the table";
    // The host's notice reaches a client in the lobby; no client may send one.
    EXPECT_TRUE(Accepts(90, false, true));
    EXPECT_FALSE(Accepts(90, true, false));
    EXPECT_FALSE(Accepts(90, false, false));
    EXPECT_EQ(Of(0xFFFF), kLocalOnly);
}

TEST(MessageOriginTest, WithoutAnOwnerLookupNoObjectIsAnyones)
{
    SetOwnerLookup(nullptr);
    EXPECT_EQ(Verdict_(327, 7, true, 3, true, false), kNotItsObject);
    // A message without the parameter names nothing and nobody.
    Lookup lookup;
    HvGameMessage* bare = HvGameMessage::Create(21);
    EXPECT_EQ(Check(*bare, 3, true, false), kNotForItself);
    bare->Release();
}

TEST(MessageOriginTest, RefusalsAreLoggedOnceASecondAndABurstDisconnects)
{
    LogCapture log;
    ResetRefusals();
    auto lines = [] {
        size_t n = 0;
        for (size_t at = 0; (at = LogCapture::Text().find("Dropped game message", at)) != std::string::npos; ++at) ++n;
        return n;
    };
    int disconnects = 0;
    for (int i = 0; i < kDisconnectAfter - 1; ++i) disconnects += NoteRefusal(151, 5, kWrongOrigin, 100.0) ? 1 : 0;
    EXPECT_EQ(disconnects, 0);
    EXPECT_EQ(lines(), 1u) << LogCapture::Text();
    EXPECT_NE(LogCapture::Text().find("Dropped game message 151 from player 5"), std::string::npos);
    // Another sender is counted apart.
    EXPECT_FALSE(NoteRefusal(21, 6, kNotForItself, 100.0));
    EXPECT_EQ(lines(), 2u);
    EXPECT_TRUE(NoteRefusal(151, 5, kWrongOrigin, 100.5)) << "the burst's last refusal";
    // A second later one line tells how many went unlogged.
    EXPECT_FALSE(NoteRefusal(327, 5, kNotItsObject, 101.5));
    EXPECT_EQ(lines(), 3u);
    EXPECT_NE(LogCapture::Text().find("names an object that is not the sender's (and 199 more"), std::string::npos)
        << LogCapture::Text();
    // Refusals spread over time never disconnect.
    ResetRefusals();
    for (int i = 0; i < 3 * kDisconnectAfter; ++i)
        EXPECT_FALSE(NoteRefusal(151, 7, kWrongOrigin, 200.0 + i * (kWindowSeconds / 50)));
    ResetRefusals();
}

// The lobby's requests in the shape the client's own code sends them, from
// player 3 as itself and forged for player 4: the server takes the first and
// refuses the second before any handler sees it.
TEST(MessageOriginTest, ALobbyRequestForgedForAnotherPlayerIsRefused)
{
    struct Row {
        uint16_t id;
        const char* what;
        HvGameMessage* (*make)(int8_t player);
    } rows[] = {
        {313, "a vote to keep (the lobby's NO)",
         [](int8_t p) {
             HvGameMessage* m = HvGameMessage::Create(313);
             m->AddParam(HvChar::Create(p));
             m->AddParam(HvInt::Create(1));
             return m;
         }},
        {292, "ready",
         [](int8_t p) {
             HvGameMessage* m = HvGameMessage::Create(292);
             m->AddParam(HvChar::Create(p));
             m->AddParam(HvBool::Create(true));
             return m;
         }},
        {315, "a new name",
         [](int8_t p) {
             HvGameMessage* m = HvGameMessage::Create(315);
             m->AddParam(HvChar::Create(p));
             m->AddParam(HvStr::Create("Rook"));
             return m;
         }},
        {282, "a platoon-leader vote",
         [](int8_t p) {
             HvGameMessage* m = HvGameMessage::Create(282);
             m->AddParam(HvChar::Create(p));
             m->AddParam(HvChar::Create(1));
             return m;
         }},
        {127, "a team record's creation (first byte, owner)",
         [](int8_t p) {
             HvGameMessage* m = HvGameMessage::Create(127);
             m->AddParam(HvChar::Create(0));
             m->AddParam(HvUChar::Create(static_cast<uint8_t>(p)));
             return m;
         }},
    };
    for (const Row& r : rows) {
        HvGameMessage* own = r.make(3);
        HvGameMessage* forged = r.make(4);
        EXPECT_EQ(Check(*own, 3, true, false), kAccepted) << r.id << ": " << r.what;
        EXPECT_EQ(Check(*forged, 3, true, false), kNotForItself) << r.id << ": " << r.what << ", forged";
        EXPECT_EQ(Check(*forged, 0, false, true), kWrongOrigin) << r.id << ": a client never takes it";
        own->Release();
        forged->Release();
    }
}
