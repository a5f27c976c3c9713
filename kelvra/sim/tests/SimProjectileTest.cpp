// Projectiles on the sample map: the grenade's flight through the doorway
// into room "0", its bounce off the far wall, its rest and its end report;
// the impact kind's stop at a wall; placement; data values that would divide
// by zero; the save stream.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "PropGame.h"
#include "data/ProjectileFile.h"

namespace {

class ProjectileTest : public ::testing::Test, public propkit::PropGame {
protected:
    void SetUp() override { ASSERT_TRUE(StartProps()) << DataGameFolder::LogText(); }
};

bool Finite(const HvVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST_F(ProjectileTest, TheSampleGrenadeFliesThroughTheDoorwayBouncesOffTheFarWallAndEndsOnce)
{
    MessageRecorder ends(SimProjectile::kMsgEnd), contacts(SimProjectile::kMsgContact);
    // From the yard, through the door (x 4 to 6 on y = 100) into room "0",
    // whose far wall stands at y = 110.
    SimProjectile* g = Launch("frag.prj", {5, 95, 1.2f}, {0, 16, 2.5f}, yard);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->FlightReady()) << DataGameFolder::LogText();
    EXPECT_EQ(g->tumbling, 1) << "a grenade bounces";
    EXPECT_NEAR(g->radius, 0.04f, 1e-5f) << "half the median extent of 0.08 x 0.08 x 0.1";
    EXPECT_EQ(g->room, yard);

    bool wasInRoom0 = false;
    float wallSpeed = 0.0f, backSpeed = 0.0f;
    for (int i = 0; i < 65; ++i) {
        const float before = g->current.Current().velocity.y;
        Frames(*g, 1);
        const HvRigidBodyState& s = g->current.Current();
        ASSERT_TRUE(Finite(s.position));
        if (g->room == room0) wasInRoom0 = true;
        if (before > 0.0f && s.velocity.y < 0.0f) wallSpeed = before, backSpeed = s.velocity.y;
        EXPECT_LT(s.position.y, 110.0f) << "never through the far wall";
        // Checks run every 0.05 s or 0.5 units: between them the body may
        // sink that far, and each check puts it back on the surface.
        EXPECT_GT(s.position.z, -0.5f);
    }
    EXPECT_TRUE(wasInRoom0);
    EXPECT_EQ(g->room, room0);
    EXPECT_EQ(g->current.roomId, room0->id);
    ASSERT_GT(wallSpeed, 0.0f) << "the far wall sent it back";
    EXPECT_NEAR(-backSpeed / wallSpeed, 0.75f, 0.02f) << "restitution 0.75 on a surface without material";
    EXPECT_GE(contacts.count, 2) << "the floor and the wall";
    EXPECT_EQ(ends.count, 0) << "the fuse runs 4 s";

    // The fuse: 406 with (id, shooter, -1), sent once however long it waits.
    Frames(*g, 60 * 3);
    ASSERT_EQ(ends.count, 1);
    EXPECT_EQ(ends.ids[0], -1) << "the shooter";
    Frames(*g, 10);
    EXPECT_EQ(ends.count, 1);
}

TEST_F(ProjectileTest, AGrenadeComesToRestAndSendsOneContactMessagePerContact)
{
    MessageRecorder ends(SimProjectile::kMsgEnd), contacts(SimProjectile::kMsgContact);
    SimProjectile* g = Launch("smoke.prj", {5, 96, 1.2f}, {0, 16, 2.5f}, yard);
    ASSERT_NE(g, nullptr);
    bool bounced = false;
    for (int i = 0; i < 60 * 8; ++i) {
        Frames(*g, 1);
        if (g->room == room0 && g->current.Current().velocity.y < 0.0f) bounced = true;
    }
    const HvVector3 rest = g->current.Current().position;
    EXPECT_TRUE(bounced) << "off the far wall";
    EXPECT_EQ(g->room, room0);
    EXPECT_GT(rest.y, 100.5f);
    EXPECT_NEAR(rest.z, g->radius, 0.02f) << "on the floor";
    EXPECT_EQ(g->inContact, 1);
    EXPECT_EQ(ends.count, 0);
    // At rest: between checks gravity draws it a little into the floor and
    // each check puts it back with no speed. It touches the floor at every
    // check, and sends no further 410.
    const int contactsAtRest = contacts.count;
    for (int i = 0; i < 40; ++i) {
        Frames(*g, 1);
        const HvRigidBodyState& s = g->current.Current();
        EXPECT_EQ(s.velocity.x, 0.0f);
        EXPECT_EQ(s.velocity.y, 0.0f);
        EXPECT_NEAR(s.position.y, rest.y, 1e-6f);
        EXPECT_NEAR(s.position.z, rest.z, 0.02f);
    }
    EXPECT_EQ(contacts.count, contactsAtRest);
    Frames(*g, 60);
    EXPECT_EQ(ends.count, 1) << "the blast's report at the end of its 9 s";
}

TEST_F(ProjectileTest, ChecksRunEveryTwentiethSecondOrOnceHalfAUnitHasBeenCovered)
{
    // Slow: 1 unit a second takes 0.5 s to cover half a unit, so the time rule decides.
    SimProjectile* slow = Launch("rocket.prj", {50, 50, 1.5f}, {1, 0, 0}, yard);
    ASSERT_NE(slow, nullptr);
    ASSERT_TRUE(slow->FlightReady());
    Frames(*slow, 1);
    EXPECT_EQ(slow->raysCast, 1u) << "the first frame checks: no check has been made";
    Frames(*slow, 2);
    EXPECT_EQ(slow->raysCast, 1u) << "0.033 s after that check";
    Frames(*slow, 2);
    EXPECT_EQ(slow->raysCast, 2u) << "0.066 s after it";
    // Fast: 60 units a second covers more than half a unit each frame.
    SimProjectile* fast = Launch("rocket.prj", {50, 30, 1.5f}, {0, 60, 0}, yard);
    ASSERT_NE(fast, nullptr);
    Frames(*fast, 3);
    EXPECT_EQ(fast->raysCast, 3u) << "one check a frame";
}

TEST_F(ProjectileTest, AnImpactProjectileStopsAtTheWallAndEndsNamingNoObject)
{
    MessageRecorder ends(SimProjectile::kMsgEnd);
    // 8 units a second at the yard's east wall (x = 100).
    SimProjectile* r = Launch("rocket.prj", {98, 50, 1.5f}, {8, 0, 0}, yard);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->tumbling, 0);
    for (int i = 0; i < 40 && ends.count == 0; ++i) Frames(*r, 1);
    ASSERT_EQ(ends.count, 1);
    EXPECT_LE(r->current.Current().position.x, 100.0f - r->radius + 1e-3f) << "put back on the near side";
    EXPECT_NEAR(r->lastHitNormal.x, -1.0f, 1e-3f);
}

TEST_F(ProjectileTest, ASelfPropelledKindStartsStillUnderItsThrustAndATenthOfGravity)
{
    SimProjectile* m = Launch("missile.prj", {50, 50, 1.5f}, {20, 0, 0}, yard);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->FlightReady());
    EXPECT_EQ(m->current.Current().velocity.LengthSquared(), 0.0f) << "the launch velocity is the thrust";
    EXPECT_EQ(m->current.body.constantForce.x, 20.0f);
    EXPECT_NEAR(m->worldRotation.w, 1.0f, 1e-5f) << "aligned with +x";
    Frames(*m, 30);
    const HvRigidBodyState& s = m->current.Current();
    EXPECT_GT(s.velocity.x, 4.0f) << "20 N on 2 kg for half a second";
    EXPECT_NEAR(s.velocity.z, -0.49f, 0.05f) << "a tenth of gravity";
}

TEST_F(ProjectileTest, AProjectileOfNoRoomFindsTheRoomBelowAndOneOutsideEveryRoomIsDeletedOnce)
{
    SimProjectile* p = Launch("frag.prj", {50, 50, 5}, {0, 0, 0}, nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->FlightReady());
    EXPECT_EQ(p->needsPlacement, 1);
    Frames(*p, 1);
    EXPECT_EQ(p->needsPlacement, 0);
    EXPECT_EQ(p->room, yard);

    MessageRecorder deletes(SimProjectile::kMsgDelete);
    SimProjectile* lost = Launch("frag.prj", {5000, 5000, 5}, {0, 0, 0}, nullptr);
    ASSERT_NE(lost, nullptr);
    const HvVector3 at = lost->current.Current().position;
    Frames(*lost, 60);
    EXPECT_EQ(deletes.count, 1) << "one deletion request, not one a frame";
    EXPECT_EQ(lost->current.Current().position.z, at.z) << "unsimulated while unplaced";
    // The search is bounded: at most one round of rays each tenth of a second.
    SimProjectile* over = Launch("frag.prj", {5000, 5000, 5}, {0, 0, 0}, nullptr);
    ASSERT_NE(over, nullptr);
    over->current.Current().position = HvVector3(50, 50, 200); // over the yard's box: no ray finds a floor
    over->needsPlacement = 1;
    Frames(*over, 60);
    EXPECT_LE(over->raysCast, 11u);
}

TEST_F(ProjectileTest, AMassOfZeroAndAModelOfNoSizeNeverDivideByZero)
{
    SimProjectile* d = Launch("dud.prj", {50, 50, 1}, {3, 0, 1}, yard);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->FlightReady());
    EXPECT_EQ(d->radius, 0.0f);
    EXPECT_TRUE(std::isfinite(d->current.body.inverseMass));
    for (float v : {d->current.body.inverseBodyInertia.m[0], d->current.body.inverseBodyInertia.m[4]})
        EXPECT_TRUE(std::isfinite(v));
    Frames(*d, 120);
    EXPECT_TRUE(Finite(d->current.Current().position));
    EXPECT_TRUE(Finite(d->current.Current().velocity));
}

TEST_F(ProjectileTest, ACreationMessageOfTheWrongShapeOrAnUnknownIndexLeavesNoFlight)
{
    auto* p = dynamic_cast<SimProjectile*>(objects->CreateGameObject(SimProjectile::kClassId, nextId++, 0));
    ASSERT_NE(p, nullptr);
    HvGameMessage* shortOne = HvGameMessage::Create(SimProjectile::kMsgCreate);
    shortOne->AddParam(HvStr::Create(HvString("Projectile9")));
    p->InitFromMessage(shortOne);
    shortOne->Release();
    EXPECT_FALSE(p->FlightReady());
    HvGameMessage* unknown = LaunchMessage(999, {50, 50, 1}, {0, 0, 0}, 10.0f, -1, yard->id);
    p->InitFromMessage(unknown);
    unknown->Release();
    EXPECT_FALSE(p->FlightReady());
    Frames(*p, 5); // not integrated
}

TEST_F(ProjectileTest, AStateMessageCorrectsTheFlightAndMovesItToTheNamedRoom)
{
    SimProjectile* g = Launch("frag.prj", {5, 95, 1.2f}, {0, 5, 0}, yard);
    ASSERT_NE(g, nullptr);
    SimProjectileState sent;
    sent.Assign(g->current);
    sent.Current().position = HvVector3(5, 105, 1);
    sent.roomId = room0->id;
    HvGameMessage* m = HvGameMessage::Create(0);
    m->AddParam(HvLong::Create(g->GetObjectId()));
    sent.Encode(m);
    g->HandleGameMessage(m);
    m->Release();
    EXPECT_EQ(g->current.Current().position.y, 105.0f);
    EXPECT_EQ(g->previous.Current().position.y, 95.0f);
    EXPECT_EQ(g->room, room0);
}

TEST_F(ProjectileTest, TheSaveStreamRoundTripsAndEveryTruncationIsRefused)
{
    SimProjectile* g = Launch("frag.prj", {5, 95, 1.2f}, {0, 16, 2.5f}, yard);
    ASSERT_NE(g, nullptr);
    Frames(*g, 40);
    std::ostringstream out(std::ios::binary);
    g->Write(out);
    const std::string bytes = out.str();

    SimProjectile copy;
    std::istringstream in(bytes, std::ios::binary);
    copy.Read(in);
    ASSERT_TRUE(in) << DataGameFolder::LogText();
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof()) << "every byte read";
    ASSERT_TRUE(copy.FlightReady());
    EXPECT_EQ(copy.Type(), g->Type());
    EXPECT_EQ(copy.room, g->room);
    EXPECT_EQ(copy.launchTime, g->launchTime);
    EXPECT_EQ(copy.lastCheckTime, g->lastCheckTime);
    EXPECT_EQ(copy.inContact, g->inContact);
    EXPECT_EQ(copy.current.Current().position.y, g->current.Current().position.y);
    EXPECT_EQ(copy.current.Current().velocity.z, g->current.Current().velocity.z);
    EXPECT_EQ(copy.current.body.inverseMass, g->current.body.inverseMass);
    EXPECT_EQ(copy.previous.Current().position.y, g->previous.Current().position.y);
    // The copy flies on as the original does.
    Frames(*g, 10);
    clock->gameTime -= 10 * clock->frameTime;
    Frames(copy, 10);
    EXPECT_NEAR(copy.current.Current().position.y, g->current.Current().position.y, 1e-4f);

    for (size_t n = 0; n < bytes.size(); n += 3) {
        SimProjectile cut;
        std::istringstream part(bytes.substr(0, n), std::ios::binary);
        cut.Read(part);
        EXPECT_TRUE(part.fail()) << n << " of " << bytes.size() << " bytes";
        EXPECT_FALSE(cut.FlightReady());
    }
}

} // namespace
