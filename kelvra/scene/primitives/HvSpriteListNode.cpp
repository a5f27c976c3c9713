/*
 * Turns sprite records into world-space triangles facing the current camera, one per sprite, and
 * draws, bounds, edits and streams them. Render refreshes the vertex buffer through
 * BuildFromDevice and BuildVertices, then CountSortAndCull either lets it draw at once or may
 * queue the node for RenderQueued; both paths end in Draw. Setters edit records and raise dirty
 * flags, while a new sprite count or a successful read drops the device data, so the next
 * unbatched Render builds it again. The helpers at the top read the camera from the published
 * device and keep a state set pushed for one scope.
 */
#include "scene/primitives/HvSpriteListNode.h"

#include <istream>
#include <ostream>

#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "scene/camera/HvCamera.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/device/HvRendererStateSets.h"

// ------------------------------------------------------- shared helpers

bool HvCurrentCameraAxes(HvVector3& forward, HvVector3& up)
{
    HvRenderDevice* device = HvRenderDevice::Get();
    const HvDeviceContext* c = device ? device->Context() : nullptr;
    // The axis pointers are tested besides the context because either may be null; on false the
    // outputs keep their old values.
    if (!c || !c->forward || !c->up) return false;
    forward = HvVector3(c->forward[0], c->forward[1], c->forward[2]);
    up = HvVector3(c->up[0], c->up[1], c->up[2]);
    return true;
}

bool HvCurrentViewWindow(float& left, float& right, float& top, float& bottom, float& nearZ)
{
    HvRenderDevice* device = HvRenderDevice::Get();
    const HvDeviceContext* c = device ? device->Context() : nullptr;
    if (!c) return false;
    left = c->left;
    right = c->right;
    top = c->top;
    bottom = c->bottom;
    nearZ = c->nearZ;
    return true;
}

HvCapturedStates::HvCapturedStates(HvRenderStateSet* set) : set_(set)
{
    HvStateSetBinding* sets = HvGraphNode::StateSetBinding();
    if (!sets || !set_) {
        // A null set_ tells the destructor that nothing was pushed, and makes Set() answer null.
        set_ = nullptr;
        return;
    }
    // The renderer's binding leaves the state inheritance to the sets
    // themselves; any other binding is asked.
    renderer_ = sets == &HvRendererStateSets::Instance();
    if (renderer_) {
        set_->Push();
        set_->Resolve();
    } else {
        sets->Push(set_);
        sets->Resolve(set_);
    }
}

HvCapturedStates::~HvCapturedStates()
{
    if (!set_) return;
    // The other binding is looked up afresh, so the pop goes to whichever one is installed now,
    // and is skipped if there is none.
    if (renderer_) set_->Pop();
    else if (HvStateSetBinding* sets = HvGraphNode::StateSetBinding()) sets->Pop(set_);
}

// ------------------------------------------------------------- the node

HvSpriteListNode::HvSpriteListNode() { typeId = kTypeId; }

// Runs while buffer and vertexData are still alive, since members are destroyed after this body.
HvSpriteListNode::~HvSpriteListNode() { ReleaseDeviceData(); }

// Copies the records, active count and padding on top of the base part. The target keeps its own
// buffer, vertexData, batch membership, dynamic flag and fvf.
HvSpriteListNode& HvSpriteListNode::operator=(const HvSpriteListNode& other)
{
    if (&other == this) return *this;
    HvPrimitiveNode::operator=(other);
    sprites = other.sprites;
    activeSpriteCount = other.activeSpriteCount;
    boundsPadding = other.boundsPadding;
    return *this;
}

// The caller owns the returned node, which starts outside any batch and without a vertex buffer.
HvSpriteListNode* HvSpriteListNode::Clone() const
{
    auto* copy = new HvSpriteListNode;
    *copy = *this;
    // The copy's vertices have their room now, while the copy is made (a
    // particle effect's private model): its first draw allocates nothing.
    copy->vertexData.reserve(copy->sprites.size() * 3);
    return copy;
}

// With 4 sprites, 0 to 3 give a record and -1 or 4 give null. The pointer lasts only until the
// sprites vector is resized or replaced.
HvSpriteRecord* HvSpriteListNode::At(int32_t k)
{
    return k >= 0 && size_t(k) < sprites.size() ? &sprites[size_t(k)] : nullptr;
}

const HvSpriteRecord* HvSpriteListNode::At(int32_t k) const
{
    return k >= 0 && size_t(k) < sprites.size() ? &sprites[size_t(k)] : nullptr;
}

HvVertexColour HvSpriteListNode::GetColour(int32_t k) const
{
    const HvSpriteRecord* r = At(k);
    return r ? r->vertex.colour : HvVertexColour();
}

void HvSpriteListNode::SetColour(int32_t k, const HvVertexColour& c)
{
    if (HvSpriteRecord* r = At(k)) {
        r->vertex.colour = c;
        // BuildVertices reads only the packed colour, so it must follow the floats here for the
        // change to be drawn.
        r->vertex.packed = HvVertexNode::Pack(c);
        coloursDirty = 1;
    }
}

void HvSpriteListNode::SetColourAll(const HvVertexColour& c)
{
    for (int32_t k = 0; size_t(k) < sprites.size(); ++k) SetColour(k, c);
    coloursDirty = 1;
}

HvTexCoord HvSpriteListNode::GetTexCoord(int32_t k, int32_t set) const
{
    const HvSpriteRecord* r = At(k);
    return r && (set == 0 || set == 1) ? r->vertex.uv[set] : HvTexCoord();
}

void HvSpriteListNode::SetTexCoord(int32_t k, float u, float v, int32_t set) { SetTexCoord(k, HvTexCoord{u, v}, set); }

// The drawn triangles take their coordinates from the sprite's rotation in BuildVertices, not from
// these stored pairs.
void HvSpriteListNode::SetTexCoord(int32_t k, const HvTexCoord& uv, int32_t set)
{
    HvSpriteRecord* r = At(k);
    if (!r || (set != 0 && set != 1)) return;
    r->vertex.uv[set] = uv;
    texCoordsDirty = 1;
}

HvVector3 HvSpriteListNode::GetNormal(int32_t k) const
{
    const HvSpriteRecord* r = At(k);
    return r ? r->vertex.normal : HvVector3();
}

void HvSpriteListNode::SetNormal(int32_t k, const HvVector3& n)
{
    if (HvSpriteRecord* r = At(k)) {
        r->vertex.normal = n;
        normalsDirty = 1;
    }
}

uint32_t HvSpriteListNode::GetPackedColour(int32_t k) const
{
    const HvSpriteRecord* r = At(k);
    return r ? r->vertex.packed : 0xFFFFFFFFu;
}

// Only the packed colour changes; GetColour still returns the earlier floats.
void HvSpriteListNode::SetPackedColourAll(uint32_t argb)
{
    for (HvSpriteRecord& r : sprites) r.vertex.packed = argb;
    coloursDirty = 1;
}

void HvSpriteListNode::SetPackedColour(int32_t k, uint32_t argb)
{
    if (HvSpriteRecord* r = At(k)) {
        r->vertex.packed = argb;
        coloursDirty = 1;
    }
}

// Uses the centres of all sprites, inactive ones included. Corners lie 2 * size from a centre (6
// units for size 3), and only boundsPadding can account for that reach.
void HvSpriteListNode::ComputeLocalSphere()
{
    std::vector<HvVector3> centres;
    centres.reserve(sprites.size());
    for (const HvSpriteRecord& r : sprites) centres.push_back(r.vertex.position);
    SphereOfPoints(centres, boundsPadding);
}

HvBoundingBox HvSpriteListNode::GetBoundingBox() const
{
    HvBoundingBox box;
    for (const HvSpriteRecord& r : sprites) box.AddPoint(r.vertex.position);
    return box;
}

void HvSpriteListNode::SetSpriteCount(uint32_t n)
{
    sprites.resize(n);
    for (uint32_t k = 0; k < n; ++k) sprites[k].vertex.index = k;
    activeSpriteCount = n;
    // Render refills a large enough buffer only when deviceDirty is set; dropping it here forces a
    // new one at the new size.
    ReleaseDeviceData();
}

// ------------------------------------------------------------- building

void HvSpriteListNode::BuildVertices(const HvVector3& forward, const HvVector3& up)
{
    HvVector3 s = forward.Cross(up);
    s.Normalize();
    // a and b are the two upward diagonals, halfway between up and either side direction; with -up
    // they point to the three corners.
    HvVector3 a = s + up;
    a.Normalize();
    HvVector3 b = up - s;
    b.Normalize();
    if (vertexData.size() != sprites.size() * 3) vertexData.assign(sprites.size() * 3, HvColouredVertex{});
    // activeSpriteCount is a public field and can exceed the list, so it is clamped before
    // indexing.
    const uint32_t active = activeSpriteCount < sprites.size() ? activeSpriteCount : uint32_t(sprites.size());
    for (uint32_t i = 0; i < active; ++i) {
        const HvSpriteRecord& r = sprites[i];
        const HvVector3& p = r.vertex.position;
        const float d = 2.0f * r.size, c = r.cosine, sn = r.sine;
        const HvVector3 p0 = p - up * d, p1 = p + b * d, p2 = p + a * d;
        const uint32_t colour = r.vertex.packed;
        // Rotation turns the texture coordinates about (0.5, 0.5) and leaves the corners in place.
        // With cosine 1 and sine 0 the corners get (0.5, -0.5), (-0.5, 1.5) and (1.5, 1.5).
        vertexData[i * 3 + 0] = {p0.x, p0.y, p0.z, colour, 0.5f + sn, 0.5f - c};
        vertexData[i * 3 + 1] = {p1.x, p1.y, p1.z, colour, 0.5f - c - sn, 0.5f + c - sn};
        vertexData[i * 3 + 2] = {p2.x, p2.y, p2.z, colour, 0.5f + c - sn, 0.5f + c + sn};
    }
}

bool HvSpriteListNode::BuildFromDevice()
{
    HvVector3 f, u;
    if (!HvCurrentCameraAxes(f, u)) return false;
    BuildVertices(f, u);
    return true;
}

// -------------------------------------------------------------- drawing

void HvSpriteListNode::Render(HvCamera* camera, int32_t counter)
{
    if (hidden) return;
    if (!batched) {
        const uint32_t n = uint32_t(sprites.size());
        const uint32_t active = activeSpriteCount < n ? activeSpriteCount : n;
        // Room is made for every sprite but only active ones are copied, so raising the active
        // count needs no larger buffer. With 10 sprites and 4 active: capacity 720 bytes, 288
        // copied, 800 booked as statistics.
        UpdateListBuffer(buffer, dynamic != 0, fvf, n * kVertexBytes, active * kVertexBytes,
                         n * HvSpriteRecord::kBytes,
                         [this]() -> const void* { return BuildFromDevice() ? vertexData.data() : nullptr; });
    }
    // Batched nodes pass through here too, so a culled one does not mark its batch entry.
    if (CountSortAndCull(camera, counter)) Draw();
}

void HvSpriteListNode::RenderQueued(HvCamera*, int32_t) { Draw(); }

void HvSpriteListNode::Draw()
{
    const uint32_t active = activeSpriteCount < sprites.size() ? activeSpriteCount : uint32_t(sprites.size());
    DrawWorldTriangles(batched != 0, batch, batchEntry, buffer, fvf, active, &HvRenderDevice::DrawBatch2);
}

void HvSpriteListNode::CaptureStates() { HvCapturedStates captured(stateSet); }

void HvSpriteListNode::ReleaseDeviceData() { ReleaseList(buffer, vertexData); }

// --------------------------------------------------------------- stream

bool HvSpriteListNode::Read(std::istream& in)
{
    PrimitiveFields f;
    if (!ReadPrimitiveFields(in, f)) return false;
    uint32_t n = 0;
    // The count is checked before the vector below is sized from it.
    if (!ReadLE(in, n) || !CountFits(in, "HvSpriteListNode", "sprites", n, HvSpriteRecord::kBytes)) return false;
    std::vector<HvSpriteRecord> fresh(n);
    for (HvSpriteRecord& r : fresh)
        if (!r.vertex.Read(in) || !ReadLE(in, r.size) || !ReadLE(in, r.particleValue) || !ReadLE(in, r.cosine) ||
            !ReadLE(in, r.sine))
            return false;
    uint32_t active = 0;
    float padding = 0;
    if (!ReadLE(in, active) || !ReadLE(in, padding)) return false;
    if (active > n) {
        HvLog::Line("HvSpriteListNode: ", active, " active sprites of ", n);
        in.setstate(std::ios::failbit);
        return false;
    }
    // Nothing below can reject the stream, so the node changes only after the whole form has been
    // read and checked.
    CommitPrimitiveFields(f);
    ReleaseDeviceData();
    sprites = std::move(fresh);
    activeSpriteCount = active;
    boundsPadding = padding;
    deviceDirty = 1;
    return true;
}

bool HvSpriteListNode::Write(std::ostream& out) const
{
    if (!HvPrimitiveNode::Write(out)) return false;
    WriteLE(out, uint32_t(sprites.size()));
    for (const HvSpriteRecord& r : sprites) {
        r.vertex.Write(out);
        // This order must match Read: four floats after the 64-byte vertex make the 80-byte
        // record.
        for (float v : {r.size, r.particleValue, r.cosine, r.sine}) WriteLE(out, v);
    }
    WriteLE(out, activeSpriteCount);
    WriteLE(out, boundsPadding);
    return static_cast<bool>(out);
}
