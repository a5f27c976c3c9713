/*
 * Puts a projectile's state record through its three outward forms: the network message, the
 * change test that decides whether an update is taken over, and the stream. A shared fill gives
 * the record recognisable values, which are then encoded or written, read into a fresh record and
 * compared field by field. The message carries just the current slot and the room, while the
 * stream also holds the body's parameters. Input that is refused must leave the receiving record
 * at its defaults.
 */
#include "sim/state/SimProjectileState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "LogCapture.h"
#include "StateRecordTestKit.h"
#include "foundation/HvQuaternion.h"

namespace {

class SimProjectileStateTest : public ::testing::Test {
protected:
    SimTestEnv env;

    // The vectors count from 1 to 18 without a repeat, so two swapped fields or components show up
    // in a comparison. All values are exact in binary, which lets the tests compare with
    // EXPECT_EQ. Orientation and inverse inertia keep their defaults.
    static void Fill(SimProjectileState& p)
    {
        HvRigidBodyState& s = p.Current();
        p.reserved = 0.5f;
        s.angularMomentum = HvVector3{1.0f, 2.0f, 3.0f};
        s.angularVelocity = HvVector3{4.0f, 5.0f, 6.0f};
        s.force = HvVector3{7.0f, 8.0f, 9.0f};
        s.position = HvVector3{10.0f, 11.0f, 12.0f};
        s.velocity = HvVector3{13.0f, 14.0f, 15.0f};
        s.torque = HvVector3{16.0f, 17.0f, 18.0f};
        p.roomId = 3;
    }
};

TEST_F(SimProjectileStateTest, MessageBytes)
{
    SimProjectileState p;
    Fill(p);
    HvGameMessage* m = EncodeFrame(p, 8, 1.0f);
    WireBytes w;
    // The 11 in the head is the number of parameters that follow: the leading 8, the reserved
    // float, five vectors, two quaternions, the torque and the room.
    w.Head(329, 1, 0, 11)
        .P(10, int32_t(8))
        .P(12, 0.5f)
        .P3(1.0f, 2.0f, 3.0f)
        .P3(4.0f, 5.0f, 6.0f)
        .P3(7.0f, 8.0f, 9.0f)
        .P3(10.0f, 11.0f, 12.0f)
        .P3(13.0f, 14.0f, 15.0f)
        .P4(0.0f, 0.0f, 0.0f, 1.0f) // identity inverse inertia
        .P4(0.0f, 0.0f, 0.0f, 1.0f) // identity orientation
        .P3(16.0f, 17.0f, 18.0f)
        .P(7, uint16_t(3));
    EXPECT_EQ(MessageBytes(*m), w.bytes);
    m->Release();
}

TEST_F(SimProjectileStateTest, DecodeRestoresTheCurrentSlotOnly)
{
    SimProjectileState from;
    Fill(from);
    // Must not be the identity: a fresh record already has that orientation, so the check below
    // would pass even if Decode ignored it.
    HvQuaternion q(HvVector3{0.0f, 0.0f, 1.0f}, 0.7f);
    from.Current().orientation.FromQuaternion(q);
    HvMatrix3 k;
    k.FromQuaternion(HvQuaternion{});
    // A quaternion holds rotation but no scale, so the factor 2.5 is lost on the way: diagonal
    // elements 0, 4 and 8 return as 1.
    for (float& e : k.m) e *= 2.5f; // a sphere's inverse inertia, k times the identity
    from.Current().inverseInertia = k;
    HvGameMessage* m = EncodeFrame(from, 8, 1.0f);

    SimProjectileState p;
    p.timeStamp = 9.0f;
    p.body.states[1].position = HvVector3{-1.0f, -1.0f, -1.0f};
    p.body.inverseMass = 0.25f;
    p.Decode(m);
    m->Release();
    const HvRigidBodyState& s = p.Current();
    EXPECT_EQ(p.reserved, 0.5f);
    EXPECT_EQ(s.angularMomentum, from.Current().angularMomentum);
    EXPECT_EQ(s.angularVelocity, from.Current().angularVelocity);
    EXPECT_EQ(s.force, from.Current().force);
    EXPECT_EQ(s.position, from.Current().position);
    EXPECT_EQ(s.velocity, from.Current().velocity);
    EXPECT_EQ(s.torque, from.Current().torque);
    EXPECT_EQ(p.roomId, 3);
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(s.orientation.m[i], from.Current().orientation.m[i], 1e-5f) << i;
        EXPECT_NEAR(s.inverseInertia.m[i], i % 4 == 0 ? 1.0f : 0.0f, 1e-5f) << i; // comes back as identity
    }
    EXPECT_EQ(p.timeStamp, 9.0f); // no time stamp is read or set
    EXPECT_EQ(p.body.states[1].position, (HvVector3{-1.0f, -1.0f, -1.0f}));
    EXPECT_EQ(p.body.inverseMass, 0.25f);

    // A quaternion that is not a number drops the message.
    m = EncodeFrame(from, 8, 1.0f);
    // Counting from zero, parameter 8 is the orientation, after the inverse inertia at 7.
    static_cast<HvFloat4*>(m->GetParam(8))->value[3] = NAN;
    LogCapture log;
    SimProjectileState u;
    u.Decode(m);
    m->Release();
    EXPECT_EQ(u.roomId, SimProjectileState::kNoRoom);
    EXPECT_NE(log.Text().find("SimProjectileState: state message 329 dropped: parameter 8"), std::string::npos);
}

TEST_F(SimProjectileStateTest, DiffersFromThresholds)
{
    struct Case {
        const char* what;
        std::function<void(SimProjectileState&)> change;
        bool differs;
    } cases[] = {
        {"nothing", [](SimProjectileState&) {}, false},
        {"moved 0.9", [](SimProjectileState& c) { c.Current().position.x = 0.9f; }, false},
        {"moved 1.1", [](SimProjectileState& c) { c.Current().position.x = 1.1f; }, true},
        {"velocity by 0.0005", [](SimProjectileState& c) { c.Current().velocity.y = 0.0005f; }, false},
        {"velocity by 0.001", [](SimProjectileState& c) { c.Current().velocity.z = 0.001f; }, true},
        {"room", [](SimProjectileState& c) { c.roomId = 2; }, true},
        {"forced", [](SimProjectileState&) {}, true},
    };
    for (const Case& c : cases) {
        SimProjectileState sent, current;
        // The mark belongs to the sent record, which the change function never receives, so this
        // case is picked by its name; the two strings must match.
        if (std::string(c.what) == "forced") sent.SetFullSendMark(0);
        c.change(current);
        // These three differ in each case, yet "nothing" still expects false: they travel with a
        // change but do not cause one.
        current.reserved = 4.0f;
        current.body.inverseMass = 0.5f;
        current.body.next = 0;
        EXPECT_EQ(sent.UpdateFrom(current), c.differs) << c.what;
        // A change takes the whole body over, its parameters and indices too.
        EXPECT_EQ(sent.body.inverseMass, c.differs ? 0.5f : 1.0f) << c.what;
        EXPECT_EQ(sent.body.next, c.differs ? 0u : 1u) << c.what;
        EXPECT_EQ(sent.reserved, c.differs ? 4.0f : 0.0f) << c.what;
    }
}

TEST_F(SimProjectileStateTest, StreamFormWrapsTheBody)
{
    SimProjectileState p;
    Fill(p);
    p.body.inverseMass = 0.125f;
    std::ostringstream bodyOut;
    p.body.Write(bodyOut);
    const std::string bytes = StreamBytes(p);
    EXPECT_EQ(bytes, WireBytes().Le(0.5f).bytes + bodyOut.str() + WireBytes().Le(uint16_t(3)).bytes);

    SimProjectileState r;
    std::istringstream in(bytes);
    r.Read(in);
    EXPECT_TRUE(in);
    EXPECT_EQ(r.reserved, 0.5f);
    EXPECT_EQ(r.roomId, 3);
    EXPECT_EQ(r.body.inverseMass, 0.125f);
    EXPECT_EQ(r.Current().velocity, p.Current().velocity);
    // Cut before the room: the record stays as it was.
    SimProjectileState u;
    // One byte less leaves half of the two-byte room. The reserved value and body before it are
    // complete, yet neither may reach the record.
    std::istringstream shortIn(bytes.substr(0, bytes.size() - 1));
    u.Read(shortIn);
    EXPECT_TRUE(shortIn.fail());
    EXPECT_EQ(u.reserved, 0.0f);
    EXPECT_EQ(u.body.inverseMass, 1.0f);
    EXPECT_EQ(u.roomId, SimProjectileState::kNoRoom);
}

} // namespace
