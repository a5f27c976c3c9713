#include "scene/nodes/HvLODNode.h"

#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>

#include "foundation/HvLog.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvStreamIO.h"
#include "scene/camera/HvCamera.h"
#include "scene/nodes/HvNodeRayQuery.h"

// ---------------------------------------------------------------- LOD

HvLODNode::HvLODNode() { typeId = kTypeId; }

bool HvLODNode::ReadLevels(std::istream& in)
{
    uint32_t n = 0;
    if (!ReadLE(in, n)) return false;
    if (!HvStreamHolds(in, n, 8)) {
        HvLog::Line("HvLODNode: ", n, " levels do not fit in the stream");
        in.setstate(std::ios::failbit);
        return false;
    }
    std::vector<float> lo(n), hi(n);
    for (float& f : lo)
        if (!ReadLE(in, f)) return false;
    for (float& f : hi)
        if (!ReadLE(in, f)) return false;
    levelMin = std::move(lo);
    levelMax = std::move(hi);
    return true;
}

void HvLODNode::WriteLevels(std::ostream& out) const
{
    WriteLE(out, uint32_t(levelMin.size()));
    for (float f : levelMin) WriteLE(out, f);
    for (size_t i = 0; i < levelMin.size(); ++i) WriteLE(out, i < levelMax.size() ? levelMax[i] : 0.0f);
}

bool HvLODNode::Read(std::istream& in) { return HvNode::Read(in) && ReadLevels(in); }

bool HvLODNode::Write(std::ostream& out) const
{
    if (!HvNode::Write(out)) return false;
    WriteLevels(out);
    return static_cast<bool>(out);
}

bool HvLODNode::ReadModelRecord(std::istream& in, int32_t count, int32_t extra)
{
    return HvNode::ReadModelRecord(in, count, extra) && ReadLevels(in);
}

uint32_t HvLODNode::ChooseLevel(const HvCamera& camera) const
{
    const float dist = (worldPosition - camera.worldPosition).Length();
    const float l = (camera.lookAt - camera.worldPosition).Length();
    const float window = camera.top - camera.bottom;
    // A node at the eye or an empty window has no screen size to compare.
    if (!(dist > 0.0f) || !(window != 0.0f)) return 0;
    const float v = 1.0f - (worldSphere.radius * l / dist) / window;
    uint32_t level = 0;
    for (size_t i = 0; i < levelMin.size() && i < levelMax.size(); ++i)
        if (levelMin[i] <= v && v < levelMax[i]) level = uint32_t(i);
    return level;
}

void HvLODNode::Render(HvCamera* camera, int32_t counter)
{
    if (hidden || !camera) return;
    currentLevel = ChooseLevel(*camera);
    const float sphere[4] = {worldSphere.centre.x, worldSphere.centre.y, worldSphere.centre.z, worldSphere.radius};
    if (!camera->TestClipPlanes(sphere, clipFlags)) {
        if (currentLevel < uint32_t(children.Count())) {
            HvTransformNode* c = children[int32_t(currentLevel)];
            if (c->sharedInstance) PlaceSharedInstance(*c);
            c->Render(camera, counter);
        } else {
            HvLog::Line("HvLODNode: level ", currentLevel, " has no child (", children.Count(), " children)");
        }
    }
    camera->ActivateClipPlanes(clipFlags);
}

void HvLODNode::QueryRay(const HvVector3& origin, const HvVector3& direction, HvNodeRayQuery& query)
{
    if (hidden || !HitTestRay(origin, direction)) return;
    if (query.triangleTest == 0) {
        query.AddHit(this, serialId);
        if (query.nearestOnly == 1) return;
    }
    if (children.Count() == 0 || query.Satisfied()) return;
    HvTransformNode* c = children[0];
    if (c->sharedInstance) PlaceSharedInstance(*c);
    c->QueryRay(origin, direction, query);
}

// ----------------------------------------------------------- billboard

bool HvBillboardNode::Read(std::istream& in) { return HvNode::Read(in) && ReadLE(in, facingMode); }

bool HvBillboardNode::Write(std::ostream& out) const
{
    if (!HvNode::Write(out)) return false;
    WriteLE(out, facingMode);
    return static_cast<bool>(out);
}

bool HvBillboardNode::ReadModelRecord(std::istream& in, int32_t count, int32_t extra)
{
    return HvNode::ReadModelRecord(in, count, extra) && ReadLE(in, facingMode);
}

void HvBillboardNode::ComputeWorldTransform()
{
    HvNode::ComputeWorldTransform();
    baseRotation = worldRotation;
}

namespace {

HvVector3 InBase(const HvVector3& v, const HvMatrix3& b)
{
    HvVector3 out;
    HvMatrix3::TransformTransposed(out, v, b);
    return out;
}

HvMatrix3 FromColumns(const HvVector3& x, const HvVector3& y, const HvVector3& z)
{
    return HvMatrix3{x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z};
}

} // namespace

HvMatrix3 HvBillboardNode::Facing(const HvVector3& cameraPosition, const HvVector3& first, const HvVector3& second,
                                  const HvVector3& third) const
{
    const HvMatrix3 identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float s = worldScale != 0.0f ? worldScale : 1.0f;
    if (facingMode == 0 || facingMode == 1) {
        HvVector3 d = InBase(cameraPosition - worldPosition, baseRotation) * (1.0f / s);
        if (facingMode == 0) {
            if (d.Length() > 1e-6f) d.Normalize();
            HvVector3 u(d.x, d.y, 0.0f);
            if (u.LengthSquared() == 0.0f) return identity;
            u.Normalize();
            const HvQuaternion q1 = HvQuaternionFromTwoVectors(HvVector3(1, 0, 0), u);
            const HvQuaternion q2 = HvQuaternionFromTwoVectors(u, d);
            HvMatrix3 r;
            r.FromQuaternion(q2 * q1);
            r.Transpose();
            return r;
        }
        const float len = std::sqrt(d.x * d.x + d.y * d.y);
        if (!(len > 0.0f)) return identity;
        const float e = d.x / len, g = d.y / len;
        // A turn about z: the identity facing −x, half a turn facing +x.
        return HvMatrix3{-e, g, 0, -g, -e, 0, 0, 0, 1};
    }
    if (facingMode == 2) {
        const HvVector3 a = -InBase(first, baseRotation);
        const HvVector3 b = InBase(second, baseRotation);
        const HvVector3 c = InBase(third, baseRotation);
        if (std::sqrt(c.y * c.y + b.y * b.y) > 1e-6f) return FromColumns(a.Cross(b), b, -a);
    }
    return identity;
}

void HvBillboardNode::Orient(const HvVector3& cameraPosition, const HvVector3& first, const HvVector3& second,
                             const HvVector3& third)
{
    OrientInputs now;
    now.camera = cameraPosition;
    now.first = first;
    now.second = second;
    now.third = third;
    now.position = worldPosition;
    now.base = baseRotation;
    now.scale = worldScale;
    now.mode = facingMode;
    if (!orientKnown_ || std::memcmp(&now, &orientInputs_, sizeof now) != 0) {
        const HvMatrix3 a = Facing(cameraPosition, first, second, third);
        HvMatrix3 r;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                float sum = 0.0f;
                for (int k = 0; k < 3; ++k) sum += baseRotation.m[row * 3 + k] * a.m[k * 3 + col];
                r.m[row * 3 + col] = sum;
            }
        orientInputs_ = now;
        orientedRotation_ = r;
        orientKnown_ = true;
    }
    worldRotation = orientedRotation_;
    for (HvTransformNode* c : children) c->UpdateWorld();
}

void HvBillboardNode::Render(HvCamera* camera, int32_t counter)
{
    if (!camera) return;
    Orient(camera->worldPosition, camera->forward, camera->up, camera->side);
    for (HvTransformNode* c : children) {
        if (c->sharedInstance) PlaceSharedInstance(*c);
        c->Render(camera, counter);
    }
}
