// The projected light and the spotlight: their trip and life, owners and
// targets going away, the room triangles they collect (through a portal
// too), their device buffers across a device release, their families' types
// and their stream forms.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "effects/EffectManager.h"
#include "effects/elements/HvProjectedLightElement.h"
#include "effects/elements/HvSpotlightElement.h"
#include "foundation/HvStreamIO.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvPortal.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"

namespace {

// Speed is in units per second and the expected trip is in milliseconds. Ten units at speed 2 take
// 10 / 2 * 1000 = 5000 ms, and the 3-4-5 offset at speed 50 takes 5 / 50 * 1000 = 100 ms. Where no
// such quotient exists (coinciding points, or a speed of zero or below), 1000 ms is expected
// instead, so a light never gets an empty or negative life.
struct DurationCase {
    const char* name;
    HvVector3 a, b;
    float speed, expected;
};

class ProjectedLightDuration : public ::testing::TestWithParam<DurationCase> {};

TEST_P(ProjectedLightDuration, IsTheTripAtItsSpeed)
{
    const DurationCase& c = GetParam();
    EXPECT_FLOAT_EQ(HvProjectedLightElement::Duration(c.a, c.b, c.speed), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectedLightDuration,
    ::testing::Values(DurationCase{"TenUnitsAtTwo", {0, 0, 0}, {0, 10, 0}, 2.0f, 5000.0f},
                      DurationCase{"ThreeFourFiveAtFifty", {1, 1, 1}, {4, 5, 1}, 50.0f, 100.0f},
                      DurationCase{"CoincidingPoints", {3, 3, 3}, {3, 3, 3}, 10.0f, 1000.0f},
                      DurationCase{"NoSpeed", {0, 0, 0}, {0, 10, 0}, 0.0f, 1000.0f},
                      DurationCase{"NegativeSpeed", {0, 0, 0}, {0, 10, 0}, -5.0f, 1000.0f}),
    [](const ::testing::TestParamInfo<DurationCase>& i) { return std::string(i.param.name); });

// A floor of 4 x 4 at z = 0 centred at (cx, 0), textured so that a
// projection lays on it.
HvGeometryNode* Floor(float cx, HvSurface& surface)
{
    // The caller owns the node: the rooms are given a bare pointer, and the tests delete each
    // floor themselves.
    auto* g = new HvGeometryNode;
    // The box is 0.1 thick and is lowered by 0.05, which puts its top face exactly at z = 0. In x
    // it covers cx - 2 to cx + 2, so floors made at cx = 0 and cx = 4 meet at x = 2, where the
    // fixture places its portal.
    g->BuildBox(2.0f, 2.0f, 0.05f); // half extents
    g->localPosition = HvVector3(cx, 0, -0.05f);
    for (HvMeshPart* part : g->parts)
        if (part->stateSet) part->stateSet->AddState(HvRenderDevice::Get()->GetState9(&surface, 0, 0, 0));
    // The transform is updated before the bounds, so that the bounds are taken with the shifted
    // position already applied.
    g->UpdateTransform();
    g->UpdateBounds();
    return g;
}

// Members are destroyed in reverse order, so the device, declared first, outlives the scene
// pointer and everything else the fixture holds.
struct Lights : ::testing::Test {
    rendertest::D3D8Device device;
    HvStateSetBinding* before = nullptr;
    HvSurface* surface = nullptr;
    std::unique_ptr<HvScene> ownedScene = std::make_unique<HvScene>();
    // The reference is bound while the members are initialised, so ownedScene has to be declared
    // above it. It must not be used once TearDown has reset ownedScene.
    HvScene& scene = *ownedScene;
    HvRoom* roomA = nullptr;
    HvRoom* roomB = nullptr;
    HvGeometryNode* floorA = nullptr;
    HvGeometryNode* floorB = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(device.initialized);
        // The binding in force is saved before Install replaces it, and TearDown puts it back so
        // that later tests find what was there.
        before = HvGraphNode::StateSetBinding();
        HvRendererStateSets::Install();
        HvProjectedLightElement::Install();
        surface = &rendertest::NewSurface("floor.hvb");
        floorA = Floor(0.0f, *surface);
        floorB = Floor(4.0f, *surface);
        roomA = scene.CreateRoom();
        roomB = scene.CreateRoom();
        roomA->geometry = floorA;
        roomB->geometry = floorB;
        // An opening at x = 2 from the floor up.
        HvPortal* p = scene.CreatePortal();
        p->roomA = roomA;
        p->roomB = roomB;
        // The plane is x - 2 = 0, matching the four corners at x = 2. Plane, rooms and corners are
        // filled in before the two Compute calls, and the same portal is then added to both rooms.
        p->plane = HvPlane(1, 0, 0, -2);
        p->corners[0] = HvVector3(2, -1, 0);
        p->corners[1] = HvVector3(2, 1, 0);
        p->corners[2] = HvVector3(2, 1, 2);
        p->corners[3] = HvVector3(2, -1, 2);
        p->ComputeBounds();
        p->ComputeEdgePlanes();
        roomA->AddPortal(p);
        roomB->AddPortal(p);
        HvScene::SetCurrent(&scene);
    }
    void TearDown() override
    {
        // The order matters. The lights go first, while the rooms and floors they may refer to
        // still exist. The rooms then drop their geometry before the floors are deleted, so that
        // destroying the scene finds no pointer to a deleted floor. The old state set binding
        // returns last.
        HvProjectedLightElement::Class::ReleaseAll(false);
        HvProjectedLightElement::ReleaseDeviceBuffers();
        HvScene::SetCurrent(nullptr);
        roomA->geometry = roomB->geometry = nullptr;
        delete floorA;
        delete floorB;
        ownedScene.reset();
        HvGraphNode::InstallStateSetBinding(before);
    }
    // A radial light (the projectile lights' mode) 0.5 above the floor.
    HvProjectedLightElement* Light(const HvVector3& start, const HvVector3& end, HvRoom* room)
    {
        HvProjectedLightElement::Args a;
        a.start = start;
        a.end = end;
        a.room = room;
        a.width = 1.0f;
        a.height = 2.0f;
        // Create may return null, so the mode is written only to a real element. The caller still
        // has to set delay, duration or endless before the first Update where a test depends on
        // them.
        HvProjectedLightElement* e = HvProjectedLightElement::Create(a);
        if (e) e->mode = 2;
        return e;
    }
    // Counts the calls recorded since the log was last cleared, so a test clears the log just
    // before the step it wants to measure.
    int Count(const char* method)
    {
        int n = 0;
        for (const D3D8Call& c : device.Log().Calls()) n += c.method == method ? 1 : 0;
        return n;
    }
    // Returns the earliest recorded call of that name, or null if there is none. The pointer leads
    // into the log, so it has to be read before the next Clear.
    const D3D8Call* First(const char* method)
    {
        for (const D3D8Call& c : device.Log().Calls())
            if (c.method == method) return &c;
        return nullptr;
    }
};

TEST_F(Lights, HalfWayAtHalfItsDurationAndGoneAfterIt)
{
    // The first Update sets the start time to 1000, and ages count from there. At 1250 the age is
    // 250, half of 500, so the light stands at x = 5 of its 10 unit trip.
    HvProjectedLightElement* e = Light({0, 0, 1}, {10, 0, 1}, nullptr);
    ASSERT_NE(e, nullptr);
    e->duration = 500.0f;
    e->Update(1000.0f);
    EXPECT_EQ(e->placed, 0) << "age 0 is not past the delay";
    e->Update(1250.0f);
    EXPECT_EQ(e->placed, 1);
    EXPECT_EQ(e->modeValue, 5u);
    EXPECT_NEAR(e->worldPosition.x, 5.0f, 1e-4f);
    EXPECT_EQ(e->geometryReady, 0) << "no room: nothing collected";
    e->Update(1500.0f);
    EXPECT_EQ(HvProjectedLightElement::Class::Live().Count(), 1) << "age 500 is not past 0 + 500";
    // Age 501 is past the end, and the element goes back to its pool. From here the test asks the
    // live list and no longer reads e.
    e->Update(1501.0f);
    EXPECT_EQ(HvProjectedLightElement::Class::Live().Count(), 0);
}

TEST_F(Lights, WaitsForItsDelayAndTheEndlessOneStays)
{
    HvProjectedLightElement* e = Light({0, 0, 1}, {0, 0, 1}, nullptr);
    // The comparison with the delay is strict: at age 100 the light is still waiting. Age 5000 is
    // far beyond 100 + 200, so it is the endless flag alone that keeps it alive.
    e->delay = 100.0f;
    e->duration = 200.0f;
    e->endless = 1;
    e->Update(0.0f);
    e->Update(100.0f);
    EXPECT_EQ(e->placed, 0);
    e->Update(5000.0f);
    EXPECT_EQ(e->placed, 1);
    EXPECT_EQ(e->worldPosition, HvVector3(0, 0, 1)) << "coinciding points: it stands still";
    EXPECT_EQ(HvProjectedLightElement::Class::Live().Count(), 1);
}

TEST_F(Lights, OwnerAndTargetDestroyedFreezeTheirPointsAndEndTheLightASecondLater)
{
    auto* owner = new HvNode;
    auto* target = new HvNode;
    owner->localPosition = HvVector3(1, 0, 0);
    target->localPosition = HvVector3(0, 5, 0);
    // The nodes' transforms are brought up to date first, because the light adds its own points to
    // the nodes' positions: (1, 0, 0) + (0, 0, 1) gives the current start (1, 0, 1), and (0, 5, 0)
    // + (0, 0, 2) the current end.
    owner->UpdateTransform();
    target->UpdateTransform();
    HvProjectedLightElement::Args a;
    a.start = HvVector3(0, 0, 1);
    a.end = HvVector3(0, 0, 2);
    a.owner = owner;
    a.target = target;
    HvProjectedLightElement* e = HvProjectedLightElement::Create(a);
    ASSERT_NE(e, nullptr);
    e->endless = 1;
    e->duration = 400.0f;
    e->Update(0.0f);
    e->Update(300.0f);
    EXPECT_EQ(e->currentStart, HvVector3(1, 0, 1));
    EXPECT_EQ(e->currentEnd, HvVector3(0, 5, 2));
    // The node's destruction reaches the light, which clears the link, keeps the last world point
    // in fixedStart and stops being endless. Its new duration is its age plus one second, 300 +
    // 1000 = 1300, replacing the 400 set above.
    delete owner; // tells the light
    EXPECT_EQ(e->ownerLink.node, nullptr);
    EXPECT_EQ(e->ownerLink.id, -1);
    EXPECT_EQ(e->fixedStart, HvVector3(1, 0, 1));
    EXPECT_EQ(e->endless, 0);
    EXPECT_FLOAT_EQ(e->duration, 1300.0f);
    // The age is still 300, so losing the target as well leads to the same end at 1300. The light
    // is alive at 1000 and gone at 1301.
    delete target;
    EXPECT_EQ(e->targetLink.node, nullptr);
    EXPECT_EQ(e->fixedEnd, HvVector3(0, 5, 2));
    e->Update(1000.0f); // reads neither node
    EXPECT_EQ(e->currentStart, HvVector3(1, 0, 1));
    EXPECT_EQ(e->currentEnd, HvVector3(0, 5, 2));
    e->Update(1301.0f);
    EXPECT_EQ(HvProjectedLightElement::Class::Live().Count(), 0);
}

TEST_F(Lights, AnUnrelatedObjectLettingGoStillEndsIt)
{
    HvProjectedLightElement* e = Light({0, 0, 1}, {0, 0, 1}, nullptr);
    e->endless = 1;
    e->Update(0.0f);
    e->Update(50.0f);
    HvNode other;
    // The node passed in is neither owner nor target of this light, yet the call ends the endless
    // state and sets the duration to the age plus a second: 50 + 1000 = 1050.
    e->DetachOwner(&other);
    EXPECT_EQ(e->endless, 0);
    EXPECT_FLOAT_EQ(e->duration, 1050.0f);
}

TEST_F(Lights, CollectsItsRoomAndThroughThePortalTheNextOne)
{
    HvProjectedLightElement* alone = Light({1.5f, 0, 0.5f}, {1.5f, 0, 0.5f}, roomA);
    alone->endless = 1;
    alone->Update(0.0f);
    alone->Update(10.0f);
    ASSERT_EQ(alone->geometryReady, 1);
    // Kept as the yardstick for the two lights below. Vertices are not shared between triangles,
    // which is why the index count equals the vertex count.
    const uint32_t own = alone->vertexCount;
    EXPECT_GT(own, 0u);
    EXPECT_EQ(alone->indexCount, own) << "whole triangles, three corners each";
    HvProjectedLightElement* through = Light({1.5f, 0, 0.5f}, {1.5f, 0, 0.5f}, roomA);
    // The flag is set before the first Update because the triangles are collected during Update.
    // This light is 0.5 from the opening at x = 2, so the second room's floor, which starts there,
    // is within its reach.
    through->portals = 1;
    through->endless = 1;
    through->Update(0.0f);
    through->Update(10.0f);
    ASSERT_EQ(through->geometryReady, 1);
    EXPECT_GT(through->vertexCount, own) << "the floor behind the portal is lit too";
    // Far from the opening the portal adds nothing.
    HvProjectedLightElement* far = Light({-1.5f, 0, 0.5f}, {-1.5f, 0, 0.5f}, roomA);
    // x = -1.5 mirrors x = 1.5 on a floor centred at 0, so the same count is expected from the
    // room itself. The opening is 3.5 away, and following portals therefore makes no difference.
    far->portals = 1;
    far->endless = 1;
    far->Update(0.0f);
    far->Update(10.0f);
    EXPECT_EQ(far->vertexCount, own);
}

TEST_F(Lights, NothingInReachMakesNoBuffersAndDrawsNothing)
{
    // The light hangs 30 above the floor with a height of 2, so the room is searched but yields no
    // triangle. With nothing collected, geometryReady stays 0, Draw returns false and no device
    // buffer is created.
    HvProjectedLightElement* e = Light({0, 0, 30}, {0, 0, 30}, roomA);
    e->endless = 1;
    device.Log().Clear();
    e->Update(0.0f);
    e->Update(10.0f);
    EXPECT_EQ(e->geometryReady, 0);
    EXPECT_FALSE(e->Draw(nullptr));
    EXPECT_EQ(Count("CreateVertexBuffer"), 0);
    EXPECT_EQ(HvProjectedLightElement::DeviceBufferCount(), 0);
}

TEST_F(Lights, OwnBuffersDrawAndComeBackAfterADeviceRelease)
{
    HvProjectedLightElement* e = Light({0, 0, 0.5f}, {0, 0, 0.5f}, roomA);
    e->endless = 1;
    // Other objects may already live in the default pool. This count is the baseline that must be
    // reached again after the release, which shows that both of the light's buffers are gone.
    const UINT othersInDefaultPool = D3D8RecordingAccess::LiveDefaultPoolObjects(device->Device());
    device.Log().Clear();
    e->Update(0.0f);
    e->Update(10.0f);
    ASSERT_EQ(e->geometryReady, 1);
    const D3D8Call* vb = First("CreateVertexBuffer");
    ASSERT_NE(vb, nullptr);
    ASSERT_GE(vb->args.size(), 4u);
    // In Direct3D 8 terms the arguments are length, usage, vertex format and pool. A vertex takes
    // 24 bytes: position 12, diffuse colour 4 and one texture coordinate pair 8, which is format
    // 0x142. Usage 0x208 is dynamic plus write-only. The buffers are sized by capacity, not by the
    // current count.
    EXPECT_EQ(vb->args[0], e->vertexCapacity * 24);
    EXPECT_EQ(vb->args[1], 0x208u);
    EXPECT_EQ(vb->args[2], 0x142u);
    EXPECT_EQ(vb->args[3], uint32_t(D3DPOOL_DEFAULT));
    const D3D8Call* ib = First("CreateIndexBuffer");
    ASSERT_NE(ib, nullptr);
    // Two bytes per index, so the indices are 16 bits wide.
    EXPECT_EQ(ib->args[0], e->indexCapacity * 2);
    EXPECT_EQ(HvProjectedLightElement::DeviceBufferCount(), 1);

    device.Log().Clear();
    EXPECT_TRUE(e->Draw(nullptr));
    const D3D8Call* draw = First("DrawIndexedPrimitive");
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->args[0], uint32_t(D3DPT_TRIANGLELIST));
    // Argument 2 is the number of vertices and argument 4 the number of primitives, hence the
    // index count divided by 3 for a triangle list.
    EXPECT_EQ(draw->args[2], e->vertexCount);
    EXPECT_EQ(draw->args[4], e->indexCount / 3);

    // The same capacities next frame: no new buffers.
    device.Log().Clear();
    e->Update(20.0f);
    EXPECT_EQ(Count("CreateVertexBuffer"), 0);

    // The device's release path lets the buffers go before a reset.
    HvRenderDevice::RunReleaseHooks();
    EXPECT_EQ(e->vertexBuffer, nullptr);
    EXPECT_EQ(e->indexBuffer, nullptr);
    EXPECT_EQ(e->vertexBufferCapacity, 0u);
    EXPECT_EQ(HvProjectedLightElement::DeviceBufferCount(), 0);
    EXPECT_EQ(D3D8RecordingAccess::LiveDefaultPoolObjects(device->Device()), othersInDefaultPool);
    // Between the release and the next Update there is nothing to draw from, so Draw has to refuse
    // instead of using the old pointers.
    EXPECT_FALSE(e->Draw(nullptr));
    device.Log().Clear();
    e->Update(30.0f);
    EXPECT_EQ(Count("CreateVertexBuffer"), 1);
    EXPECT_EQ(Count("CreateIndexBuffer"), 1);
    EXPECT_EQ(e->vertexBufferCapacity, e->vertexCapacity);
    EXPECT_TRUE(e->Draw(nullptr));
}

TEST_F(Lights, BuffersSurviveAReleaseAndGoWithReleaseAllFalse)
{
    HvProjectedLightElement* e = Light({0, 0, 0.5f}, {0, 0, 0.5f}, roomA);
    e->Update(0.0f);
    e->Update(10.0f);
    ASSERT_NE(e->vertexBuffer, nullptr);
    // Giving one element back keeps its buffers for the next user of the pool slot.
    // ReleaseAll(false) is the step that frees them, and the buffer count returning to 0 confirms
    // it.
    HvProjectedLightElement::Release(e);
    EXPECT_NE(e->vertexBuffer, nullptr) << "kept by the pooled element";
    HvProjectedLightElement::ReleaseAll(false);
    EXPECT_EQ(e->vertexBuffer, nullptr);
    EXPECT_EQ(HvProjectedLightElement::DeviceBufferCount(), 0);
}

TEST(ProjectedLightDevice, ARefusedBufferDrawsNothing)
{
    D3D8RecordingConfig config = D3D8RecordingConfig::Default();
    // The limit has to be in the configuration before the device is built from it.
    config.textureMemory = 64; // no room for any buffer
    rendertest::D3D8Device device(config);
    HvStateSetBinding* before = HvGraphNode::StateSetBinding();
    HvRendererStateSets::Install();
    HvSurface& surface = rendertest::NewSurface("floor.hvb");
    {
        HvGeometryNode* floor = Floor(0.0f, surface);
        HvRoom room;
        room.geometry = floor;
        HvProjectedLightElement::Args a;
        a.start = a.end = HvVector3(0, 0, 0.5f);
        a.room = &room;
        a.width = 1.0f;
        a.height = 2.0f;
        HvProjectedLightElement* e = HvProjectedLightElement::Create(a);
        e->mode = 2;
        e->endless = 1;
        e->Update(0.0f);
        e->Update(10.0f);
        // Collecting triangles succeeds and creating the buffer fails, so the vertex count is
        // above 0 while geometryReady is 0. Draw has to go by the latter, not by the count.
        EXPECT_GT(e->vertexCount, 0u);
        EXPECT_EQ(e->geometryReady, 0);
        EXPECT_EQ(e->vertexBuffer, nullptr);
        EXPECT_FALSE(e->Draw(nullptr));
        HvProjectedLightElement::Class::ReleaseAll(false);
        // The room is a local that still points to the floor, so it is detached before the floor
        // is deleted.
        room.geometry = nullptr;
        delete floor;
    }
    HvGraphNode::InstallStateSetBinding(before);
}

// ---- the family's types --------------------------------------------------------

struct TypeCase {
    int32_t type;
    uint32_t kind, modeB, modeC;
    float duration;
    bool stamp;
};

class ProjectileLightTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ProjectileLightTypes, SetTheirModesAndDuration)
{
    const TypeCase& c = GetParam();
    rendertest::CountingDevice device;
    EffectManager library;
    library.Initialize();
    // The shared resources are loaded after Initialize and before the first CreateWith. Shutdown
    // comes last, once the elements have been released.
    EffectManager::LoadSharedResources();
    HvProjectedLightElement::Args a;
    a.start = HvVector3(0, 0, 0);
    a.end = HvVector3(0, 30, 0);
    a.speed = 60.0f; // 30 units: 500 ms
    // Family 6 creates projected lights, which is what makes the downcast valid. A null result
    // stays null through the cast and is caught by the next line.
    auto* e = static_cast<HvProjectedLightElement*>(EffectManager::CreateWith(6, c.type, &a));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->effectIndex, c.type);
    EXPECT_EQ(e->lightKind, c.kind);
    EXPECT_EQ(e->mode, int32_t(c.kind));
    EXPECT_EQ(e->modeB, c.modeB);
    EXPECT_EQ(e->modeC, c.modeC);
    EXPECT_EQ(e->lighting, 1);
    // The trip of 30 units at speed 60 gives 500 ms. Type 1 has the same trip but is expected to
    // last 110 ms, so its duration does not follow from distance and speed.
    EXPECT_NEAR(e->duration, c.duration, 0.01f);
    EXPECT_EQ(HvProjectedLightElement::Class::Live().Contains(e), !c.stamp);
    if (c.stamp) {
        EXPECT_EQ(e->saved, 0);
        EXPECT_EQ(e->firstUpdate, 1);
        EXPECT_FLOAT_EQ(e->startTime, 0.0f);
        // A stamp is not in the live list, so ReleaseAll would not reach it and it has to be
        // released on its own. Stamps also differ in starting with time 0 and saved 0, while the
        // other types begin with -1 and 1.
        HvProjectedLightElement::ReleaseStamp(e);
    } else {
        EXPECT_EQ(e->saved, 1);
        EXPECT_FLOAT_EQ(e->startTime, -1.0f);
    }
    HvProjectedLightElement::Class::ReleaseAll(false);
    library.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Table, ProjectileLightTypes,
                         ::testing::Values(TypeCase{0, 2, 1, 0, 500.0f, false}, TypeCase{1, 2, 1, 1, 110.0f, false},
                                           TypeCase{2, 2, 1, 0, 500.0f, false}, TypeCase{3, 1, 1, 1, 500.0f, true},
                                           TypeCase{4, 1, 1, 1, 500.0f, true}));

// ---- stream form ---------------------------------------------------------------

TEST(ProjectedLightStream, FieldByFieldAfterTheLightsOwnForm)
{
    // The light's own form is written separately, so the test need not know its size. Later
    // offsets are computed from that length.
    HvProjectedLight light;
    light.mode = 2;
    light.width = 1.5f;
    light.height = 3.0f;
    std::ostringstream lightBytes(std::ios::binary);
    ASSERT_TRUE(light.Write(lightBytes));

    // The expected bytes are built by hand instead of with the element's Write, so a mistake made
    // equally in Read and Write would still show.
    std::ostringstream o(std::ios::binary);
    WriteLE(o, uint32_t(11)); // kind
    WriteLE(o, int32_t(2));   // effect index
    WriteLE(o, uint8_t(0));   // persistent
    WriteLE(o, uint8_t(1));   // saved
    WriteLE(o, uint32_t(7));  // serial
    o << lightBytes.str();
    WriteLE(o, uint8_t(1)); // placed
    WriteLE(o, uint8_t(1)); // geometry ready (read as 0)
    // Six vectors hold the running values 0 to 17, each value once, so two swapped fields cannot
    // pass unnoticed. The third vector is localStart (6, 7, 8) and the sixth is fixedEnd (15, 16,
    // 17).
    for (int v = 0; v < 6; ++v)
        for (int k = 0; k < 3; ++k) WriteLE(o, float(v * 3 + k));
    // -1 is the id of an empty link, the same value a link takes when its node is destroyed.
    WriteLE(o, int32_t(-1)); // owner id
    WriteLE(o, int32_t(-1)); // target id
    WriteLE(o, int32_t(1));  // room id
    WriteLE(o, uint8_t(1));  // portal flag
    WriteLE(o, 750.0f);      // duration
    WriteLE(o, uint32_t(0));
    WriteLE(o, uint32_t(0));
    for (float f : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}) WriteLE(o, f);
    WriteLE(o, uint32_t(5)); // blend pair
    WriteLE(o, uint32_t(2));
    WriteLE(o, 20.0f);      // delay
    WriteLE(o, uint8_t(1)); // endless
    WriteLE(o, 400.0f);     // animation period
    WriteLE(o, uint32_t(0));
    WriteLE(o, uint32_t(0));
    WriteLE(o, 100.0f);      // start time
    WriteLE(o, 60.0f);       // age
    WriteLE(o, uint32_t(4)); // frame count
    WriteLE(o, 12.0f);       // speed
    const std::string bytes = o.str();
    // The leading 14 bytes are the header: kind 4, effect index 4, two flags and serial 4. The 72
    // are the six vectors, the first 12 the three ids, the 36 the rotation, and the closing 16
    // start time, age, frame count and speed.
    ASSERT_EQ(bytes.size(), 14 + lightBytes.str().size() + 2 + 72 + 12 + 1 + 12 + 36 + 8 + 4 + 1 + 12 + 16);

    std::istringstream in(bytes);
    HvProjectedLightElement* e = HvProjectedLightElement::Class::Create();
    ASSERT_EQ(e->Read(in), HvEffectElement::ReadResult::Ok);
    EXPECT_EQ(e->mode, 2);
    EXPECT_FLOAT_EQ(e->width, 1.5f);
    EXPECT_EQ(e->placed, 1);
    EXPECT_EQ(e->geometryReady, 0);
    EXPECT_EQ(e->localStart, HvVector3(6, 7, 8));
    EXPECT_EQ(e->fixedEnd, HvVector3(15, 16, 17));
    EXPECT_EQ(e->room.id, 1);
    EXPECT_EQ(e->portals, 1);
    EXPECT_FLOAT_EQ(e->duration, 750.0f);
    EXPECT_EQ(e->sourceBlend, 5u);
    EXPECT_FLOAT_EQ(e->animationPeriod, 400.0f);
    EXPECT_FLOAT_EQ(e->age, 60.0f);
    EXPECT_EQ(e->frameCount, 4u);
    EXPECT_FLOAT_EQ(e->speed, 12.0f);
    std::ostringstream back(std::ios::binary);
    e->Write(back);
    std::string expected = bytes;
    // The offset skips the header, the light's form and the placed flag. This is the one byte that
    // may differ: collected triangles are not part of the stream, so the flag comes back as 0 and
    // they have to be gathered again.
    expected[14 + lightBytes.str().size() + 1] = 0; // written as not collected
    EXPECT_EQ(back.str(), expected);
    // The cuts fall inside the light's form, inside the first vector (two flags plus 8 of its 12
    // bytes) and one byte before the end. Each read uses a fresh element, and the ReleaseAll below
    // collects them all.
    for (size_t cut : {size_t(20), 14 + lightBytes.str().size() + 10, bytes.size() - 1}) {
        std::istringstream shorter(bytes.substr(0, cut));
        EXPECT_EQ(HvProjectedLightElement::Class::Create()->Read(shorter), HvEffectElement::ReadResult::Short) << cut;
    }
    HvProjectedLightElement::Class::ReleaseAll(false);
}

} // namespace

// ---- the spotlight ---------------------------------------------------------------

namespace {

// In each row below, side is the cross product of direction and up. Along x, for example, (1, 0,
// 0) x (0, 0, 1) = (0, -1, 0). A new row should keep this handedness.
struct AxesCase {
    const char* name;
    HvVector3 target, direction, side, up;
};

class SpotlightAxes : public ::testing::TestWithParam<AxesCase> {};

TEST_P(SpotlightAxes, FaceTheTarget)
{
    const AxesCase& c = GetParam();
    HvSpotlightElement::Args a;
    a.start = HvVector3(0, 0, 0);
    a.end = c.target;
    HvSpotlightElement* e = HvSpotlightElement::Create(a);
    ASSERT_NE(e, nullptr);
    e->endless = 1;
    // Two updates are needed: the first sets the start time and leaves the age at 0, the second
    // takes the age past the delay so that the axes are computed.
    e->Update(0.0f);
    e->Update(10.0f);
    const auto near = [](const HvVector3& p, const HvVector3& q) { return (p - q).Length() < 1e-5f; };
    EXPECT_TRUE(near(e->direction, c.direction));
    EXPECT_TRUE(near(e->side, c.side));
    EXPECT_TRUE(near(e->secondAxis, c.up));
    // The light's aim follows the direction.
    HvVector3 aim;
    // The rotation maps the local x axis onto the direction, so the matrix and the three separate
    // axes have to agree.
    HvMatrix3::Transform(aim, e->worldRotation, HvVector3(1, 0, 0));
    EXPECT_TRUE(near(aim, c.direction));
    HvSpotlightElement::Class::ReleaseAll(false);
}

// For the horizontal targets the second axis is world z. When the light points along z itself that
// choice would be parallel to the direction, so x takes its place. A light standing on its target
// has no direction to normalise and gets the fixed axes of the last row.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpotlightAxes,
    ::testing::Values(AxesCase{"Up", {0, 0, 5}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
                      AxesCase{"AlongX", {3, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
                      AxesCase{"AlongY", {0, 2, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
                      AxesCase{"OnItsTarget", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}}),
    [](const ::testing::TestParamInfo<AxesCase>& i) { return std::string(i.param.name); });

TEST(Spotlight, FramesRunOverTheDurationAndAMortalOneEnds)
{
    HvSpotlightElement::Args a;
    a.end = HvVector3(0, 0, 5);
    a.delay = 500.0f;
    HvSpotlightElement* e = HvSpotlightElement::Create(a);
    e->duration = 2000.0f;
    e->frameCount = 4;
    // The frame array is sized to match frameCount, so any index up to 3 is valid.
    e->frames.SetSize(4);
    e->Update(0.0f);
    e->Update(500.0f);
    EXPECT_EQ(e->placed, 0) << "not past its delay";
    // Four frames over 2000 ms last 500 ms each, counted from the end of the delay: (1500 - 500) /
    // 500 = 2. At 1999 the quotient is 2.998 and is cut down, so frame 2 is still shown.
    e->Update(1500.0f); // 1000 ms after the delay
    EXPECT_EQ(e->shownFrame, 2);
    e->Update(1999.0f);
    EXPECT_EQ(e->shownFrame, 2);
    HvSpotlightElement::Class::ReleaseAll(false);

    // Without the endless flag the life is delay plus duration, 500 + 600 = 1100, and the element
    // goes at the first age beyond that.
    HvSpotlightElement* m = HvSpotlightElement::Create(a);
    m->duration = 600.0f;
    m->Update(0.0f);
    m->Update(1100.0f);
    EXPECT_EQ(HvSpotlightElement::Class::Live().Count(), 1) << "age 1100 is not past 500 + 600";
    m->Update(1101.0f);
    EXPECT_EQ(HvSpotlightElement::Class::Live().Count(), 0);
}

TEST(Spotlight, ItsSourceOwnerDestroyedFreezesTheSourceAndEndsItASecondLater)
{
    auto* owner = new HvNode;
    owner->localPosition = HvVector3(2, 0, 0);
    owner->UpdateTransform();
    HvSpotlightElement::Args a;
    a.start = HvVector3(0, 0, 1);
    a.end = HvVector3(0, 5, 0);
    a.owner = owner;
    HvSpotlightElement* e = HvSpotlightElement::Create(a);
    e->endless = 1;
    e->Update(0.0f);
    e->Update(200.0f);
    // A spotlight stays at its source, owner (2, 0, 0) plus offset (0, 0, 1), and does not travel
    // towards its end point as the projected light does.
    EXPECT_EQ(e->worldPosition, HvVector3(2, 0, 1));
    delete owner;
    EXPECT_EQ(e->ownerLink.node, nullptr);
    EXPECT_EQ(e->fixedStart, HvVector3(2, 0, 1));
    EXPECT_EQ(e->endless, 0);
    // The age of 200 plus one second. The same strict comparison applies, so 1200 is still alive
    // and 1201 is not.
    EXPECT_FLOAT_EQ(e->duration, 1200.0f);
    e->Update(1200.0f);
    EXPECT_EQ(HvSpotlightElement::Class::Live().Count(), 1);
    e->Update(1201.0f);
    EXPECT_EQ(HvSpotlightElement::Class::Live().Count(), 0);
}

TEST(Spotlight, LightTypesAreEndlessAndTheSpotlightHasItsCone)
{
    rendertest::CountingDevice device;
    EffectManager library;
    library.Initialize();
    EffectManager::LoadSharedResources();
    HvSpotlightElement::Args a;
    a.end = HvVector3(0, 0, -4);
    a.farDistance = 12.0f;
    for (int32_t type = 0; type < 7; ++type) {
        auto* e = static_cast<HvSpotlightElement*>(EffectManager::CreateWith(7, type, &a));
        ASSERT_NE(e, nullptr) << type;
        EXPECT_EQ(e->effectIndex, type);
        EXPECT_EQ(e->endless, 1);
        EXPECT_EQ(e->firstUpdate, 1);
        EXPECT_EQ(e->lightKind, 1u);
        EXPECT_EQ(e->modeC, type == 3 ? 1u : 0u);
        EXPECT_EQ(e->lighting, type == 1 ? 1 : 0);
        if (type == 3) {
            // The angle is used as it stands, not halved: the squares of both cosine and sine of
            // 45 degrees are 0.5. The range and the bounding sphere take the far distance of 12
            // from the arguments.
            EXPECT_FLOAT_EQ(e->coneDegrees, 45.0f);
            EXPECT_NEAR(e->cosineSquared, 0.5f, 1e-6f);
            EXPECT_NEAR(e->sineSquared, 0.5f, 1e-6f);
            EXPECT_FLOAT_EQ(e->range, 12.0f);
            EXPECT_FLOAT_EQ(e->sphereRadius, 12.0f);
        } else {
            EXPECT_FLOAT_EQ(e->coneDegrees, 0.0f);
        }
    }
    // Types run from 0 to 6, and an index past the table gives null instead of an element.
    EXPECT_EQ(EffectManager::CreateWith(7, 7, &a), nullptr);
    HvSpotlightElement::Class::ReleaseAll(false);
    library.Shutdown();
}

TEST(Spotlight, StreamFormRoundTripsAndShortIsRefused)
{
    HvSpotlightElement::Args a;
    a.start = HvVector3(1, 2, 3);
    a.end = HvVector3(4, 5, 6);
    a.delay = 30.0f;
    HvSpotlightElement* e = HvSpotlightElement::Create(a);
    e->width = 2.5f;
    e->portals = 1;
    e->duration = 900.0f;
    e->frameCount = 3;
    e->sourceBlend = 5;
    e->Update(0.0f);
    e->Update(100.0f);
    std::ostringstream lightBytes(std::ios::binary);
    // The cast selects the light's own Write, which gives the length of that part alone for the
    // offsets below.
    ASSERT_TRUE(static_cast<const HvProjectedLight*>(e)->Write(lightBytes));
    std::ostringstream o(std::ios::binary);
    e->Write(o);
    const std::string bytes = o.str();
    ASSERT_EQ(bytes.size(), 14 + lightBytes.str().size() + 2 + 72 + 12 + 1 + 36 + 8 + 4 + 1 + 4 + 8 + 12);
    // The three axes right after the neighbour-rooms flag: direction first.
    const size_t axes = 14 + lightBytes.str().size() + 2 + 72 + 12 + 1;
    std::istringstream at(bytes.substr(axes, 12));
    HvVector3 d;
    ASSERT_TRUE(HvReadVector3(at, d));
    EXPECT_EQ(d, e->direction);
    std::istringstream in(bytes);
    HvSpotlightElement* r = HvSpotlightElement::Class::Create();
    ASSERT_EQ(r->Read(in), HvEffectElement::ReadResult::Ok);
    EXPECT_FLOAT_EQ(r->width, 2.5f);
    EXPECT_EQ(r->localStart, HvVector3(1, 2, 3));
    EXPECT_EQ(r->portals, 1);
    EXPECT_FLOAT_EQ(r->duration, 900.0f);
    EXPECT_FLOAT_EQ(r->age, 100.0f);
    EXPECT_EQ(r->frameCount, 3u);
    std::ostringstream back(std::ios::binary);
    r->Write(back);
    // Here the copy has to match byte for byte, with no flag patched as in the projected light's
    // test.
    EXPECT_EQ(back.str(), bytes);
    // The second cut leaves the direction's first float whole and one byte of its second, so a
    // value broken in the middle must also be reported as short.
    for (size_t cut : {size_t(20), axes + 5, bytes.size() - 1}) {
        std::istringstream shorter(bytes.substr(0, cut));
        EXPECT_EQ(HvSpotlightElement::Class::Create()->Read(shorter), HvEffectElement::ReadResult::Short) << cut;
    }
    HvSpotlightElement::Class::ReleaseAll(false);
}

} // namespace
