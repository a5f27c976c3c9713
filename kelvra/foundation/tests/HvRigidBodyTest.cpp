/*
 * Drives HvRigidBody through the stages of a simulation step by hand and checks them against
 * worked numbers. ComputeForces fills the force and torque of a slot, Integrate reads the current
 * slot and writes the next one, and ApplyContact corrects the velocity and position of the slot it
 * is given. Swapping current and next is left to the caller. The stream tests build the bytes
 * independently with BodyFixture and check Read and Write against them.
 */
#include "foundation/HvRigidBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "HvMathTestUtil.h"

namespace {

constexpr float kTol = 1e-4f; // a few float steps on values up to ~2000

// The settings are shared by all bodies; every test starts from the defaults.
class HvRigidBodyTest : public ::testing::Test {
protected:
    // Resetting afterwards as well keeps changed settings from leaking into tests outside this
    // fixture.
    void SetUp() override { Defaults(); }
    void TearDown() override { Defaults(); }
    static void Defaults()
    {
        HvRigidBody::SetGravity({0, 0, -960});
        HvRigidBody::EnableGravity(true);
        HvRigidBody::SetDampingMode(1);
        HvRigidBody::SetDamping(0.04f, 0.02f);
    }
};

TEST_F(HvRigidBodyTest, ForcesFromGravityDampingAndConstantForce)
{
    struct Row {
        const char* what;
        bool gravity;
        int dampingMode;
        float inverseMass;
        HvVector3 velocity, momentum, constant;
        HvVector3 force, torque;
    };
    // Inverse mass 0.5 means mass 2, so gravity gives 2 * -960 = -1920. Mode 1 uses the set
    // factors: -0.04 * 100 = -4 and -0.02 * 10 = -0.2. Mode 0 ignores them, and its row works out
    // to factors of 0.002 and 0.001. Inverse mass 0 stands for an infinite mass and must yield
    // zero force, not a division by zero.
    const Row rows[] = {
        {"gravity times the mass", true, 1, 0.5f, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, -1920}, {0, 0, 0}},
        {"fixed damping (mode 0)", false, 0, 1, {100, 0, 0}, {0, 0, 10}, {0, 0, 0}, {-0.2f, 0, 0}, {0, 0, -0.01f}},
        {"settable damping (mode 1)", false, 1, 1, {100, 0, 0}, {0, 0, 10}, {0, 0, 0}, {-4, 0, 0}, {0, 0, -0.2f}},
        {"any mode but 0 is settable", false, 7, 1, {100, 0, 0}, {0, 0, 0}, {0, 0, 0}, {-4, 0, 0}, {0, 0, 0}},
        {"constant force added", false, 1, 1, {0, 0, 0}, {0, 0, 0}, {1, 2, 3}, {1, 2, 3}, {0, 0, 0}},
        {"immovable body feels no gravity", true, 1, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Row& r : rows) {
        HvRigidBody::EnableGravity(r.gravity);
        HvRigidBody::SetDampingMode(r.dampingMode);
        HvRigidBody body;
        body.inverseMass = r.inverseMass;
        body.constantForce = r.constant;
        body.states[0].velocity = r.velocity;
        body.states[0].angularMomentum = r.momentum;
        body.states[0].torque = {5, 5, 5}; // reset, not accumulated
        ASSERT_TRUE(body.ComputeForces(0)) << r.what;
        EXPECT_VEC3_NEAR(body.states[0].force, r.force.x, r.force.y, r.force.z, kTol);
        EXPECT_VEC3_NEAR(body.states[0].torque, r.torque.x, r.torque.y, r.torque.z, 1e-6f);
    }
    HvRigidBody body;
    EXPECT_FALSE(body.ComputeForces(2));
    EXPECT_FALSE(body.ApplyContact(5, HvRigidBodyContact{}));
}

TEST_F(HvRigidBodyTest, IntegrateOneStep)
{
    HvRigidBody body;
    body.inverseMass = 0.5f;
    body.states[0].position = {1, 2, 3};
    ASSERT_TRUE(body.ComputeForces(body.current));
    ASSERT_TRUE(body.Integrate(0.1f));
    const HvRigidBodyState& n = body.states[body.next];
    // The force -1920 times the inverse mass 0.5 times the step 0.1 gives -96.
    EXPECT_VEC3_NEAR(n.velocity, 0, 0, -96, kTol);
    EXPECT_VEC3_NEAR(n.position, 1, 2, 3, kTol); // moved by the old velocity, zero
    EXPECT_EQ(body.current, 0u);                  // the owner swaps
    EXPECT_EQ(body.next, 1u);
    EXPECT_EQ(n.force, HvVector3::kZero); // the next slot's accumulators are left alone

    // Spinning about z with identity inertia: the third column stays z, the
    // first turns towards y.
    HvRigidBody spin;
    // The first column (1, 0, 0) gains 0.1 * (ω × column) = (0, 0.1, 0). Its length is then
    // sqrt(1.01), and the expected values have it scaled back to 1, which also keeps the
    // determinant at 1. The linear velocity 10 moves the body by 1.
    spin.states[0].angularMomentum = {0, 0, 1};
    spin.states[0].angularVelocity = {0, 0, 1};
    spin.states[0].velocity = {10, 0, 0};
    ASSERT_TRUE(spin.Integrate(0.1f));
    const HvRigidBodyState& s = spin.states[1];
    const float inv = 1.0f / std::sqrt(1.01f);
    EXPECT_VEC3_NEAR(s.orientation.Column(0), inv, 0.1f * inv, 0, kTol);
    EXPECT_VEC3_NEAR(s.orientation.Column(2), 0, 0, 1, kTol);
    EXPECT_VEC3_NEAR(s.position, 1, 0, 0, kTol);
    EXPECT_VEC3_NEAR(s.angularVelocity, 0, 0, 1, kTol); // R·I·Rᵀ = I
    EXPECT_NEAR(s.orientation.Determinant(), 1.0f, kTol);

    // The world inverse inertia follows the orientation: a body with inertia
    // only about its x axis, turned a quarter about z, has it about world y.
    HvRigidBody turned;
    // Column 0 of the orientation is (0, 1, 0), so R·I·Rᵀ has its 2 in the yy place and momentum 3
    // about y gives 2 * 3 = 6. Without the rotation the result would be 0. The zero time step
    // leaves the orientation as set.
    turned.inverseBodyInertia = HvMatrix3(2, 0, 0, 0, 0, 0, 0, 0, 0);
    turned.states[0].orientation = HvMatrix3(0, -1, 0, 1, 0, 0, 0, 0, 1); // body x = world y
    turned.states[0].angularMomentum = {0, 3, 0};
    ASSERT_TRUE(turned.Integrate(0.0f));
    EXPECT_VEC3_NEAR(turned.states[1].angularVelocity, 0, 6, 0, kTol);

    // current == next (a bad owner) still reads before it writes.
    HvRigidBody same;
    same.next = 0;
    // The position must use the old velocity: 0 + 1 * 1 = 1, where the new velocity would give 3.
    // That new velocity is 1 + 2 * 1 = 3; gravity adds nothing because ComputeForces was not
    // called.
    same.states[0].velocity = {1, 0, 0};
    same.states[0].force = {2, 0, 0};
    ASSERT_TRUE(same.Integrate(1.0f));
    EXPECT_VEC3_NEAR(same.states[0].position, 1, 0, 0, kTol);
    EXPECT_VEC3_NEAR(same.states[0].velocity, 3, 0, 0, kTol);

    HvRigidBody bad;
    bad.current = 3;
    EXPECT_FALSE(bad.Integrate(0.1f));
}

TEST_F(HvRigidBodyTest, ApplyContact)
{
    struct Row {
        const char* what;
        float restitution, friction, inverseMass;
        HvVector3 velocity;
        HvVector3 expectedVelocity;
    };
    // The normal part of the velocity becomes its negative times the restitution, and the tangent
    // keeps 1 - friction: -10 at 0.5 gives 5, and 4 at 0.25 gives 3. The mass cancels out, as the
    // heavy row shows. The sign of the normal speed plays no part, so a body leaving at 3 is
    // stopped as well.
    const Row rows[] = {
        {"dead stop", 0, 0, 1, {0, 0, -10}, {0, 0, 0}},
        {"full bounce", 1, 0, 1, {0, 0, -10}, {0, 0, 10}},
        {"half bounce, heavy body", 0.5f, 0, 0.01f, {0, 0, -10}, {0, 0, 5}},
        {"sliding keeps the tangent", 0, 0, 1, {4, 0, -10}, {4, 0, 0}},
        {"friction removes its fraction", 0, 0.25f, 1, {4, 0, -10}, {3, 0, 0}},
        {"leaving the surface is still pushed", 0, 0, 1, {0, 0, 3}, {0, 0, 0}},
        {"immovable body takes no impulse", 1, 0, 0, {0, 0, -10}, {0, 0, -10}},
    };
    for (const Row& r : rows) {
        HvRigidBody body;
        body.restitution = r.restitution;
        body.inverseMass = r.inverseMass;
        body.contactRadius = 0.5f;
        body.states[1].velocity = r.velocity;
        body.states[1].angularMomentum = {1, 2, 3}; // replaced by the impulse's moment
        HvRigidBodyContact contact;
        contact.point = {2, 3, 0};
        contact.normal = {0, 0, 1};
        contact.friction = r.friction;
        ASSERT_TRUE(body.ApplyContact(1, contact)) << r.what;
        const HvRigidBodyState& s = body.states[1];
        EXPECT_VEC3_NEAR(s.velocity, r.expectedVelocity.x, r.expectedVelocity.y, r.expectedVelocity.z, kTol);
        EXPECT_VEC3_NEAR(s.position, 2, 3, 0.501f, 1e-6f); // radius + 0.001 off the point
        // The body sits straight above the point, so the arm runs along the normal and a push
        // along it has no moment. The friction and immovable rows expect zero too, so the old
        // momentum is dropped in every row.
        EXPECT_VEC3_NEAR(s.angularMomentum, 0, 0, 0, 1e-6f);
        EXPECT_VEC3_NEAR(s.angularVelocity, 0, 0, 0, 1e-6f);
    }
}

// The byte form built field by field.
std::string BodyFixture()
{
    std::string b;
    AppendFloatLE(b, 0.5f); // inverse mass
    for (int i = 0; i < 9; ++i)
        AppendFloatLE(b, float(i + 1)); // inverse body inertia
    AppendFloatLE(b, 0.25f);            // restitution
    AppendFloatLE(b, 3.0f);             // contact radius
    for (float f : {1.0f, 2.0f, 3.0f})
        AppendFloatLE(b, f); // constant force
    AppendU32LE(b, 2);       // body points
    for (float f : {10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f})
        AppendFloatLE(b, f);
    // Current is 1, not the default 0, so the state that follows belongs in slot 1 and a read that
    // ignored the index would fail the test.
    AppendU32LE(b, 1); // current
    AppendU32LE(b, 0); // next
    for (float f : {-1.0f, -2.0f, -3.0f})
        AppendFloatLE(b, f); // position
    for (int i = 0; i < 9; ++i)
        AppendFloatLE(b, float(20 + i)); // orientation
    for (float f : {4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 30.0f, 31.0f, 32.0f, 33.0f, 34.0f, 35.0f})
        AppendFloatLE(b, f); // velocity, angular momentum, force, torque
    for (int i = 0; i < 9; ++i)
        AppendFloatLE(b, float(40 + i)); // inverse inertia
    for (float f : {50.0f, 51.0f, 52.0f})
        AppendFloatLE(b, f); // angular velocity
    AppendU32LE(b, 1);       // state points
    for (float f : {60.0f, 61.0f, 62.0f})
        AppendFloatLE(b, f);
    return b;
}

TEST_F(HvRigidBodyTest, StreamForm)
{
    const std::string bytes = BodyFixture();
    ASSERT_EQ(bytes.size(), 4 + 36 + 4 + 4 + 12 + 4 + 24 + 4 + 4 + 12 + 36 + 12 * 4 + 36 + 12 + 4 + 12);
    HvRigidBody body;
    body.states[0].position = {7, 7, 7}; // the slot not in the stream keeps this
    auto in = BinaryIn(bytes);
    ASSERT_TRUE(body.Read(in));
    EXPECT_EQ(body.inverseMass, 0.5f);
    EXPECT_EQ(body.inverseBodyInertia, HvMatrix3(1, 2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_EQ(body.restitution, 0.25f);
    EXPECT_EQ(body.contactRadius, 3.0f);
    EXPECT_EQ(body.constantForce, HvVector3(1, 2, 3));
    ASSERT_EQ(body.points.Count(), 2);
    EXPECT_EQ(body.points[1], HvVector3(13, 14, 15));
    EXPECT_EQ(body.current, 1u);
    EXPECT_EQ(body.next, 0u);
    const HvRigidBodyState& s = body.states[1];
    EXPECT_EQ(s.position, HvVector3(-1, -2, -3));
    EXPECT_EQ(s.orientation, HvMatrix3(20, 21, 22, 23, 24, 25, 26, 27, 28));
    EXPECT_EQ(s.velocity, HvVector3(4, 5, 6));
    EXPECT_EQ(s.angularMomentum, HvVector3(7, 8, 9));
    EXPECT_EQ(s.force, HvVector3(30, 31, 32));
    EXPECT_EQ(s.torque, HvVector3(33, 34, 35));
    EXPECT_EQ(s.inverseInertia, HvMatrix3(40, 41, 42, 43, 44, 45, 46, 47, 48));
    EXPECT_EQ(s.angularVelocity, HvVector3(50, 51, 52));
    ASSERT_EQ(s.points.Count(), 1);
    EXPECT_EQ(s.points[0], HvVector3(60, 61, 62));
    EXPECT_EQ(body.states[0].position, HvVector3(7, 7, 7));

    std::ostringstream out(std::ios::binary);
    ASSERT_TRUE(body.Write(out));
    EXPECT_EQ(out.str(), bytes); // only the current slot is written
}

TEST_F(HvRigidBodyTest, DamagedStreamsChangeNothing)
{
    const std::string good = BodyFixture();
    std::string badIndex = good;
    // The offset is 88, the low byte of the little-endian current index, so one changed byte makes
    // it 2.
    badIndex[4 + 36 + 8 + 12 + 4 + 24] = 2; // current = 2
    std::string hugeCount = good.substr(0, 4 + 36 + 8 + 12);
    // 0x7FFFFFFF points of 12 bytes would take about 24 GiB, while the stream ends right after the
    // count.
    AppendU32LE(hugeCount, 0x7FFFFFFF); // more points than the stream holds
    std::string negativeCount = good.substr(0, 4 + 36 + 8 + 12);
    // Read as a signed 32-bit number this count is -2147483648, which a plain upper limit would
    // let through.
    AppendU32LE(negativeCount, 0x80000000);
    const struct {
        const char* what;
        std::string bytes;
    } rows[] = {
        {"empty", ""},
        {"cut in the parameters", good.substr(0, 30)},
        {"cut in the body points", good.substr(0, 4 + 36 + 8 + 12 + 4 + 20)},
        {"cut in the slot", good.substr(0, good.size() - 20)},
        {"cut in the last point", good.substr(0, good.size() - 1)},
        {"slot index out of range", badIndex},
        {"point count beyond the data", hugeCount},
        {"point count past the 32-bit signed range", negativeCount},
    };
    for (const auto& r : rows) {
        HvRigidBody body;
        // The 9s mark the old state. Several cuts come long after the inverse mass 0.5 could be
        // read, one of them a single byte short of the end, so Read may assign nothing to the body
        // until the whole stream has proved good.
        body.inverseMass = 9;
        body.states[0].position = {9, 9, 9};
        auto in = BinaryIn(r.bytes);
        EXPECT_FALSE(body.Read(in)) << r.what;
        EXPECT_EQ(body.inverseMass, 9.0f) << r.what;
        EXPECT_EQ(body.current, 0u) << r.what;
        EXPECT_EQ(body.points.Count(), 0) << r.what;
        EXPECT_EQ(body.states[0].position, HvVector3(9, 9, 9)) << r.what;
    }
}

} // namespace
