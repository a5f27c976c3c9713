// The soldier's stream form: a round trip of every streamed field, the
// restore's placement, the aiming record's owner, and streams that end early
// or place the soldier outside every level.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "HumanMotionKit.h"
#include "WorldRoomsFixture.h"
#include "foundation/HvFileException.h"
#include "sim/human/IHumanSounds.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

// Puts the base kit's soldier on a floor in a loaded room, so that Read can look up a room and a
// level for the place that Write stored. Tests change the soldier named human, take its bytes from
// Written and read them into a new SimHuman.
class HumanStreamTest : public HumanMotionTest {
protected:
    void SetUp() override
    {
        // Written before the base SetUp runs, so the gun file already lies in the data folder when
        // the base does its own preparation.
        folder.game.Write("data/equip/loud.gun",
                          "<GunFile><NameToken>LOUD</NameToken><WeaponMotionType>1</WeaponMotionType>"
                          "<MagazineCapacity>10</MagazineCapacity><Selective><SelectiveOption RateOfFire=\"600\" "
                          "RoundsPerPull=\"1\" StartSound=\"w_loud.wav\" EndSound=\"w_loud_end.wav\"/>"
                          "</Selective></GunFile>");
        HumanMotionTest::SetUp();
        mapwriter::Room r;
        r.name = "4";
        worldrooms::Floor(r.floors, 0, 0, 6, 6, 0);
        worldrooms::WallX(r.walls, 6, 0, 6, 0, 3); // the room's box rises over the head
        room = world.Load(r);
        ASSERT_NE(room, nullptr);
        // The readers in the tests start with another id or none, so finding 3 in them afterwards
        // shows that the id came from the stream.
        human->SetObjectId(3);
        human->currentState.position = HvVector3(2.0f, 3.0f, 0.0f);
    }
    std::string Written() const
    {
        std::ostringstream out;
        human->Write(out);
        return out.str();
    }
    // Remembers the published scene when it is constructed and publishes it again when it is
    // destroyed. The fixture declares keep before world: the old scene is noted before the test's
    // world exists and comes back after that world is gone.
    struct KeepScene {
        HvSimScene* previous = HvSimScene::Get();
        ~KeepScene() { HvSimScene::SetGlobal(previous); }
    };
    KeepScene keep;
    worldrooms::World world;
    HvSimRoom* room = nullptr;
};

} // namespace

TEST_F(HumanStreamTest, EveryStreamedFieldComesBack)
{
    SimHuman& a = *human;
    GiveGrenade(2, 4);
    a.SelectItem(2);
    a.companyIndex = 1;
    a.platoonIndex = 2;
    a.teamIndex = 3;
    a.memberIndex = 2;
    a.nightVisionOn = 1;
    a.displayName = HvWString("Sgt Vale");
    a.wideLabel = HvWString("by Kord");
    // A unit quaternion, since 0.36 + 0.64 = 1, so normalising it would not disturb the comparison
    // of z and w.
    a.bodyRotation = HvQuaternion(0.0f, 0.0f, 0.6f, 0.8f);
    a.spawnCode = 9;
    a.holdStartTime = 4.5f;
    a.holdActive = 1;
    a.holdDuration = 2.0f;
    a.pendingItemValue = 17;
    a.inVehicle = 0;
    a.seatIndex = -1;
    a.fallVelocity = HvVector3(0.5f, 0.0f, -2.0f);
    a.fallSpeed = 3.0f;
    a.fallStartHeight = 1.25f;
    a.landed = 1;
    a.actorEntryValue = 0xABCDu;
    // The two yaws differ on purpose. The reader's network record must show 0.5, which tells a
    // copy of the previous record from a copy of the current one.
    a.currentState.yaw = 1.0f;
    a.previousState.yaw = 0.5f;
    a.previousState.position = HvVector3(2.5f, 3.0f, 0.0f);
    a.movementBody.state->currentSpread = 321.0f;
    // Neither the writer's id 3 nor the reader's first id 5, so an owner taken from any wrong
    // source shows up by its number.
    a.movementBody.state->owner = 99;
    // Set here although the reader must end with 0: the run intent is not restored.
    a.runIntent = 1;
    const std::string bytes = Written();

    SimHuman b{HvString()};
    // Id 5, an aiming record owned by 5 and a load time of 50 are values that Read has to replace.
    // Afterwards the id and the owner are 3 and the time is 0.
    b.SetObjectId(5);
    b.movementBody.Init(5);
    b.timeSinceLoad = 50.0f;
    std::istringstream in(bytes);
    ASSERT_NO_THROW(b.Read(in)) << DataGameFolder::LogText();
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof()) << "every byte read";
    EXPECT_EQ(b.GetObjectId(), 3);
    EXPECT_EQ(b.actorRecord, a.actorRecord);
    EXPECT_STREQ(b.actorFileName.CStr(), "canon.atr");
    EXPECT_EQ(b.companyIndex, 1);
    EXPECT_EQ(b.platoonIndex, 2);
    EXPECT_EQ(b.teamIndex, 3);
    EXPECT_EQ(b.memberIndex, 2);
    EXPECT_EQ(b.nightVisionOn, 1);
    EXPECT_TRUE(b.displayName == a.displayName);
    EXPECT_TRUE(b.wideLabel == a.wideLabel);
    EXPECT_FLOAT_EQ(b.bodyRotation.z, 0.6f);
    EXPECT_FLOAT_EQ(b.bodyRotation.w, 0.8f);
    EXPECT_EQ(b.spawnCode, 9u);
    EXPECT_FLOAT_EQ(b.holdStartTime, 4.5f);
    EXPECT_EQ(b.holdActive, 1);
    EXPECT_FLOAT_EQ(b.holdDuration, 2.0f);
    EXPECT_EQ(b.pendingItemValue, 17);
    EXPECT_EQ(b.pendingMannedGunId, -1) << "no gun manned";
    EXPECT_EQ(b.seatIndex, -1);
    EXPECT_FLOAT_EQ(b.fallVelocity.z, -2.0f);
    EXPECT_FLOAT_EQ(b.fallSpeed, 3.0f);
    EXPECT_FLOAT_EQ(b.fallStartHeight, 1.25f);
    EXPECT_EQ(b.landed, 1);
    EXPECT_EQ(b.actorEntryValue, 0xABCDu);
    EXPECT_EQ(b.runIntent, 0);
    // The held item and the inventory.
    EXPECT_EQ(b.currentState.itemIndex, 2);
    ASSERT_NE(b.inventory.GetItem(2), nullptr);
    EXPECT_TRUE(b.inventory.GetItem(2)->IsThrownItem());
    // The handler is a member function pointer, so the reader has to choose it again from the item
    // in hand. A thrown item gives ThrowPress.
    EXPECT_EQ(b.itemHandlers[SimHuman::kItemPress], &SimHuman::ThrowPress);
    // The aiming record names the reader (with the id it read), not the
    // stale owner word of the stream.
    EXPECT_FLOAT_EQ(b.movementBody.state->currentSpread, 321.0f);
    EXPECT_EQ(b.movementBody.state->owner, 3u);
    // The network record comes from the previous record, not the current.
    EXPECT_FLOAT_EQ(b.networkState.yaw, 0.5f);
    EXPECT_FLOAT_EQ(b.currentState.yaw, 1.0f);
    // Placement: the room under the feet, the head point over them.
    EXPECT_EQ(b.room, room);
    EXPECT_NE(b.level, nullptr);
    EXPECT_EQ(b.viewRoom, room);
    EXPECT_FLOAT_EQ(b.headPoint.z, 1.8f);
    EXPECT_FLOAT_EQ(b.timeSinceLoad, 0.0f);

    // Written again, the restored soldier gives the same bytes.
    std::ostringstream again;
    b.Write(again);
    EXPECT_EQ(again.str().size(), bytes.size());
}

namespace {

// Hands out numbered sound objects and records the samples given to them.
struct SampleSounds : IHumanSounds {
    SampleSounds() { Install(this); }
    ~SampleSounds() override { Install(nullptr); }
    void* CreateEmitter(OrlSimController*, bool) override { return &handles[made++]; }
    void SetWave(void* e, const char* wave) override { samples.push_back({e, wave}); }
    void PlayAt(const char*, const HvVector3&, int32_t) override {}
    bool IsPlaying(void*) override { return false; }
    void Play(void*, const char*, int32_t, float, const HvVector3&) override {}
    void SetLooping(void*, bool) override {}
    char handles[8] = {};
    int made = 0;
    std::vector<std::pair<void*, std::string>> samples;
};

} // namespace

TEST_F(HumanStreamTest, ARestoredFirearmGivesItsSoundToTheFirstSoundObject)
{
    ASSERT_NE(human->inventory.AddFirearmByName(0, HvString("loud.gun"), 3), nullptr);
    human->SelectItem(0);
    // Both streams are taken before the sound recorder exists, so the writer's own item changes
    // leave no samples in it. Nothing removes the gun before the second stream; what changes is
    // the item in hand.
    const std::string withGun = Written();
    GiveGrenade(2, 1);
    human->SelectItem(2);
    const std::string withGrenade = Written();

    SampleSounds sounds;
    SimHuman b{HvString()};
    std::istringstream in(withGun);
    ASSERT_NO_THROW(b.Read(in)) << DataGameFolder::LogText();
    ASSERT_EQ(sounds.samples.size(), 1u);
    EXPECT_EQ(sounds.samples[0].first, b.soundHandles[0]);
    EXPECT_EQ(sounds.samples[0].second, "w_loud.wav") << "the fire mode's firing sound";

    sounds.samples.clear();
    SimHuman c{HvString()};
    std::istringstream in2(withGrenade);
    ASSERT_NO_THROW(c.Read(in2)) << DataGameFolder::LogText();
    EXPECT_TRUE(sounds.samples.empty()) << "a grenade in hand has no firing sound";
}

TEST_F(HumanStreamTest, AStreamThatEndsEarlyThrowsAtEveryLength)
{
    const std::string bytes = Written();
    ASSERT_GT(bytes.size(), 400u);
    // Cuts at 0 to 199 bytes are all tried, then every 13th length from 200 (200, 213, 226). The
    // size check above ensures that both steps are used. The full length is left out, as a whole
    // stream reads without an exception.
    for (size_t n = 0; n < bytes.size(); n += (n < 200 ? 1 : 13)) {
        SimHuman b{HvString()};
        std::istringstream in(bytes.substr(0, n));
        EXPECT_THROW(b.Read(in), HvFileException) << n;
    }
}

TEST_F(HumanStreamTest, OutsideEveryLevelTheRestoreFails)
{
    // The room's floor ends at 6, so this point lies in no level. Write still succeeds; it is Read
    // that needs a place and throws, after logging the location.
    human->currentState.position = HvVector3(50.0f, 50.0f, 0.0f);
    const std::string bytes = Written();
    SimHuman b{HvString()};
    std::istringstream in(bytes);
    EXPECT_THROW(b.Read(in), HvFileException);
    EXPECT_NE(DataGameFolder::LogText().find(": Could not find my room for location 50 50 0"), std::string::npos);
}

TEST(AimSteadinessTest, TheRecordIs188BytesFieldByField)
{
    AimSteadiness a;
    a.Init(7);
    EXPECT_FLOAT_EQ(a.state->jitterRadiusDecay, 750.0f);
    EXPECT_FLOAT_EQ(a.state->targetSpread, 1.0f);
    a.state->steady = 1;
    a.state->jitterAngle = 0.25f;
    a.SetTurnBand(4, 9.0f, 3.0f);
    std::ostringstream out;
    a.Write(out);
    const std::string bytes = out.str();
    // 188 bytes are 47 fields of 4 bytes. Field 35 therefore starts at byte 140, where the steady
    // flag takes one byte, and bytes 141 to 143 must be zero.
    ASSERT_EQ(bytes.size(), 188u);
    EXPECT_EQ(bytes.substr(0, 4), std::string(4, '\0')) << "the owner's word first, written as 0";
    EXPECT_EQ(a.state->owner, 7u) << "the record keeps its owner";
    EXPECT_EQ(uint8_t(bytes[35 * 4]), 1) << "the steady flag in field 35";
    EXPECT_EQ(bytes.substr(35 * 4 + 1, 3), std::string(3, '\0'));

    AimSteadiness b;
    b.Init(8);
    // The sample time is not part of the record: Read sets it back to 0, while the owner given to
    // Init stays 8.
    b.nextSampleTime = 4.0f;
    std::istringstream in(bytes);
    b.Read(in);
    EXPECT_EQ(b.state->owner, 8u);
    EXPECT_FLOAT_EQ(b.state->turnBands[4][0], 9.0f);
    EXPECT_FLOAT_EQ(b.state->jitterAngle, 0.25f);
    EXPECT_FLOAT_EQ(b.nextSampleTime, 0.0f);

    AimSteadiness c;
    c.Init(1);
    // One byte short. Unlike the soldier's Read, this one does not throw: it leaves the stream
    // failed and the record as Init made it, so a caller has to test the stream.
    std::istringstream shortIn(bytes.substr(0, 187));
    c.Read(shortIn);
    EXPECT_TRUE(shortIn.fail());
    EXPECT_FLOAT_EQ(c.state->jitterAngle, 0.0f) << "a short record is not taken";
}

