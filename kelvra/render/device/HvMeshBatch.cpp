/*
 * Gathers the geometry of many parts into one vertex and one index buffer, so that neighbouring
 * parts go out in a single draw call. Parts are appended and counted first; Rebuild then sizes the
 * buffers, lays out the ranges and fills them, and the later steps index by those ranges. The
 * marks drive a frame: ApplyBend and Draw leave a batch alone until Mark has enabled it. The
 * Direct3D device, the bend table and the list of dynamic batches are shared by all batches
 * through one module state.
 */
#include "render/device/HvMeshBatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "d3d8/d3d8.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"

namespace {

// The pointers here are borrowed: SetDevice takes no reference on the device and SetBendTable
// copies nothing, so both must stay alive while they are set.
struct ModuleState {
    // A batch enters at its first BuildBuffers as dynamic and is taken out by its destructor, so
    // the release and rebuild sweeps do not meet a deleted batch.
    std::vector<HvMeshBatch*> dynamicBatches;
    uint32_t staggerCounter = 0;
    bool stagger = false;
    IDirect3DDevice8* device = nullptr;
    const HvBendEntry* bendTable = nullptr;
};

// The state is made at the first call, so a batch constructed during static initialisation already
// finds it.
ModuleState& Module()
{
    static ModuleState state;
    return state;
}


// p·M in the device's row-vector form.
HvVector3 Transform(const HvMeshBatch::Matrix& m, const HvVector3& p)
{
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

// Copies bytes because the vertex is a plain byte address, with no float alignment promised.
void StorePosition(uint8_t* vertex, const HvVector3& p)
{
    const float xyz[3] = {p.x, p.y, p.z};
    std::memcpy(vertex, xyz, sizeof xyz);
}

HvVector3 LoadPosition(const uint8_t* vertex)
{
    float xyz[3];
    std::memcpy(xyz, vertex, sizeof xyz);
    return {xyz[0], xyz[1], xyz[2]};
}

} // namespace

// Bytes per vertex of a kind, used as the stride for copying, locking offsets and drawing. Kinds 4
// and 5 are 12 bytes longer than 0 and 1 (36 against 24, 44 against 32), and UpdateMatrices
// expects a normal at byte 12 in them. An answer of 0 means an unknown kind, for which the callers
// build, fill and draw nothing.
uint32_t HvMeshBatch::VertexSize(uint32_t kind)
{
    switch (kind) {
    case 0:
        return 24;
    case 1:
        return 32;
    case 4:
        return 36;
    case 5:
        return 44;
    default:
        return 0;
    }
}

// The kind is tested first, so a refused key leaves the batch unchanged. A batch without states
// adopts the ones offered, which makes this question a claim as well: after a yes, later callers
// are compared with those states.
bool HvMeshBatch::TakesStates(HvRenderStateSetBase* states, uint32_t key)
{
    if (vertexKind != key) return false;
    if (!renderState) {
        renderState = states;
        return true;
    }
    return renderState == states || (states && renderState->Equals(*states));
}

HvMeshBatch* HvMeshBatch::NewShared(HvRenderStateSetBase* states, uint32_t key)
{
    auto* b = new HvMeshBatch;
    b->vertexKind = key;
    b->renderState = states;
    b->gapVertexLimit = kSharedGapVertices;
    b->gapTriangleLimit = kSharedGapTriangles;
    return b;
}

void HvMeshBatch::SetDevice(IDirect3DDevice8* device) { Module().device = device; }
IDirect3DDevice8* HvMeshBatch::Device() { return Module().device; }
void HvMeshBatch::SetStagger(bool on) { Module().stagger = on; }
bool HvMeshBatch::IsStaggerOn() { return Module().stagger; }
void HvMeshBatch::SetBendTable(const HvBendEntry* table) { Module().bendTable = table; }
int32_t HvMeshBatch::DynamicCount() { return int32_t(Module().dynamicBatches.size()); }

HvMeshBatch::HvMeshBatch()
{
    ModuleState& m = Module();
    ++m.staggerCounter;
    // Spreads the bend work over three frames: the first batch gets slot 1, the second 2, the
    // third 0 and the fourth 1 again.
    staggerSlot = m.staggerCounter % 3;
}

HvMeshBatch::~HvMeshBatch()
{
    ReleaseBuffers();
    auto& list = Module().dynamicBatches;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void HvMeshBatch::AddPart(HvBatchPart* part, HvBatchOwner* owner)
{
    if (AppendPart(part, owner)) Rebuild();
}

// Only counts the part in; the buffers and ranges stay as they were until Rebuild runs, which lets
// a caller append many parts and pay for one rebuild. The part's vertex data must have the stride
// of this batch's kind, since Fill copies it by that size. False means the part was not taken.
bool HvMeshBatch::AppendPart(HvBatchPart* part, HvBatchOwner* owner)
{
    if (!part || part->Excluded() || part->VertexCount() == 0) return false;
    parts.push_back(part);
    owners.push_back(owner);
    drawFlags.push_back(0);
    // The last part appended decides these, while Draw applies the front part's states, so the
    // parts of one batch need matching states and formats.
    renderState = part->RenderState();
    vertexFormat = part->VertexFormat();
    part->ownerBatch = this;
    part->inBatch = true;
    totalVertices += part->VertexCount();
    totalIndices += 3 * part->TriangleCount();
    indicesWritten = false;
    ++partCount;
    return true;
}

void HvMeshBatch::RemovePart(HvBatchPart* part)
{
    const auto at = std::find(parts.begin(), parts.end(), part);
    if (!part || at == parts.end()) return;
    const size_t i = size_t(at - parts.begin());
    parts.erase(at);
    owners.erase(owners.begin() + std::ptrdiff_t(i));
    drawFlags.erase(drawFlags.begin() + std::ptrdiff_t(i));
    // The matrix lists may be shorter than the part list, so each is checked before the entry is
    // removed to keep the rest aligned.
    if (i < matrices.size()) matrices.erase(matrices.begin() + std::ptrdiff_t(i));
    if (i < matrixChanged.size()) matrixChanged.erase(matrixChanged.begin() + std::ptrdiff_t(i));
    renderState = parts.empty() ? nullptr : parts.front()->RenderState();
    part->ownerBatch = nullptr;
    part->inBatch = false;
    part->batchIndex = -1;
    // Subtracts the part's present counts, so they must equal those added when it was appended.
    totalVertices -= part->VertexCount();
    totalIndices -= 3 * part->TriangleCount();
    indicesWritten = false;
    --partCount;
    Rebuild();
}

// Lets go of the parts but keeps the buffers and their capacities, so a later Rebuild with no more
// geometry than before reuses them.
void HvMeshBatch::DetachParts()
{
    for (HvBatchPart* part : parts) {
        part->ownerBatch = nullptr;
        part->inBatch = false;
        part->batchIndex = -1;
    }
    parts.clear();
    owners.clear();
    drawFlags.clear();
    matrices.clear();
    matrixChanged.clear();
    totalVertices = totalIndices = partCount = 0;
    indicesWritten = false;
    firstVisible = lastVisible = 0;
    enabled = false;
}

// Overwrites the buffer pointers without releasing them, so ReleaseBuffers must have run first, as
// Rebuild sees to.
void HvMeshBatch::BuildBuffers()
{
    ModuleState& m = Module();
    // Joins the list before the device is checked, so a dynamic batch made without a device still
    // gets its buffers from a later RebuildAllDynamic.
    if (dynamic && !onDynamicList_) {
        m.dynamicBatches.push_back(this);
        onDynamicList_ = true;
    }
    const uint32_t size = VertexSize(vertexKind);
    if (!m.device || size == 0) return;
    const DWORD usage = dynamic ? D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC : D3DUSAGE_WRITEONLY;
    // Default-pool buffers have to be released before a Direct3D 8 device reset, hence the list of
    // dynamic batches; the runtime restores managed ones itself.
    const D3DPOOL pool = dynamic ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
    if (totalVertices > 0 && m.device->CreateVertexBuffer(totalVertices * size, usage, vertexFormat, pool,
                                                          &vertexBuffer) != D3D_OK)
        vertexBuffer = nullptr;
    if (totalIndices > 0 &&
        m.device->CreateIndexBuffer(totalIndices * 2, usage, D3DFMT_INDEX16, pool, &indexBuffer) != D3D_OK)
        indexBuffer = nullptr;
}

void HvMeshBatch::Rebuild()
{
    // A batch counted while no device was set (parts joined before it came)
    // has no buffers for the room it counted: it builds them once one is.
    const bool missing = (totalVertices > 0 && !vertexBuffer) || (totalIndices > 0 && !indexBuffer);
    // Capacities only grow here: with room for 100 vertices, dropping to 60 keeps the buffers and
    // returning to 90 needs no new ones.
    if (vertexCapacity < totalVertices || indexCapacity < totalIndices || (missing && Module().device)) {
        vertexCapacity = totalVertices;
        indexCapacity = totalIndices;
        ReleaseBuffers();
        BuildBuffers();
        indicesWritten = false;
    }
    UpdateRanges();
    Fill(true);
}

// Lays the parts end to end with inclusive ends. Parts of 4 and 6 vertices get vertices 0 to 3 and
// 4 to 9; with 2 and 3 triangles they get indices 0 to 5 and 6 to 14. AppendPart refuses parts
// without vertices, so a vertex range is not empty.
void HvMeshBatch::UpdateRanges()
{
    const size_t n = parts.size();
    for (auto* v : {&firstVertex, &lastVertex, &firstIndex, &lastIndex}) v->resize(n);
    for (auto* v : {&lowest, &highest, &bendHeight, &bendScale}) v->resize(n);
    drawFlags.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const HvBatchPart* part = parts[i];
        firstVertex[i] = i == 0 ? 0 : lastVertex[i - 1] + 1;
        lastVertex[i] = firstVertex[i] + part->VertexCount() - 1;
        firstIndex[i] = i == 0 ? 0 : lastIndex[i - 1] + 1;
        lastIndex[i] = firstIndex[i] + 3 * part->TriangleCount() - 1;
        float lo = 3.4028235e38f;
        float hi = 1.17549435e-38f;
        auto widen = [&](const HvBatchPart* p) {
            for (uint32_t v = 0; v < p->VertexCount(); ++v) {
                const float z = p->Position(v).z;
                lo = std::min(lo, z);
                hi = std::max(hi, z);
            }
        };
        // With an owner the height is measured over all its parts, so the parts of one owner bend
        // by the same curve and stay joined.
        if (const HvBatchOwner* owner = owners[i]) {
            for (int32_t k = 0; k < owner->PartCount(); ++k)
                if (const HvBatchPart* p = owner->PartAt(k)) widen(p);
        } else {
            widen(part);
        }
        lowest[i] = lo;
        highest[i] = hi;
        // Bending starts a quarter of the way up and its scale is a thirtieth of the height. From
        // z 0 to 12 that gives a bend height of 3 and a scale of about 0.4.
        bendHeight[i] = lo + (hi - lo) * 0.25f;
        bendScale[i] = (hi - lo) * 0.033333335f;
        parts[i]->batchIndex = int32_t(i);
    }
}

void HvMeshBatch::Fill(bool allParts)
{
    const uint32_t size = VertexSize(vertexKind);
    if (!vertexBuffer || size == 0) return;
    const DWORD flags = dynamic ? D3DLOCK_DISCARD : 0;
    BYTE* vertices = nullptr;
    if (vertexBuffer->Lock(0, 0, &vertices, flags) != D3D_OK || !vertices) return;
    const bool writeIndices = !indicesWritten && indexBuffer;
    BYTE* indexBytes = nullptr;
    // The vertex buffer is already locked here, so it must be unlocked before giving up. The
    // indices stay marked as unwritten and the next Fill tries again.
    if (writeIndices && (indexBuffer->Lock(0, 0, &indexBytes, flags) != D3D_OK || !indexBytes)) {
        vertexBuffer->Unlock();
        return;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        HvBatchPart* part = parts[i];
        if (!allParts && !part->changed) continue;
        part->UpdateVertexData();
        part->changed = false;
        const uint32_t count = part->VertexCount();
        if (firstVertex[i] + count > vertexCapacity) continue; // never past the buffer
        uint8_t* out = vertices + size_t(firstVertex[i]) * size;
        if (const uint8_t* data = part->VertexData()) std::memcpy(out, data, size_t(count) * size);
        if (vertexKind == 0 && partMatrices && i < matrices.size())
            for (uint32_t v = 0; v < count; ++v)
                StorePosition(out + size_t(v) * size, Transform(matrices[i], LoadPosition(out + size_t(v) * size)));
        if (writeIndices) {
            const uint32_t n = 3 * part->TriangleCount();
            const uint16_t* in = part->Indices();
            if (!in || firstIndex[i] + n > indexCapacity) continue;
            // Moves indices from the part's own numbering to its place in the shared buffer,
            // modulo 65536. A part with base vertex 100 placed at 40 gets the shift 65476, and its
            // index 103 becomes 65579, which wraps to 43.
            const uint16_t shift = uint16_t(firstVertex[i] - part->BaseVertex());
            for (uint32_t k = 0; k < n; ++k) {
                const uint16_t index = uint16_t(in[k] + shift);
                std::memcpy(indexBytes + 2 * (size_t(firstIndex[i]) + k), &index, 2);
            }
        }
    }
    vertexBuffer->Unlock();
    if (writeIndices) {
        indexBuffer->Unlock();
        indicesWritten = true;
    }
}

void HvMeshBatch::ReleaseBuffers()
{
    if (vertexBuffer) {
        vertexBuffer->Release();
        vertexBuffer = nullptr;
    }
    if (indexBuffer) {
        indexBuffer->Release();
        indexBuffer = nullptr;
    }
}

void HvMeshBatch::Draw(uint32_t category)
{
    HvRenderDevice::ReclaimStates();
    if (!enabled) return;
    const uint32_t size = VertexSize(vertexKind);
    IDirect3DDevice8* device = Module().device;
    if (device && size != 0) {
        device->SetVertexShader(vertexFormat);
        device->SetStreamSource(0, vertexBuffer, size);
        // The base vertex is 0 because Fill has already shifted the indices to absolute positions.
        device->SetIndices(indexBuffer, 0);
        device->SetRenderState(D3DRS_VERTEXBLEND, 0);
    }
    if (!parts.empty() && parts.front()->RenderState()) parts.front()->RenderState()->Apply();
    HvRenderDevice* renderDevice = HvRenderDevice::Get();
    if (renderDevice) renderDevice->PrepareBatch(0, this, 2, category);

    const int32_t n = int32_t(parts.size());
    const int32_t first = std::max(firstVisible, 0);
    // Marks may predate a removal, so the range is cut to the present parts. After ClearMarks on a
    // non-empty batch, first exceeds last and nothing is drawn.
    const int32_t last = std::min(lastVisible, n - 1);
    if (first > last) return;

    // Joins runs by drawing small gaps too: with marks 1, 0, 1 and a middle part within both
    // limits, one call replaces two. A limit of 0 turns this off. The filled marks stay set until
    // ClearMarks.
    if (gapVertexLimit != 0 && gapTriangleLimit != 0) {
        for (int32_t i = first; i <= last;) {
            if (drawFlags[i]) {
                ++i;
                continue;
            }
            int32_t end = i;
            while (end + 1 <= last && !drawFlags[end + 1]) ++end;
            // Signed 64-bit arithmetic keeps the subtraction from being done in unsigned 32 bits.
            const int64_t vertexSpan = int64_t(lastVertex[end]) - firstVertex[i] + 1;
            const int64_t triangleSpan = (int64_t(lastIndex[end]) - firstIndex[i] + 1) / 3;
            if (vertexSpan <= gapVertexLimit && triangleSpan <= gapTriangleLimit)
                std::fill(drawFlags.begin() + i, drawFlags.begin() + end + 1, uint8_t(1));
            i = end + 1;
        }
    }

    const bool canDraw = device && size != 0 && vertexBuffer && indexBuffer;
    // Every run of drawn parts once per texture pass of the batch's states.
    const auto drawRuns = [&] {
        for (int32_t i = first; i <= last;) {
            if (!drawFlags[i]) {
                ++i;
                continue;
            }
            int32_t end = i;
            while (end + 1 <= last && drawFlags[end + 1]) ++end;
            const uint32_t vertexSpan = lastVertex[end] - firstVertex[i] + 1;
            const uint32_t triangles = (lastIndex[end] - firstIndex[i] + 1) / 3;
            if (canDraw) {
                // One call can cover the whole run because UpdateRanges placed its vertices and
                // indices without holes.
                device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, firstVertex[i], vertexSpan, firstIndex[i], triangles);
                if (renderDevice) {
                    renderDevice->AddStatisticTo(HvRenderDevice::kDrawCalls, category, 1);
                    renderDevice->AddStatisticTo(HvRenderDevice::kVertices, category, vertexSpan);
                    renderDevice->AddStatisticTo(HvRenderDevice::kIndexedTriangles, category, triangles);
                }
            }
            i = end + 1;
        }
    };
    if (renderDevice) renderDevice->DrawPasses(drawRuns);
    else drawRuns();
}

void HvMeshBatch::ApplyBend()
{
    if (!enabled) return;
    const ModuleState& m = Module();
    // A due bend ignores the stagger. Otherwise a batch works every third frame: slot 1 takes
    // frames 1, 4, 7.
    if (!bendDue && m.stagger) {
        const HvRenderDevice* device = HvRenderDevice::Get();
        const uint32_t frame = device ? device->frameCount : 0;
        if (frame % 3 != staggerSlot) return;
    }
    bendDue = false;
    const uint32_t size = VertexSize(vertexKind);
    if (!vertexBuffer || size == 0) return;
    BYTE* vertices = nullptr;
    if (vertexBuffer->Lock(0, 0, &vertices, dynamic ? D3DLOCK_DISCARD : 0) != D3D_OK || !vertices) return;
    if (vertexKind == 0) {
        for (size_t i = 0; i < parts.size(); ++i) {
            if (!drawFlags[i]) continue;
            const HvBatchPart* part = parts[i];
            const HvBendEntry* e = nullptr;
            if (m.bendTable && owners[i]) {
                const int32_t entry = owners[i]->BendEntry();
                if (entry >= 0 && entry < kBendEntries) e = &m.bendTable[entry];
            }
            static const Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            const Matrix& M = i < matrices.size() ? matrices[i] : kIdentity;
            const uint32_t count = part->VertexCount();
            if (firstVertex[i] + count > vertexCapacity) continue;
            for (uint32_t j = 0; j < count; ++j) {
                // Starts from the part's own position and not from the buffer, so repeated bends
                // do not add up.
                const HvVector3 p = part->Position(j);
                HvVector3 q = Transform(M, p);
                if (p.z > bendHeight[i] && e) {
                    // Runs from 0 at the bend height to 1 at the top, and squaring it makes the
                    // bend start gently: halfway up this stretch a vertex moves a quarter as far
                    // as the top. In a flat part no vertex lies above the bend height, so the
                    // division by zero is not reached.
                    const float t = (p.z - bendHeight[i]) / (highest[i] - bendHeight[i]);
                    const float f = t * t * bendScale[i];
                    q += e->direction * e->strength * f;
                }
                StorePosition(vertices + (size_t(firstVertex[i]) + j) * size, q);
            }
        }
    }
    vertexBuffer->Unlock();
}

void HvMeshBatch::ClearMarks()
{
    enabled = false;
    // An inverted range, so that the first Mark sets both ends through its min and max.
    firstVisible = int32_t(parts.size());
    lastVisible = 0;
    std::fill(drawFlags.begin(), drawFlags.end(), uint8_t(0));
}

void HvMeshBatch::Mark(int32_t entry)
{
    if (entry < 0 || size_t(entry) >= drawFlags.size()) return;
    drawFlags[size_t(entry)] = 1;
    firstVisible = std::min(firstVisible, entry);
    lastVisible = std::max(lastVisible, entry);
    enabled = true;
}

void HvMeshBatch::UpdateMatrices()
{
    const uint32_t size = VertexSize(vertexKind);
    const bool anyChanged = std::find(matrixChanged.begin(), matrixChanged.end(), 1) != matrixChanged.end();
    // Returning here or at a failed lock keeps the change marks, so the work is still pending at
    // the next call.
    if (!partMatrices || !vertexBuffer || size == 0 || !anyChanged) return;
    BYTE* vertices = nullptr;
    if (vertexBuffer->Lock(0, 0, &vertices, dynamic ? D3DLOCK_DISCARD : 0) != D3D_OK || !vertices) return;
    // A discard lock hands back undefined contents: then every entry is written.
    const bool all = dynamic;
    const bool lit = vertexKind == 4 || vertexKind == 5;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i >= matrices.size() || (!all && (i >= matrixChanged.size() || !matrixChanged[i]))) continue;
        const HvBatchPart* part = parts[i];
        const uint8_t* data = part->VertexData();
        const uint32_t count = part->VertexCount();
        if (!data || firstVertex[i] + count > vertexCapacity) continue;
        const Matrix& m = matrices[i];
        uint8_t* out = vertices + size_t(firstVertex[i]) * size;
        // Copies the untransformed vertices afresh, so the matrix is not applied on top of an
        // earlier result.
        std::memcpy(out, data, size_t(count) * size);
        for (uint32_t v = 0; v < count; ++v) {
            uint8_t* at = out + size_t(v) * size;
            StorePosition(at, Transform(m, LoadPosition(at)));
            if (lit) {
                const HvVector3 n = LoadPosition(at + 12);
                // Normals take the upper 3 x 3 of the matrix without the translation. They are
                // scaled back to unit length because the matrix may scale; a zero normal is left
                // as it is.
                HvVector3 r(n.x * m[0] + n.y * m[4] + n.z * m[8], n.x * m[1] + n.y * m[5] + n.z * m[9],
                            n.x * m[2] + n.y * m[6] + n.z * m[10]);
                const float len2 = r.Dot(r);
                if (len2 > 0.0f) r = r * (1.0f / std::sqrt(len2));
                StorePosition(at + 12, r);
            }
        }
    }
    vertexBuffer->Unlock();
    std::fill(matrixChanged.begin(), matrixChanged.end(), uint8_t(0));
}

void HvMeshBatch::ReleaseAllDynamicBuffers()
{
    for (HvMeshBatch* b : Module().dynamicBatches) {
        b->ReleaseBuffers();
        // Forces the next Rebuild of a batch with vertices to allocate again.
        b->vertexCapacity = 0;
    }
}

void HvMeshBatch::RebuildAllDynamic()
{
    // Works on a copy because Rebuild calls into the parts and may register batches, which would
    // invalidate a loop over the list itself.
    const std::vector<HvMeshBatch*> batches = Module().dynamicBatches;
    for (HvMeshBatch* b : batches) b->Rebuild();
}
