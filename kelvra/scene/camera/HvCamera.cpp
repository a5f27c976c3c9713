/*
 * Turns a scene node's world transform into what a view needs: an orthonormal frame, view,
 * projection and clip matrices, and six planes with inward normals. UpdateTransform leads to
 * Rebuild, which derives all of this, so it has to run after a change to the transform, lens or
 * viewport and before Apply, the culling tests or ProjectPoint use the results. Culling shares the
 * planes, their active flags and the occluder list, and a tree walk can switch planes off and on
 * again as it descends and returns. A frame's nodes go into a draw list between BeginDraw and
 * EndDraw, while lights are switched through a stack. Read and Write stream the source values, not
 * the derived ones.
 */
#include "scene/camera/HvCamera.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

#include "foundation/HvLog.h"
#include "foundation/HvMathStream.h"
#include "foundation/HvStreamIO.h"
#include "scene/lights/HvLight.h"
#include "scene/lights/HvLightMgr.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSlots.h"
#include "scene/camera/HvOccluder.h"

namespace {

// Works on its own copy, so a member or a temporary can be passed without being changed.
HvVector3 Normalized(HvVector3 v)
{
    v.Normalize();
    return v;
}

// The plane through point with normal n, n turned to face inside.
HvPlane PlaneFacing(HvVector3 n, const HvVector3& point, const HvVector3& inside)
{
    n.Normalize();
    // The cross products in BuildPlanes can point either way, depending on the edge they start
    // from. Flipping by the sign against an inward direction gives all four side planes positive
    // distances inside the view, which the culling tests rely on.
    if (n.Dot(inside) < 0.0f) n = -n;
    HvPlane plane;
    plane.FromNormalAndPoint(n, point);
    return plane;
}

// Takes n as it is, with no flip, so the caller must pass a normal that already points into the
// view.
HvPlane PlaneThrough(const HvVector3& n, const HvVector3& point)
{
    HvPlane plane;
    plane.FromNormalAndPoint(n, point);
    return plane;
}

// Rows side, up, forward with their translations, column-vector form.
void FrameMatrix(float m[16], const HvVector3& s, const HvVector3& u, const HvVector3& f, const HvVector3& p)
{
    const HvVector3 rows[3] = {s, u, f};
    for (int r = 0; r < 3; ++r) {
        m[4 * r + 0] = rows[r].x;
        m[4 * r + 1] = rows[r].y;
        m[4 * r + 2] = rows[r].z;
        // The translation moves p to the origin of the frame. With forward (1,0,0) and p (5,0,0)
        // the entry is -5, so the point (8,0,0) gets depth 8 - 5 = 3.
        m[4 * r + 3] = -rows[r].Dot(p);
    }
    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
}

// out = a × b, row-major 4x4.
void Multiply(float out[16], const float a[16], const float b[16])
{
    // The product is gathered in a local array so that out may be the same array as a or b.
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a[4 * i + k] * b[4 * k + j];
            r[4 * i + j] = s;
        }
    std::copy(r, r + 16, out);
}

// Copies element for element without transposing, so the caller's matrix must already have the
// layout the device expects.
D3DMATRIX ToD3D(const float m[16])
{
    D3DMATRIX d;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) d.m[r][c] = m[4 * r + c];
    return d;
}

// Treats p as a point with an implied fourth coordinate of 1, which is why the last element of the
// row is added unscaled.
float RowDot(const float m[16], int row, const float p[3])
{
    return m[4 * row] * p[0] + m[4 * row + 1] * p[1] + m[4 * row + 2] * p[2] + m[4 * row + 3];
}

} // namespace

// Starts on the global draw list, so cameras share one queue unless renderQueue is set to another.
// The planes are placeholders until the first Rebuild.
HvCamera::HvCamera() : renderQueue(&HvDrawList::Global())
{
    typeId = kTypeId;
    for (HvPlane& p : planes) p = HvPlane(0, 0, 1, 0);
    std::fill(std::begin(planeActive), std::end(planeActive), uint8_t(1));
}

HvCamera::~HvCamera() = default;

// Copies the derived matrices and planes along with their sources, so the copy can be used without
// a Rebuild. The occluder and light entries refer to the same objects as the source's, and no
// light is switched. A field added to the class needs its own line here.
void HvCamera::CopyFrom(const HvCamera& o)
{
    if (this == &o) return;
    HvTransformNode::operator=(o);
    renderQueue = o.renderQueue;
    projectionType = o.projectionType;
    localUp = o.localUp;
    worldUp = o.worldUp;
    localDirection = o.localDirection;
    target = o.target;
    lookAt = o.lookAt;
    forward = o.forward;
    up = o.up;
    side = o.side;
    fieldOfView = o.fieldOfView;
    aspect = o.aspect;
    zoom = o.zoom;
    left = o.left;
    right = o.right;
    top = o.top;
    bottom = o.bottom;
    nearZ = o.nearZ;
    farZ = o.farZ;
    viewport = o.viewport;
    projectionDistance = o.projectionDistance;
    std::copy(std::begin(o.viewMatrix), std::end(o.viewMatrix), viewMatrix);
    std::copy(std::begin(o.projectionMatrix), std::end(o.projectionMatrix), projectionMatrix);
    std::copy(std::begin(o.cameraMatrix), std::end(o.cameraMatrix), cameraMatrix);
    std::copy(std::begin(o.clipMatrix), std::end(o.clipMatrix), clipMatrix);
    halfWidth = o.halfWidth;
    halfHeight = o.halfHeight;
    centreX = o.centreX;
    centreY = o.centreY;
    planeCount = o.planeCount;
    std::copy(std::begin(o.planes), std::end(o.planes), planes);
    activePlaneCount = o.activePlaneCount;
    std::copy(std::begin(o.planeActive), std::end(o.planeActive), planeActive);
    std::copy(std::begin(o.occluders), std::end(o.occluders), occluders);
    occluderCount = o.occluderCount;
    streamValue = o.streamValue;
    lightStack = o.lightStack;
}

void HvCamera::UpdateTransform()
{
    HvTransformNode::UpdateTransform();
    Rebuild();
}

void HvCamera::Rebuild()
{
    const HvVector3& p = worldPosition;
    HvVector3 turned;
    HvMatrix3::Transform(turned, worldRotation, localDirection);
    // The scale moves target along the view direction, but a positive scale drops out of forward
    // when the difference is normalised.
    target = p + turned * worldScale;
    HvMatrix3::Transform(worldUp, worldRotation, localUp);

    forward = Normalized(target - p);
    // Removes the part of worldUp that lies along forward, leaving up at a right angle to it.
    // localUp must not be parallel to localDirection, or nothing is left to normalise.
    up = Normalized(worldUp - forward * forward.Dot(worldUp));
    lookAt = p + forward;
    forward.Normalize();
    side = Normalized(forward.Cross(up));

    float V[16];
    FrameMatrix(V, side, up, forward, p);
    // V is in column-vector form, while Direct3D multiplies row vectors, so the view matrix is its
    // transpose, with the translation in elements 12 to 14. cameraMatrix and clipMatrix keep the
    // column-vector form.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) viewMatrix[4 * c + r] = V[4 * r + c];

    float P1[16] = {};
    std::fill(std::begin(projectionMatrix), std::end(projectionMatrix), 0.0f);
    if (projectionType == 0) {
        // fieldOfView is the full horizontal angle in radians and the window lies at distance 1.
        // At 90 degrees t is 1, so with an aspect of 4/3 top is 0.75, and the two scales below
        // become 1 and about 1.33.
        const float t = std::tan(fieldOfView / 2.0f);
        right = t;
        left = -t;
        top = t / aspect;
        bottom = -top;
        projectionDistance = 1.0f;
        const float w = right - left;
        const float h = top - bottom;
        P1[0] = 2.0f * projectionDistance / w;
        P1[5] = 2.0f * projectionDistance / h;
        P1[10] = farZ / (farZ - 1.0f);
        P1[14] = farZ / (farZ - 1.0f);
        P1[11] = 1.0f;
        projectionMatrix[0] = 2.0f * projectionDistance / w;
        projectionMatrix[5] = 2.0f * projectionDistance / h;
        projectionMatrix[10] = farZ / (farZ - nearZ);
        projectionMatrix[11] = 1.0f;
        // Together with element 10 this maps nearZ to depth 0 and farZ to depth 1 after the divide
        // by w. For 1 and 101 the scale is 1.01: z = 1 gives 1.01 - 1.01 = 0, and z = 101 gives
        // (102.01 - 1.01) / 101 = 1.
        projectionMatrix[14] = -projectionMatrix[10] * nearZ;
    } else {
        // In this mode fieldOfView is a width in world units, not an angle: 20 with an aspect of 2
        // gives right = 10 and top = 5.
        right = fieldOfView / 2.0f;
        left = -right;
        top = right / aspect;
        bottom = -top;
        projectionDistance = 1.0f;
        P1[0] = 1.0f / right;
        P1[5] = 1.0f / top;
        P1[10] = -2.0f / (farZ - 1.0f);
        P1[14] = (farZ + 1.0f) / (farZ - nearZ);
        P1[15] = 1.0f;
        projectionMatrix[0] = 1.0f / right;
        projectionMatrix[5] = 1.0f / top;
        projectionMatrix[10] = -2.0f / (farZ - nearZ);
        projectionMatrix[14] = (nearZ + farZ) / (farZ - nearZ);
        projectionMatrix[15] = 1.0f;
    }
    // The view is applied first and P1 second. ProjectPoint reads the rows of this product, not
    // projectionMatrix.
    Multiply(clipMatrix, P1, V);

    halfWidth = (viewport.maxX - viewport.minX) / 2.0f;
    halfHeight = (viewport.maxY - viewport.minY) / 2.0f;
    centreX = viewport.minX + halfWidth;
    centreY = viewport.minY + halfHeight;

    // Has to follow the frame and the window edges, since the planes are built from lookAt, side,
    // up and left to bottom.
    BuildPlanes();
    FrameMatrix(cameraMatrix, Normalized(forward.Cross(up)), up, forward, p);
}

void HvCamera::BuildPlanes()
{
    const HvVector3& p = worldPosition;
    if (projectionType == 0) {
        // left is negative, so e0 lies on the positive side axis. These four points are the
        // middles of the window's edges, and each plane runs through the eye and one edge.
        const HvVector3 e0 = lookAt - side * left;
        const HvVector3 e1 = lookAt - side * right;
        const HvVector3 e2 = lookAt + up * top;
        const HvVector3 e3 = lookAt + up * bottom;
        planes[0] = PlaneFacing((e0 - p).Cross(up), p, forward);
        planes[1] = PlaneFacing((e1 - p).Cross(up), p, forward);
        planes[2] = PlaneFacing((e2 - p).Cross(side), p, forward);
        planes[3] = PlaneFacing((e3 - p).Cross(side), p, forward);
    } else {
        // Without perspective the side planes are parallel to forward, so each passes through its
        // window edge rather than the eye, and its inward normal is known in advance.
        planes[0] = PlaneThrough(-side, lookAt - side * left);
        planes[1] = PlaneThrough(side, lookAt - side * right);
        planes[2] = PlaneThrough(-up, lookAt + up * top);
        planes[3] = PlaneThrough(up, lookAt + up * bottom);
    }
    planes[4] = PlaneThrough(forward, p + forward * nearZ);
    planes[5] = PlaneThrough(-forward, p + forward * farZ);
}

// Sends the stored matrices as they are, so UpdateTransform must have run since the last change.
// Without a device it does nothing.
void HvCamera::Apply()
{
    HvRenderDevice* device = HvRenderDevice::Get();
    if (!device) return;
    device->SetViewMatrix(ToD3D(viewMatrix));
    device->SetProjectionMatrix(ToD3D(projectionMatrix));
    if (HvDeviceContext* context = device->Context()) context->cameraMatrix = ToD3D(cameraMatrix);
    // Passes the address of each x as the start of three floats, which relies on x, y and z lying
    // next to each other in HvVector3.
    device->SetCameraFrame(&worldPosition.x, &lookAt.x, &forward.x, &up.x, left, right, top, bottom, nearZ, farZ,
                           viewport);
    // Every view starts from the default states on the device: a node made
    // since the last draw returns the state record to the defaults without a
    // device call, so a state left by the last pass (the foliage's depth
    // writes off) would otherwise stay while the record says default, and the
    // next frame's walls would leave no depth behind them.
    HvRenderStateSlots::Current().ResetAndApplyAll();
}

// Returns true if the sphere is out of view. Planes it lies wholly inside are switched off, so
// that whatever the sphere encloses skips them. With radius 2, a distance of -2 culls, 1 leaves
// the plane active and 5 switches it off. The marks in deactivated are added to, not cleared
// first, and planes may already be off when true is returned, so ActivateClipPlanes has to follow
// in either case.
bool HvCamera::TestClipPlanes(const float sphere[4], uint8_t deactivated[kMaxPlanes])
{
    const HvVector3 centre(sphere[0], sphere[1], sphere[2]);
    const float radius = sphere[3];
    const int32_t count = int32_t(std::min<uint32_t>(planeCount, kMaxPlanes));
    for (int32_t i = count - 1; i >= 0; --i) {
        if (!planeActive[i]) continue;
        const float d = planes[i].SignedDistance(centre);
        if (d <= -radius) return true;
        if (d >= radius) {
            planeActive[i] = 0;
            --activePlaneCount;
            deactivated[i] = 1;
        }
    }
    for (uint32_t k = 0; k < occluderCount; ++k)
        if (occluders[k]->OccludesSphere(centre.x, centre.y, centre.z, radius)) return true;
    return false;
}

// Undoes one TestClipPlanes call from its marks and clears them, so the array can be used again.
// The inner check keeps activePlaneCount from being raised twice for one plane.
void HvCamera::ActivateClipPlanes(uint8_t deactivated[kMaxPlanes])
{
    for (int32_t i = 0; i < kMaxPlanes; ++i) {
        if (!deactivated[i]) continue;
        deactivated[i] = 0;
        if (!planeActive[i]) {
            planeActive[i] = 1;
            ++activePlaneCount;
        }
    }
}

// The same test as TestClipPlanes, but it leaves the active flags alone and needs no matching call
// afterwards.
bool HvCamera::IsSphereCulled(const float sphere[4]) const
{
    const HvVector3 centre(sphere[0], sphere[1], sphere[2]);
    const int32_t count = int32_t(std::min<uint32_t>(planeCount, kMaxPlanes));
    for (int32_t i = count - 1; i >= 0; --i)
        if (planeActive[i] && planes[i].SignedDistance(centre) <= -sphere[3]) return true;
    for (uint32_t k = 0; k < occluderCount; ++k)
        if (occluders[k]->OccludesSphere(centre.x, centre.y, centre.z, sphere[3])) return true;
    return false;
}

bool HvCamera::IsBoxCulled(const float corners[8][3]) const
{
    HvVector3 box[8];
    for (int k = 0; k < 8; ++k) box[k] = HvVector3(corners[k][0], corners[k][1], corners[k][2]);
    const int32_t count = int32_t(std::min<uint32_t>(planeCount, kMaxPlanes));
    for (int32_t i = count - 1; i >= 0; --i) {
        if (!planeActive[i]) continue;
        bool allBehind = true;
        // A box is culled when all eight corners are behind one and the same plane. One whose
        // corners are split between the outsides of two planes is kept, so a box out of view can
        // pass, but one that reaches into view is not dropped by the planes.
        for (int k = 0; k < 8 && allBehind; ++k) allBehind = planes[i].SignedDistance(box[k]) < 0.0f;
        if (allBehind) return true;
    }
    for (uint32_t k = 0; k < occluderCount; ++k)
        if (occluders[k]->OccludesBox(box)) return true;
    return false;
}

void HvCamera::ProjectPoint(const float point[3], float out[4]) const
{
    const float w = 1.0f / RowDot(clipMatrix, 3, point);
    out[0] = RowDot(clipMatrix, 0, point) * w * halfWidth + centreX;
    // The sign turns because clip y grows upwards and screen y downwards: with halfHeight and
    // centreY both 240, a y of 1 after the divide lands on row 0.
    out[1] = -RowDot(clipMatrix, 1, point) * w * halfHeight + centreY;
    out[2] = std::clamp(RowDot(clipMatrix, 2, point) * w, 0.0f, 1.0f);
    out[3] = 1.0f;
}

HvLight* HvCamera::LightStackAt(int32_t index) const
{
    return index >= 0 && index < lightStack.Count() ? lightStack[index] : nullptr;
}

// A null light still takes an entry, so pushes and pops stay paired, though nothing is switched.
// If the append fails, the light is not switched on either, as no pop would switch it off.
void HvCamera::PushState(HvLight* light)
{
    if (lightStack.Append(light) < 0) return;
    HvRenderDevice* device = HvRenderDevice::Get();
    if (light && device && device->LightMgr()) device->LightMgr()->SetLight(light, true);
}

// Null means either an empty stack or a null entry that was pushed; LightStackAt and the stack's
// count tell them apart.
HvLight* HvCamera::PopState()
{
    const int32_t n = lightStack.Count();
    if (n == 0) return nullptr;
    HvLight* light = lightStack[n - 1];
    lightStack.SetSize(n - 1);
    HvRenderDevice* device = HvRenderDevice::Get();
    if (light && device && device->LightMgr()) device->LightMgr()->SetLight(light, false);
    return light;
}

void HvCamera::SetWorldMatrix(const float (&matrix)[16])
{
    if (HvRenderDevice* device = HvRenderDevice::Get()) device->SetWorldMatrix(ToD3D(matrix));
}

int32_t HvCamera::LightKind(const HvLight* light) const { return light ? int32_t(light->lightType) : -1; }

// updateCount is raised on each call with a light, even when the kind stays the same.
void HvCamera::SetLightKind(HvLight* light, int32_t kind)
{
    if (!light) return;
    light->lightType = uint32_t(kind);
    ++light->updateCount;
}

// Empties the queue before QueueNode fills it; EndDraw then flushes what was gathered, using this
// camera.
void HvCamera::BeginDraw()
{
    if (renderQueue) renderQueue->Clear();
}

void HvCamera::EndDraw()
{
    if (renderQueue) renderQueue->Flush(*this);
}

bool HvCamera::QueueNode(HvGraphNode* object, HvTransformNode* node, uint32_t extra)
{
    if (!renderQueue || !node) return false;
    // Nodes in any other matrix mode are refused, so the caller must handle a false result itself.
    if (node->matrixMode != 0 && node->matrixMode != 1) return false;
    return renderQueue->AddWithMatrix(*this, object, node->worldMatrix, int32_t(extra));
}

bool HvCamera::AddOccluder(HvOccluder* occluder)
{
    if (!occluder) return false;
    if (occluderCount >= uint32_t(kMaxOccluders)) {
        // Logs the overflow once until ClearOccluders resets the flag, instead of once for each
        // occluder refused.
        if (!occludersFullLogged_) {
            HvLog::Line("HvCamera: \"", name.CStr(), "\" holds ", kMaxOccluders,
                        " occluders; further occluders of this view are left out");
            occludersFullLogged_ = true;
        }
        return false;
    }
    occluders[occluderCount++] = occluder;
    return true;
}

void HvCamera::ClearOccluders()
{
    // The old entries stay in the array; occluderCount alone decides which ones the culling tests
    // visit.
    occluderCount = 0;
    occludersFullLogged_ = false;
}

namespace {

// Holds the camera's part of the stream until the whole record has been read.
struct CameraFields {
    uint8_t sorted = 0;
    uint32_t projectionType = 0;
    HvVector3 localUp;
    HvVector3 localDirection;
    float values[4] = {}; // fieldOfView, aspect, nearZ, farZ
    float viewport[4] = {};
    uint32_t streamValue = 0;
};

bool ReadCameraFields(std::istream& in, CameraFields& f)
{
    // The chain stops at the first failed read, and its order is the stream layout, so it must
    // match the order in Write.
    return ReadLE(in, f.sorted) && ReadLE(in, f.projectionType) && f.localUp.Read(in) && f.localDirection.Read(in) &&
           HvReadFloats(in, f.values, 4) && HvReadFloats(in, f.viewport, 4) && ReadLE(in, f.streamValue);
}

} // namespace

bool HvCamera::Read(std::istream& in)
{
    Header header;
    GraphFields graph;
    TransformFields transform;
    CameraFields camera;
    // All four parts are read into locals before anything is committed, so a short stream returns
    // false without reaching the assignments below. The matrices and planes are not rebuilt here,
    // so UpdateTransform is needed after a successful read.
    if (!ReadHeader(in, header) || !ReadGraphFields(in, graph) || !ReadTransformFields(in, transform) ||
        !ReadCameraFields(in, camera))
        return false;
    Commit(header);
    CommitGraphFields(graph);
    CommitTransformFields(transform);
    sorted = camera.sorted;
    projectionType = camera.projectionType;
    localUp = camera.localUp;
    localDirection = camera.localDirection;
    fieldOfView = camera.values[0];
    aspect = camera.values[1];
    nearZ = camera.values[2];
    farZ = camera.values[3];
    viewport = HvScreenRect(camera.viewport[0], camera.viewport[1], camera.viewport[2], camera.viewport[3]);
    streamValue = camera.streamValue;
    return true;
}

bool HvCamera::Write(std::ostream& out) const
{
    if (!HvTransformNode::Write(out)) return false;
    WriteLE(out, sorted);
    WriteLE(out, projectionType);
    localUp.Write(out);
    localDirection.Write(out);
    const float values[4] = {fieldOfView, aspect, nearZ, farZ};
    HvWriteFloats(out, values, 4);
    const float rect[4] = {viewport.minX, viewport.maxX, viewport.minY, viewport.maxY};
    HvWriteFloats(out, rect, 4);
    WriteLE(out, streamValue);
    // A stream keeps its failed state, so this one check also covers the writes above it.
    return static_cast<bool>(out);
}
