/*
 * Checks how the rules manager tracks players in six groups, with one 64-bit mask per group and
 * relation and one bit per player. Tests build join, leave, connect and disconnect messages and
 * pass them straight to the matching handler, or post one through the router to show that
 * Initialize registers the handlers. The masks and the group player then decide who is the server
 * and who receives a message. Two password slots are tested on their own at the end.
 */
#include "framework/HvGameRulesMgr.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/HvGameMessageHandler.h"
#include "framework/HvTypedValue.h"
#include "FrameworkTestEnv.h"
#include "LogCapture.h"

namespace {

uint64_t Bit(int p)
{
    // Widened before the shift, since shifting a 32-bit int by 32 or more is undefined. p must lie
    // within 0 to 63.
    return uint64_t(1) << p;
}

HvGameMessage* GroupMessage(uint16_t id, int8_t player, uint8_t group, uint8_t kind)
{
    // The handlers read the parameters by position. Kind 2 joins as lead and 3 as ordinary member;
    // the player is signed, so a test can also pass a negative index.
    HvGameMessage* m = HvGameMessage::Create(id);
    m->AddParam(HvChar::Create(player));
    m->AddParam(HvUChar::Create(group));
    m->AddParam(HvUChar::Create(kind));
    return m;
}

HvGameMessage* ConnectionMessage(uint16_t id, int8_t player)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    m->AddParam(HvChar::Create(player));
    m->AddParam(HvShort::Create(int16_t{0}));
    return m;
}

struct LeftCatcher {
    struct Left {
        int player, group, kind;
        uint64_t recipients;
    };
    std::vector<Left> seen;
    void On(HvGameMessage* m)
    {
        // The values are copied out because the message can go back to its pool once delivery
        // ends.
        seen.push_back({m->GetParam(0)->AsChar(), m->GetParam(1)->AsUChar(), m->GetParam(2)->AsUChar(),
                        m->GetRecipients()});
    }
};

class HvGameRulesMgrTest : public ::testing::Test {
protected:
    // Calls the handler without the router, so registration and recipients play no part, and uses
    // up the caller's reference.
    void Handle(uint16_t id, HvGameMessage* m)
    {
        HvGameRulesMgr& r = *env.rules;
        switch (id) {
        case 137: r.HandlePlayerJoinedGroup(m); break;
        case 138: r.HandlePlayerLeftGroup(m); break;
        case 139: r.HandlePlayerConnected(m); break;
        case 140: r.HandlePlayerDisconnected(m); break;
        }
        m->Release();
    }
    void Join(int8_t p, uint8_t g, uint8_t kind) { Handle(137, GroupMessage(137, p, g, kind)); }

    FrameworkTestEnv env;
};

TEST_F(HvGameRulesMgrTest, AfterInitializeThePeerIsPlayerZeroAloneInEveryGroup)
{
    LogCapture log;
    // Another player is set first, so the 0 expected below must come from Initialize.
    env.rules->SetLocalPlayer(9);
    ASSERT_EQ(env.rules->Initialize("Kelvra", 4, 0x01020304u, 7), 0);
    EXPECT_TRUE(env.rules->IsRulesInitialized());
    EXPECT_EQ(env.rules->GetLocalPlayer(), 0);
    for (uint8_t g = 0; g < 6; ++g) {
        EXPECT_EQ(env.rules->GetGroupPlayer(g), 0);
        EXPECT_EQ(env.rules->GetMembersMask(g), 1u);
        EXPECT_EQ(env.rules->GetLeadMask(g), 1u);
        EXPECT_EQ(env.rules->GetLocalMask(g), 1u);
        EXPECT_EQ(env.rules->GetOthersMask(g), 0u);
    }
    EXPECT_TRUE(env.rules->IsServer());
    EXPECT_FALSE(env.rules->IsNotServer());
    EXPECT_EQ(std::string(env.rules->GetTitle().CStr()), "Kelvra");
    EXPECT_EQ(env.rules->GetMode(), 4);
    EXPECT_EQ(env.rules->GetVersion(), 0x01020304u);
    EXPECT_EQ(env.rules->GetExtra(), 7u);
    // The third byte is the build, shown in brackets after the last.
    EXPECT_NE(LogCapture::Text().find("Kelvra (RELEASE)  version = 1.1.2.4(3)\n"), std::string::npos)
        << LogCapture::Text();
}

TEST_F(HvGameRulesMgrTest, BeforeInitializeTheValuesAreTheConstructionOnes)
{
    TestRulesMgr fresh;
    EXPECT_FALSE(fresh.IsRulesInitialized());
    EXPECT_EQ(std::string(fresh.GetTitle().CStr()), "<unnamed>");
    EXPECT_EQ(fresh.GetMode(), -1);
    EXPECT_EQ(fresh.SetUserValue(42), 42u);
    EXPECT_EQ(fresh.GetUserValue(), 42u);
}

TEST_F(HvGameRulesMgrTest, JoiningAsLeadAndAsMemberFillsTheRelations)
{
    // Set before the joins, because a join fills the local mask only for the local player: 7
    // enters it, 5 does not.
    env.rules->SetLocalPlayer(7);
    Join(5, 1, 2);
    Join(7, 1, 3);
    EXPECT_EQ(env.rules->GetLeadMask(1), Bit(5));
    EXPECT_EQ(env.rules->GetOthersMask(1), Bit(7));
    // Player 0 was in the group from the start. Player 5 takes its place as lead, but 0 keeps its
    // member bit.
    EXPECT_EQ(env.rules->GetMembersMask(1), Bit(0) | Bit(5) | Bit(7));
    EXPECT_EQ(env.rules->GetLocalMask(1), Bit(7));
    EXPECT_EQ(env.rules->GetGroupPlayer(1), 5);
    EXPECT_FALSE(env.rules->IsServer());
    EXPECT_TRUE(env.rules->IsNotServer());
    // Group 0 got the local player when it was set.
    EXPECT_EQ(env.rules->GetLocalMask(0), Bit(7));
    EXPECT_EQ(env.rules->GetLocalPlayerBit(), Bit(7));
    EXPECT_EQ(env.rules->GetMembersExceptLocalMask(1), Bit(0) | Bit(5));
}

TEST_F(HvGameRulesMgrTest, LeavingClearsTheGroupButKeepsItsLead)
{
    Join(5, 2, 2);
    Join(6, 2, 3);
    // Player 5 leaves the masks, yet GetGroupPlayer still names it, so the lead mask and the group
    // player can differ from here on.
    Handle(138, GroupMessage(138, 5, 2, 2));
    EXPECT_EQ(env.rules->GetGroupPlayer(2), 5);
    EXPECT_EQ(env.rules->GetLeadMask(2), 0u);
    EXPECT_EQ(env.rules->GetMembersMask(2), Bit(0) | Bit(6));
    Handle(139, ConnectionMessage(139, 12));
    EXPECT_EQ(env.rules->GetMembersMask(0), Bit(0) | Bit(12));
}

TEST_F(HvGameRulesMgrTest, DisconnectOfALeadPostsLeaveMessagesAndClearsEveryMask)
{
    LeftCatcher catcher;
    env.router->RegisterProcessor(138, new HvGameMessageHandler<LeftCatcher>(&catcher, &LeftCatcher::On), 0, true);
    Handle(139, ConnectionMessage(139, 5));
    Join(5, 1, 2);
    Join(5, 3, 3);
    // Puts bit 5 into all 24 masks, lead masks included. Kind 2 is still expected for group 1
    // alone, so the kind has to come from the group player and not from the lead mask.
    for (uint8_t g = 0; g < 6; ++g)
        for (uint8_t r = 0; r < 4; ++r) env.rules->AddToMask(5, g, r);
    // Read before the disconnect, which takes player 5 out of this mask.
    const uint64_t group0 = env.rules->GetMembersMask(0);
    Handle(140, ConnectionMessage(140, 5));
    // One 138 for every group the player was a member of, addressed to group 0
    // as it was (the player still in it); kind 2 where the player led.
    ASSERT_EQ(catcher.seen.size(), 6u);
    for (uint8_t g = 0; g < 6; ++g) {
        EXPECT_EQ(catcher.seen[g].group, g);
        EXPECT_EQ(catcher.seen[g].player, 5);
        EXPECT_EQ(catcher.seen[g].kind, g == 1 ? 2 : 3) << int(g);
    }
    // Sent to the others (the router takes the local bit off before it sends).
    size_t sent = 0;
    for (const auto& m : env.net->sent)
        if (m.id == 138) {
            EXPECT_EQ(m.recipients, group0 & ~Bit(0));
            ++sent;
        }
    EXPECT_EQ(sent, 6u);
    // Group 1 falls back to player 0, the local one, which makes this peer the server.
    EXPECT_EQ(env.rules->GetGroupPlayer(1), 0);
    EXPECT_TRUE(env.rules->IsServer());
    for (uint8_t g = 0; g < 6; ++g)
        for (uint8_t r = 0; r < 4; ++r) EXPECT_EQ(env.rules->GetPlayerMask(g, r) & Bit(5), 0u);
}

TEST_F(HvGameRulesMgrTest, DisconnectOfANonMemberPostsNothingAndStillClears)
{
    LeftCatcher catcher;
    env.router->RegisterProcessor(138, new HvGameMessageHandler<LeftCatcher>(&catcher, &LeftCatcher::On), 0, true);
    // Player 9 enters relation 3 but not the members mask, so no leave message is due, yet the
    // stray bit must go.
    env.rules->AddToMask(9, 4, 3);
    Handle(140, ConnectionMessage(140, 9));
    EXPECT_TRUE(catcher.seen.empty());
    EXPECT_EQ(env.rules->GetOthersMask(4), 0u);
}

TEST_F(HvGameRulesMgrTest, GroupMessagesWithIndicesOutOfRangeAreDropped)
{
    LogCapture log;
    const uint64_t before = env.rules->GetMembersMask(0);
    Join(64, 1, 3);
    Join(-3, 1, 3);
    Join(4, 6, 3);
    Handle(139, ConnectionMessage(139, 100));
    Handle(140, ConnectionMessage(140, -1));
    // A message without parameters must be dropped before a handler uses any of them.
    HvGameMessage* empty = HvGameMessage::Create(137);
    Handle(137, empty);
    EXPECT_EQ(env.rules->GetMembersMask(0), before);
    for (uint8_t g = 0; g < 6; ++g) EXPECT_EQ(env.rules->GetOthersMask(g), 0u);
    EXPECT_NE(LogCapture::Text().find("out of range"), std::string::npos);
}

TEST_F(HvGameRulesMgrTest, RegisteredHandlersReceiveTheGroupMessages)
{
    ASSERT_EQ(env.rules->Initialize("Kelvra", 0, 0, 0), 0);
    HvGameMessage* m = GroupMessage(137, 3, 2, 3);
    // A new message addresses the local player, so Post delivers it here, to the handler that
    // Initialize registered.
    env.router->Post(m, false);
    m->Release();
    EXPECT_EQ(env.rules->GetOthersMask(2), Bit(3));
}

TEST_F(HvGameRulesMgrTest, RecipientsForATargetFollowTheTargetKind)
{
    Join(4, 3, 3);
    // Targets -1, 1, 2 and 3 give an empty set; 0, 4 and -2 give the members of group 3, here
    // players 0 and 4. GetRecipientsForGroup3 answers for group 3 even with 5 as its last
    // argument.
    const struct {
        int8_t target;
        bool nobody;
    } cases[] = {{-1, true}, {1, true}, {2, true}, {3, true}, {0, false}, {4, false}, {-2, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(env.rules->GetRecipientsFor(1, c.target, 3), c.nobody ? 0u : env.rules->GetMembersMask(3))
            << int(c.target);
        EXPECT_EQ(env.rules->GetRecipientsForGroup3(1, c.target, 5), c.nobody ? 0u : env.rules->GetMembersMask(3));
    }
}

class RefusingRules : public TestRulesMgr {
public:
    // A negative result makes SetPassword refuse the text; SetPassword passes the result back to
    // its caller.
    int8_t ValidatePassword(const HvString& text) const override { return text.Length() < 3 ? -1 : 1; }
};

TEST_F(HvGameRulesMgrTest, PasswordSlots)
{
    EXPECT_EQ(env.rules->IsPasswordRequired(0), 0);
    EXPECT_EQ(env.rules->IsPasswordSet(0), 1);
    EXPECT_EQ(env.rules->SetPassword(1, HvString("sesame")), 0);
    EXPECT_EQ(env.rules->IsPasswordSet(1), 1);
    EXPECT_TRUE(env.rules->PasswordEquals(1, HvString("sesame")));
    // The whole text counts: one that is a character shorter or longer must not match.
    EXPECT_FALSE(env.rules->PasswordEquals(1, HvString("sesam")));
    EXPECT_FALSE(env.rules->PasswordEquals(1, HvString("sesamee")));
    EXPECT_FALSE(env.rules->PasswordEquals(0, HvString("sesame")));
    EXPECT_TRUE(env.rules->PasswordEquals(0, HvString("")));
    env.rules->SetPasswordRequired(1, 1);
    EXPECT_EQ(env.rules->IsPasswordRequired(1), 1);
    EXPECT_EQ(env.rules->IsPasswordRequired(0), 0);
    // A slot out of range is refused and never matches.
    EXPECT_EQ(env.rules->SetPassword(2, HvString("x")), -1);
    EXPECT_FALSE(env.rules->PasswordEquals(2, HvString("")));

    RefusingRules refusing;
    EXPECT_EQ(refusing.SetPassword(0, HvString("abc")), 1);
    EXPECT_EQ(refusing.SetPassword(0, HvString("ab")), -1);
    // After the refusal the slot no longer reports as set, although the text accepted earlier
    // still matches.
    EXPECT_EQ(refusing.IsPasswordSet(0), 0);
    EXPECT_TRUE(refusing.PasswordEquals(0, HvString("abc"))); // the refused text is not stored
}

} // namespace
