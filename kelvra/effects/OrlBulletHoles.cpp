/*
 * Builds the quads once and afterwards moves them about: Place hangs a slot's quad under the hit
 * node, rewrites its texture coordinates when the cell differs, and turns it to the normal.
 * Prepare has to run before Place can succeed. Detach, Drop and TakeOff share one counting rule:
 * Detach gives back the parent's reference and deletes nothing, and its callers decide whether the
 * quad goes.
 */
#include "effects/OrlBulletHoles.h"

#include <cmath>

#include "foundation/HvMatrix3.h"
#include "foundation/HvQuaternion.h"
#include "render/device/HvRenderDevice.h"
#include "render/images/HvImageInfo.h"
#include "render/states/HvRenderStateSet.h"
#include "render/surfaces/HvSurface.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvNode.h"

namespace {

bool Finite(const HvVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Drops the reference the quad's parent held and takes it off the parent.
void Detach(HvGeometryNode* quad)
{
    // A quad with no parent has no parent's reference to give back, so detaching twice leaves the
    // count right.
    if (!quad || !quad->parent) return;
    if (HvNode* group = HvNode::AsGroup(quad->parent)) group->RemoveChild(quad);
    quad->parent = nullptr;
    --quad->refCount;
}

void Drop(HvGeometryNode* quad)
{
    if (!quad) return;
    // The parent's reference goes first, then the ring's: a placed quad goes from 2 to 1 here and
    // to 0 below, where it is deleted.
    Detach(quad);
    if (--quad->refCount <= 0) delete quad;
}

} // namespace

bool OrlBulletHoles::CellOf(uint32_t s, float& u, float& v)
{
    // A cell is half the atlas each way, so u and v are its corner, 0 or 0.5. On false they are
    // left as they were.
    switch (s) {
    case 0: case 1: case 2: case 5: case 11: u = 0.0f, v = 0.0f; return true;
    case 3: u = 0.5f, v = 0.0f; return true;
    case 4: case 12: case 13: u = 0.0f, v = 0.5f; return true;
    case 18: case 19: case 22: u = 0.5f, v = 0.5f; return true;
    default: return false;
    }
}

void OrlBulletHoles::MakeTemplate(HvGeometryNode& g)
{
    g.name = HvString("bullethole");
    // This is the ring's reference, because Prepare puts the template itself in slot 0.
    ++g.refCount;
    const float h = kHalfSize;
    const float pos[4][2] = {{-h, -h}, {h, -h}, {-h, h}, {h, h}};
    g.positions.SetSizeNoCopy(4);
    auto* part = new HvMeshPart;
    part->texSetCount = 1;
    part->SetVertexCount(4);
    for (int k = 0; k < 4; ++k) {
        g.positions[k] = HvVector3(pos[k][0], pos[k][1], 0.0f);
        part->Vertex(k).positionIndex = uint32_t(k);
        part->Vertex(k).normal = HvVector3(0.0f, 0.0f, 1.0f);
        part->Vertex(k).colour = HvVertexColour{0.5f, 0.5f, 0.5f, 1.0f};
    }
    part->SetFaceCount(2);
    // Both triangles run counter-clockwise seen from +z, which agrees with the vertex normals.
    const uint32_t faces[2][3] = {{0, 1, 2}, {1, 3, 2}};
    for (int f = 0; f < 2; ++f)
        for (int c = 0; c < 3; ++c) part->Faces()[f].corner[c] = faces[f][c];
    g.AddPart(part);
    SetCell(g, 0.0f, 0.0f);
    if (HvRenderDevice* device = HvRenderDevice::Get(); device && g.stateSet) {
        HvSurfaceMgr* surfaces = device->GetSurfaceMgr();
        if (HvSurface* s = surfaces ? surfaces->AcquireSurface(HvString("bulletholes.hvb"), 2, 1) : nullptr) {
            g.stateSet->AddState(device->GetState9(s, 4, 3, 1));
            const HvImageInfo info = HvImageInfo::Of(*s);
            if (s->fullAlpha || s->oneBitAlpha) {
                g.stateSet->AddState(device->GetState0(0, info.SourceBlend(), info.DestinationBlend()));
                g.stateSet->AddState(device->GetState11(1, 3, 0, 0, 0));
            }
            surfaces->ReleaseSurface(s); // the state holds its own reference
        }
        g.stateSet->AddState(device->GetState10(1, HvColor::White, 1.0f));
        g.stateSet->AddState(device->GetState6(0));
    }
    g.SetSorted(1, 1);
    g.ComputeAllFacePlanes();
    g.UpdateBounds();
    g.Prepare();
}

void OrlBulletHoles::SetCell(HvGeometryNode& g, float u, float v)
{
    // v grows downwards, so the two lower corners take v + 0.5. For cell (0.5, 0), vertex 0 gets
    // (0.5, 0.5) and vertex 3 gets (1, 0).
    const float uv[4][2] = {{u, v + 0.5f}, {u + 0.5f, v + 0.5f}, {u, v}, {u + 0.5f, v}};
    for (HvMeshPart* p : g.parts) {
        for (int32_t k = 0; k < p->VertexCount() && k < 4; ++k) p->Vertex(k).uv[0] = {uv[k][0], uv[k][1]};
        p->deviceDirty = 1;
    }
    g.deviceDirty = 1;
}

void OrlBulletHoles::Prepare()
{
    if (slots_.Count() > 0) return;
    auto* tmpl = new HvGeometryNode;
    MakeTemplate(*tmpl);
    slots_.SetSize(kSlots);
    slots_[0] = BulletHoleSlot{0, 0.0f, 0.0f, tmpl};
    for (int32_t i = 1; i < slots_.Count(); ++i) {
        HvGeometryNode* copy = tmpl->Clone();
        if (copy) {
            copy->name = tmpl->name;
            copy->refCount = 1; // the ring's, whatever the copy took over
        }
        slots_[i] = BulletHoleSlot{0, 0.0f, 0.0f, copy};
    }
    cursor_ = 0;
}

void OrlBulletHoles::Reset(bool full)
{
    cursor_ = 0;
    for (int32_t i = 0; i < slots_.Count(); ++i) {
        if (full) {
            Drop(slots_[i].node);
            slots_[i].node = nullptr;
        } else {
            // The quad stays in its slot with its texture cell, so the slot's u and v still
            // describe it and a later Place can skip SetCell.
            Detach(slots_[i].node);
        }
    }
    if (full) slots_.SetSize(0);
}

void OrlBulletHoles::TakeOff(HvGeometryNode* quad)
{
    if (!quad || !quad->parent) return;
    Detach(quad);
    // A quad in the ring still has the ring's reference (2 down to 1) and survives this.
    if (quad->refCount <= 0) delete quad;
}

int32_t OrlBulletHoles::SlotOf(const HvGeometryNode* node) const
{
    // The test of node makes a null query answer -1 rather than match a slot that has no quad.
    for (int32_t i = 0; node && i < slots_.Count(); ++i)
        if (slots_[i].node == node) return i;
    return -1;
}

bool OrlBulletHoles::Place(const HvVector3& point, const HvVector3& normal, uint32_t surface, HvNode* node,
                           int32_t maximum)
{
    // The slots in use; none before the ring is filled or with no maximum.
    const int32_t inUse = maximum < slots_.Count() ? maximum : slots_.Count();
    if (inUse <= 0 || !node || !Finite(point) || !Finite(normal)) return false;
    float u = 0.0f, v = 0.0f;
    if (!CellOf(surface, u, v)) return false;
    if (cursor_ < 0 || cursor_ >= inUse) cursor_ = 0; // the maximum went down since
    BulletHoleSlot& slot = slots_[cursor_];
    HvGeometryNode* quad = slot.node;
    if (!quad) return false;
    slot.surface = int32_t(surface);
    // The slots start at (0, 0), the cell the template was made with, so a first hole of that cell
    // needs no rewrite.
    if (std::fabs(slot.u - u) > 1e-6f || std::fabs(slot.v - v) > 1e-6f) {
        SetCell(*quad, u, v);
        slot.u = u;
        slot.v = v;
    }
    HvQuaternion q;
    q.FromTwoVectors(HvVector3(0.0f, 0.0f, 1.0f), normal);
    // A quad already under this node keeps its one parent reference and is just moved. Otherwise
    // the old parent's reference is returned before the new one is counted.
    if (quad->parent != node) {
        Detach(quad);
        node->AddChild(quad);
        ++quad->refCount;
    }
    // The lift keeps the quad from lying in the plane of the surface it marks. It is 0.02 for a
    // normal of unit length and scales with the normal.
    quad->localPosition = point + normal * kLift;
    HvMatrix3 m;
    m.FromQuaternion(q);
    m.Transpose();
    quad->localRotation = m;
    // The quad's own transform comes first, so that the node's bounds take in its new place.
    quad->UpdateTransform();
    node->ComputeWorldBounds();
    // With 50 slots in use, 49 is followed by 0. The failed returns above do not get here, so they
    // use up no slot.
    cursor_ = (cursor_ + 1) % inUse;
    return true;
}
