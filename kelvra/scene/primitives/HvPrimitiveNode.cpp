/*
 * Supplies what the primitive nodes share: vertex records and their stream form, statistics,
 * sorting and culling, and the device buffers they draw from. Reading is split in two, so that a
 * subclass can check its whole stream before CommitPrimitiveFields changes the node. Buffers in
 * the default pool are entered in a registry by owner class, which ReleaseAll walks at a device
 * reset. Outside a reset, a released buffer goes to a small recycling pool, and Create and
 * CreateIndices look there before asking the device for a new one.
 */
#include "scene/primitives/HvPrimitiveNode.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "foundation/HvFloatToInt.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "scene/camera/HvCamera.h"
#include "render/device/HvMeshBatch.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/primitives/HvSpriteListNode.h"
#include "scene/geometry/HvMeshDevice.h"

namespace {

// One list per owner class, indexed by Owner. The static is local to the function so that it
// exists by the first call, whichever translation unit makes it.
std::vector<HvPrimitiveBuffer*>* Registry()
{
    static std::vector<HvPrimitiveBuffer*> lists[HvPrimitiveBuffer::kOwnerCount];
    return lists;
}

bool ReadFloat(std::istream& in, float& f) { return ReadLE(in, f); }

} // namespace

// Used for vertices that are already in world space, as in DrawWorldTriangles and
// CountSortAndCull.
const float HvPrimitiveNode::kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// ------------------------------------------------------------------ records

bool HvPrimitiveVertex::Read(std::istream& in)
{
    // The order must match Write field for field. Eight floats, the normal, two words and the
    // position make 32 + 12 + 8 + 12 = 64 bytes. A failure part way leaves the earlier fields
    // overwritten.
    return ReadFloat(in, uv[0].u) && ReadFloat(in, uv[0].v) && ReadFloat(in, uv[1].u) && ReadFloat(in, uv[1].v) &&
           ReadFloat(in, colour.r) && ReadFloat(in, colour.g) && ReadFloat(in, colour.b) && ReadFloat(in, colour.a) &&
           normal.Read(in) && ReadLE(in, packed) && ReadLE(in, index) && position.Read(in);
}

void HvPrimitiveVertex::Write(std::ostream& out) const
{
    for (float f : {uv[0].u, uv[0].v, uv[1].u, uv[1].v, colour.r, colour.g, colour.b, colour.a}) WriteLE(out, f);
    normal.Write(out);
    WriteLE(out, packed);
    WriteLE(out, index);
    position.Write(out);
}

namespace HvVertexRecords {

// The other accessors rely on this range check, so a bad index is ignored or answered with a
// default. The pointer holds only until the vector is resized.
HvPrimitiveVertex* At(std::vector<HvPrimitiveVertex>& v, int32_t k)
{
    return k >= 0 && size_t(k) < v.size() ? &v[size_t(k)] : nullptr;
}

const HvPrimitiveVertex* At(const std::vector<HvPrimitiveVertex>& v, int32_t k)
{
    return k >= 0 && size_t(k) < v.size() ? &v[size_t(k)] : nullptr;
}

// Keeps the floats and the packed colour in step; writing r->colour directly leaves packed as it
// was.
bool SetColour(std::vector<HvPrimitiveVertex>& v, int32_t k, const HvVertexColour& c)
{
    HvPrimitiveVertex* r = At(v, k);
    if (!r) return false;
    r->colour = c;
    r->packed = HvVertexNode::Pack(c);
    return true;
}

void SetAlphaAll(std::vector<HvPrimitiveVertex>& v, float alpha)
{
    // Example: alpha 0.2 gives 51, or 0x33, so a packed 0xFF102030 becomes 0x33102030. The colour
    // bytes stay as they were.
    const uint32_t top = uint32_t(HvFloatToInt(alpha * 255.0f) & 0xFF) << 24;
    for (HvPrimitiveVertex& r : v) {
        r.colour.a = alpha;
        r.packed = (r.packed & 0x00FFFFFFu) | top;
    }
}

HvVertexColour GetColour(const std::vector<HvPrimitiveVertex>& v, int32_t k)
{
    const HvPrimitiveVertex* r = At(v, k);
    return r ? r->colour : HvVertexColour();
}

HvTexCoord GetTexCoord(const std::vector<HvPrimitiveVertex>& v, int32_t k, int32_t set)
{
    const HvPrimitiveVertex* r = At(v, k);
    return r && (set == 0 || set == 1) ? r->uv[set] : HvTexCoord();
}

bool SetTexCoord(std::vector<HvPrimitiveVertex>& v, int32_t k, const HvTexCoord& uv, int32_t set)
{
    HvPrimitiveVertex* r = At(v, k);
    if (!r || (set != 0 && set != 1)) return false;
    r->uv[set] = uv;
    return true;
}

HvVector3 GetNormal(const std::vector<HvPrimitiveVertex>& v, int32_t k)
{
    const HvPrimitiveVertex* r = At(v, k);
    return r ? r->normal : HvVector3();
}

bool SetNormal(std::vector<HvPrimitiveVertex>& v, int32_t k, const HvVector3& n)
{
    HvPrimitiveVertex* r = At(v, k);
    if (!r) return false;
    r->normal = n;
    return true;
}

uint32_t GetPacked(const std::vector<HvPrimitiveVertex>& v, int32_t k)
{
    const HvPrimitiveVertex* r = At(v, k);
    // A missing record reads as opaque white.
    return r ? r->packed : 0xFFFFFFFFu;
}

bool SetPacked(std::vector<HvPrimitiveVertex>& v, int32_t k, uint32_t argb)
{
    HvPrimitiveVertex* r = At(v, k);
    if (!r) return false;
    r->packed = argb;
    return true;
}

void Grow(std::vector<HvPrimitiveVertex>& v, uint32_t n)
{
    // A smaller n changes nothing. Growing may move the records, so pointers from At must not be
    // kept across this call.
    if (n > v.size()) v.resize(n);
}

void Number(std::vector<HvPrimitiveVertex>& v)
{
    // Makes each record's index equal to its array position, replacing whatever was stored there.
    for (uint32_t k = 0; k < v.size(); ++k) v[k].index = k;
}

} // namespace HvVertexRecords

bool HvNearPlane::FromDevice() { return HvCurrentViewWindow(left, right, top, bottom, nearZ); }

// --------------------------------------------------------------- the node

HvPrimitiveNode& HvPrimitiveNode::operator=(const HvPrimitiveNode& other)
{
    if (&other == this) return *this;
    HvTransformNode::operator=(other);
    texSetCount = other.texSetCount;
    return *this;
}

// Reads into f alone and leaves the node untouched. Subclasses call it first, read and check their
// own data, and commit only when everything has succeeded.
bool HvPrimitiveNode::ReadPrimitiveFields(std::istream& in, PrimitiveFields& f)
{
    return ReadHeader(in, f.header) && ReadGraphFields(in, f.graph) && ReadTransformFields(in, f.transform) &&
           ReadLE(in, f.texSetCount) && ReadLE(in, f.distance);
}

void HvPrimitiveNode::CommitPrimitiveFields(PrimitiveFields& f)
{
    Commit(f.header);
    CommitGraphFields(f.graph);
    CommitTransformFields(f.transform);
    texSetCount = f.texSetCount;
    distance = f.distance;
}

bool HvPrimitiveNode::Read(std::istream& in)
{
    PrimitiveFields f;
    if (!ReadPrimitiveFields(in, f)) return false;
    CommitPrimitiveFields(f);
    return true;
}

bool HvPrimitiveNode::Write(std::ostream& out) const
{
    if (!HvTransformNode::Write(out)) return false;
    WriteLE(out, texSetCount);
    WriteLE(out, distance);
    return static_cast<bool>(out);
}

void HvPrimitiveNode::CountStatistics(int32_t counter)
{
    // A statCounter of 4 means not counted yet, so a node drawn every frame is added once. A later
    // call with a different counter has no effect until UncountStatistics.
    if (statCounter != 4) return;
    HvRenderDevice* device = HvRenderDevice::Get();
    if (!device) return;
    // Counters 0 to 3 are taken as they are; others, such as -1 or 7, go to counter 0.
    statCounter = counter >= 0 && counter < 4 ? counter : 0;
    device->AddCounter(uint32_t(statCounter), statAmount);
}

void HvPrimitiveNode::UncountStatistics()
{
    if (statCounter == 4) return;
    // Subtracts from the counter that was used when adding. The totals balance only if statAmount
    // has not changed in between. Without a device just the mark is reset.
    if (HvRenderDevice* device = HvRenderDevice::Get()) device->SubtractCounter(uint32_t(statCounter), statAmount);
    statCounter = 4;
}

// True means the queue has taken the node and the caller must not draw it now. Both the camera and
// the node must ask for sorting.
bool HvPrimitiveNode::QueueSorted(HvCamera* camera, const float (&matrix)[16], int32_t counter)
{
    if (!camera || !camera->sorted || !sorted || !camera->renderQueue) return false;
    camera->renderQueue->AddWithMatrix(*camera, this, matrix, counter);
    return true;
}

// True tells the caller to draw now. False means either that the node is culled or that it has
// been queued, so in both cases the caller stops. The statistics are counted before the test and
// so include culled nodes.
bool HvPrimitiveNode::CountSortAndCull(HvCamera* camera, int32_t counter)
{
    CountStatistics(counter);
    if (!camera) return true;
    const float sphere[4] = {worldSphere.centre.x, worldSphere.centre.y, worldSphere.centre.z, worldSphere.radius};
    if (camera->sorted && sorted) {
        if (cullTest) {
            const bool culled = camera->TestClipPlanes(sphere, clipFlags);
            // Runs before the result is acted on, so the planes are activated for culled nodes
            // too.
            camera->ActivateClipPlanes(clipFlags);
            if (culled) return false;
        }
        QueueSorted(camera, kIdentity, counter);
        return false;
    }
    return !(cullTest && camera->IsSphereCulled(sphere));
}

void HvPrimitiveNode::DrawWorldTriangles(bool isBatched, HvMeshBatch* batch, uint32_t entry,
                                         const HvPrimitiveBuffer& buffer, DWORD fvf, uint32_t triangles,
                                         TriangleDraw draw)
{
    // A batched node draws nothing itself; marking its entry is its whole part in the frame.
    if (isBatched) {
        MarkBatchEntry(batch, entry);
        return;
    }
    // The world matrix and states are set even when the checks below then find nothing to draw.
    PrepareDraw(kIdentity);
    HvRenderDevice* device = HvRenderDevice::Get();
    if (!device || !buffer.Exists() || triangles == 0) return;
    HvPrimitiveMesh mesh;
    mesh.vertexBuffer = buffer.buffer;
    mesh.fvf = fvf;
    mesh.triangleCount = triangles;
    // The triangles are not indexed: each has three vertices of its own, so 10 triangles need 30.
    mesh.vertexCount = triangles * 3;
    mesh.lightingMode = uint32_t(lightingMode);
    (device->*draw)(mesh, device->currentCategory);
}

void HvPrimitiveNode::ReleaseList(HvPrimitiveBuffer& buffer, std::vector<HvColouredVertex>& copy)
{
    // The node's amount leaves the statistics together with its buffer; the next CountStatistics
    // can then add it again.
    UncountStatistics();
    buffer.Release();
    copy.clear();
    // clear alone would keep the memory allocated.
    copy.shrink_to_fit();
}

bool HvPrimitiveNode::MarkBatchEntry(HvMeshBatch* batch, uint32_t entry)
{
    // Checked before anything is written, since entry indexes drawFlags directly below.
    if (!batch || entry >= batch->drawFlags.size()) {
        HvLog::Line("HvPrimitiveNode: batch entry ", entry, " is not in its batch");
        return false;
    }
    const int32_t e = int32_t(entry);
    // The first mark starts the range and later ones widen it: entries 5, 2 and 9 give 2 to 9.
    // Entries in between may be unmarked, which is why each also has its own flag.
    if (!batch->enabled) {
        batch->firstVisible = e;
        batch->lastVisible = e;
        batch->enabled = true;
    } else {
        batch->firstVisible = std::min(batch->firstVisible, e);
        batch->lastVisible = std::max(batch->lastVisible, e);
    }
    batch->drawFlags[entry] = 1;
    return true;
}

void HvPrimitiveNode::PrepareDraw(const float (&matrix)[16])
{
    if (!HvRenderDevice::Get()) return;
    hvmesh::SetWorldMatrix(matrix);
    if (stateSet) stateSet->Apply();
}

void HvPrimitiveNode::SphereOfPoints(const std::vector<HvVector3>& points, float padding)
{
    // No points give a default sphere, and the padding is not added to it.
    if (points.empty()) {
        localSphere = HvSphere();
        return;
    }
    localSphere.FromPoints(static_cast<int>(points.size()), points.data());
    localSphere.radius += padding;
}

bool HvPrimitiveNode::ReadVertices(std::istream& in, const char* owner, std::vector<HvPrimitiveVertex>& out)
{
    uint32_t n = 0;
    // The count is checked against the stream before the vector is sized, so a damaged count
    // cannot cause a huge allocation.
    if (!ReadLE(in, n) || !CountFits(in, owner, "vertex records", n, HvPrimitiveVertex::kBytes)) return false;
    out.assign(n, HvPrimitiveVertex());
    for (HvPrimitiveVertex& v : out)
        if (!v.Read(in)) return false;
    return true;
}

bool HvPrimitiveNode::CountFits(std::istream& in, const char* owner, const char* what, uint64_t count,
                                uint64_t unitBytes)
{
    // The product is formed in 64 bits. A count of 0x10000000 with 64-byte records would wrap to 0
    // in 32 bits and seem to fit.
    if (HvStreamFits(in, count * unitBytes)) return true;
    HvLog::Line(owner, ": ", count, " ", what, " do not fit in the stream");
    // Marks the stream as failed, so later reads from it fail as well.
    in.setstate(std::ios::failbit);
    return false;
}

bool HvPrimitiveNode::ReadCorners(std::istream& in, const char* owner, uint32_t vertexCount, uint32_t* corners,
                                  uint32_t ends)
{
    for (uint32_t e = 0; e < ends; ++e) {
        if (!ReadLE(in, corners[e])) return false;
        // With three vertices, corner 2 passes and 3 fails; kNoCorner is allowed for an unset
        // corner. Corners read before a failure stay in the caller's array, so callers pass
        // temporary storage.
        if (corners[e] != kNoCorner && corners[e] >= vertexCount) {
            HvLog::Line(owner, ": corner ", corners[e], " of ", vertexCount, " vertices");
            in.setstate(std::ios::failbit);
            return false;
        }
    }
    return true;
}

void HvPrimitiveNode::WriteCorners(std::ostream& out, uint32_t vertexCount, const uint32_t* corners, uint32_t ends)
{
    // A position past the vertices becomes kNoCorner, so that ReadCorners accepts what was
    // written.
    for (uint32_t e = 0; e < ends; ++e) WriteLE(out, corners[e] < vertexCount ? corners[e] : kNoCorner);
}

void HvPrimitiveNode::WriteVertices(std::ostream& out, const std::vector<HvPrimitiveVertex>& v)
{
    WriteLE(out, static_cast<uint32_t>(v.size()));
    for (const HvPrimitiveVertex& r : v) r.Write(out);
}

int32_t HvPrimitiveNode::IndexOf(const std::vector<HvPrimitiveVertex>& v, const HvPrimitiveVertex* p)
{
    // An empty array or a pointer outside it gives -1. The pointer must come from the array's
    // present storage, not from before a resize.
    if (v.empty() || p < v.data() || p >= v.data() + v.size()) return -1;
    return static_cast<int32_t>(p - v.data());
}

// --------------------------------------------------------------- buffers

IDirect3DDevice8* HvPrimitiveDevice()
{
    HvRenderDevice* device = HvRenderDevice::Get();
    return device && device->Context() ? device->Context()->device : nullptr;
}

namespace {

// Buffers given back by nodes that went (each new particle effect's private
// model draws into buffers of its own), kept for the next node that asks for
// the same size, format and pool on the same device, so that a steady stream
// of short-lived effects creates none. A device reset (ReleaseAll) gives
// them all back; a buffer whose device went is never taken again.
struct RecycledBuffer {
    // An entry holds either a vertex or an index buffer, not both, and owns one reference to it.
    IDirect3DVertexBuffer8* vertices = nullptr;
    IDirect3DIndexBuffer8* indices = nullptr;
    // Kept for comparison only; no reference is held on the device.
    IDirect3DDevice8* device = nullptr;
    uint32_t bytes = 0;
    DWORD format = 0;
    bool dynamic = false;
};
// The limit covers vertex and index buffers together, for all owner classes.
constexpr int32_t kMostRecycled = 64;
RecycledBuffer gRecycled[kMostRecycled];
int32_t gRecycledCount = 0;

void ReleaseRecycled(RecycledBuffer& r)
{
    if (r.vertices) r.vertices->Release();
    if (r.indices) r.indices->Release();
    r = RecycledBuffer{};
}

// Takes over the caller's reference. With no device or a full pool the buffer is released at once.
// The old contents remain, so whoever takes it next has to fill it.
void Recycle(RecycledBuffer r)
{
    r.device = HvPrimitiveDevice();
    if (!r.device || gRecycledCount >= kMostRecycled) {
        ReleaseRecycled(r);
        return;
    }
    gRecycled[gRecycledCount++] = r;
}

// The one the device still owns, or none (those of another device go).
template <class Buffer>
bool StillOn(Buffer* b, IDirect3DDevice8* device)
{
    IDirect3DDevice8* owner = nullptr;
    if (FAILED(b->GetDevice(&owner)) || !owner) return false;
    // GetDevice adds a reference to the device, which must be given back or the device could never
    // be destroyed.
    owner->Release();
    return owner == device;
}

RecycledBuffer TakeRecycled(IDirect3DDevice8* device, bool index, uint32_t bytes, DWORD format, bool dynamic)
{
    for (int32_t i = gRecycledCount - 1; i >= 0; --i) {
        RecycledBuffer& r = gRecycled[i];
        // Sizes must match exactly; a larger buffer is not used for a smaller request.
        if ((r.indices != nullptr) != index || r.bytes != bytes || r.format != format || r.dynamic != dynamic) continue;
        RecycledBuffer found = r;
        // The last entry fills the gap. Walking from the end makes this work: with three entries
        // and a match at 1, entry 2 moves down to 1 but has already been looked at.
        r = gRecycled[--gRecycledCount];
        const bool usable = found.device == device &&
                            (index ? StillOn(found.indices, device) : StillOn(found.vertices, device));
        if (usable) return found;
        // A buffer of another device is released and the search goes on with the older entries.
        ReleaseRecycled(found);
    }
    return {};
}

void DrainRecycled()
{
    while (gRecycledCount > 0) ReleaseRecycled(gRecycled[--gRecycledCount]);
}

} // namespace

// Release also takes this object out of the registry, which would otherwise keep a dangling
// pointer.
HvPrimitiveBuffer::~HvPrimitiveBuffer() { Release(); }

bool HvPrimitiveBuffer::Create(uint32_t bytes, bool isDynamic, DWORD fvf)
{
    // A buffer being replaced is released outright and does not go to the recycling pool.
    if (buffer) buffer->Release();
    buffer = nullptr;
    IDirect3DDevice8* device = HvPrimitiveDevice();
    if (!device || bytes == 0) return false;
    // CreateIndices and Fill read this flag too, so Create has to come first when a node uses both
    // buffers.
    dynamic = isDynamic;
    const DWORD usage = D3DUSAGE_WRITEONLY | (dynamic ? D3DUSAGE_DYNAMIC : 0);
    // Direct3D 8 does not allow dynamic usage in the managed pool, and a reset fails while
    // default-pool buffers exist. Managed buffers survive a reset, so Register skips them.
    const D3DPOOL pool = dynamic ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
    if (RecycledBuffer r = TakeRecycled(device, false, bytes, fvf, dynamic); r.vertices) {
        buffer = r.vertices;
        capacity_ = bytes;
        format_ = fvf;
        Register();
        return true;
    }
    if (FAILED(device->CreateVertexBuffer(bytes, usage, fvf, pool, &buffer))) {
        HvLog::Line("HvPrimitiveBuffer: a vertex buffer of ", bytes, " bytes cannot be created");
        buffer = nullptr;
        return false;
    }
    capacity_ = bytes;
    format_ = fvf;
    Register();
    return true;
}

void HvPrimitiveBuffer::Register()
{
    auto& list = Registry()[owner_];
    // The search keeps an object from being listed twice when it creates both a vertex and an
    // index buffer.
    if (dynamic && std::find(list.begin(), list.end(), this) == list.end()) {
        list.push_back(this);
        HvRenderDevice::AddReleaseHook(&HvPrimitiveBuffer::ReleaseEveryOwner);
    }
}

bool HvPrimitiveBuffer::CreateIndices(uint32_t bytes)
{
    if (indices) indices->Release();
    indices = nullptr;
    IDirect3DDevice8* device = HvPrimitiveDevice();
    if (!device || bytes == 0) return false;
    const DWORD usage = D3DUSAGE_WRITEONLY | (dynamic ? D3DUSAGE_DYNAMIC : 0);
    const D3DPOOL pool = dynamic ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
    // The index flag keeps the two kinds apart in the shared pool; the format must match as well.
    if (RecycledBuffer r = TakeRecycled(device, true, bytes, D3DFMT_INDEX16, dynamic); r.indices) {
        indices = r.indices;
        indexCapacity_ = bytes;
        Register();
        return true;
    }
    if (FAILED(device->CreateIndexBuffer(bytes, usage, D3DFMT_INDEX16, pool, &indices))) {
        HvLog::Line("HvPrimitiveBuffer: an index buffer of ", bytes, " bytes cannot be created");
        indices = nullptr;
        return false;
    }
    indexCapacity_ = bytes;
    Register();
    return true;
}

namespace {

template <class Buffer>
bool FillBuffer(Buffer* b, uint32_t capacity, bool dynamic, const void* data, uint32_t bytes)
{
    if (!b) return false;
    // Capacity is the size given at creation. Too much data is refused as a whole, not cut short.
    if (bytes > capacity) {
        HvLog::Line("HvPrimitiveBuffer: ", bytes, " bytes do not fit a buffer of ", capacity);
        return false;
    }
    // Nothing to copy counts as success and leaves the old contents in place.
    if (bytes == 0) return true;
    BYTE* target = nullptr;
    // Discarding is valid only for dynamic buffers and drops all former contents, even those past
    // bytes, so each fill must supply everything the draw will use.
    if (FAILED(b->Lock(0, bytes, &target, dynamic ? D3DLOCK_DISCARD : 0)) || !target) return false;
    std::copy_n(static_cast<const uint8_t*>(data), bytes, target);
    b->Unlock();
    return true;
}

} // namespace

bool HvPrimitiveBuffer::Fill(const void* data, uint32_t bytes) { return FillBuffer(buffer, capacity_, dynamic, data, bytes); }

bool HvPrimitiveBuffer::FillIndices(const void* data, uint32_t bytes)
{
    return FillBuffer(indices, indexCapacity_, dynamic, data, bytes);
}

void HvPrimitiveBuffer::Release()
{
    auto& list = Registry()[owner_];
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // During a reset the buffers must really go, so they bypass the pool. Otherwise each is
    // recycled separately, with its size and format as the key for the next taker.
    if (s_releasingAll) {
        if (buffer) buffer->Release();
        if (indices) indices->Release();
    } else {
        if (buffer) Recycle({buffer, nullptr, nullptr, capacity_, format_, dynamic});
        if (indices) Recycle({nullptr, indices, nullptr, indexCapacity_, D3DFMT_INDEX16, dynamic});
    }
    // With both pointers null a second Release has nothing to give back, which ReleaseAll relies
    // on.
    buffer = nullptr;
    indices = nullptr;
}

void HvPrimitiveBuffer::ReleaseAll(Owner owner)
{
    // Set before the first node is called, because the nodes' own release code ends in Release and
    // must not refill the pool.
    s_releasingAll = true;
    // A copy, since each Release erases its object from the registry list and would upset a loop
    // over the list itself.
    const std::vector<HvPrimitiveBuffer*> all = Registry()[owner];
    for (HvPrimitiveBuffer* b : all) {
        if (b->node_) b->node_->ReleaseDeviceData();
        b->Release(); // a class whose release keeps the buffer still leaves the list
    }
    s_releasingAll = false;
    // Recycled buffers no longer belong to a node, so the loop cannot reach them. The pool is
    // emptied for all owner classes, not just this one.
    DrainRecycled();
}

int32_t HvPrimitiveBuffer::RecycledCount() { return gRecycledCount; }

void HvPrimitiveBuffer::DropRecycled() { DrainRecycled(); }

// The hook Register gives the device; it runs ReleaseAll for each owner class in turn.
void HvPrimitiveBuffer::ReleaseEveryOwner()
{
    for (int32_t owner = 0; owner < kOwnerCount; ++owner) ReleaseAll(Owner(owner));
}

// Counts dynamic buffers only, as managed ones are not registered. An object with both vertices
// and indices counts once.
size_t HvPrimitiveBuffer::RegisteredCount(Owner owner) { return Registry()[owner].size(); }
