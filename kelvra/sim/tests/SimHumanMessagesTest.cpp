// The soldier's messages, steering input and held items: the registered ids,
// every key and action message with its guards, the owner check on messages
// from peers, the item selection and the thrown and hand-held items' actions.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <set>

#include "HumanMotionKit.h"
#include "SimTestEnv.h"
#include "data/GunFile.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "scene/nodes/HvNode.h"
#include "sim/human/IHumanSounds.h"
#include "sim/human/SimHuman.h"

namespace {

constexpr float kPi = 3.14159265f;

// Puts one soldier, object 7, under direct message fire. Make builds a message, Send hands it
// straight to the soldier's HandleGameMessage, and moves() and actions() read the two key words it
// changes. Because Send goes past the router, the registered ids play no part here; the
// registration tests cover that path.
class HumanMessagesTest : public HumanMotionTest {
protected:
    void SetUp() override
    {
        // The DEVICE item that a later test adds to slot 1 by name. It goes into the game folder
        // before the base set-up runs.
        folder.game.Write("data/equip/DEVICE.itm",
                          "<HandHeldItemFile><NameToken>DEVICE</NameToken><Type>4</Type></HandHeldItemFile>");
        HumanMotionTest::SetUp();
        // The game folder has published the class utilities and the router;
        // the rules and the object manager join them.
        HvClassUtils::GetInstance()->Register(SimHuman::kClassId, &SimHuman::Create);
        HvClassUtils::GetInstance()->Register(TestObject::kClassId, &TestObject::Make);
        rules = new SimTestRulesMgr;
        rules->ResetPlayers();
        HvGameRulesMgr::Publish(rules);
        objects = OrlObjectMgr::GetInstance();
        objects->Initialize();
        // Id 7 is also Make's default object id, so a message built without an explicit id is
        // addressed to this soldier. He starts as a player's soldier owned by this peer; tests of
        // AI or remote soldiers change that themselves.
        human->SetObjectId(7);
        human->SetOwnerPlayer(HvGameMessage::LocalPlayer());
        human->SetAIControlled(0);
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the object manager, then the rules, then
        // whatever the base class set up.
        objects->Release();
        rules->Release();
        HumanMotionTest::TearDown();
    }
    // Message id with the soldier's id first, then the values.
    static HvGameMessage* Make(uint16_t id, std::initializer_list<HvObject*> values, int32_t objectId = 7)
    {
        // The caller holds the message until Send releases it, so each one is built for a single
        // Send and not touched afterwards.
        HvGameMessage* m = HvGameMessage::Create(id);
        m->AddParam(HvLong::Create(objectId));
        for (HvObject* v : values) m->AddParam(v);
        return m;
    }
    void Send(HvGameMessage* m)
    {
        human->HandleGameMessage(m);
        m->Release();
    }
    void Key(uint16_t id, bool on) { Send(Make(id, {HvBool::Create(on)})); }
    // A message from a peer: the network layer marks it routed with its sender.
    void FromPeer(uint16_t id, std::initializer_list<HvObject*> values, uint8_t sender)
    {
        HvGameMessage* m = Make(id, values);
        // Both marks must be set before Send, which delivers the message at once and then releases
        // it.
        m->SetRouted(true);
        m->SetSender(sender);
        Send(m);
    }
    // Returned by reference, so each call reads the soldier's live word rather than a copy taken
    // before a message. Keys(moves, actions) in the tests sets the same two words, in this order.
    uint16_t& moves() { return human->currentState.actionFlags; }
    uint8_t& actions() { return human->currentState.statusFlags; }

    SimTestRulesMgr* rules = nullptr;
    OrlObjectMgr* objects = nullptr;
};

} // namespace

TEST(SimHumanRegistrationTest, FortyIdsWithoutSelectFourOrTakeControl)
{
    // A set drops duplicates, so a size of 40 also proves that no id is listed twice. The checks
    // on elements 0 and 39 then pin the two ends of the table, which a set alone would not, as it
    // sorts.
    std::set<uint16_t> ids(SimHuman::kHandledIds, SimHuman::kHandledIds + SimHuman::kHandledIdCount);
    EXPECT_EQ(ids.size(), 40u);
    EXPECT_EQ(SimHuman::kHandledIds[0], 327);
    EXPECT_EQ(SimHuman::kHandledIds[39], 345);
    EXPECT_EQ(ids.count(202), 0u);
    EXPECT_EQ(ids.count(23), 0u);
}

TEST(SimHumanRegistrationTest, MessagesReachTheRegisteredSoldierThroughTheObjectManager)
{
    SimTestEnv env;
    env.classes->Register(SimHuman::kClassId, &SimHuman::Create);
    SimTestEnv::Create(SimHuman::kClassId, 3, 0);
    auto* h = dynamic_cast<SimHuman*>(env.objects->GetGameObject(3));
    ASSERT_NE(h, nullptr);
    h->SetAIControlled(1);
    // Both ids go out in the same shape, object id 3 and then a pressed key, through the router
    // and not through HandleGameMessage. Only registration decides which of them arrives.
    for (uint16_t id : {1, 202}) {
        HvGameMessage* m = HvGameMessage::Create(id);
        m->AddParam(HvLong::Create(3));
        m->AddParam(HvBool::Create(true));
        env.router->PostAndRelease(m);
    }
    EXPECT_EQ(h->currentState.actionFlags, 0x1) << "forward taken, select_4 not registered";
    HvGameMessage* label = HvGameMessage::Create(342);
    label->AddParam(HvLong::Create(3));
    label->AddParam(HvStr::Create("Bravo"));
    env.router->PostAndRelease(label);
    EXPECT_STREQ(h->labelText.CStr(), "Bravo");
}

// The object manager's field of view is the soldier's current one (a zoomed
// view turns the mouse look more slowly); other ids keep the default view.
TEST(SimHumanRegistrationTest, TheObjectManagerAnswersTheSoldiersFieldOfView)
{
    SimTestEnv env;
    env.classes->Register(SimHuman::kClassId, &SimHuman::Create);
    SimTestEnv::Create(SimHuman::kClassId, 3, 0);
    auto* h = dynamic_cast<SimHuman*>(env.objects->GetGameObject(3));
    ASSERT_NE(h, nullptr);
    EXPECT_FLOAT_EQ(env.objects->GetFieldOfView(3), SimHumanState::kDefaultFieldOfView);
    // Written straight into the state after the object manager has already answered once, so the
    // second answer shows that it reads the current value and not one kept from the first call.
    h->currentState.fieldOfView = 0.25f;
    EXPECT_FLOAT_EQ(env.objects->GetFieldOfView(3), 0.25f);
    EXPECT_FLOAT_EQ(env.objects->GetFieldOfView(4), SimHumanState::kDefaultFieldOfView) << "no object";
    EXPECT_FLOAT_EQ(env.objects->GetFieldOfView(-1), SimHumanState::kDefaultFieldOfView);
}

TEST_F(HumanMessagesTest, KeysSetWhilePressedAndClearOnRelease)
{
    struct Case {
        uint16_t id;
        uint16_t move;
        uint8_t action;
    };
    // Each row is a message id, the bits expected in the movement word and the bits expected in
    // the status word. One column is 0 in every row, and since whole words are compared, a key
    // that also touched the other word would fail.
    const Case cases[] = {{1, 0x1, 0},    {2, 0x2, 0},    {3, 0x4, 0},    {4, 0x8, 0},    {13, 0x20, 0},
                          {14, 0x40, 0},  {15, 0x80, 0},  {20, 0x100, 0}, {11, 0, 0x1},   {18, 0, 0x8},
                          {204, 0, 0x4},  {205, 0, 0x2}};
    human->SetAIControlled(1); // the run key of an AI soldier is its bit
    for (const Case& c : cases) {
        Keys(0, 0);
        Key(c.id, true);
        EXPECT_EQ(moves(), c.move) << c.id;
        EXPECT_EQ(actions(), c.action) << c.id;
        Key(c.id, false);
        EXPECT_EQ(moves(), 0) << c.id;
        EXPECT_EQ(actions(), 0) << c.id;
    }
    // The run key has two destinations. For an AI soldier it sets bit 0x10 of the movement word at
    // once; for a player's soldier it sets runIntent and leaves the word at 0, and UpdateRunIntent
    // later turns the intent into the bit.
    Key(12, true);
    EXPECT_EQ(moves(), 0x10);
    human->SetAIControlled(0);
    Keys(0, 0);
    Key(12, true);
    EXPECT_EQ(human->runIntent, 1) << "a player's run key is the intent";
    EXPECT_EQ(moves(), 0);
    // While seated even the release of the run key is dropped, so runIntent keeps the 1 from the
    // press before. Keys 13 and 1 would give 0x21 if they were taken.
    human->inVehicle = 1;
    Key(12, false);
    Key(13, true);
    Key(1, true);
    EXPECT_EQ(human->runIntent, 1);
    EXPECT_EQ(moves(), 0) << "a seated soldier takes no movement keys";
    Key(11, true);
    EXPECT_EQ(actions(), 0x1) << "but item keys";
}

namespace {

// Records the interface sounds, with their volumes.
struct InterfaceSounds : IHumanSounds {
    // Installed for exactly as long as the object lives, so it has to be declared before the
    // action whose sounds are to be caught, and it must stay in scope until the checks are done.
    InterfaceSounds() { Install(this); }
    ~InterfaceSounds() override { Install(nullptr); }
    void PlayInterfaceSound(const char* wave, float volume) override
    {
        played.push_back(std::string(wave) + "@" + std::to_string(volume));
    }
    void PlayAt(const char*, const HvVector3&, int32_t) override {}
    bool IsPlaying(void*) override { return false; }
    void Play(void*, const char*, int32_t, float, const HvVector3&) override {}
    void SetLooping(void*, bool) override {}
    std::vector<std::string> played;
};

} // namespace

TEST_F(HumanMessagesTest, APlayersUprightSoldierRustlesAsHeChangesStance)
{
    InterfaceSounds sounds;
    struct Case {
        const char* name;
        uint8_t aiControlled;
        int32_t posture;
        bool press;
        bool rustles;
    };
    // The first row meets all the conditions: a player's soldier, posture 0, a press. Each later
    // row breaks one of them. The release row follows the press row on purpose, so that there is a
    // held key to release.
    const Case cases[] = {
        {"the player's, upright, pressed", 0, 0, true, true},
        {"released", 0, 0, false, false},
        {"crouched", 0, 1, true, false},
        {"prone", 0, 2, true, false},
        {"AI-driven", 1, 0, true, false},
    };
    for (const Case& c : cases) {
        sounds.played.clear();
        human->SetAIControlled(c.aiControlled);
        motion->posture = c.posture;
        Key(20, c.press);
        EXPECT_EQ(sounds.played.size(), c.rustles ? 1u : 0u) << c.name;
        if (c.rustles && !sounds.played.empty()) {
            EXPECT_EQ(sounds.played[0], "f_side_rustle.wav@0.500000");
        }
        // Checked for every row, since the sound is a side effect: whether or not it plays, bit
        // 0x100 must follow the key.
        EXPECT_EQ((human->currentState.actionFlags & 0x100) != 0, c.press) << c.name << ": the key is kept either way";
    }
}

TEST_F(HumanMessagesTest, GuardsRefuseAPressAndAlwaysTakeARelease)
{
    Keys(0, 0x8);
    Key(11, true);
    EXPECT_EQ(actions(), 0x8) << "use_item while perform_action is held";
    // Both bits are held, so the guard that refused the press just above is still in force, yet
    // the release goes through: 0x9 becomes 0x8. If releases were guarded too, a key could stay
    // stuck down.
    Keys(0, 0x9);
    Key(11, false);
    EXPECT_EQ(actions(), 0x8);
    Keys(0, 0);
    human->currentState.triggerHeld = 1;
    Key(205, true);
    EXPECT_EQ(actions(), 0) << "change_magazine while firing";
    human->currentState.triggerHeld = 0;
    // With use_item held, the magazine key, key 204 and perform_action are all refused; had they
    // been taken, the word would read 0xF instead of 0x1.
    Keys(0, 0x1);
    Key(205, true);
    Key(204, true);
    Key(18, true);
    EXPECT_EQ(actions(), 0x1);
    Keys(0, 0);
    motion->switchDrawing = 1;
    Key(18, true);
    EXPECT_EQ(actions(), 0) << "perform_action while drawing an item";
    motion->switchDrawing = 0;
    motion->reloadActive = 1;
    Key(18, true);
    EXPECT_EQ(actions(), 0) << "perform_action while reloading";
    motion->reloadActive = 0;
}

TEST_F(HumanMessagesTest, ReleaseAllKeysAndTheDetachedCamera)
{
    // All the bits start set, so what remains shows what message 19 spares. The movement word goes
    // from 0x1FF to 0x100, losing its low eight bits; the status word goes from 0x1F to 0x1C,
    // losing only 0x1 and 0x2.
    Keys(0x1FF, 0x1F);
    Send(Make(19, {}));
    EXPECT_EQ(moves(), 0x100);
    EXPECT_EQ(actions(), 0x1C);

    // A static shared by all soldiers and all tests, so it is put back at the end. Use EXPECT and
    // not ASSERT in between: a failed ASSERT returns at once and would leave it set for the tests
    // that follow.
    SimHuman::cameraDetached = true;
    Keys(0x0F, 0);
    Send(Make(19, {}));
    EXPECT_EQ(moves(), 0x0F) << "with the camera detached the movement keys stay";
    Keys(0, 0);
    const float yaw = human->currentState.yaw;
    Key(1, true);
    Send(Make(7, {HvFloat::Create(0.5f)}));
    EXPECT_EQ(moves(), 0);
    EXPECT_FLOAT_EQ(human->currentState.yaw, yaw);
    human->SetAIControlled(1);
    Key(1, true);
    Send(Make(7, {HvFloat::Create(0.5f)}));
    EXPECT_EQ(moves(), 0x1) << "an AI soldier still moves";
    // Message 7 adds its angle to the yaw, and the sum is wrapped into one full turn, hence the
    // fmod. The same message left the player's yaw alone a few lines above.
    EXPECT_NEAR(human->currentState.yaw, std::fmod(yaw + 0.5f, 2 * kPi), 1e-5f);
    SimHuman::cameraDetached = false;
}

TEST_F(HumanMessagesTest, FieldsLabelsFlagsAndDroppedMessages)
{
    // Object id 8 instead of 7: the soldier compares the id himself, since Send delivers the
    // message to him whatever id it carries.
    Send(Make(342, {HvStr::Create("Other")}, 8));
    EXPECT_EQ(human->labelText.Length(), 0u) << "another object's label";
    Send(Make(342, {HvStr::Create("Mine")}));
    EXPECT_STREQ(human->labelText.CStr(), "Mine");
    Send(Make(345, {HvBool::Create(true)}));
    EXPECT_EQ(human->aiStateFlag, 1);
    Key(456, false);
    EXPECT_EQ(human->solidToHumans, 0);
    // The press alone acts for this key. Night vision is still on after the release, unlike the
    // held keys, whose bit goes with the key.
    Key(211, true);
    Key(211, false);
    EXPECT_EQ(human->nightVisionOn, 1);
    Send(Make(29, {}));
    EXPECT_EQ(human->cameraViewed, 1);
    Send(Make(30, {}));
    EXPECT_EQ(human->cameraViewed, 0);
    Send(Make(440, {}));
    EXPECT_EQ(motion->leaveGunRequested, 0) << "no gun to leave";

    // Missing values, a stunned soldier.
    Keys(0, 0);
    // A forward key without its pressed value is dropped and not read as pressed, so the movement
    // word stays 0.
    Send(Make(1, {}));
    Send(Make(9, {HvInt::Create(0)}));
    Send(Make(342, {}));
    EXPECT_EQ(moves(), 0);
    // A stunned soldier refuses a complete, valid press as well. The flag is cleared again so that
    // the control messages below meet an ordinary soldier.
    human->holdActive = 1;
    Key(1, true);
    EXPECT_EQ(moves(), 0);
    human->holdActive = 0;

    // A player takes control (23), locally owned.
    Send(Make(23, {}, 9));
    // Unlike the label above, message 23 matters to a soldier it does not name: control going to
    // object 9 makes this one AI-driven, and control going to object 7 gives him back to the
    // player.
    EXPECT_EQ(human->GetAIControlMode(), 1);
    Send(Make(23, {}));
    EXPECT_EQ(human->GetAIControlMode(), 0);
}

TEST_F(HumanMessagesTest, ADeadPlayersKeysFollowTheNextTeamMemberOnceTheDeathHasEnded)
{
    // Counts the messages of id 27 that the soldier sends out when his keys no longer steer him.
    MessageRecorder follow(27);
    human->currentState.MarkDead();
    Key(1, true);
    EXPECT_EQ(follow.count, 0) << "the death motion still plays";
    motion->frozen = 1;
    // Four keys, each pressed and released, give 4 x 2 = 8 messages, so a release counts as well
    // as a press. Message 7 and the AI state message after the loop must leave the count at 8.
    for (uint16_t id : {1, 14, 11, 211}) {
        Key(id, true);
        Key(id, false);
    }
    EXPECT_EQ(follow.count, 8);
    Key(7, true);
    Send(Make(345, {HvBool::Create(true)}));
    EXPECT_EQ(follow.count, 8);
    EXPECT_EQ(moves(), 0);
    human->SetAIControlled(1);
    Key(1, true);
    EXPECT_EQ(follow.count, 8) << "only a player's soldier";
}

TEST_F(HumanMessagesTest, PeersDriveOnlyTheSoldiersTheyOwn)
{
    // This peer is the server (player 0); the soldier belongs to player 2.
    human->SetOwnerPlayer(2);
    // One message of each sort from player 3, who is neither the owner nor the server. The values
    // are complete, so a change in the state could only mean that the owner check had let one
    // through.
    FromPeer(1, {HvBool::Create(true)}, 3);
    FromPeer(342, {HvStr::Create("Taken")}, 3);
    FromPeer(345, {HvBool::Create(true)}, 3);
    FromPeer(379, {HvStr::Create("tiny.kit")}, 3);
    FromPeer(123, {HvUChar::Create(0), HvUShort::Create(0), HvUShort::Create(0), HvULong::Create(0)}, 3);
    FromPeer(23, {}, 3);
    EXPECT_EQ(moves(), 0);
    EXPECT_EQ(human->labelText.Length(), 0u);
    EXPECT_EQ(human->aiStateFlag, 0);
    EXPECT_EQ(human->GetAIControlMode(), 0) << "not taken over";
    // The same key and label again, now from player 2, the owner. This shows that the sender alone
    // made the difference.
    FromPeer(1, {HvBool::Create(true)}, 2);
    FromPeer(342, {HvStr::Create("Own")}, 2);
    EXPECT_EQ(moves(), 0x1);
    EXPECT_STREQ(human->labelText.CStr(), "Own");
    // On a client every peer's message comes through the server (player 0).
    rules->SetLocalPlayer(5);
    FromPeer(2, {HvBool::Create(true)}, 0);
    EXPECT_EQ(moves(), 0x3);
    FromPeer(3, {HvBool::Create(true)}, 4);
    EXPECT_EQ(moves(), 0x3);
}

namespace {

// Records the sounds played at a point, with their volumes.
struct PointSounds : IHumanSounds {
    PointSounds() { Install(this); }
    ~PointSounds() override { Install(nullptr); }
    // Passed on at full volume so that both ways of playing end in one list. A recorded volume
    // other than 1 therefore shows that the caller used PlayAtVolume.
    void PlayAt(const char* wave, const HvVector3& at, int32_t room) override { PlayAtVolume(wave, at, room, 1.0f); }
    void PlayAtVolume(const char* wave, const HvVector3& at, int32_t, float volume) override
    {
        played.push_back(std::string(wave) + "@" + std::to_string(volume));
        height = at.z;
    }
    bool IsPlaying(void*) override { return false; }
    void Play(void*, const char*, int32_t, float, const HvVector3&) override {}
    void SetLooping(void*, bool) override {}
    std::vector<std::string> played;
    float height = 0.0f;
};

} // namespace

// The slot keys ask for a weapon change, which the motion code carries out;
// only one change is asked for at a time, and asking twice sounds once.
TEST_F(HumanMessagesTest, SlotSelectionAndTheInventoryMessages)
{
    PointSounds sounds;
    GiveGun(1, 0);
    GiveGrenade(2);
    human->SelectItem(0);
    // Folds the four request bytes into one mask, bit i for slot i, so a single comparison shows
    // both that the wanted slot was asked for and that no other was. Slot 2 alone gives 1 << 2 =
    // 0x4.
    auto requests = [&] {
        int32_t r = 0;
        for (int32_t i = 0; i < 4; ++i) r |= human->switchRequest[i] << i;
        return r;
    };
    // The motion code is what takes up a request, and it does not run here, so the pending request
    // has to be cleared by hand. Left standing, it would block the following slot keys.
    auto clear = [&] {
        for (uint8_t& r : human->switchRequest) r = 0;
        sounds.played.clear();
    };
    Key(200, true);
    EXPECT_EQ(requests(), 0x4) << "slot 2 asked for";
    EXPECT_EQ(human->currentState.itemIndex, 0) << "the change is the motion's";
    ASSERT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(sounds.played[0], "qx_equipchg.wav@0.600000");
    EXPECT_FLOAT_EQ(sounds.height, human->currentState.position.z + 0.75f);
    Key(200, true);
    EXPECT_EQ(sounds.played.size(), 1u) << "asked twice, one sound";
    // Key 199 asks for slot 1, which is empty, but the pending request for slot 2 has to survive
    // as well: the mask must still be exactly 0x4.
    Key(199, true);
    EXPECT_EQ(requests(), 0x4) << "nothing else while slot 2 is pending";
    clear();
    Key(198, true);
    EXPECT_EQ(requests(), 0) << "the slot in hand";
    Key(201, true);
    EXPECT_EQ(requests(), 0) << "slot 3 is empty";
    Keys(0, 0x1);
    Key(200, true);
    EXPECT_EQ(requests(), 0) << "not while use_item is held";
    Keys(0, 0);
    // Select next: after 0, slot 1 is empty, 2 the grenade.
    Key(203, true);
    EXPECT_EQ(requests(), 0x4);
    EXPECT_EQ(actions(), 0x10);
    Key(203, false);
    EXPECT_EQ(actions(), 0);
    clear();
    // The search starts after the slot in hand and wraps round: from 2 it passes the empty slot 3
    // and reaches the gun in slot 0, so the mask is 0x1.
    human->SelectItem(2); // after 2: 3 empty, 0 the gun
    Key(203, true);
    EXPECT_EQ(requests(), 0x1);
    clear();
    // With the gun gone only the grenade in slot 2 is left. The search goes through 3, 0 and 1,
    // finds them empty and comes back to 2, which must count as no change: no request and no
    // sound.
    human->inventory.DeleteItem(0);
    human->RequestNextWeaponSlot();
    EXPECT_EQ(requests(), 0) << "back at the slot in hand: nothing";
    EXPECT_TRUE(sounds.played.empty());

    // 123: a hand-held item into slot 3, then the slot emptied.
    const uint16_t binoculars = human->inventory.AddHandHeldItemByName(3, HvString("BINOCULARS.itm"), 1)->GetCatalogueId();
    // The item was added only to learn its catalogue id; the slot is emptied again so that the
    // item found there next must have come from the message.
    human->inventory.DeleteItem(3);
    // After the object id come the slot, a letter for the action, the catalogue id and one more
    // number. With 'P' the item is put into the slot; with 'Z' the slot is emptied and the id is
    // 0.
    Send(Make(123, {HvUChar::Create(3), HvUShort::Create('P'), HvUShort::Create(binoculars), HvULong::Create(1)}));
    ASSERT_NE(human->inventory.GetItem(3), nullptr);
    EXPECT_TRUE(human->inventory.GetItem(3)->IsHandHeldItem());
    Send(Make(123, {HvUChar::Create(3), HvUShort::Create('Z'), HvUShort::Create(0), HvULong::Create(0)}));
    EXPECT_EQ(human->inventory.GetItem(3), nullptr);
    // Slot 200 is out of range and the next message stops after the slot. Both have to be dropped
    // without touching the inventory, so slot 3 is still empty for the signed-byte message below.
    Send(Make(123, {HvUChar::Create(200), HvUShort::Create('P'), HvUShort::Create(binoculars), HvULong::Create(1)}));
    Send(Make(123, {HvUChar::Create(1)}));
    // The slot as the simulation sends it, a signed byte: it lands in its own
    // slot, not in slot 0; a negative one is refused.
    Send(Make(123, {HvChar::Create(int8_t(3)), HvUShort::Create('P'), HvUShort::Create(binoculars), HvULong::Create(1)}));
    ASSERT_NE(human->inventory.GetItem(3), nullptr);
    EXPECT_TRUE(human->inventory.GetItem(3)->IsHandHeldItem());
    // Slot 0 has been empty since the gun was deleted, so an item here would mean that the signed
    // byte had been read as 0.
    EXPECT_EQ(human->inventory.GetItem(0), nullptr);
    Send(Make(123, {HvChar::Create(int8_t(-1)), HvUShort::Create('Z'), HvUShort::Create(0), HvULong::Create(0)}));
    EXPECT_NE(human->inventory.GetItem(3), nullptr);

    // 446 refills every item.
    auto* grenade = dynamic_cast<CountedItem*>(human->inventory.GetItem(2));
    ASSERT_NE(grenade, nullptr);
    grenade->count = 0;
    Send(Make(446, {}));
    EXPECT_EQ(grenade->count, grenade->fullCount);
}

TEST_F(HumanMessagesTest, SelectItemPointsTheHandlersAtTheItemsKind)
{
    FirearmItem* gun = GiveGun(1, 0);
    GiveGrenade(2);
    GiveItem(0, 3);
    ASSERT_NE(gun, nullptr);
    const GunFile* record = gun->GetGun();
    ASSERT_NE(record, nullptr);
    // A reference into the movement body's state, so each check below sees what the latest
    // SelectItem wrote.
    const AimSteadinessState& aim = *human->movementBody.state;

    // A gun brings its own aiming values: the accuracy table is copied across, and its turn-band
    // velocities and multipliers land in columns 0 and 1 of turnBands.
    human->SelectItem(0);
    EXPECT_EQ(aim.accuracy[3][0], record->accuracy[3][0]);
    EXPECT_EQ(aim.turnBands[4][0], record->turnBandVelocities[4]);
    EXPECT_EQ(aim.turnBands[4][1], record->turnBandMultipliers[4]);

    // A grenade has no gun record, so the gun's values must not linger: both the accuracy table
    // and the turn bands go back to 1.
    human->SelectItem(2);
    EXPECT_EQ(human->itemHandlers[SimHuman::kItemPress], &SimHuman::ThrowPress);
    EXPECT_EQ(human->itemHandlers[SimHuman::kItemHold], &SimHuman::ThrowHold);
    EXPECT_EQ(human->itemHandlers[SimHuman::kItemRelease], &SimHuman::ThrowRelease);
    EXPECT_EQ(human->itemHandlers[SimHuman::kItemIdle], &SimHuman::NoItemAction);
    EXPECT_EQ(aim.turnBands[4][0], 1.0f);
    EXPECT_EQ(aim.accuracy[0][2], 1.0f);

    human->SelectItem(3);
    EXPECT_EQ(human->itemHandlers[SimHuman::kItemPress], &SimHuman::HandHeldPress);
    EXPECT_EQ(human->itemHandlers[SimHuman::kItemHold], &SimHuman::NoItemAction);
    EXPECT_EQ(human->itemHandlers[SimHuman::kItemRelease], &SimHuman::HandHeldRelease);

    human->SelectItem(1); // an empty slot stays selected, with no actions
    EXPECT_EQ(human->currentState.itemIndex, 1);
    for (auto h : human->itemHandlers) EXPECT_EQ(h, &SimHuman::NoItemAction);

    human->SelectItem(0);
    // Band 0 is marked with values no item here would give, to show what a selection of -1 leaves
    // alone. The accuracy table returns to 1 while the band keeps its 7.
    human->movementBody.SetTurnBand(0, 7.0f, 8.0f);
    human->SelectItem(-1);
    EXPECT_EQ(uint8_t(human->currentState.itemIndex), 255);
    for (auto h : human->itemHandlers) EXPECT_EQ(h, &SimHuman::NoItemAction);
    EXPECT_EQ(aim.accuracy[2][1], 1.0f);
    EXPECT_EQ(aim.turnBands[0][0], 7.0f) << "only the table is reset without an item";
    human->SelectItem(40);
    EXPECT_EQ(uint8_t(human->currentState.itemIndex), 255);
}

TEST_F(HumanMessagesTest, TheUseKeyRunsOneHandlerAFrameAndThrowsLongAfterAQuarterSecond)
{
    GiveGrenade(2, 1);
    human->SelectItem(2);
    // 0.125 has an exact binary form, so two hold frames add up to exactly 0.25 and the threshold
    // is met without rounding trouble.
    clock->frameTime = 0.125f;
    // The handler is chosen from the use bit in the previous and current words: 0 then 1 is a
    // press, 1 then 1 a hold, 1 then 0 a release. ProcessActionInput does not carry the current
    // word over, so the test sets the previous one itself.
    PrevKeys(0, 0);
    Keys(0, 0x1);
    human->ProcessActionInput(); // press
    EXPECT_EQ(actions(), 0x1);
    EXPECT_EQ(motion->longThrow, 0);
    PrevKeys(0, 0x1);
    human->ProcessActionInput(); // hold 0.125
    EXPECT_EQ(motion->longThrow, 0);
    human->ProcessActionInput(); // hold 0.25: the long throw
    // Two hold frames of 0.125 make 0.25: the press frame adds nothing to the charge, otherwise it
    // would already read 0.375.
    EXPECT_FLOAT_EQ(human->throwChargeTime, 0.25f);
    EXPECT_EQ(motion->longThrow, 1);
    Keys(0, 0);
    human->ProcessActionInput(); // release
    EXPECT_EQ(motion->throwRelease, 1);

    // No grenade left: the press clears the use key.
    dynamic_cast<CountedItem*>(human->inventory.GetItem(2))->count = 0;
    motion->throwRelease = 0;
    PrevKeys(0, 0);
    Keys(0, 0x1);
    human->ProcessActionInput();
    EXPECT_EQ(actions(), 0);

    // The magazine key asks for a reload when pressed, the select-next key
    // asks for the following slot (3 holds a hand-held item here).
    GiveItem(0, 3);
    PrevKeys(0, 0);
    // 0x12 is the select-next bit 0x10 together with the magazine bit 0x2. Both are new presses,
    // and one call has to act on both.
    Keys(0, 0x12);
    human->ProcessActionInput();
    EXPECT_EQ(human->reloadRequest, 1);
    EXPECT_EQ(human->switchRequest[3], 1);
    EXPECT_EQ(human->currentState.itemIndex, 2) << "the weapon change is the motion's";
    human->airborne = 1;
    human->reloadRequest = 0;
    human->ProcessActionInput();
    EXPECT_EQ(human->reloadRequest, 0) << "nothing in the air";
    human->airborne = 0;
}

TEST_F(HumanMessagesTest, BinocularsZoomAndADeviceIsPlacedThenTriggered)
{
    GiveItem(0, 3);
    human->SelectItem(3);
    human->HandHeldPress();
    // The zoom shrinks the tangent of half the view to a fifth, not the angle itself. From a
    // quarter turn that is 2 * atan(0.2 * 1), about 0.395 radians or 22.6 degrees.
    EXPECT_NEAR(human->currentState.targetFieldOfView, 2.0f * std::atan(0.2f * std::tan(kPi / 4)), 1e-6f);
    human->HandHeldRelease();
    EXPECT_NEAR(human->currentState.targetFieldOfView, kPi / 2, 1e-6f);

    ASSERT_NE(human->inventory.AddHandHeldItemByName(1, HvString("DEVICE.itm"), 1), nullptr);
    human->SelectItem(1);
    human->HandHeldPress();
    EXPECT_EQ(motion->itemUseBRequested, 1) << "the motion places the device";
    // Set by hand in place of the motion, which is not run here. The release then turns it into
    // devicePlaced, and that makes the next press trigger the device instead of placing another.
    motion->itemUseBPlaced = 1;
    human->HandHeldRelease();
    EXPECT_EQ(human->devicePlaced, 1);

    MessageRecorder trigger(441);
    // Gives the object manager an object numbered 12, the id the soldier is about to hold as his
    // placed device.
    SimTestEnv::Create(200, 12, 0);
    human->placedDeviceId = 12;
    human->SetOwnerPlayer(5); // a remote copy
    human->HandHeldPress();
    EXPECT_EQ(human->devicePlaced, 0);
    EXPECT_EQ(trigger.count, 0) << "a remote copy sends nothing";
    EXPECT_EQ(human->placedDeviceId, 12);

    human->SetOwnerPlayer(HvGameMessage::LocalPlayer());
    // The remote press above has already cleared the flag, so it is set again to give the owner's
    // press the same starting point. The owner's press also resets placedDeviceId to -1, which the
    // remote copy did not do.
    human->devicePlaced = 1;
    human->HandHeldPress();
    EXPECT_EQ(trigger.count, 1);
    ASSERT_EQ(trigger.ids.size(), 1u);
    // The message carries the soldier's own id, 7, and not the device's 12.
    EXPECT_EQ(trigger.ids[0], 7);
    EXPECT_EQ(human->placedDeviceId, -1);
}

TEST_F(HumanMessagesTest, SteeringTurnsAndLimits)
{
    SimHumanState& s = human->currentState;
    s.yaw = s.heading = 0.0f;
    s.pitch = 0.0f;
    human->TurnAim(-0.5f);
    // The yaw is kept within one full turn, so 0 - 0.5 is stored as about 5.78 and not as a
    // negative angle.
    EXPECT_NEAR(s.yaw, 2 * kPi - 0.5f, 1e-5f);
    human->TurnPitch(3.0f);
    EXPECT_FLOAT_EQ(s.pitch, SimHumanState::kPitchLimit);
    SimHuman::debugMode8086 = true;
    human->TurnPitch(-3.0f);
    // In this mode the lower limit is -0.1: from the upper limit a turn of -3 stops there. The
    // flag is static and is put back straight after the check.
    EXPECT_FLOAT_EQ(s.pitch, -0.1f);
    SimHuman::debugMode8086 = false;
    human->climbing = 1;
    human->TurnAim(1.0f);
    EXPECT_NEAR(s.yaw, 2 * kPi - 0.5f, 1e-5f) << "no turn while climbing";
    human->climbing = 0;

    // With a manned gun the aim stays within a quarter turn of the body.
    OrlSimController gun;
    // The soldier gets a pointer to a local object, so it has to be cleared before this test ends
    // and the gun is destroyed.
    human->mannedGun = &gun;
    s.yaw = s.heading = 1.0f;
    human->TurnAim(2.0f);
    EXPECT_NEAR(s.yaw, 1.0f + kPi / 2, 1e-5f);
    s.yaw = 1.0f;
    human->TurnAim(-2.0f);
    // The limit is applied before the wrap: 1 - pi/2 is about -0.57, which is stored as about
    // 5.71.
    EXPECT_NEAR(s.yaw, 1.0f - kPi / 2 + 2 * kPi, 1e-5f);
    human->mannedGun = nullptr;

    // Analog keys.
    Keys(0, 0);
    // The first value gives the direction and the second the speed, with 0 for released. In
    // SetForwardInput direction 0 is 0x1 and 1 is 0x2; in SetSideInput 2 is 0x4 and 5 is 0x8.
    // Speed 1 sets no extra bit, 2 adds 0x10 and 3 adds 0x20.
    human->SetForwardInput(0, 2);
    EXPECT_EQ(moves(), 0x11);
    // Speed 3 would add 0x20, but the forward key is held and its speed wins: 0x11 gains only 0x4
    // and becomes 0x15.
    human->SetSideInput(2, 3);
    EXPECT_EQ(moves(), 0x15) << "a forward key keeps its speed";
    human->SetForwardInput(1, 0);
    EXPECT_EQ(moves(), 0x14) << "a sidestep keeps the run bit";
    // With no forward key held the side input sets the speed itself: direction 5 replaces 0x4 with
    // 0x8, and speed 1 drops the run bit.
    human->SetSideInput(5, 1);
    EXPECT_EQ(moves(), 0x08);
    human->SetSideInput(0, 0);
    EXPECT_EQ(moves(), 0);
    human->SetForwardInput(1, 3);
    EXPECT_EQ(moves(), 0x22);
}

TEST_F(HumanMessagesTest, TheBodyTurnsInPlaceBeyondFortyFiveDegrees)
{
    SimHumanState& s = human->currentState;
    clock->frameTime = 0.1f;
    Keys(0, 0);
    // Puts the aim a given number of degrees off the body and runs one frame. Clearing both pivot
    // flags makes each case start from rest, since a turn under way could otherwise carry over;
    // setting the previous yaw equal to the current one means the aim itself is still.
    auto start = [&](float offDegrees) {
        human->pivotLeft = human->pivotRight = 0;
        s.heading = 1.0f;
        s.yaw = 1.0f + offDegrees * kPi / 180.0f;
        human->previousState.yaw = s.yaw;
        human->UpdateBodyTurn();
    };
    start(44.0f);
    EXPECT_EQ(human->pivotLeft, 0);
    EXPECT_FLOAT_EQ(s.heading, 1.0f);
    start(46.0f);
    EXPECT_EQ(human->pivotLeft, 1);
    EXPECT_EQ(human->turningInPlace, 1);
    // The body turns at 2 radians a second: 0.1 s takes the heading from 1.0 to 1.2, well short of
    // the aim at about 1.8.
    EXPECT_NEAR(s.heading, 1.2f, 1e-5f);
    start(-46.0f);
    EXPECT_EQ(human->pivotRight, 1);
    EXPECT_NEAR(s.heading, 0.8f, 1e-5f);
    // Holding a movement key snaps the body to the aim.
    Keys(0x1, 0);
    start(100.0f);
    EXPECT_FLOAT_EQ(s.heading, s.yaw);
    EXPECT_EQ(human->pivotLeft, 0);
    EXPECT_NEAR(s.bodyDirection.x, std::cos(s.yaw), 1e-5f);
    // The turn rate from the aim's change over the frame.
    human->previousState.yaw = 0.1f;
    // From 0.1 to just below a full turn the plain difference is about 6.08, but the short way
    // across zero is 0.2. Over 0.1 s that gives 2.0, positive although the yaw went down, so the
    // rate is a magnitude.
    s.yaw = 2 * kPi - 0.1f;
    human->UpdateBodyTurn();
    EXPECT_NEAR(human->bodyTurnRate, 2.0f, 1e-3f);
}

// The per-frame run.
TEST_F(HumanMessagesTest, ADeadBodyAsksForItsRemovalOnce)
{
    MessageRecorder removal(71);
    human->currentState.MarkDead();
    human->bodyRemovalTime = 0.1f;
    // Game time 20 is long past 0.1, so the missing request can only come from the rule that a
    // removal time of 0.1 or less means never.
    clock->gameTime = 20.0f;
    human->Update();
    EXPECT_EQ(removal.count, 0) << "0.1 or less never asks";
    human->bodyRemovalTime = 25.0f;
    human->Update();
    EXPECT_EQ(removal.count, 0) << "not yet due";
    clock->gameTime = 26.0f;
    // Several frames past the due time, because the condition stays true on each of them and only
    // the first may send the message.
    for (int i = 0; i < 4; ++i) human->Update();
    EXPECT_EQ(removal.count, 1) << "once, not on every frame until the body goes";
    EXPECT_FLOAT_EQ(human->currentState.fieldOfView, SimHumanState::kDefaultFieldOfView);
    EXPECT_FLOAT_EQ(human->scale0, std::cos(SimHumanState::kDefaultFieldOfView * 0.5f));
}

namespace {

// Sound objects by number: which are playing, which were stopped, given
// back or placed.
struct HandleSounds : IHumanSounds {
    HandleSounds() { Install(this); }
    ~HandleSounds() override { Install(nullptr); }
    // The addresses serve as identities and nothing is read through them. The array has eight
    // places, so the number must stay below 8.
    void* Handle(int i) { return &handles[i]; }
    bool IsPlaying(void* e) override { return playing.count(e) != 0; }
    void Stop(void* e) override { stopped.push_back(e); }
    void ReleaseEmitter(void* e) override { released.push_back(e); }
    // The three lists grow together, so the same index in each belongs to the same call.
    void StartAt(void* e, const HvVector3& point, int32_t room) override
    {
        placed.push_back(e);
        points.push_back(point);
        rooms.push_back(room);
    }
    void PlayAt(const char*, const HvVector3&, int32_t) override {}
    void Play(void*, const char*, int32_t, float, const HvVector3&) override {}
    void SetLooping(void*, bool) override {}
    char handles[8] = {};
    std::set<void*> playing;
    std::vector<void*> stopped, released, placed;
    std::vector<HvVector3> points;
    std::vector<int32_t> rooms;
};

} // namespace

TEST_F(HumanMessagesTest, AStillBodyFallsSilentAndItsModelTakesTheDeadBodyFlag)
{
    HandleSounds sounds;
    ASSERT_NE(human->modelObject, nullptr);
    // Slots 0, 1 and 5 are filled and the others stay null, so the clean-up has to skip gaps as
    // well as reach beyond the first empty slot.
    human->soundHandles[0] = sounds.Handle(0);
    human->soundHandles[1] = sounds.Handle(1);
    human->soundHandles[5] = sounds.Handle(5);
    human->currentState.MarkDead();
    motion->frozen = 0;
    human->Update();
    EXPECT_TRUE(sounds.stopped.empty()) << "still falling: the sounds go on";
    EXPECT_EQ(human->modelObject->GetUserFlag(), 0);

    // The dead-body option keeps the flag off; the sounds go either way.
    SimHuman::deadBodyOption = true;
    motion->frozen = 1;
    human->Update();
    SimHuman::deadBodyOption = false;
    EXPECT_EQ(human->modelObject->GetUserFlag(), 0);
    const std::vector<void*> all{sounds.Handle(0), sounds.Handle(1), sounds.Handle(5)};
    EXPECT_EQ(sounds.stopped, all);
    EXPECT_EQ(sounds.released, all) << "given back, not left with the sound manager";
    for (void* h : human->soundHandles) EXPECT_EQ(h, nullptr);
    human->Update();
    // The body was already still on the frame before, with the option on. The flag appears now, so
    // it is decided on each update and not just at the moment the body comes to rest.
    EXPECT_EQ(human->modelObject->GetUserFlag(), 1);
    // The handles were set to null when they were given back, which is why a second update stops
    // nothing again.
    EXPECT_EQ(sounds.stopped.size(), 3u) << "nothing left to stop";
}

TEST_F(HumanMessagesTest, APlayingFirstSoundObjectFollowsTheHeldItem)
{
    HandleSounds sounds;
    human->soundHandles[0] = sounds.Handle(0);
    human->UpdateCameraPoints();
    EXPECT_TRUE(sounds.placed.empty()) << "still: left where it is";
    sounds.playing.insert(sounds.Handle(0));
    human->UpdateCameraPoints();
    ASSERT_EQ(sounds.placed.size(), 1u);
    EXPECT_EQ(sounds.placed[0], sounds.Handle(0));
    HvVector3 item;
    human->GetItemPointA(&item, human->currentState.itemIndex);
    EXPECT_FLOAT_EQ(sounds.points[0].x, item.x);
    EXPECT_FLOAT_EQ(sounds.points[0].y, item.y);
    EXPECT_FLOAT_EQ(sounds.points[0].z, item.z);
    EXPECT_EQ(sounds.rooms[0], 0xFFFF) << "the sound manager finds the room";
}

TEST_F(HumanMessagesTest, TheRunKeepsThePreviousRecordTheFlashAndAMissingGun)
{
    human->pendingMannedGunId = 44;
    human->hitFlash = 1;
    // At 0.3 s a frame the flash timer reads 0.3 after the first update, still within 0.5, and 0.6
    // after the second, when the flash is cleared and the timer goes back to 0.
    clock->frameTime = 0.3f;
    Keys(0x1, 0x4);
    human->Update();
    EXPECT_EQ(human->pendingMannedGunId, -1);
    EXPECT_EQ(human->mannedGun, nullptr) << "no object of that id";
    EXPECT_EQ(human->hitFlash, 1);
    // The update ends by copying the current record into the previous one; the next frame compares
    // the two to tell a press from a hold.
    EXPECT_EQ(human->previousState.actionFlags, human->currentState.actionFlags);
    EXPECT_EQ(human->previousState.statusFlags, 0x4);
    EXPECT_EQ(human->firstFrame, 0);
    human->Update();
    EXPECT_EQ(human->hitFlash, 0) << "cleared once past 0.5 s";
    EXPECT_FLOAT_EQ(human->hitFlashTimer, 0.0f);
    EXPECT_FLOAT_EQ(human->timeSinceLoad, 100.6f);

    // The run bit of a player's soldier follows the intent and the option.
    Keys(0x1, 0);
    human->runIntent = 1;
    human->UpdateRunIntent();
    EXPECT_EQ(moves(), 0x11);
    SimHuman::alwaysRunOption = true;
    human->UpdateRunIntent();
    // The option turns the meaning of the intent round: the same runIntent of 1 that gave 0x11 now
    // takes the run bit away.
    EXPECT_EQ(moves(), 0x1);
    SimHuman::alwaysRunOption = false;
}

TEST_F(HumanMessagesTest, TheInterleaveAlternatesSoldiersWithoutAlwaysUpdate)
{
    // Two soldiers built one after the other get different phases, and that is what makes them
    // take turns below.
    SimHuman a{HvString("a")}, b{HvString("b")};
    EXPECT_NE(a.updatePhase, b.updatePhase);
    SimHuman::interleaveEnabled = true;
    for (uint32_t frame = 0; frame < 4; ++frame) {
        SimHuman::frameNumber = frame;
        EXPECT_TRUE(a.PassesInterleave()) << "alwaysUpdate as constructed";
    }
    a.alwaysUpdate = b.alwaysUpdate = 0;
    for (uint32_t frame = 0; frame < 4; ++frame) {
        SimHuman::frameNumber = frame;
        // On each frame exactly one of the two passes. Comparing them with each other leaves open
        // which one goes first, as that depends on how many soldiers were built before.
        EXPECT_NE(a.PassesInterleave(), b.PassesInterleave()) << frame;
    }
    SimHuman::interleaveEnabled = false;
    EXPECT_TRUE(a.PassesInterleave());
    SimHuman::frameNumber = 0;
}

TEST_F(HumanMessagesTest, CameraPointsFromTheEyeOffset)
{
    human->currentState.position = HvVector3(1.0f, 2.0f, 0.0f);
    human->worldCentre = human->currentState.position;
    human->currentState.heading = kPi / 2;
    human->currentState.ComputeDirectionFromHeading();
    human->UpdateUprightFrame();
    // Half a unit ahead and 1.5 up in the body's own frame. With the heading at a quarter turn,
    // ahead is +y, so (0.5, 0, 1.5) becomes (0, 0.5, 1.5), and adding the position (1, 2, 0) gives
    // (1, 2.5, 1.5).
    motion->eyeOffset = HvVector3(0.5f, 0.0f, 1.5f);
    human->UpdateCameraPoints();
    EXPECT_NEAR(human->headPoint.x, 1.0f, 1e-5f);
    EXPECT_NEAR(human->headPoint.y, 2.5f, 1e-5f) << "turned with the body";
    EXPECT_NEAR(human->headPoint.z, 1.5f, 1e-5f);
    // Without a room every point is in no room; the base point itself is the
    // soldier's room.
    EXPECT_EQ(human->FindRoomOfPoint(HvVector3(1.0f, 2.0f, 1.5f), 1.5f), human->room);
    motion->eyeOffset = HvVector3(0.0f, 0.0f, 1.5f);
    EXPECT_EQ(human->GetEyeRoom(), human->room);
}
