#include "scene/nodes/HvKeyframedNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "LogCapture.h"
#include "SceneTestSupport.h"
#include "StateSetStub.h"

using scenetest::Floats;
using scenetest::Text;

namespace {

constexpr float kHalfSqrt2 = 0.70710678f;

// The group-node form of a node named name (type 7), placed at (x, 0, 0),
// with no children.
void GroupPart(core::ByteWriter& w, const std::string& name, float x = 0)
{
    scenetest::String(w, "version");
    w.U32(2);
    scenetest::String(w, name);
    w.U32(7);
    w.U8(0); // sorted
    w.U8(1); // cull test
    w.U8(0); // hidden
    w.U32(0); // the stub set's word
    Floats(w, {0, 0, 0, 1, 0, 0, 0, 1}); // local and world spheres
    w.U32(0);                            // matrix mode
    Floats(w, {x, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1});
    Floats(w, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    w.U32(0); // children
}

// The controller's short form: start mode 0, loop mode, owner word 9, the
// range, speed 1, offset 0, no restart pending, not held, owner byte 3.
void ControllerShort(core::ByteWriter& w, uint32_t loopMode, float start, float end)
{
    w.U32(0);
    w.U32(loopMode);
    w.U32(9);
    Floats(w, {start, end, 1, 0});
    w.U8(0);
    w.U8(0);
    w.U8(3);
}

void PositionKey(core::ByteWriter& w, uint32_t type, float time, float x, float y = 0)
{
    w.U32(type);
    w.U32(0); // number
    w.F32(time);
    Floats(w, {x, y, 0});
    if (type == 5) Floats(w, {0, 0, 0}); // tension, continuity, bias
}

// A rotation of angle radians about z.
void RotationKey(core::ByteWriter& w, uint32_t type, float time, float angle)
{
    w.U32(type);
    w.U32(0);
    w.F32(time);
    Floats(w, {0, 0, 0});
    Floats(w, {0, 0, std::sin(angle / 2), std::cos(angle / 2)});
}

// Both tracks of the model and animation forms: linear position keys from
// (0, 0, 0) at time 0 to (8, 0, 0) at time 4, spherical rotation keys from
// none to a quarter turn about z over the same time.
void ModelTracks(core::ByteWriter& w, uint32_t loopMode = 1, float start = 0, float end = 4)
{
    ControllerShort(w, loopMode, start, end);
    w.U32(2);
    PositionKey(w, 3, 0, 0);
    PositionKey(w, 3, 4, 8);
    w.U32(2);
    RotationKey(w, 4, 0, 0);
    RotationKey(w, 4, 4, 3.14159265f / 2);
}

// The node's stream form: the group part, the full controller form (playing),
// current position key 1, the two position keys, current rotation key 0, the
// two rotation keys.
std::string StreamBytes()
{
    core::ByteWriter w;
    GroupPart(w, "door");
    w.U8(1); // playing
    w.U8(0); // owner flag
    ControllerShort(w, 1, 0, 4);
    w.U32(1);
    w.U32(2);
    PositionKey(w, 3, 0, 0);
    PositionKey(w, 3, 4, 8);
    w.U32(0);
    w.U32(2);
    RotationKey(w, 4, 0, 0);
    RotationKey(w, 4, 4, 3.14159265f / 2);
    return Text(w);
}

// The model-file record of the group (name, then a 4x3 matrix placing it at
// (1, 2, 3)) followed by the tracks.
std::string ModelBytes()
{
    core::ByteWriter w;
    scenetest::String(w, "door.qob");
    Floats(w, {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3});
    ModelTracks(w);
    return Text(w);
}

float YawOf(const HvKeyframedNode& n)
{
    HvQuaternion q;
    n.GetLocalOrientation(q);
    return 2 * std::atan2(q.z, q.w);
}

} // namespace

TEST(HvKeyframedNode, ReadsAHandBuiltStreamAndWritesTheSameBytes)
{
    StateSetStub sets;
    const std::string bytes = StreamBytes();
    std::istringstream in(bytes);
    HvKeyframedNode n;
    ASSERT_TRUE(n.Read(in));
    EXPECT_EQ(n.typeId, HvKeyframedNode::kTypeId);
    EXPECT_STREQ(n.name.CStr(), "door");
    EXPECT_TRUE(n.IsAnimated());
    EXPECT_TRUE(n.IsPlaying());
    EXPECT_EQ(n.held, 0);
    EXPECT_EQ(n.loopMode, 1u);
    EXPECT_EQ(n.ownerWord, 9u);
    EXPECT_EQ(n.ownerByte, 3);
    EXPECT_EQ(n.startTime, 0.0f);
    EXPECT_EQ(n.endTime, 4.0f);
    EXPECT_EQ(n.currentPositionKey, 1u); // the stored index survives the track set-up
    EXPECT_EQ(n.currentRotationKey, 0u);
    ASSERT_EQ(n.PositionKeyCount(), 2u);
    ASSERT_EQ(n.RotationKeyCount(), 2u);
    EXPECT_NE(dynamic_cast<HvLinearPositionKey*>(n.positionKeys[1]), nullptr);
    EXPECT_EQ(n.positionKeys[1]->value, HvVector3(8, 0, 0));
    EXPECT_NE(dynamic_cast<HvSlerpRotationKey*>(n.rotationKeys[1]), nullptr);
    EXPECT_NEAR(n.rotationKeys[1]->rotation.w, kHalfSqrt2, 1e-6f);

    std::ostringstream out;
    ASSERT_TRUE(n.Write(out));
    EXPECT_EQ(out.str(), bytes);
}

TEST(HvKeyframedNode, UpdateFollowsBothTracksAtTheLocalTime)
{
    StateSetStub sets;
    std::istringstream in(StreamBytes());
    HvKeyframedNode n;
    ASSERT_TRUE(n.Read(in));
    // Loop mode 1 over [0, 4]: time 4 wraps to 0 and 6 to 2; a negative time
    // clamps to 0.
    const float pi = 3.14159265f;
    const struct {
        float time, x, yaw;
    } rows[] = {
        {0, 0, 0}, {2, 4, pi / 4}, {3, 6, 3 * pi / 8}, {4, 0, 0}, {6, 4, pi / 4}, {-1, 0, 0},
    };
    for (const auto& row : rows) {
        n.Update(row.time);
        EXPECT_NEAR(n.localPosition.x, row.x, 1e-5f) << row.time;
        EXPECT_NEAR(YawOf(n), row.yaw, 1e-5f) << row.time;
        EXPECT_NEAR(n.worldPosition.x, row.x, 1e-5f) << row.time << ": the transform is updated";
    }
}

TEST(HvKeyframedNode, ATrackAloneMovesOnlyItsOwnPart)
{
    StateSetStub sets;
    HvKeyframedNode turning;
    turning.localPosition = HvVector3(5, 6, 7);
    HvRotationKey* rotation[2] = {new HvSlerpRotationKey, new HvSlerpRotationKey};
    rotation[1]->time = 2;
    rotation[1]->rotation = HvQuaternion(0, 0, 1, 0);
    turning.SetRotationKeys(2, rotation);
    EXPECT_EQ(turning.startTime, 0.0f);
    EXPECT_EQ(turning.endTime, 2.0f);
    turning.Update(1);
    EXPECT_EQ(turning.localPosition, HvVector3(5, 6, 7));
    EXPECT_NEAR(YawOf(turning), 3.14159265f / 2, 1e-5f);

    HvKeyframedNode sliding;
    const HvMatrix3 tilted{0, -1, 0, 1, 0, 0, 0, 0, 1};
    sliding.localRotation = tilted;
    HvPositionKey* position[2] = {new HvLinearPositionKey, new HvLinearPositionKey};
    position[1]->time = 2;
    position[1]->value = HvVector3(0, 0, 4);
    sliding.SetPositionKeys(2, position);
    sliding.Update(1);
    EXPECT_EQ(sliding.localPosition, HvVector3(0, 0, 2));
    EXPECT_EQ(sliding.localRotation, tilted);

    // Setting a track again with some of its own keys keeps those.
    HvPositionKey* again[1] = {position[1]};
    sliding.SetPositionKeys(1, again);
    ASSERT_EQ(sliding.PositionKeyCount(), 1u);
    EXPECT_EQ(sliding.positionKeys[0]->value, HvVector3(0, 0, 4));

    // Without keys an update changes nothing.
    HvKeyframedNode still;
    still.localPosition = HvVector3(1, 1, 1);
    still.Update(3);
    EXPECT_EQ(still.localPosition, HvVector3(1, 1, 1));
}

TEST(HvKeyframedNode, AModelReadStandsAtTheFirstKeys)
{
    StateSetStub sets;
    std::istringstream in(ModelBytes());
    HvKeyframedNode n;
    n.playing = 1; // not in the short form: kept
    ASSERT_TRUE(n.ReadModelRecord(in, 0, 0));
    EXPECT_STREQ(n.modelName.CStr(), "door.qob");
    EXPECT_EQ(n.playing, 1);
    EXPECT_EQ(n.ownerWord, 9u);
    ASSERT_EQ(n.PositionKeyCount(), 2u);
    ASSERT_EQ(n.RotationKeyCount(), 2u);
    // The first position key's value replaces the record's position.
    EXPECT_EQ(n.localPosition, HvVector3(0, 0, 0));
    EXPECT_NEAR(YawOf(n), 0.0f, 1e-6f);
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof());

    // A rotation track of no keys ends the read: the record's rotation stays.
    core::ByteWriter w;
    ControllerShort(w, 0, 0, 4);
    w.U32(1);
    PositionKey(w, 1, 0, 3);
    w.U32(0);
    std::istringstream anim(Text(w));
    const HvMatrix3 turned{0, -1, 0, 1, 0, 0, 0, 0, 1};
    n.localRotation = turned;
    ASSERT_TRUE(n.ReadAnimation(anim));
    EXPECT_EQ(n.RotationKeyCount(), 0u);
    EXPECT_EQ(n.localPosition, HvVector3(3, 0, 0));
    EXPECT_EQ(n.localRotation, turned);
}

TEST(HvKeyframedNode, NewKeysOnlyWidenTheRange)
{
    StateSetStub sets;
    const struct {
        float start, end, wantStart, wantEnd;
    } rows[] = {
        {-5, 10, -5, 10},               // wider than the keys: kept
        {3.4028235e38f, 1.1754944e-38f, 0, 4}, // empty: the keys' times
        {1, 2, 0, 4},
    };
    for (const auto& row : rows) {
        core::ByteWriter w;
        ModelTracks(w, 0, row.start, row.end);
        std::istringstream in(Text(w));
        HvKeyframedNode n;
        ASSERT_TRUE(n.ReadAnimation(in));
        EXPECT_EQ(n.startTime, row.wantStart) << row.start;
        EXPECT_EQ(n.endTime, row.wantEnd) << row.end;
    }
}

TEST(HvKeyframedNode, BadKeysAndCountsFailTheReadAndChangeNothing)
{
    StateSetStub sets;
    // Byte offsets of the first position key's type id and the rotation
    // count in the animation form.
    core::ByteWriter probe;
    ControllerShort(probe, 1, 0, 4);
    const size_t positionCount = probe.Size();
    const size_t firstPositionType = positionCount + 4;
    const size_t rotationCount = firstPositionType + 2 * 24;
    const size_t firstRotationType = rotationCount + 4;

    const struct {
        const char* what;
        size_t at;
        uint32_t value;
        const char* logged;
    } rows[] = {
        {"position key of no class", firstPositionType, 0, "cannot be read"},
        {"position key of type 6", firstPositionType, 6, "cannot be read"},
        {"rotation key in the position track", firstPositionType, 2, "cannot be read"},
        {"position key in the rotation track", firstRotationType, 3, "cannot be read"},
        {"rotation key of type 0xFFFFFFFF", firstRotationType, 0xFFFFFFFFu, "cannot be read"},
        {"position count past the bytes", positionCount, 0x10000000u, "do not fit"},
        {"rotation count past the bytes", rotationCount, 3, "do not fit"},
    };
    for (const auto& row : rows) {
        core::ByteWriter w;
        ModelTracks(w);
        for (int k = 0; k < 4; ++k) w.Data()[row.at + size_t(k)] = uint8_t(row.value >> (8 * k));
        LogCapture log;
        HvKeyframedNode n;
        HvPositionKey* kept[1] = {new HvPositionKey};
        n.SetPositionKeys(1, kept);
        n.loopMode = 7;
        std::istringstream in(Text(w));
        EXPECT_FALSE(n.ReadAnimation(in)) << row.what;
        EXPECT_EQ(n.PositionKeyCount(), 1u) << row.what;
        EXPECT_EQ(n.positionKeys[0], kept[0]) << row.what;
        EXPECT_EQ(n.loopMode, 7u) << row.what;
        EXPECT_NE(log.Text().find(row.logged), std::string::npos) << row.what;

        // The same damage inside a model record leaves the record's fields too.
        core::ByteWriter m;
        scenetest::String(m, "door.qob");
        Floats(m, {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3});
        m.Bytes(w.Data().data(), w.Size());
        std::istringstream model(Text(m));
        n.localPosition = HvVector3(9, 9, 9);
        EXPECT_FALSE(n.ReadModelRecord(model, 0, 0)) << row.what;
        EXPECT_EQ(n.modelName.Length(), 0u) << row.what;
        EXPECT_EQ(n.localPosition, HvVector3(9, 9, 9)) << row.what;
    }
}

TEST(HvKeyframedNode, EveryTruncationOfTheStreamFailsAndChangesNothing)
{
    StateSetStub sets;
    const std::string bytes = StreamBytes();
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::istringstream in(bytes.substr(0, n));
        HvKeyframedNode node;
        node.name = "before";
        ASSERT_FALSE(node.Read(in)) << n;
        ASSERT_STREQ(node.name.CStr(), "before") << n;
        ASSERT_EQ(node.PositionKeyCount(), 0u) << n;
        ASSERT_EQ(node.playing, 0) << n;
    }
    const std::string model = ModelBytes();
    for (size_t n = 0; n < model.size(); ++n) {
        std::istringstream in(model.substr(0, n));
        HvKeyframedNode node;
        ASSERT_FALSE(node.ReadModelRecord(in, 0, 0)) << n;
        ASSERT_EQ(node.RotationKeyCount(), 0u) << n;
        ASSERT_EQ(node.modelName.Length(), 0u) << n;
    }
    EXPECT_EQ(sets.live, 0);
}

TEST(HvKeyframedNode, WriteThenReadGivesTheSameTracksAndSettings)
{
    StateSetStub sets;
    HvKeyframedNode n;
    n.name = "fan";
    HvPositionKey* position[3] = {new HvTCBPositionKey, new HvTCBPositionKey, new HvTCBPositionKey};
    for (int i = 0; i < 3; ++i) {
        position[i]->time = float(i);
        position[i]->number = uint32_t(10 + i);
        position[i]->value = HvVector3(float(i * i), 1, 2);
        static_cast<HvTCBPositionKey*>(position[i])->tension = 0.25f * float(i);
    }
    n.SetPositionKeys(3, position);
    HvRotationKey* rotation[1] = {new HvRotationKey};
    rotation[0]->rotation = HvQuaternion(0, kHalfSqrt2, 0, kHalfSqrt2);
    n.SetRotationKeys(1, rotation);
    n.currentPositionKey = 2;
    n.speed = 2.5f;
    n.startMode = 1;
    n.held = 0;
    n.ownerFlag = 1;
    n.AddChild(new HvNode);

    std::ostringstream out;
    ASSERT_TRUE(n.Write(out));
    std::istringstream in(out.str());
    HvKeyframedNode back;
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back.GetChildCount(), 1);
    EXPECT_EQ(back.currentPositionKey, 2u);
    EXPECT_EQ(back.speed, 2.5f);
    EXPECT_EQ(back.startMode, 1u);
    EXPECT_EQ(back.held, 0);
    EXPECT_EQ(back.ownerFlag, 1);
    EXPECT_EQ(back.startTime, 0.0f);
    EXPECT_EQ(back.endTime, 2.0f);
    ASSERT_EQ(back.PositionKeyCount(), 3u);
    for (int i = 0; i < 3; ++i) {
        auto* k = dynamic_cast<HvTCBPositionKey*>(back.positionKeys[size_t(i)]);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->number, uint32_t(10 + i));
        EXPECT_EQ(k->value, HvVector3(float(i * i), 1, 2));
        EXPECT_EQ(k->tension, 0.25f * float(i));
    }
    ASSERT_EQ(back.RotationKeyCount(), 1u);
    EXPECT_EQ(back.rotationKeys[0]->typeId, 2u);
    EXPECT_EQ(back.rotationKeys[0]->rotation.y, kHalfSqrt2);
}

TEST(HvKeyframedNode, SceneWideSettingsReachTheControllerAndGoOnDown)
{
    StateSetStub sets;
    HvKeyframedNode root;
    auto* child = new HvKeyframedNode;
    root.AddChild(child);
    HvPositionKey* keys[1] = {new HvPositionKey};
    child->SetPositionKeys(1, keys);

    root.SetTimeFlagA(1); // playing: groups always
    EXPECT_TRUE(root.IsPlaying());
    EXPECT_TRUE(child->IsPlaying());

    root.SetTimeFlagB(0, false); // held: groups only when recursive
    EXPECT_EQ(root.held, 0);
    EXPECT_EQ(child->held, 1);
    root.SetTimeFlagB(0, true);
    EXPECT_EQ(child->held, 0);

    root.SetTimeMode(1, false);
    EXPECT_EQ(root.startMode, 1u);
    EXPECT_EQ(child->startMode, 0u);
    root.SetTimeRestart(0, true);
    EXPECT_EQ(root.restartPending, 0);
    EXPECT_EQ(child->restartPending, 0);

    // Rewind: the offset back to the start, the restart request cleared.
    root.startTime = 2;
    child->startTime = 3;
    child->restartPending = 1;
    root.BroadcastHook2(false);
    EXPECT_EQ(root.offset, 2.0f);
    EXPECT_EQ(child->restartPending, 1); // not passed on
    root.BroadcastHook2(true);
    EXPECT_EQ(child->offset, 3.0f);
    EXPECT_EQ(child->restartPending, 0);

    // Clearing the animation empties every track below.
    root.BroadcastHook();
    EXPECT_EQ(child->PositionKeyCount(), 0u);
}

TEST(HvKeyframedNode, InATreeItIsWrittenAsAPlainGroup)
{
    StateSetStub sets;
    HvNode tree;
    auto* door = new HvKeyframedNode;
    door->name = "door";
    HvPositionKey* keys[1] = {new HvPositionKey};
    door->SetPositionKeys(1, keys);
    tree.AddChild(door);
    std::ostringstream out;
    ASSERT_TRUE(tree.Write(out));
    std::istringstream in(out.str());
    HvNode back;
    ASSERT_TRUE(back.Read(in));
    ASSERT_EQ(back.GetChildCount(), 1);
    EXPECT_EQ(back.children[0]->typeId, HvNode::kTypeId);
    EXPECT_EQ(dynamic_cast<HvKeyframedNode*>(back.children[0]), nullptr);
    EXPECT_STREQ(back.children[0]->name.CStr(), "door");
}
