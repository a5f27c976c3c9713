/*
 * Checks the particle affectors, forces as well as colliders, through their common base: creation
 * by type id, the effect of Apply on one particle, Transform, the binary stream form and Clone.
 * Apply works on position, velocity and remaining step time by reference, so one call can change
 * all three. The world collider also depends on a published scene interface, which supplies the
 * collision test and the reading and writing of surface ids; tests that need it install one for
 * their own scope. Whole-object comparisons go through the bytes that Write produces, so they see
 * the streamed fields and nothing else.
 */
#include "scene/particles/HvParticleAffector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "SceneTestSupport.h"
#include "StateSetStub.h"
#include "foundation/HvRandom.h"
#include "foundation/HvStreamIO.h"
#include "scene/nodes/HvNode.h"
#include "scene/HvSceneInterface.h"

namespace {

using scenetest::Floats;

// Compares each component on its own, so a failure names the axis, while the text passed in names
// the case.
void ExpectNear(const HvVector3& actual, const HvVector3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// Returns the stream form as a string, used as a snapshot of an affector's state. Fields that are
// not streamed, such as a sphere's movement or the persistent flag, do not show up in it, and a
// world collider's surface appears only while a surface writer is installed.
std::string Bytes(const HvParticleAffector& a)
{
    std::ostringstream out;
    EXPECT_TRUE(a.Write(out));
    return out.str();
}

// The world as the tests see it: a floor at z = 0 with its normal up, hit by
// any segment that crosses it downwards. Surface 13 is a hole: nothing hits.
bool FloorTest(uint32_t surface, const HvVector3& from, const HvVector3& to, HvVector3& hit,
               HvVector3& normal, float&)
{
    // A start on the floor counts as a crossing, an end on it does not. The condition also makes
    // from.z - to.z greater than zero, so the division below cannot be by zero. From z = 1 to z =
    // -1, t is 0.5.
    if (surface == 13 || !(from.z >= 0.0f && to.z < 0.0f)) return false;
    const float t = from.z / (from.z - to.z);
    hit = from + (to - from) * t;
    normal = HvVector3(0, 0, 1);
    return true;
}

bool WriteSurface(std::ostream& out, uint32_t surface)
{
    WriteLE(out, surface);
    // Hands the state of the stream back, so that a failed write reaches the caller.
    return out.good();
}

bool ReadSurface(std::istream& in, uint32_t& surface) { return ReadLE(in, surface); }

// Publishes a scene interface with the world's services for one test; it
// takes itself back when it goes.
struct WorldInstalled {
    explicit WorldInstalled(bool streams = true)
    {
        scene.SetWorldCollisionTest(FloorTest);
        if (streams) {
            scene.SetSurfaceWriter(WriteSurface);
            scene.SetSurfaceReader(ReadSurface);
        }
        // Published last, when the services are in place. The pointer refers to the member below,
        // so this object has to live as long as the interface is in use.
        HvSceneInterface::Publish(&scene);
    }
    HvSceneInterface scene;
};

// Rotation by 90 degrees about z in column form: (x, y, z) -> (-y, x, z).
constexpr HvMatrix3 kQuarterTurnZ{0, -1, 0, 1, 0, 0, 0, 0, 1};

} // namespace

// ------------------------------------------------------------------ factory

TEST(HvParticleAffector, CreateMakesEachClassAndRefusesUnknownIds)
{
    // The valid ids run from 0 to 7 without a gap. Each must give an object that carries the same
    // id, starts unshared and is either a force or a collider; the inequality fails if an id is
    // both or neither. The world collider is the one class that starts persistent.
    for (uint32_t id = 0; id < 8; ++id) {
        auto a = HvParticleAffector::Create(id);
        ASSERT_NE(a, nullptr) << id;
        EXPECT_EQ(a->typeId, id);
        EXPECT_EQ(a->shared, 0);
        EXPECT_EQ(a->persistent, id == HvWorldCollider::kTypeId ? 1 : 0) << id;
        EXPECT_NE(HvParticleAffector::IsForceType(id), HvParticleAffector::IsColliderType(id)) << id;
    }
    EXPECT_TRUE(HvParticleAffector::IsForceType(7));
    EXPECT_TRUE(HvParticleAffector::IsColliderType(3));
    EXPECT_FALSE(HvParticleAffector::IsForceType(3));
    // The first two ids lie just past the end; the other two would be negative if the id were
    // compared as a signed number and could then slip under an upper limit.
    for (uint32_t bad : {8u, 9u, 0x80000000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(HvParticleAffector::Create(bad), nullptr) << bad;
        EXPECT_FALSE(HvParticleAffector::IsForceType(bad));
        EXPECT_FALSE(HvParticleAffector::IsColliderType(bad));
    }
    // Id 7 has a class of its own, so checking the type id alone would not show that the right
    // class was made.
    EXPECT_NE(dynamic_cast<HvFalloffForceB*>(HvParticleAffector::Create(7).get()), nullptr);
}

TEST(HvParticleAffector, ConstructedDefaults)
{
    HvRegionForce region;
    // Both modes start at 3. The Apply table uses the shape mode of a fresh region in one case and
    // expects a push by the offset itself.
    EXPECT_EQ(region.falloffMode, 3u);
    EXPECT_EQ(region.shapeMode, 3u);
    HvPlaneCollider plane;
    EXPECT_EQ(plane.axisU, HvVector3(1, 0, 0));
    EXPECT_EQ(plane.axisV, HvVector3(0, 1, 0));
    HvWorldCollider world;
    EXPECT_EQ(world.spread, 0.0f);
    EXPECT_EQ(world.restitution, 0.5f);
    EXPECT_EQ(world.surface, 0u);
}

// -------------------------------------------------------------------- Apply

namespace {

// One row of the Apply table. The affector is held as a factory, so each row builds a fresh object
// when it is run. Besides position and velocity a row states the step time expected afterwards,
// because a sphere bounce uses up part of it.
struct ApplyCase {
    const char* name;
    std::function<std::unique_ptr<HvParticleAffector>()> make;
    HvVector3 position, velocity;
    float factor, dt, now;
    HvVector3 wantPosition, wantVelocity;
    float wantDt;
};

// Turns a setup function for a concrete class into a factory for the base class. The setup is
// captured by value, so the factory stays valid after the lambda passed in is gone. T has to be
// named at the call, since it cannot be deduced from a lambda.
template <class T>
std::function<std::unique_ptr<HvParticleAffector>()> Make(std::function<void(T&)> setup)
{
    return [setup] {
        auto a = std::make_unique<T>();
        setup(*a);
        return std::unique_ptr<HvParticleAffector>(std::move(a));
    };
}

// The fade at which falloff times distance is 1. The two fading rows are chosen for that: 0.5 * 2
// along the direction and 0.25 * 4 from the centre.
const float kE1 = std::exp(-1.0f);

} // namespace

// The falloff rows expect a velocity change of strength * fade * dt: with strength 2, falloff 0.5,
// distance 2 and dt 0.5 it is 2 * e^-1 * 0.5 = e^-1. The particle's factor plays no part in them,
// as the first row shows with a factor of 7 and a change of 2 * 0.5 = 1. The constant force does
// use it and has the opposite sign: magnitude 3, factor 2 and dt 0.5 give -3 along its direction.
TEST(HvParticleAffector, ApplyChangesTheParticleAsEachClassDefines)
{
    // In the region rows now is the end of the step, and the push is 5 * strength * fade * the
    // time the step shares with the window. A step from 1.0 to 1.5 and a window from 0 to 1.25
    // share 0.25, so strength 2 gives 2.5. Linear fade is 1 - distance / radius: 3 of 4 leaves
    // 0.25 and a push of 1.25. Exponential fade is e^(-distance / radius), with the distance along
    // the axis in shape mode 2: 3 of 6 gives e^-0.5. A window that merely touches the step shares
    // no time.
    const ApplyCase cases[] = {
        {"falloff along a direction without falloff: plain acceleration",
         Make<HvFalloffForce>([](HvFalloffForce& f) { f.strength = 2, f.direction = {0, 0, 1}; }),
         {5, 5, 5}, {1, 0, 0}, 7.0f, 0.5f, 3.0f, {5, 5, 5}, {1, 0, 1}, 0.5f},
        {"falloff along a direction fades with direction . p",
         Make<HvFalloffForce>([](HvFalloffForce& f) { f.strength = 2, f.falloff = 0.5f, f.direction = {0, 0, 1}; }),
         {0, 0, 2}, {0, 0, 0}, 1.0f, 0.5f, 0.0f, {0, 0, 2}, {0, 0, kE1}, 0.5f},
        {"falloff away from a centre",
         Make<HvFalloffForce>([](HvFalloffForce& f) { f.mode = 1, f.strength = 3, f.centre = {1, 0, 0}; }),
         {1, 4, 0}, {0, 0, 0}, 1.0f, 2.0f, 0.0f, {1, 4, 0}, {0, 6, 0}, 2.0f},
        {"falloff away from a centre fades with the distance",
         Make<HvFalloffForce>([](HvFalloffForce& f) { f.mode = 1, f.strength = 1, f.falloff = 0.25f; }),
         {0, 0, -4}, {0, 0, 0}, 1.0f, 1.0f, 0.0f, {0, 0, -4}, {0, 0, -kE1}, 1.0f},
        {"falloff at its own centre does nothing",
         Make<HvFalloffForce>([](HvFalloffForce& f) { f.mode = 1, f.strength = 1, f.centre = {2, 2, 2}; }),
         {2, 2, 2}, {1, 1, 1}, 1.0f, 1.0f, 0.0f, {2, 2, 2}, {1, 1, 1}, 1.0f},
        {"falloff of an unknown mode does nothing",
         Make<HvFalloffForce>([](HvFalloffForce& f) { f.mode = 2, f.strength = 1, f.direction = {1, 0, 0}; }),
         {1, 0, 0}, {1, 1, 1}, 1.0f, 1.0f, 0.0f, {1, 0, 0}, {1, 1, 1}, 1.0f},
        {"second falloff class acts as the first",
         Make<HvFalloffForceB>([](HvFalloffForceB& f) { f.strength = 4, f.direction = {0, -1, 0}; }),
         {0, 0, 0}, {0, 0, 0}, 1.0f, 0.25f, 0.0f, {0, 0, 0}, {0, -1, 0}, 0.25f},
        {"constant force with a positive magnitude pushes against its direction",
         Make<HvConstantForce>([](HvConstantForce& f) { f.magnitude = 3, f.direction = {1, 0, 0}; }),
         {0, 0, 0}, {0, 0, 1}, 2.0f, 0.5f, 0.0f, {0, 0, 0}, {-3, 0, 1}, 0.5f},
        {"constant force scales with the particle's factor",
         Make<HvConstantForce>([](HvConstantForce& f) { f.magnitude = -1, f.direction = {0, 0, 1}; }),
         {0, 0, 0}, {0, 0, 0}, 0.0f, 1.0f, 0.0f, {0, 0, 0}, {0, 0, 0}, 1.0f},
        {"region whose window ended before the step does nothing",
         Make<HvRegionForce>([](HvRegionForce& f) { f.duration = 1.5f, f.strength = 1, f.falloffMode = 0; }),
         {3, 0, 0}, {0, 0, 0}, 1.0f, 0.5f, 2.0f, {3, 0, 0}, {0, 0, 0}, 0.5f},
        {"region not yet started does nothing",
         Make<HvRegionForce>([](HvRegionForce& f) { f.startTime = 5, f.duration = 1, f.strength = 1, f.falloffMode = 0; }),
         {3, 0, 0}, {0, 0, 0}, 1.0f, 1.0f, 5.0f, {3, 0, 0}, {0, 0, 0}, 1.0f},
        {"region window over half the step: half the impulse, factor 5",
         Make<HvRegionForce>([](HvRegionForce& f) { f.duration = 1.25f, f.strength = 2, f.falloffMode = 0, f.shapeMode = 0; }),
         {3, 0, 0}, {0, 0, 0}, 1.0f, 0.5f, 1.5f, {3, 0, 0}, {2.5f, 0, 0}, 0.5f},
        {"region radial outside its radius with a falloff does nothing",
         Make<HvRegionForce>([](HvRegionForce& f) { f.duration = 9, f.strength = 1, f.radius = 2, f.falloffMode = 1, f.shapeMode = 0; }),
         {3, 0, 0}, {0, 0, 0}, 1.0f, 1.0f, 1.0f, {3, 0, 0}, {0, 0, 0}, 1.0f},
        {"region radial with linear falloff",
         Make<HvRegionForce>([](HvRegionForce& f) { f.duration = 9, f.strength = 1, f.radius = 4, f.falloffMode = 1, f.shapeMode = 0; }),
         {0, 3, 0}, {0, 0, 0}, 1.0f, 1.0f, 1.0f, {0, 3, 0}, {0, 1.25f, 0}, 1.0f},
        {"region away from its axis: radius tested on the full offset, falloff on the axis distance",
         Make<HvRegionForce>([](HvRegionForce& f) { f.duration = 9, f.strength = 1, f.radius = 10, f.falloffMode = 1, f.shapeMode = 1, f.axis = {0, 0, 1}; }),
         {0, 2, 7}, {0, 0, 0}, 1.0f, 1.0f, 1.0f, {0, 2, 7}, {0, 4, 0}, 1.0f},
        {"region away from its axis, beyond the radius by the full offset only",
         Make<HvRegionForce>([](HvRegionForce& f) { f.duration = 9, f.strength = 1, f.radius = 4, f.falloffMode = 1, f.shapeMode = 1, f.axis = {0, 0, 1}; }),
         {0, 2, 7}, {0, 0, 0}, 1.0f, 1.0f, 1.0f, {0, 2, 7}, {0, 0, 0}, 1.0f},
        {"region along -axis on the far side, exponential falloff",
         Make<HvRegionForce>([](HvRegionForce& f) { f.duration = 9, f.strength = 1, f.radius = 6, f.falloffMode = 2, f.shapeMode = 2, f.axis = {0, 0, 1}; }),
         {1, 0, -3}, {0, 0, 0}, 1.0f, 1.0f, 1.0f, {1, 0, -3}, {0, 0, -5 * std::exp(-0.5f)}, 1.0f},
        {"region of the constructed shape mode pushes by the offset itself",
         Make<HvRegionForce>([](HvRegionForce& f) { f.duration = 9, f.strength = 1, f.falloffMode = 0, f.centre = {1, 0, 0}; }),
         {3, 0, 0}, {0, 0, 0}, 1.0f, 1.0f, 1.0f, {3, 0, 0}, {10, 0, 0}, 1.0f},
        {"region of no size with a falloff pushes nothing",
         Make<HvRegionForce>([](HvRegionForce& f) { f.duration = 9, f.strength = 1, f.falloffMode = 2, f.shapeMode = 2, f.axis = {0, 0, 1}; }),
         {0, 0, 0}, {1, 0, 0}, 1.0f, 1.0f, 1.0f, {0, 0, 0}, {1, 0, 0}, 1.0f},
        {"sphere leaves a particle moving away untouched, even inside",
         Make<HvSphereCollider>([](HvSphereCollider& c) { c.radiusSquared = 4, c.restitution = 1; }),
         {1, 0, 0}, {1, 0, 0}, 1.0f, 1.0f, 0.0f, {1, 0, 0}, {1, 0, 0}, 1.0f},
        {"sphere missed by the path does nothing",
         Make<HvSphereCollider>([](HvSphereCollider& c) { c.radiusSquared = 1, c.restitution = 1; }),
         {-3, 2, 0}, {1, 0, 0}, 1.0f, 1.0f, 0.0f, {-3, 2, 0}, {1, 0, 0}, 1.0f},
        {"sphere ignores a path shorter than 0.001",
         Make<HvSphereCollider>([](HvSphereCollider& c) { c.radiusSquared = 100, c.restitution = 1; }),
         {-3, 0, 0}, {0.0005f, 0, 0}, 1.0f, 1.0f, 0.0f, {-3, 0, 0}, {0.0005f, 0, 0}, 1.0f},
        {"sphere bounce: moved to the contact, pushed out, velocity along the normal",
         Make<HvSphereCollider>([](HvSphereCollider& c) { c.radiusSquared = 3.25f, c.restitution = 0.5f; }),
         {-2, 0, 0}, {1, 0, 0}, 1.0f, 1.0f, 0.0f, {-2, 0, 0}, {-1, 0, 0}, 0.5f},
        {"sphere bounce of a long path shortens the step by h / |D|",
         Make<HvSphereCollider>([](HvSphereCollider& c) { c.radiusSquared = 1, c.restitution = 0.5f; }),
         {-3, 0, 0}, {4, 0, 0}, 1.0f, 1.0f, 0.0f,
         {-3 + 4 * (4 - 2 * std::sqrt(2.0f)) + 2 * std::sqrt(2.0f), 0, 0}, {4, 0, 0}, 1 - std::sqrt(2.0f) / 2},
        {"sphere at the particle's own position does nothing",
         Make<HvSphereCollider>([](HvSphereCollider& c) { c.radiusSquared = 1, c.restitution = 1, c.centre = {1, 1, 1}; }),
         {1, 1, 1}, {1, 0, 0}, 1.0f, 1.0f, 0.0f, {1, 1, 1}, {1, 0, 0}, 1.0f},
        {"plane collider does nothing",
         Make<HvPlaneCollider>([](HvPlaneCollider& c) { c.origin = {0, 0, 0}; }),
         {0, 0, -1}, {0, 0, -1}, 1.0f, 1.0f, 0.0f, {0, 0, -1}, {0, 0, -1}, 1.0f},
        {"node collider does nothing",
         Make<HvNodeCollider>([](HvNodeCollider& c) { c.auxA = 1; }),
         {0, 0, -1}, {0, 0, -1}, 1.0f, 1.0f, 0.0f, {0, 0, -1}, {0, 0, -1}, 1.0f},
    };
    // Rows for degenerate input expect the particle back unchanged: at the centre of a radial
    // force or of a sphere the offset is zero and has no direction, and an unknown mode selects no
    // force. A sphere also leaves alone a particle that is moving away from its centre, so one
    // that starts inside can get out.
    for (const ApplyCase& c : cases) {
        auto a = c.make();
        // Works on copies, since Apply changes its arguments and the row still has to supply the
        // expected values.
        HvVector3 p = c.position, v = c.velocity;
        float dt = c.dt;
        // The first argument is the position before the step. A zero vector is enough here, as
        // none of the classes in the table depends on it; the world collider, which does, has its
        // own tests.
        a->Apply(HvVector3(), p, v, c.factor, dt, c.now);
        ExpectNear(p, c.wantPosition, c.name);
        ExpectNear(v, c.wantVelocity, c.name);
        EXPECT_NEAR(dt, c.wantDt, 1e-5f) << c.name;
    }
}

TEST(HvParticleAffector, SphereColliderSubtractsItsOwnMovement)
{
    HvSphereCollider c;
    c.radiusSquared = 3.25f;
    c.restitution = 0.5f;
    // The path relative to the sphere is 1.5 - 0.5 = 1, as long as in the table's unit-path row.
    // Position and remaining time therefore match that row, while the outgoing speed is 1.5.
    c.movement = HvVector3(0.5f, 0, 0);
    HvVector3 p(-2, 0, 0), v(1.5f, 0, 0);
    float dt = 1.0f;
    c.Apply(p, p, v, 1.0f, dt, 0.0f);
    // D = v·dt - movement = (1, 0, 0): the unit-path bounce, at the speed of v.
    ExpectNear(p, HvVector3(-2, 0, 0), "position");
    ExpectNear(v, HvVector3(-1.5f, 0, 0), "velocity");
    EXPECT_FLOAT_EQ(dt, 0.5f);
}

TEST(HvParticleAffector, WorldColliderReflectsOffTheFloor)
{
    HvWorldCollider c;
    HvVector3 p(1, 2, -1), v(0, 0, -4);
    float dt = 1.0f;
    // Depends on no interface being published at this point, so one left installed by an earlier
    // test would make it fail. Position and velocity come back unchanged and serve as input for
    // the next call.
    c.Apply(HvVector3(1, 2, 1), p, v, 1.0f, dt, 0.0f);
    EXPECT_EQ(p, HvVector3(1, 2, -1)) << "no world installed: no collision";
    EXPECT_EQ(v, HvVector3(0, 0, -4));

    // Declared in the middle of the test on purpose: from here to the end of the scope the floor
    // exists.
    WorldInstalled world;
    c.Apply(HvVector3(1, 2, 1), p, v, 1.0f, dt, 0.0f);
    // The segment from z = 1 to z = -1 meets the floor at (1, 2, 0). The particle is set slightly
    // above that point, so its next step starts on the upper side of the floor.
    ExpectNear(p, HvVector3(1, 2, 0.01f), "0.01 above the hit point");
    ExpectNear(v, HvVector3(0, 0, 2), "straight up at half the speed");
    // Unlike a sphere bounce, a hit on the world leaves the step time as it was.
    EXPECT_EQ(dt, 1.0f);

    // A slanted hit mirrors the velocity.
    c.restitution = 1.0f;
    p = HvVector3(2, 0, -1);
    v = HvVector3(3, 0, -4);
    c.Apply(HvVector3(0, 0, 1), p, v, 1.0f, dt, 0.0f);
    // The path from (0, 0, 1) to (2, 0, -1) crosses the floor halfway, at x = 1. With restitution
    // 1 the speed stays 5 and just the z part of the velocity changes sign.
    ExpectNear(p, HvVector3(1, 0, 0.01f), "slanted hit point");
    ExpectNear(v, HvVector3(3, 0, 4), "mirrored");

    // No hit: untouched.
    c.surface = 13;
    p = HvVector3(0, 0, -1);
    v = HvVector3(0, 0, -1);
    c.Apply(HvVector3(0, 0, 1), p, v, 1.0f, dt, 0.0f);
    EXPECT_EQ(p, HvVector3(0, 0, -1));
    EXPECT_EQ(v, HvVector3(0, 0, -1));
}

TEST(HvParticleAffector, WorldColliderSpreadKeepsTheSpeedWithinTheCone)
{
    WorldInstalled world;
    HvWorldCollider c;
    c.spread = 0.5f;
    c.restitution = 0.5f;
    // The scene generator is shared, so its seed is put back at the end. The checks in between do
    // not leave the test early, so the last line is reached even when one of them fails.
    const uint32_t saved = HvSceneRandom().GetSeed();
    HvSceneRandom().Seed(12345);
    bool turned = false;
    // The first velocity has its mirror exactly along the floor's normal; the others lean along x
    // and along y. The spread needs directions across the mirrored velocity, which must work out
    // for all three.
    for (const HvVector3& incoming : {HvVector3(0, 0, -4), HvVector3(3, 0, -4), HvVector3(0, -2, -2)}) {
        for (int i = 0; i < 50; ++i) {
            HvVector3 p(0, 0, -1), v = incoming;
            float dt = 1.0f;
            c.Apply(HvVector3(0, 0, 1), p, v, 1.0f, dt, 0.0f);
            const HvVector3 mirror(incoming.x, incoming.y, -incoming.z);
            // The spread may turn the velocity but not change its speed: (3, 0, -4) has length 5
            // and must leave with 2.5 at restitution 0.5, wherever it points.
            EXPECT_NEAR(v.Length(), mirror.Length() * 0.5f, 1e-3f);
            // Divided by both lengths, so restitution drops out and the angle alone is left. The
            // limit checked below is cos(atan(0.5)), about 0.894 or 26.6 degrees.
            const float cosine = v.Dot(mirror) / (v.Length() * mirror.Length());
            // The offset direction (a cos b, a sin b, 1) with a < 0.5 leans
            // at most atan(0.5) away from the mirrored velocity.
            EXPECT_GE(cosine, std::cos(std::atan(0.5f)) - 1e-4f);
            // An unturned mirror velocity would pass both checks above, so at least one of the 150
            // bounces has to leave the mirror by more than about 0.8 degrees.
            if (cosine < 0.9999f) turned = true;
        }
    }
    EXPECT_TRUE(turned);
    HvSceneRandom().Seed(saved);
}

// The spread draws from the generator the applying system set, and only from
// it: the same seed turns the same way and the game's generator is not drawn.
TEST(HvParticleAffector, WorldColliderSpreadDrawsFromTheSystemsGenerator)
{
    WorldInstalled world;
    HvWorldCollider c;
    c.spread = 0.5f;
    c.restitution = 0.5f;
    // Seeds the given generator, points the collider at it and runs one slanted bounce. Because
    // the seed is set on each call, the result does not depend on earlier draws.
    const auto bounce = [&c](HvRandom& own) {
        own.Seed(4242);
        c.random = &own;
        HvVector3 p(0, 0, -1), v(3, 0, -4);
        float dt = 1.0f;
        c.Apply(HvVector3(0, 0, 1), p, v, 1.0f, dt, 0.0f);
        return v;
    };
    // Copies taken before the bounces record the state of both global generators. If the next
    // number from each global still equals the next one from its copy, the bounces drew nothing
    // from it.
    HvRandom shared = g_HvRandom, scene = HvSceneRandom();
    HvRandom a, b;
    const HvVector3 first = bounce(a);
    // A different generator object with the same seed must give exactly the same velocity, so the
    // result depends on the draws alone.
    EXPECT_EQ(bounce(b), first);
    EXPECT_EQ(g_HvRandom.NextInt(), shared.NextInt());
    EXPECT_EQ(HvSceneRandom().NextInt(), scene.NextInt());
    EXPECT_NE(first, HvVector3(3, 0, 4) * 0.5f) << "the spread turned it off the mirror";
}

// ---------------------------------------------------------------- Transform

TEST(HvParticleAffector, TransformPlacesPointsAndTurnsDirections)
{
    // Declared first and so destroyed last, after the affectors and any nodes they hold.
    StateSetStub sets;
    const HvVector3 t(1, 2, 3);
    const float s = 2.0f;
    // The turn takes (1, 0, 0) to (0, 1, 0), the scale makes that (0, 2, 0), and adding t gives
    // (1, 4, 3).
    const HvVector3 placed(1, 4, 3);   // t + s·R·(1, 0, 0)
    // Directions take the rotation alone, so a unit vector keeps its length whatever the scale and
    // position.
    const HvVector3 turned(0, 1, 0);   // R·(1, 0, 0)

    // Both falloff classes must react alike. The cast to HvFalloffForce serves both ids, and
    // strength and falloff stay as set although the scale is 2.
    for (uint32_t id : {0u, 7u}) {
        auto a = HvParticleAffector::Create(id);
        auto& f = static_cast<HvFalloffForce&>(*a);
        f.centre = HvVector3(1, 0, 0);
        f.direction = HvVector3(1, 0, 0);
        f.strength = 3;
        f.falloff = 0.5f;
        f.Transform(t, kQuarterTurnZ, s);
        ExpectNear(f.centre, placed, "falloff centre");
        ExpectNear(f.direction, turned, "falloff direction");
        EXPECT_EQ(f.strength, 3.0f);
        EXPECT_EQ(f.falloff, 0.5f);
    }

    HvConstantForce k;
    k.direction = HvVector3(1, 0, 0);
    k.magnitude = 4;
    k.Transform(t, kQuarterTurnZ, s);
    ExpectNear(k.direction, turned, "constant direction");
    EXPECT_EQ(k.magnitude, 4.0f);

    HvRegionForce r;
    r.centre = HvVector3(1, 0, 0);
    r.axis = HvVector3(1, 0, 0);
    r.radius = 5;
    r.Transform(t, kQuarterTurnZ, s);
    ExpectNear(r.centre, placed, "region centre");
    ExpectNear(r.axis, turned, "region axis");
    EXPECT_EQ(r.radius, 5.0f) << "radii are not scaled";

    HvPlaneCollider pl;
    pl.origin = HvVector3(1, 0, 0);
    pl.bounds = HvSphere(HvVector3(1, 0, 0), 2);
    // The origin is the one field that follows the transform. Axes and bounds must keep their
    // exact values, hence the exact comparisons.
    pl.Transform(t, kQuarterTurnZ, s);
    ExpectNear(pl.origin, placed, "plane origin");
    EXPECT_EQ(pl.axisU, HvVector3(1, 0, 0));
    EXPECT_EQ(pl.axisV, HvVector3(0, 1, 0));
    EXPECT_EQ(pl.bounds.centre, HvVector3(1, 0, 0));
    EXPECT_EQ(pl.bounds.radius, 2.0f);

    HvSphereCollider sp;
    sp.centre = HvVector3(1, 0, 0);
    sp.radiusSquared = 9;
    sp.Transform(t, kQuarterTurnZ, s);
    ExpectNear(sp.centre, placed, "sphere centre");
    // The squared radius keeps its value too: with scale 2 it is still 9, not 36.
    EXPECT_EQ(sp.radiusSquared, 9.0f);

    HvNodeCollider nc;
    nc.auxA = 1;
    // Comparing the bytes from before and after covers the streamed fields in one go.
    const std::string nodeBefore = Bytes(nc);
    nc.Transform(t, kQuarterTurnZ, s);
    EXPECT_EQ(Bytes(nc), nodeBefore);

    HvWorldCollider wc;
    wc.spread = 0.25f;
    // No world is installed in this test, so these bytes hold spread and restitution but not the
    // surface.
    const std::string worldBefore = Bytes(wc);
    wc.Transform(t, kQuarterTurnZ, s);
    EXPECT_EQ(Bytes(wc), worldBefore);
}

// ------------------------------------------------------------- stream forms

namespace {

// One row of the stream table. The fixture writes the expected bytes field by field, without using
// the affector's Write, so a changed field order or width shows up even if Write and Read change
// together.
struct StreamCase {
    const char* name;
    std::function<std::unique_ptr<HvParticleAffector>()> make;
    std::function<void(core::ByteWriter&)> fixture;
};

} // namespace

TEST(HvParticleAffector, StreamFormsMatchTheirFieldLists)
{
    StateSetStub sets;
    // Without the installed writer and reader the world collider would leave out its surface, and
    // its fixture would be four bytes too long.
    WorldInstalled world;
    // The forms hold the fields of the class alone: no type id, no shared or persistent flag. A
    // sphere's movement is set to 99 here and missing from its fixture, which shows that it is not
    // streamed. The plane's fixture contains the two default axes between origin and bounds, and
    // the node collider's ends with the complete form of its node.
    const StreamCase cases[] = {
        {"falloff",
         Make<HvFalloffForce>([](HvFalloffForce& f) {
             f.mode = 1, f.strength = 2, f.falloff = 0.5f, f.centre = {1, 2, 3}, f.direction = {4, 5, 6};
         }),
         [](core::ByteWriter& w) { w.U32(1), Floats(w, {2, 0.5f, 1, 2, 3, 4, 5, 6}); }},
        {"falloff B",
         Make<HvFalloffForceB>([](HvFalloffForceB& f) { f.mode = 0, f.strength = -1, f.direction = {0, 0, 1}; }),
         [](core::ByteWriter& w) { w.U32(0), Floats(w, {-1, 0, 0, 0, 0, 0, 0, 1}); }},
        {"constant",
         Make<HvConstantForce>([](HvConstantForce& f) { f.magnitude = 9.5f, f.direction = {0, -1, 0}; }),
         [](core::ByteWriter& w) { Floats(w, {9.5f, 0, -1, 0}); }},
        {"region",
         Make<HvRegionForce>([](HvRegionForce& f) {
             f.duration = 1, f.strength = 2, f.radius = 3, f.falloffMode = 2, f.centre = {4, 5, 6},
             f.axis = {7, 8, 9}, f.shapeMode = 1, f.startTime = 10, f.spare = 11;
         }),
         [](core::ByteWriter& w) {
             Floats(w, {1, 2, 3});
             w.U32(2);
             Floats(w, {4, 5, 6, 7, 8, 9});
             w.U32(1);
             Floats(w, {10, 11});
         }},
        {"plane",
         Make<HvPlaneCollider>([](HvPlaneCollider& c) {
             c.auxA = 1, c.auxB = 2, c.auxC = 3, c.origin = {4, 5, 6}, c.bounds = HvSphere({7, 8, 9}, 10);
         }),
         [](core::ByteWriter& w) { Floats(w, {1, 2, 3, 4, 5, 6, 1, 0, 0, 0, 1, 0, 7, 8, 9, 10}); }},
        {"sphere",
         Make<HvSphereCollider>([](HvSphereCollider& c) {
             c.restitution = 0.75f, c.auxA = 1, c.centre = {2, 3, 4}, c.auxB = 5, c.radiusSquared = 16,
             c.auxC = 6, c.auxD = 7, c.movement = {99, 99, 99};
         }),
         [](core::ByteWriter& w) { Floats(w, {0.75f, 1, 2, 3, 4, 5, 16, 6, 7}); }},
        {"node",
         Make<HvNodeCollider>([](HvNodeCollider& c) {
             c.auxA = 1, c.auxB = 2, c.auxC = 3, c.auxD = 4, c.auxE = 5;
             c.node = std::make_unique<HvNode>();
             c.node->name = HvString("hull");
         }),
         [](core::ByteWriter& w) {
             Floats(w, {1, 2, 3, 4, 5});
             HvNode n;
             n.name = HvString("hull");
             std::ostringstream out;
             n.Write(out);
             const std::string s = out.str();
             w.Bytes(s.data(), s.size());
         }},
        {"world",
         Make<HvWorldCollider>([](HvWorldCollider& c) { c.spread = 0.25f, c.restitution = 0.8f, c.surface = 0x01020304; }),
         [](core::ByteWriter& w) { Floats(w, {0.25f, 0.8f}), w.U32(0x01020304); }},
    };
    for (const StreamCase& c : cases) {
        core::ByteWriter w;
        c.fixture(w);
        const std::string fixture = scenetest::Text(w);
        auto a = c.make();
        EXPECT_EQ(Bytes(*a), fixture) << c.name;

        // Read the fixture into a fresh one; it writes the same bytes back and
        // takes nothing past its own form.
        auto b = HvParticleAffector::Create(a->typeId);
        // The extra text marks the end of the form. Reading one byte too many would eat into it,
        // and one byte too few would leave a remainder in front.
        std::istringstream in(fixture + "tail");
        ASSERT_TRUE(b->Read(in)) << c.name;
        EXPECT_EQ(Bytes(*b), fixture) << c.name;
        std::string rest;
        in >> rest;
        EXPECT_EQ(rest, "tail") << c.name;

        // Every short form fails and leaves the fields as they were.
        auto fresh = HvParticleAffector::Create(a->typeId);
        const std::string untouched = Bytes(*fresh);
        // Tries each length from zero to one byte short, so cuts inside a number and inside the
        // nested node are included. The same object is used throughout: Read may store its fields
        // only once everything has arrived, otherwise a partial result would show in the bytes.
        for (size_t n = 0; n < fixture.size(); ++n) {
            std::istringstream shortIn(fixture.substr(0, n));
            EXPECT_FALSE(fresh->Read(shortIn)) << c.name << " cut at " << n;
            EXPECT_EQ(Bytes(*fresh), untouched) << c.name << " cut at " << n;
        }
    }
    // The affectors of each round are gone by now, and the table holds factories rather than
    // nodes, so the count must be back to zero.
    EXPECT_EQ(sets.live, 0);
}

TEST(HvParticleAffector, NodeColliderReadsItsNodeAndWritesAnEmptyOneWhenItHasNone)
{
    StateSetStub sets;
    HvNodeCollider c;
    // The collider has no node, yet the form always contains one, so an empty node is written in
    // its place. A null node therefore does not survive a round trip: the reader ends up with a
    // node that has no children.
    std::istringstream in(Bytes(c));
    HvNodeCollider back;
    ASSERT_TRUE(back.Read(in));
    ASSERT_NE(back.node, nullptr);
    EXPECT_EQ(back.node->GetChildCount(), 0);

    c.node = std::make_unique<HvNode>();
    c.node->AddChild(new HvNode);
    c.node->name = HvString("outer");
    std::istringstream in2(Bytes(c));
    // Reads into a collider that already has a node from the first read; name and child count must
    // be those of the new one.
    ASSERT_TRUE(back.Read(in2));
    EXPECT_EQ(back.node->name, "outer");
    EXPECT_EQ(back.node->GetChildCount(), 1);
}

TEST(HvParticleAffector, WorldColliderStreamsNoSurfaceWithoutTheWorld)
{
    HvWorldCollider c;
    c.spread = 1;
    c.restitution = 2;
    c.surface = 77;
    core::ByteWriter w;
    Floats(w, {1, 2});
    // The form is eight bytes instead of twelve. Its length depends on the installed services, so
    // writer and reader must agree on them: with a reader installed, these eight bytes are a short
    // form and Read fails.
    EXPECT_EQ(Bytes(c), scenetest::Text(w));
    HvWorldCollider back;
    back.surface = 5;
    std::istringstream in(scenetest::Text(w));
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back.spread, 1.0f);
    EXPECT_EQ(back.restitution, 2.0f);
    EXPECT_EQ(back.surface, 5u) << "nothing read for the reference";
}

// -------------------------------------------------------------------- Clone

TEST(HvParticleAffector, ClonesKeepTheSettings)
{
    StateSetStub sets;
    HvSphereCollider sphere;
    sphere.radiusSquared = 25;
    sphere.restitution = 0.3f;
    sphere.centre = HvVector3(1, 2, 3);
    // Set to a value other than zero so that the check below can tell a dropped movement from a
    // copied one.
    sphere.movement = HvVector3(4, 5, 6);
    sphere.persistent = 1;
    auto s = sphere.Clone();
    auto& sc = static_cast<HvSphereCollider&>(*s);
    EXPECT_EQ(sc.typeId, HvSphereCollider::kTypeId);
    EXPECT_EQ(sc.radiusSquared, 25.0f);
    EXPECT_EQ(sc.restitution, 0.3f);
    EXPECT_EQ(sc.centre, HvVector3(1, 2, 3));
    EXPECT_EQ(sc.movement, HvVector3()) << "the movement is not copied";
    EXPECT_EQ(sc.persistent, 1);

    HvWorldCollider world;
    world.spread = 0.2f;
    world.restitution = 0.9f;
    world.surface = 42;
    // Create hands out unshared affectors, so a 1 in the clone can only come from the original.
    // The flags of the base class are copied along with the settings.
    world.shared = 1;
    auto wc = world.Clone();
    auto& w = static_cast<HvWorldCollider&>(*wc);
    EXPECT_EQ(w.spread, 0.2f);
    EXPECT_EQ(w.restitution, 0.9f);
    EXPECT_EQ(w.surface, 42u);
    EXPECT_EQ(w.shared, 1);

    HvNodeCollider node;
    node.auxE = 8;
    node.node = std::make_unique<HvNode>();
    node.node->name = HvString("hull");
    auto nc = node.Clone();
    auto& n = static_cast<HvNodeCollider&>(*nc);
    EXPECT_EQ(n.auxE, 8.0f);
    ASSERT_NE(n.node, nullptr);
    EXPECT_NE(n.node.get(), node.node.get()) << "a node of its own";
    EXPECT_EQ(n.node->name, "hull");
    EXPECT_EQ(HvNodeCollider().Clone()->typeId, HvNodeCollider::kTypeId);
    // Cloning keeps a missing node missing, whereas writing and reading turns it into an empty
    // one.
    EXPECT_EQ(static_cast<HvNodeCollider&>(*HvNodeCollider().Clone()).node, nullptr);

    // Every class comes back as itself with the same stream form.
    for (uint32_t id = 0; id < 8; ++id) {
        auto a = HvParticleAffector::Create(id);
        auto b = a->Clone();
        EXPECT_EQ(b->typeId, id);
        // typeid looks at the actual class of the object, so a clone that was cut down to a base
        // class, or made as another class with the right id, would fail here.
        EXPECT_EQ(typeid(*b), typeid(*a));
        // With no world installed, the surface is not part of this comparison; the world
        // collider's clone is checked for it above.
        EXPECT_EQ(Bytes(*b), Bytes(*a)) << id;
    }
}
