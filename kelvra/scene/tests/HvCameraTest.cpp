/*
 * Checks the camera from its fields to the device: updating derives the frame, extents, viewport
 * centre and six clip planes, and applying sends view, projection and default render states.
 * Culling shares mutable state, because a plane that a sphere clears completely is switched off
 * for the subtree and must be switched on again from the same marks. Occluders, the draw queue and
 * the light stack are tested as lists the camera fills and empties. The last tests compare the
 * stream form byte for byte and check that a copy stands on its own.
 */
#include "scene/camera/HvCamera.h"

#include "render/states/HvRenderStateSet.h"
#include "render/states/HvRenderStateSlots.h"
#include "render/tests/RenderTestDevice.h"
#include "render/tests/RenderTestSupport.h"
#include "scene/lights/HvLight.h"
#include "scene/lights/HvLightMgr.h"
#include "scene/camera/HvOccluder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using rendertest::Bytes;
using rendertest::TestDevice;

namespace {

constexpr float kPi = 3.1415927f;

// Sets the fields first and updates last, because frame, extents and planes are computed only in
// the update. The meaning of fov depends on the projection: an angle in radians for 0, the full
// view width for 1, so 10 gives extents of -5 to 5.
HvCamera& Ready(HvCamera& c, float fov = kPi / 2, float aspect = 1.0f, uint32_t projection = 0)
{
    c.fieldOfView = fov;
    c.aspect = aspect;
    c.projectionType = projection;
    c.nearZ = 1.0f;
    c.farZ = 1000.0f;
    c.UpdateTransform();
    return c;
}

void ExpectRect(const HvScreenRect& r, float minX, float maxX, float minY, float maxY)
{
    EXPECT_FLOAT_EQ(r.minX, minX);
    EXPECT_FLOAT_EQ(r.maxX, maxX);
    EXPECT_FLOAT_EQ(r.minY, minY);
    EXPECT_FLOAT_EQ(r.maxY, maxY);
}

// Uses an absolute tolerance: rotated axes leave tiny remainders where 0 is expected, and a
// comparison relative to 0 would reject them.
void ExpectVec(const HvVector3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

// An occluder that hides everything or nothing.
class FixedOccluder : public HvOccluder {
public:
    explicit FixedOccluder(bool hides) : HvOccluder(1), hides_(hides) {}
    bool IsUseful(const HvTransformNode&) override { return true; }
    bool OccludesSphere(float, float, float, float) const override { return hides_; }
    bool OccludesBox(const HvVector3 (&)[8]) const override { return hides_; }
    bool OccludesQuad(const HvVector3 (&)[4]) const override { return hides_; }
    bool BuildVolume(const HvTransformNode&) override { return true; }

private:
    bool hides_;
};

// Notes the counter handed to each queued draw, so a test can see which entries were drawn and in
// what order.
class QueuedNode : public HvTransformNode {
public:
    void RenderQueued(HvCamera*, int32_t counter) override { drawn.push_back(counter); }
    std::vector<int32_t> drawn;
};

} // namespace

TEST(HvCamera, NewCameraAtTheOriginLooksAlongXWithUpYAndFillsThe640By480Viewport)
{
    TestDevice device;
    device.Context()->device = device.device;
    HvCamera camera;
    EXPECT_EQ(camera.typeId, 0);
    EXPECT_FLOAT_EQ(camera.fieldOfView, kPi * 0.25f);
    EXPECT_FLOAT_EQ(camera.aspect, 1.3333334f);
    camera.nearZ = 1.0f;
    camera.farZ = 1000.0f;
    camera.UpdateTransform();
    ExpectVec(camera.forward, 1, 0, 0);
    ExpectVec(camera.up, 0, 1, 0);
    ExpectVec(camera.side, 0, 0, 1);
    ExpectVec(camera.lookAt, 1, 0, 0);
    EXPECT_FLOAT_EQ(camera.halfWidth, 320.0f);
    EXPECT_FLOAT_EQ(camera.centreY, 240.0f);

    camera.Apply();
    const D3D8DeviceState* state = D3D8RecordingAccess::State(device.device);
    D3DVIEWPORT8 vp;
    device.device->GetViewport(&vp);
    EXPECT_EQ(vp.X, 0u);
    EXPECT_EQ(vp.Width, 640u);
    EXPECT_EQ(vp.Height, 480u);
    EXPECT_FLOAT_EQ(vp.MaxZ, 1.0f);
    ASSERT_NE(state, nullptr);
    D3DMATRIX view, projection;
    device.device->GetTransform(D3DTS_VIEW, &view);
    device.device->GetTransform(D3DTS_PROJECTION, &projection);
    // Row-vector view: world x (forward) becomes view z, world z (side) view x.
    EXPECT_NEAR(view.m[0][2], 1.0f, 1e-6f);
    EXPECT_NEAR(view.m[2][0], 1.0f, 1e-6f);
    // Depth scale is far / (far - near) = 1000 / 999, and the offset is minus near times that. The
    // 1 in row 2, column 3 copies view z into w for the perspective divide.
    EXPECT_FLOAT_EQ(projection.m[2][2], 1000.0f / 999.0f);
    EXPECT_FLOAT_EQ(projection.m[2][3], 1.0f);
    EXPECT_FLOAT_EQ(projection.m[3][2], -1000.0f / 999.0f);
    // The context keeps a pointer into the camera and not a copy of the position, so the camera
    // must stay alive while the context is used.
    EXPECT_EQ(device.Context()->position, &camera.worldPosition.x);
    EXPECT_FLOAT_EQ(device.Context()->farZ, 1000.0f);
    EXPECT_FLOAT_EQ(device.Context()->cameraMatrix.m[0][2], camera.cameraMatrix[2]);
}

// A pass that leaves depth writes off (the ground foliage), then a node made
// before the next view: its constructor returns the state record to the
// defaults without a device call, so the walls' default depth state seems
// already sent and they would draw leaving no depth. The view's Apply sends
// the defaults and puts the device back in step with the record.
TEST(HvCamera, ApplySendsTheDefaultStatesThatANewNodeLeftOnlyInTheRecord)
{
    TestDevice device;
    device.Context()->device = device.device;
    ASSERT_NE(HvGraphNode::StateSetBinding(), nullptr);
    HvCamera camera;
    Ready(camera);
    camera.Apply();
    // Asks the device itself and not the record, as the two differ in this test. The start value
    // 99 is no valid answer, so a query that writes nothing fails the comparison.
    auto depth = [&](D3DRENDERSTATETYPE state) {
        DWORD value = 99;
        device.device->GetRenderState(state, &value);
        return value;
    };
    ASSERT_EQ(depth(D3DRS_ZWRITEENABLE), DWORD(TRUE));

    HvRenderStateSet foliage;
    foliage.AddState(device.GetState11(1, 3, 0, 0, 0));
    // Resolving happens while the set is pushed. Applying after the pop still turns depth writes
    // off, so the resolved result stays with the set.
    foliage.Push();
    foliage.Resolve();
    foliage.Pop();
    foliage.Apply();
    ASSERT_EQ(depth(D3DRS_ZWRITEENABLE), DWORD(FALSE));

    // Needed only for its constructor, and only at this place: after the foliage has reached the
    // device and before the walls are resolved and applied.
    HvTransformNode made;
    HvRenderStateSet walls; // the default depth state: test, less-or-equal, writes
    walls.Resolve();
    walls.Apply();
    ASSERT_EQ(depth(D3DRS_ZWRITEENABLE), DWORD(FALSE)) << "the record took the defaults as sent";

    camera.Apply();
    EXPECT_EQ(depth(D3DRS_ZENABLE), DWORD(D3DZB_TRUE));
    EXPECT_EQ(depth(D3DRS_ZFUNC), DWORD(D3DCMP_LESSEQUAL));
    EXPECT_EQ(depth(D3DRS_ZWRITEENABLE), DWORD(TRUE));
    // Now the record and the device agree, so it makes no difference whether this call sends
    // anything: depth writes are on either way.
    walls.Apply();
    EXPECT_EQ(depth(D3DRS_ZWRITEENABLE), DWORD(TRUE));
    // The foliage's state is sent again in the next view.
    foliage.Apply();
    EXPECT_EQ(depth(D3DRS_ZWRITEENABLE), DWORD(FALSE));
    // The slots are reached through a static accessor and not through this test's objects, so the
    // foliage state is cleared before anything else uses them.
    HvRenderStateSlots::Current().Reset();
}

// Perspective takes the tangent of half the angle: for a quarter turn and a near distance of 1,
// right is tan(45 degrees) = 1. The orthographic right edge is half the width, 10 / 2 = 5. In
// both, the aspect divides the vertical extent: 1 / 2 = 0.5 and 5 / 2 = 2.5.
TEST(HvCamera, ExtentsFollowTheProjection)
{
    struct Case {
        uint32_t projection;
        float fov, aspect, right, top;
    } cases[] = {
        {0, kPi / 2, 1.0f, 1.0f, 1.0f},
        {0, kPi / 2, 2.0f, 1.0f, 0.5f},
        {1, 10.0f, 2.0f, 5.0f, 2.5f},
    };
    for (const Case& c : cases) {
        HvCamera camera;
        Ready(camera, c.fov, c.aspect, c.projection);
        EXPECT_NEAR(camera.right, c.right, 1e-6f);
        EXPECT_NEAR(camera.left, -c.right, 1e-6f);
        EXPECT_NEAR(camera.top, c.top, 1e-6f);
        EXPECT_NEAR(camera.bottom, -c.top, 1e-6f);
    }
}

// A positive distance means inside, so a visible point is positive for all six planes. Plane 4 is
// the near and plane 5 the far one. For the edge point the distances to planes 0 and 1 are
// multiplied, so the product is 0 whichever of the two passes through it.
TEST(HvCamera, PerspectivePlanesFaceIntoTheViewAndFollowTheNodeRotation)
{
    HvCamera camera;
    // Turned a quarter about z: the node's x axis now points along world +y.
    camera.localRotation = HvMatrix3(0, -1, 0, 1, 0, 0, 0, 0, 1);
    Ready(camera);
    ExpectVec(camera.forward, 0, 1, 0);
    const HvVector3 ahead(0, 10, 0);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_GT(camera.planes[i].SignedDistance(ahead), 0.0f) << "plane " << i;
    EXPECT_LT(camera.planes[4].SignedDistance(HvVector3(0, 0.5f, 0)), 0.0f); // before the near plane
    EXPECT_LT(camera.planes[5].SignedDistance(HvVector3(0, 1001, 0)), 0.0f);  // past the far plane
    // 45 degrees to either side is the edge of a quarter-turn view.
    EXPECT_NEAR(camera.planes[0].SignedDistance(HvVector3(0, 10, 10)) *
                    camera.planes[1].SignedDistance(HvVector3(0, 10, 10)),
                0.0f, 1e-4f);
}

// Planes 0 to 3 bound +side, -side, +up and -up in that order. Half the width of 10 gives 5, and
// the aspect of 2 turns that into 2.5 for the height.
TEST(HvCamera, OrthographicPlanesBoundTheViewWidth)
{
    HvCamera camera;
    Ready(camera, 10.0f, 2.0f, 1);
    // side is +z, up +y: the view spans z in [-5, 5] and y in [-2.5, 2.5].
    EXPECT_NEAR(camera.planes[0].SignedDistance(HvVector3(3, 0, 5)), 0.0f, 1e-5f);
    EXPECT_NEAR(camera.planes[1].SignedDistance(HvVector3(3, 0, -5)), 0.0f, 1e-5f);
    EXPECT_NEAR(camera.planes[2].SignedDistance(HvVector3(3, 2.5f, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(camera.planes[3].SignedDistance(HvVector3(3, -2.5f, 0)), 0.0f, 1e-5f);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_GT(camera.planes[i].SignedDistance(HvVector3(3, 0, 0)), 0.0f);
}

// The signed distance to the near plane is x - 1. A sphere is culled when it is at most -radius
// and clears the plane when it is at least the radius: x = 0 gives -1 against radius 1, culled; x
// = 1.5 gives 0.5, crossing; x = 3 gives 2 against radius 2, cleared.
TEST(HvCamera, SphereTestsAgainstTheNearPlane)
{
    // The near plane is x = 1 with the normal +x.
    struct Case {
        float x, radius;
        bool culled;
        bool nearSwitchedOff;
    } cases[] = {
        {0.0f, 1.0f, true, false},  // touching from outside: culled
        {-5.0f, 1.0f, true, false}, // wholly behind
        {1.5f, 1.0f, false, false}, // crossing: the plane stays on
        {3.0f, 2.0f, false, true},  // touching from inside: the plane goes off
    };
    for (const Case& c : cases) {
        HvCamera camera;
        Ready(camera);
        const float sphere[4] = {c.x, 0, 0, c.radius};
        EXPECT_EQ(camera.IsSphereCulled(sphere), c.culled) << c.x;
        EXPECT_EQ(camera.activePlaneCount, 6u);
        // Marks must start at zero, as a set entry means that this very test switched the plane
        // off. The array has 16 places, of which the six planes use the first six.
        uint8_t marks[16] = {};
        EXPECT_EQ(camera.TestClipPlanes(sphere, marks), c.culled) << c.x;
        EXPECT_EQ(camera.planeActive[4] == 0, c.nearSwitchedOff) << c.x;
        EXPECT_EQ(marks[4] == 1, c.nearSwitchedOff) << c.x;
        uint32_t off = 0;
        for (int i = 0; i < 6; ++i) off += marks[i];
        EXPECT_EQ(camera.activePlaneCount, 6u - off);
        // Also called after a culled result, since other planes may have been switched off by
        // then. It turns on the marked planes and clears the marks, so the array can be used
        // again.
        camera.ActivateClipPlanes(marks);
        EXPECT_EQ(camera.activePlaneCount, 6u);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(marks[i], 0);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(camera.planeActive[i], 1);
    }
}

TEST(HvCamera, SwitchedOffPlanesAreNotTestedForTheSubtree)
{
    HvCamera camera;
    Ready(camera);
    // At 500 ahead with radius 10 the sphere lies well inside all six planes, so all of them go
    // off.
    const float parent[4] = {500, 0, 0, 10};
    uint8_t parentMarks[16] = {};
    ASSERT_FALSE(camera.TestClipPlanes(parent, parentMarks));
    EXPECT_EQ(camera.activePlaneCount, 0u);
    // With every plane off even a sphere behind the camera passes.
    const float behind[4] = {-50, 0, 0, 1};
    // A child needs marks of its own. Sharing the parent's would let the child's reactivation turn
    // planes back on while the parent's subtree is still being visited.
    uint8_t childMarks[16] = {};
    EXPECT_FALSE(camera.TestClipPlanes(behind, childMarks));
    camera.ActivateClipPlanes(parentMarks);
    EXPECT_TRUE(camera.IsSphereCulled(behind));
}

TEST(HvCamera, BoxWithACornerOnAPlaneIsKept)
{
    HvCamera camera;
    Ready(camera);
    // Bits 0, 1 and 2 of the corner number pick the x, y and z side, which gives all eight
    // combinations.
    auto box = [](float x0, float x1, float (&c)[8][3]) {
        for (int k = 0; k < 8; ++k) {
            c[k][0] = k & 1 ? x1 : x0;
            c[k][1] = k & 2 ? 0.5f : -0.5f;
            c[k][2] = k & 4 ? 0.5f : -0.5f;
        }
    };
    float corners[8][3];
    box(0.0f, 1.0f, corners); // far face exactly on the near plane
    EXPECT_FALSE(camera.IsBoxCulled(corners));
    // The nearest corners are now at 0.9 - 1 = -0.1, so all eight lie outside one plane. At
    // distance 0 the box was kept, whereas a sphere that touches from outside is culled.
    box(0.0f, 0.9f, corners);
    EXPECT_TRUE(camera.IsBoxCulled(corners));
    box(5.0f, 6.0f, corners);
    EXPECT_FALSE(camera.IsBoxCulled(corners));
}

TEST(HvCamera, OccludersHideWhatThePlanesKeepAndAreBounded)
{
    LogCapture log;
    HvCamera camera;
    Ready(camera);
    FixedOccluder none(false), all(true);
    const float sphere[4] = {10, 0, 0, 1};
    float corners[8][3] = {};
    // All eight corners collapse to the point (10, 0, 0), which is inside the planes, so only an
    // occluder can cull this box.
    for (auto& c : corners) c[0] = 10;
    ASSERT_TRUE(camera.AddOccluder(&none));
    EXPECT_FALSE(camera.IsSphereCulled(sphere));
    // One occluder that hides is enough, even behind another that does not.
    ASSERT_TRUE(camera.AddOccluder(&all));
    EXPECT_TRUE(camera.IsSphereCulled(sphere));
    EXPECT_TRUE(camera.IsBoxCulled(corners));
    uint8_t marks[16] = {};
    EXPECT_TRUE(camera.TestClipPlanes(sphere, marks));
    // Culling by an occluder comes with planes possibly switched off, so the marks are undone here
    // as well.
    camera.ActivateClipPlanes(marks);

    camera.ClearOccluders();
    // The same occluder fills all 200 places: repeated entries are not merged and each counts
    // towards the limit.
    for (int i = 0; i < HvCamera::kMaxOccluders; ++i) ASSERT_TRUE(camera.AddOccluder(&none));
    EXPECT_FALSE(camera.AddOccluder(&all));
    // The second refusal is there for the log check below, which expects a single message from
    // both.
    EXPECT_FALSE(camera.AddOccluder(&all));
    EXPECT_EQ(camera.occluderCount, 200u);
    EXPECT_FALSE(camera.IsSphereCulled(sphere)); // the refused occluder is not consulted
    const std::string& text = LogCapture::Text();
    const size_t first = text.find("holds 200 occluders");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("holds 200 occluders", first + 1), std::string::npos); // logged once per view
    EXPECT_FALSE(camera.AddOccluder(nullptr));
}

TEST(HvCamera, ProjectPointMapsToTheViewportAndClampsDepth)
{
    HvCamera camera;
    Ready(camera);
    // The expected values divide by the forward distance times k. A point 10 to the side at
    // distance 10 moves 320 / k, about 319.7 pixels; upward it is subtracted, because screen y
    // grows downwards. Depth follows 1 + 1 / (distance * k), so points ahead clamp to 1 and
    // distance -10 gives about 0.9001.
    const float k = 1000.0f / 999.0f;
    struct Case {
        HvVector3 p;
        float x, y, z;
    } cases[] = {
        {{10, 0, 0}, 320, 240, 1.0f},
        {{500, 0, 0}, 320, 240, 1.0f},
        {{10, 10, 0}, 320, 240 - 240 / k, 1.0f},
        {{10, 0, 10}, 320 + 320 / k, 240, 1.0f},
        {{-10, 0, 0}, 320, 240, 1.0f - 1.0f / (10 * k)}, // behind: a smaller depth
    };
    for (const Case& c : cases) {
        const float p[3] = {c.p.x, c.p.y, c.p.z};
        float out[4];
        camera.ProjectPoint(p, out);
        EXPECT_NEAR(out[0], c.x, 1e-3f);
        EXPECT_NEAR(out[1], c.y, 1e-3f);
        EXPECT_NEAR(out[2], c.z, 1e-5f);
        EXPECT_FLOAT_EQ(out[3], 1.0f);
    }
    // A point just behind the eye drives the depth below 0: clamped.
    const float close[3] = {-0.0001f, 0, 0};
    float out[4];
    // The same depth form gives 1 - 1 / (0.0001 * k), about -9989, before the clamp.
    camera.ProjectPoint(close, out);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
}

TEST(HvCamera, QueueNodeTakesMatrixModesZeroAndOneAndEndDrawDrawsThem)
{
    HvDrawList queue;
    HvCamera camera;
    camera.renderQueue = &queue;
    Ready(camera);
    QueuedNode node;
    struct Case {
        int32_t mode;
        bool queued;
    } cases[] = {{0, true}, {1, true}, {2, false}, {-1, false}};
    camera.BeginDraw();
    for (const Case& c : cases) {
        node.matrixMode = c.mode;
        // The counter carries the mode, offset by 10 so that -1 becomes 9 and does not wrap as
        // unsigned. The drawn list of 10 and 11 then names exactly the accepted modes.
        EXPECT_EQ(camera.QueueNode(&node, &node, uint32_t(c.mode + 10)), c.queued) << c.mode;
    }
    EXPECT_FALSE(camera.QueueNode(&node, nullptr, 0));
    EXPECT_EQ(queue.used, 2);
    // Draws in the order of queueing and empties the queue, so the next view starts from nothing.
    camera.EndDraw();
    EXPECT_EQ(node.drawn, (std::vector<int32_t>{10, 11}));
    EXPECT_EQ(queue.used, 0);
    camera.renderQueue = nullptr;
    // Back to a mode that was accepted above, so the missing queue is the only reason left for the
    // refusal.
    node.matrixMode = 0;
    EXPECT_FALSE(camera.QueueNode(&node, &node, 0));
}

TEST(HvCamera, LightStackSwitchesLightsInTheDeviceLightManager)
{
    TestDevice device;
    HvLightMgr& lights = *device.LightMgr();
    // The manager gets its device before any light is pushed, as pushing a light also claims one
    // of its slots.
    lights.SetDevice(device.d3d, device.device);
    HvCamera camera;
    HvLight a, b;
    a.lightType = 2;
    b.lightType = 2;
    camera.PushState(&a);
    camera.PushState(&b);
    EXPECT_EQ(camera.LightStackCount(), 2);
    EXPECT_EQ(camera.LightStackAt(1), &b);
    // An index equal to the count is past the top and yields null.
    EXPECT_EQ(camera.LightStackAt(2), nullptr);
    EXPECT_TRUE(lights.SlotUsed(0));
    EXPECT_TRUE(lights.SlotUsed(1));
    // Popping returns the light pushed last and frees its slot, while the other light keeps slot
    // 0. On an empty stack the result is null and the count stays 0.
    EXPECT_EQ(camera.PopState(), &b);
    EXPECT_FALSE(lights.SlotUsed(1));
    EXPECT_EQ(camera.PopState(), &a);
    EXPECT_FALSE(lights.SlotUsed(0));
    EXPECT_EQ(camera.PopState(), nullptr);
    EXPECT_EQ(camera.LightStackCount(), 0);
    // The draw list's kind switch raises the change counter.
    const uint32_t before = a.updateCount;
    camera.SetLightKind(&a, 3);
    EXPECT_EQ(camera.LightKind(&a), 3);
    EXPECT_EQ(a.updateCount, before + 1);
}

namespace {

// A fresh camera's bytes: the transform node's part (scene object, graph
// node with an empty render-state set, transform), then the camera's own.
Bytes CameraBytes(uint32_t projection, float fov, uint32_t streamValue)
{
    Bytes b;
    b.str("version").u32(2).str("eye").u32(0);          // scene object
    b.u8(0).u8(1).u8(0);                                  // sorted, cullTest, hidden
    b.str("version").u32(2).str("").u32(14).u32(0);       // empty render-state set
    for (int i = 0; i < 8; ++i) b.f32(0);                 // local and world spheres
    b.u32(0).f32(0).f32(0).f32(0);                        // matrix mode, position
    for (float v : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}) b.f32(v);
    b.f32(1);                                             // scale
    // Entries 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix, which makes this the identity.
    for (int i = 0; i < 16; ++i) b.f32(i % 5 == 0 ? 1.f : 0.f);
    b.u8(0).u32(projection);                              // camera: sorted byte, projection
    b.f32(0).f32(0).f32(1);                               // localUp
    b.f32(0).f32(1).f32(0);                               // localDirection
    b.f32(fov).f32(2.0f).f32(0.5f).f32(250.0f);           // fov, aspect, near, far
    // Stored as min x, max x, min y, max y, the order that ExpectRect takes.
    b.f32(10).f32(330).f32(20).f32(260);                  // viewport
    b.u32(streamValue);
    return b;
}

} // namespace

TEST(HvCamera, StreamFormMatchesAHandBuiltCamera)
{
    TestDevice device; // the render-state set reads through the published device
    // The four bytes of the last value all differ, so a swapped byte order cannot pass.
    const Bytes fixture = CameraBytes(1, 12.0f, 0xA1B2C3D4u);
    std::istringstream in(fixture.data);
    HvCamera camera;
    ASSERT_TRUE(camera.Read(in));
    EXPECT_STREQ(camera.name.CStr(), "eye");
    EXPECT_EQ(camera.projectionType, 1u);
    ExpectVec(camera.localUp, 0, 0, 1);
    ExpectVec(camera.localDirection, 0, 1, 0);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 12.0f);
    EXPECT_FLOAT_EQ(camera.aspect, 2.0f);
    EXPECT_FLOAT_EQ(camera.nearZ, 0.5f);
    EXPECT_FLOAT_EQ(camera.farZ, 250.0f);
    ExpectRect(camera.viewport, 10, 330, 20, 260);
    EXPECT_EQ(camera.streamValue, 0xA1B2C3D4u);

    std::ostringstream out;
    // Writing back must give the same bytes, which also covers the fields that are not compared
    // one by one above.
    ASSERT_TRUE(camera.Write(out));
    EXPECT_EQ(out.str(), fixture.data);
}

TEST(HvCamera, ShortStreamLeavesTheCameraAsItWas)
{
    TestDevice device;
    const Bytes fixture = CameraBytes(1, 12.0f, 7);
    // The camera's own part is 65 bytes. Cutting 60 leaves its sorted byte and the projection, so
    // a value of 1 was available and must still not reach the camera. Cutting 1 or 4 damages only
    // the last value, and 20 bytes end long before the camera's part.
    for (size_t cut : {fixture.data.size() - 1, fixture.data.size() - 4, fixture.data.size() - 60, size_t(20)}) {
        std::istringstream in(fixture.data.substr(0, cut));
        HvCamera camera;
        EXPECT_FALSE(camera.Read(in)) << cut;
        EXPECT_EQ(camera.projectionType, 0u);
        EXPECT_FLOAT_EQ(camera.fieldOfView, kPi * 0.25f);
        ExpectRect(camera.viewport, 0, 640, 0, 480);
        EXPECT_EQ(camera.streamValue, 0u);
    }
}

TEST(HvCamera, CopyTakesTheFrameAndPlanesAsItsOwn)
{
    HvCamera source;
    source.name = "main";
    source.localPosition = HvVector3(3, 4, 5);
    source.streamValue = 9;
    // Updates after the position is set, so the source's planes belong to the eye at (3, 4, 5).
    Ready(source, kPi / 3, 2.0f);
    HvCamera copy;
    copy.CopyFrom(source);
    EXPECT_STREQ(copy.name.CStr(), "main");
    EXPECT_FLOAT_EQ(copy.localPosition.y, 4.0f);
    EXPECT_FLOAT_EQ(copy.fieldOfView, kPi / 3);
    EXPECT_EQ(copy.streamValue, 9u);
    // The copy is never updated itself, so this works only with copied planes: the eye is 1 before
    // the near plane, more than the radius of 0.1.
    const float sphere[4] = {3, 4, 5, 0.1f}; // at the eye: before the near plane
    EXPECT_TRUE(copy.IsSphereCulled(sphere));
    // The planes are the copy's own: moving the source leaves them.
    source.localPosition = HvVector3(-100, 0, 0);
    source.UpdateTransform();
    EXPECT_NE(copy.planes[4].d, source.planes[4].d);
}
