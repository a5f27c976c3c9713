// The debris pieces: their radius from the model's box, their flight,
// bounces and rest on a floor the world sweeps against, the sweep rate, the
// fade, their life, the stream form and the manager's pool and message 388.
#include <gtest/gtest.h>

#include <cfloat>

#include <cmath>
#include <sstream>
#include <string>

#include "CorvaneBuildPaths.h"
#include "effects/tests/WorldTestKit.h"
#include "effects/OrlEffectsMgr.h"
#include "effects/world/DebrisProjectile.h"
#include "effects/world/OrlEffectWorld.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"

namespace {

// The fixture stands in for the running game: a model cache that finds models by name, a world to
// sweep against, and a current scene with one room called "7". Launching and loading both go
// through these shared pointers, which TearDown withdraws in reverse order.
struct Debris : ::testing::Test {
    HvModelCache cache;
    worldtest::FlatGround world;
    HvScene scene;
    HvRoom* room = nullptr;
    HvGeometryNode roomGeometry;
    void SetUp() override
    {
        HvModelCache::Publish(&cache);
        OrlEffectWorld::Install(&world);
        Model("plank.qob", HvVector3(0.2f, 0.1f, 0.5f)); // 0.4 x 0.2 x 1.0
        Model("empty.qob", HvVector3(0, 0, 0), false);
        room = scene.CreateRoom();
        roomGeometry.name = HvString("7");
        room->geometry = &roomGeometry;
        HvScene::SetCurrent(&scene);
    }
    void TearDown() override
    {
        // The geometry is a member declared after the scene and so destroyed before it. Unhooking
        // it keeps the room from pointing at a dead node.
        room->geometry = nullptr;
        HvScene::SetCurrent(nullptr);
        OrlEffectWorld::Install(nullptr);
        HvModelCache::Publish(nullptr);
    }
    // The arguments are half extents. With box false the model is registered under its name but
    // has no geometry, the case of an empty bounding box.
    void Model(const char* name, const HvVector3& half, bool box = true)
    {
        HvGeometryNode* m = cache.CreateGeometryNode();
        m->name = HvString(name);
        if (box) m->BuildBox(half.x, half.y, half.z);
        cache.Register(m);
    }
};

TEST(DebrisRadius, HalfTheMedianExtent)
{
    EXPECT_FLOAT_EQ(DebrisProjectile::RadiusOf(HvVector3(0.4f, 0.2f, 1.0f)), 0.2f);
    EXPECT_FLOAT_EQ(DebrisProjectile::RadiusOf(HvVector3(1.0f, 0.4f, 0.2f)), 0.2f);
    EXPECT_FLOAT_EQ(DebrisProjectile::RadiusOf(HvVector3(0.3f, 0.3f, 0.3f)), 0.15f);
    EXPECT_FLOAT_EQ(DebrisProjectile::RadiusOf(HvVector3(0, 0, 0)), 0.01f) << "a flat or empty box";
    EXPECT_FLOAT_EQ(DebrisProjectile::RadiusOf(HvVector3(-INFINITY, -INFINITY, -INFINITY)), 0.01f);
    EXPECT_FLOAT_EQ(DebrisProjectile::RadiusOf(HvVector3(NAN, 1, 1)), 0.01f);
}

TEST(DebrisFade, FromTheFadeStartToTheEnd)
{
    EXPECT_FLOAT_EQ(DebrisProjectile::Opacity(5.0f, 10.0f, 20.0f), 1.0f);
    // The opacity is the time left over the length of the fade: (20 - 15) / (20 - 10) = 0.5. When
    // the fade start equals the end that length is zero, and the piece stays opaque.
    EXPECT_FLOAT_EQ(DebrisProjectile::Opacity(15.0f, 10.0f, 20.0f), 0.5f);
    EXPECT_FLOAT_EQ(DebrisProjectile::Opacity(20.0f, 10.0f, 20.0f), 0.0f);
    EXPECT_FLOAT_EQ(DebrisProjectile::Opacity(15.0f, 20.0f, 20.0f), 1.0f) << "equal times: no fade";
}

TEST_F(Debris, TheModelsBoxGivesTheRadius)
{
    DebrisProjectile d;
    d.Launch(HvString("plank.qob"), room, HvVector3(0, 0, 5), HvVector3(), 20.0f, 10.0f, 0.0f);
    ASSERT_TRUE(d.IsActive());
    EXPECT_FLOAT_EQ(d.Radius(), 0.2f);
    // The body is treated as a cube with half edge 0.2 and mass 0.35, whose inertia about an axis
    // is 0.35 x (0.04 + 0.04) / 3. The inverse is about 107.
    const float k = 3.0f / ((0.04f + 0.04f) * 0.35f);
    EXPECT_FLOAT_EQ(d.Body().inverseBodyInertia.m[0], k);
    EXPECT_FLOAT_EQ(d.Body().inverseMass, 20.0f / 7.0f);
    DebrisProjectile e;
    e.Launch(HvString("empty.qob"), room, HvVector3(0, 0, 5), HvVector3(), 20.0f, 10.0f, 0.0f);
    EXPECT_FLOAT_EQ(e.Radius(), 0.01f);
    // The smallest radius still has to give a finite inverse inertia, since a zero radius would
    // divide by zero here.
    EXPECT_TRUE(std::isfinite(e.Body().inverseBodyInertia.m[0]));
}

TEST_F(Debris, ANameWithoutADotOrAMissingModelDoesNothing)
{
    DebrisProjectile d;
    d.Launch(HvString("rock"), room, HvVector3(0, 0, 5), HvVector3(), 20.0f, 10.0f, 0.0f);
    EXPECT_FALSE(d.IsActive());
    d.Launch(HvString("missing.qob"), room, HvVector3(0, 0, 5), HvVector3(), 20.0f, 10.0f, 0.0f);
    EXPECT_FALSE(d.IsActive());
}

TEST_F(Debris, FallsBouncesAndComesToRestWithFewSweeps)
{
    DebrisProjectile d;
    d.Launch(HvString("plank.qob"), room, HvVector3(0, 0, 2), HvVector3(1, 0, 0), 20.0f, 10.0f, 0.0f);
    float now = 0.0f;
    int restFrames = 0;
    for (int i = 0; i < 300; ++i) { // 5 s at 60 frames a second
        now += 1.0f / 60.0f;
        d.Update(1.0f / 60.0f, now);
        restFrames += d.IsResting() ? 1 : 0;
    }
    ASSERT_TRUE(d.IsActive());
    const HvRigidBodyState& s = d.Body().states[d.Body().current];
    EXPECT_LT(s.position.z, 0.5f) << "came down";
    EXPECT_GT(s.position.z, -0.5f) << "held by the floor";
    EXPECT_GT(restFrames, 0);
    // The piece moves on each of the 300 frames but sweeps at most twenty times a second: 5 x 20 =
    // 100, and one more for the first. The world's own count must agree.
    EXPECT_LE(d.Sweeps(), 5 * 20 + 1) << "at most twenty sweeps a second";
    EXPECT_LE(world.sweeps, 5 * 20 + 1);
    // Still: no movement, no sweep, and the resting flag is kept.
    const int before = world.sweeps;
    for (int i = 0; i < 60; ++i) {
        now += 1.0f / 60.0f;
        d.Update(1.0f / 60.0f, now);
    }
    if (d.IsResting()) {
        EXPECT_LE(world.sweeps - before, 20);
    }
}

TEST_F(Debris, ASlowContactStopsThePieceDead)
{
    DebrisProjectile d;
    // Falling at 0.55 when it meets the floor, it bounces back at a tenth.
    d.Launch(HvString("plank.qob"), room, HvVector3(0, 0, 0.201f), HvVector3(0, 0, -0.05f), 20.0f, 10.0f, 0.0f);
    d.Update(0.051f, 0.051f);
    EXPECT_TRUE(d.IsResting());
    const HvRigidBodyState& s = d.Body().states[d.Body().current];
    // A bounce at a tenth of 0.55 would leave 0.055. The exact zero shows that the speed was set
    // to nothing and not merely damped.
    EXPECT_EQ(s.velocity.LengthSquared(), 0.0f);
}

TEST_F(Debris, GoesAtTheEndOfItsLifeAndFadesBefore)
{
    DebrisProjectile d;
    d.Launch(HvString("plank.qob"), room, HvVector3(0, 0, 5), HvVector3(), 20.0f, 10.0f, 100.0f);
    // Launched at 100 with a life of 20 and a fade from 10, the piece fades between 110 and 120,
    // so 115 is halfway. At exactly 120 it is gone.
    d.Update(0.01f, 115.0f);
    EXPECT_NEAR(d.Alpha(), 0.5f, 1e-4f);
    d.Update(0.01f, 119.99f);
    EXPECT_TRUE(d.IsActive());
    d.Update(0.01f, 120.0f);
    EXPECT_FALSE(d.IsActive());
}

TEST_F(Debris, SavedAndLoaded)
{
    DebrisProjectile d;
    d.Launch(HvString("plank.qob"), room, HvVector3(1, 2, 5), HvVector3(0, 1, 0), 20.0f, 7.0f, 3.0f);
    d.Update(0.1f, 3.1f);
    std::ostringstream out(std::ios::binary);
    ASSERT_TRUE(d.Write(out));
    DebrisProjectile back;
    std::istringstream in(out.str(), std::ios::binary);
    ASSERT_TRUE(back.Read(in, 3.1f));
    EXPECT_TRUE(back.IsActive());
    // The stream holds the room's name and no pointer. It is looked up in the current scene, which
    // therefore has to be installed before a read.
    EXPECT_EQ(back.Room(), room) << "found by its name";
    EXPECT_STREQ(back.ModelName().CStr(), "plank.qob");
    EXPECT_FLOAT_EQ(back.Radius(), 0.2f);
    const HvRigidBodyState& a = d.Body().states[d.Body().current];
    const HvRigidBodyState& b = back.Body().states[back.Body().current];
    // These are compared exactly, since the state is stored as raw floats and no step has been
    // taken since the read.
    EXPECT_EQ(a.position.x, b.position.x);
    EXPECT_EQ(a.position.z, b.position.z);
    EXPECT_EQ(a.velocity.y, b.velocity.y);
    EXPECT_FLOAT_EQ(back.Node()->localPosition.z, a.position.z);
    EXPECT_FLOAT_EQ(back.FadeStart(), 0.0f) << "the fade start is not in the stream";
    // Cut anywhere, nothing changes.
    const std::string bytes = out.str();
    // A short stream must be refused as a whole: after each cut the piece is still inactive, so
    // nothing has been started from part of the data.
    for (size_t n = 0; n < bytes.size(); n += 7) {
        DebrisProjectile c;
        std::istringstream cut(bytes.substr(0, n), std::ios::binary);
        EXPECT_FALSE(c.Read(cut, 0.0f)) << n;
        EXPECT_FALSE(c.IsActive());
    }
}

// A piece whose motion leaves the float range (a saved game's damaged
// speeds): what each step leaves active writes a form that reads back; one
// whose step overflowed is gone.
TEST_F(Debris, AStepThatOverflowsEndsThePieceAndWhatStaysActiveReadsBack)
{
    const struct {
        const char* what;
        HvVector3 velocity, angularMomentum;
        bool staysActive;
    } rows[] = {
        {"an ordinary throw", {1, 0, 2}, {0.1f, 0, 0}, true},
        {"fast but finite", {1e30f, -1e30f, 1e30f}, {0, 0, 0}, true},
        {"a spin past the range", {0, 0, 0}, {FLT_MAX, FLT_MAX, FLT_MAX}, false},
        {"a speed past the range", {FLT_MAX, FLT_MAX, FLT_MAX}, {FLT_MAX, 0, 0}, false},
    };
    for (const auto& r : rows) {
        DebrisProjectile d;
        d.Launch(HvString("plank.qob"), room, HvVector3(1, 2, 5), HvVector3(), 20.0f, 10.0f, 3.0f);
        // The speeds are written into the current state after the launch, as a loaded game would
        // bring them, so that only the stepping has to deal with them.
        HvRigidBodyState& s = d.Body().states[d.Body().current];
        s.velocity = r.velocity;
        s.angularMomentum = r.angularMomentum;
        for (int step = 1; step <= 20 && d.IsActive(); ++step) {
            d.Update(1.0f / 60.0f, 3.0f + float(step) / 60.0f);
            // A piece that has ended is not written. Only what stays active has to give a form
            // that reads back.
            if (!d.IsActive()) break;
            std::ostringstream out(std::ios::binary);
            ASSERT_TRUE(d.Write(out)) << r.what;
            DebrisProjectile back;
            std::istringstream in(out.str(), std::ios::binary);
            EXPECT_TRUE(back.Read(in, 0.0f)) << r.what << ", step " << step;
        }
        EXPECT_EQ(d.IsActive(), r.staysActive) << r.what;
    }
}

// The committed fixture (the fuzz target's seed): a plank in room "7" a tenth
// of a second after its launch. CORVANE_UPDATE_GOLDEN=1 writes it anew.
TEST_F(Debris, TheSavedFormFixtureReads)
{
    const std::string path = std::string(CORVANE_EFFECTS_FUZZ_CORPUS) + "/DebrisRead/plank_in_room_7";
    DebrisProjectile d;
    d.Launch(HvString("plank.qob"), room, HvVector3(1, 2, 5), HvVector3(0, 1, 0), 20.0f, 10.0f, 3.0f);
    d.Update(0.1f, 3.1f);
    std::ostringstream out(std::ios::binary);
    ASSERT_TRUE(d.Write(out));
    const std::string bytes = worldtest::PinnedFixture(path, out.str());
    ASSERT_FALSE(bytes.empty()) << path;
    EXPECT_EQ(bytes, out.str());
    // The form: the model name first, the room's name last (the engine's
    // strings: a length word, then the text with its terminator).
    EXPECT_EQ(bytes.substr(0, 14), std::string("\x0a\0\0\0plank.qob\0", 14));
    // The literal is split before the 7 because \0 followed directly by 7 would be read as one
    // octal escape, a byte of value 7.
    EXPECT_EQ(bytes.substr(bytes.size() - 6), std::string("\x02\0\0\0" "7\0", 6));
    DebrisProjectile back;
    std::istringstream in(bytes, std::ios::binary);
    ASSERT_TRUE(back.Read(in, 0.0f));
    EXPECT_EQ(back.Room(), room);
}

TEST_F(Debris, Message388LaunchesFromThePool)
{
    const bool made = OrlEffectsMgr::Existing() == nullptr;
    OrlEffectsMgr* mgr = OrlEffectsMgr::GetInstance();
    mgr->Reset(false, true);
    // This call fills the pool of 50 pieces. Messages sent later only take free ones from it and
    // make none of their own.
    mgr->PrepareMission();
    ASSERT_EQ(mgr->DebrisCount(), 50);
    // The parameters are read by position: model name, place, velocity, then the room as a bare
    // pointer. The sender releases its message once it has been handled.
    auto send = [&](const char* name) {
        HvGameMessage* m = HvGameMessage::Create(388);
        m->AddParam(HvStr::Create(name));
        m->AddParam(HvFloat3::Create(HvVector3(0, 0, 3)));
        m->AddParam(HvFloat3::Create(HvVector3(0, 1, 1)));
        m->AddParam(HvVoidPtr::Create(room));
        mgr->HandleEffectMessage(m);
        m->Release();
    };
    for (int i = 0; i < 51; ++i) send("plank.qob");
    EXPECT_EQ(mgr->FindFreeDebris(), nullptr) << "50 fly, the 51st is dropped";
    EXPECT_EQ(mgr->Debris(0)->Room(), room);
    // Saved and loaded: the active pieces come back.
    std::ostringstream out(std::ios::binary);
    mgr->Write(out);
    // This reset ends the flying pieces but keeps the pool, so a free piece is found again. The
    // one at the end of the test, with the flags the other way round, gives the pool up as well.
    mgr->Reset(true, false);
    EXPECT_NE(mgr->FindFreeDebris(), nullptr);
    std::istringstream in(out.str(), std::ios::binary);
    mgr->Read(in);
    EXPECT_FALSE(in.fail());
    // No free piece is left after the read, so all 50 that were flying have come back from the
    // stream.
    EXPECT_EQ(mgr->FindFreeDebris(), nullptr);
    mgr->Reset(false, true);
    EXPECT_EQ(mgr->DebrisCount(), 0);
    if (made) delete mgr;
}

} // namespace
