/*
 * Packs the triangles of many small nodes back to back into one vertex buffer and draws
 * neighbouring visible ones together. Members, visibility and the two range arrays run in parallel
 * by index, so whatever moves a member must move its visibility byte too, then call ComputeRanges
 * and Fill, in that order, because Fill takes its offsets from the ranges. AddMember and
 * RemoveMember do this through Rebuild, and Draw repeats it before drawing. The owner steers
 * drawing through active, first, last and the visibility bytes.
 */
#include "scene/primitives/HvVertexBatch.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "d3d8/d3d8.h"
#include "foundation/HvLog.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/primitives/HvBatchedMeshNode.h"

// A stride of 0 doubles as the mark for a type that cannot be drawn; Rebuild, Fill and Draw all
// test for it.
uint32_t HvVertexBatch::Stride(uint32_t type)
{
    switch (type) {
    case 0: return 24;
    case 1: return 32;
    case 4: return 36;
    case 5: return 44;
    default: return 0;
    }
}

IDirect3DDevice8* HvVertexBatch::Device()
{
    HvRenderDevice* device = HvRenderDevice::Get();
    return device && device->Context() ? device->Context()->device : nullptr;
}

HvVertexBatch::~HvVertexBatch()
{
    // The members outlive the batch; they only forget it, so that none of
    // them later leaves a batch that is gone.
    for (HvBatchedMeshNode* node : members) {
        node->inBatch = 0;
        node->batch = nullptr;
    }
    ReleaseBuffer();
}

void HvVertexBatch::ReleaseBuffer()
{
    if (vertexBuffer) {
        vertexBuffer->Release();
        vertexBuffer = nullptr;
    }
}

void HvVertexBatch::AddMember(HvBatchedMeshNode* node)
{
    // A node without capacity could never hold a vertex, and its range would stay empty.
    if (!node || node->triangleCapacity == 0) return;
    if (node->batch) {
        HvLog::Line("HvVertexBatch: a node already in a batch is not added again");
        return;
    }
    // Computed in 64 bits, since a capacity of 1,500,000,000 triangles gives 4,500,000,000
    // vertices, which would wrap to 205,032,704 in 32 bits and pass the check below.
    const uint64_t vertices = uint64_t(node->triangleCapacity) * 3;
    if (totalVertices + vertices > std::numeric_limits<uint32_t>::max()) {
        HvLog::Line("HvVertexBatch: ", node->triangleCapacity, " triangles do not fit the batch");
        return;
    }
    members.push_back(node);
    node->inBatch = 1;
    node->batch = this;
    vertexFormat = node->vertexFormat;
    totalVertices += uint32_t(vertices);
    ++memberCount;
    // One byte per member, the new one 0, whatever the owner left.
    visibility.resize(memberCount - 1);
    visibility.push_back(0);
    Rebuild();
}

void HvVertexBatch::RemoveMember(HvBatchedMeshNode* node)
{
    const auto at = std::find(members.begin(), members.end(), node);
    if (!node || at == members.end()) return;
    // Taken before the erase, which invalidates the iterator; the index is still needed for the
    // visibility byte.
    const auto index = at - members.begin();
    members.erase(at);
    node->inBatch = 0;
    node->batch = nullptr;
    vertexFormat = node->vertexFormat;
    if (size_t(index) < visibility.size()) visibility.erase(visibility.begin() + index);
    // A capacity raised since the node was added cannot take the total below 0.
    totalVertices -= uint32_t(std::min<uint64_t>(totalVertices, uint64_t(node->triangleCapacity) * 3));
    --memberCount;
    visibility.resize(memberCount);
    // The members behind the removed one move down, so their ranges and their bytes in the buffer
    // must be written anew.
    Rebuild();
}

void HvVertexBatch::Rebuild()
{
    // The buffer is replaced only when the total outgrows it: with a capacity of 300 vertices, a
    // total of 240 keeps the buffer and one of 360 replaces it.
    if (totalVertices > bufferCapacity) {
        bufferCapacity = totalVertices;
        ReleaseBuffer();
        const uint32_t stride = Stride(vertexType);
        const uint64_t bytes = uint64_t(totalVertices) * stride;
        IDirect3DDevice8* device = Device();
        if (stride != 0 && device && bytes <= std::numeric_limits<UINT>::max() &&
            device->CreateVertexBuffer(UINT(bytes), D3DUSAGE_WRITEONLY, vertexFormat, D3DPOOL_MANAGED,
                                       &vertexBuffer) != D3D_OK)
            vertexBuffer = nullptr;
    }
    ComputeRanges();
    // A new buffer has no contents and the ranges may have shifted, so every member is regenerated
    // and copied.
    Fill(true);
}

// Must run in index order, as each start comes from the previous end. Members of 2 and 1 triangles
// get 0 to 5 and 6 to 8. An empty member ends one before its start, so the next one begins at the
// same vertex; for an empty first member the end wraps to 0xFFFFFFFF and the next start wraps back
// to 0.
void HvVertexBatch::ComputeRanges()
{
    rangeStarts.resize(memberCount);
    rangeEnds.resize(memberCount);
    for (uint32_t i = 0; i < memberCount; ++i) {
        HvBatchedMeshNode* node = members[i];
        // The buffer holds the capacities: a larger count would run past it.
        const uint32_t triangles = std::min(node->triangleCount, node->triangleCapacity);
        rangeStarts[i] = i == 0 ? 0 : rangeEnds[i - 1] + 1;
        rangeEnds[i] = rangeStarts[i] + triangles * 3 - 1;
        // Tells the node its present slot, which changes when members are removed or sorted.
        node->batchIndex = int32_t(i);
    }
}

void HvVertexBatch::Fill(bool all)
{
    const uint32_t stride = Stride(vertexType);
    if (!vertexBuffer || stride == 0) return;
    BYTE* data = nullptr;
    if (vertexBuffer->Lock(0, 0, &data, 0) != D3D_OK || !data) return;
    const uint64_t bufferBytes = uint64_t(bufferCapacity) * stride;
    for (uint32_t i = 0; i < memberCount && i < rangeStarts.size(); ++i) {
        HvBatchedMeshNode* node = members[i];
        // With all false only dirty nodes and those without vertex data are regenerated, but the
        // copy below still runs for every member, because its place in the buffer may have
        // changed.
        if (all || node->dirty) {
            node->GenerateVertices();
            node->dirty = 0;
        } else if (node->vertexData.empty()) {
            node->GenerateVertices();
        }
        const uint32_t triangles = std::min(node->triangleCount, node->triangleCapacity);
        const uint64_t offset = uint64_t(rangeStarts[i]) * stride;
        uint64_t bytes = uint64_t(triangles) * 3 * stride;
        // Never more than the node holds, nor past the buffer.
        bytes = std::min<uint64_t>(bytes, node->vertexData.size() * sizeof(HvBatchedVertex));
        // Also keeps the subtraction on the next line from wrapping below zero.
        if (offset >= bufferBytes) continue;
        bytes = std::min(bytes, bufferBytes - offset);
        if (bytes) std::memcpy(data + offset, node->vertexData.data(), size_t(bytes));
    }
    vertexBuffer->Unlock();
}

// Fills each hidden slot with the next visible member behind it: visibility 0,1,0,1 becomes
// 1,0,0,1 and then 1,1,0,0. Visible members keep their relative order, hidden ones may not. The
// ranges still describe the old order afterwards, so the caller must recompute them.
void HvVertexBatch::SortVisibleFirst()
{
    const int32_t from = std::max(first, 0);
    const int32_t to = LastDrawable();
    for (int32_t i = from; i <= to; ++i) {
        if (visibility[i]) continue;
        for (int32_t j = i + 1; j <= to; ++j) {
            if (!visibility[j]) continue;
            std::swap(members[i], members[j]);
            std::swap(visibility[i], visibility[j]);
            break;
        }
    }
}

int32_t HvVertexBatch::LastDrawable() const
{
    // The owner's last, kept to the members there are and to the visibility
    // bytes the owner left.
    const size_t known = std::min<size_t>(memberCount, std::min(visibility.size(), rangeStarts.size()));
    // Signed 64-bit arithmetic lets an empty batch answer -1, which makes the range in Draw empty.
    // With last at 9 and 4 members the result is 3.
    return int32_t(std::min<int64_t>(last, int64_t(known) - 1));
}

void HvVertexBatch::DrawRun(IDirect3DDevice8* device, int32_t from, int32_t to)
{
    // Both ends are inclusive, hence the + 1: vertices 6 to 14 are 9 vertices, or 3 triangles.
    const uint32_t n = rangeEnds[to] - rangeStarts[from] + 1;
    device->DrawPrimitive(D3DPT_TRIANGLELIST, rangeStarts[from], n / 3);
    if (HvRenderDevice* renderDevice = HvRenderDevice::Get()) {
        renderDevice->AddStatisticTo(HvRenderDevice::kIndexedTriangles, kEffectsCategory, n / 3);
        renderDevice->AddStatisticTo(HvRenderDevice::kVertices, kEffectsCategory, n);
        renderDevice->AddStatisticTo(HvRenderDevice::kDrawCalls, kEffectsCategory, 1);
    }
}

void HvVertexBatch::Draw()
{
    HvRenderDevice::ReclaimStates();
    const uint32_t stride = Stride(vertexType);
    IDirect3DDevice8* device = Device();
    if (!active || !vertexBuffer || stride == 0 || !device) return;
    ComputeRanges();
    // The ranges follow the nodes' current triangle counts, so the contents have to be regenerated
    // to match them before anything is drawn.
    Fill(true);

    // Direct3D 8 takes a fixed-function vertex format code through SetVertexShader.
    device->SetVertexShader(vertexFormat);
    device->SetStreamSource(0, vertexBuffer, stride);
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);

    // Needed before front(), which is undefined on an empty vector.
    if (memberCount == 0) return;
    HvBatchedMeshNode* lead = members.front();
    // A member's set is the renderer's class only under the renderer's binding.
    if (lead->stateSet && HvGraphNode::StateSetBinding() == &HvRendererStateSets::Instance())
        lead->stateSet->Apply();
    if (HvRenderDevice* renderDevice = HvRenderDevice::Get())
        renderDevice->PrepareBatch(0, this, uint32_t(lead->lightingMode), kEffectsCategory);

    const int32_t from = std::max(first, 0);
    const int32_t to = LastDrawable();
    if (from > to) return;

    // Hidden members inside the range are drawn in this frame as well; the sort afterwards gathers
    // the visible ones so that a later range can be tighter.
    if (compactMode) {
        DrawRun(device, from, to);
        const bool gaps = std::find(visibility.begin() + from, visibility.begin() + to + 1, 0) !=
                          visibility.begin() + to + 1;
        if (gaps) {
            SortVisibleFirst();
            ComputeRanges();
            // The order changed but the vertices did not, so generated data is reused and only
            // copied to its new place.
            Fill(false);
        }
        return;
    }
    // Visible neighbours merge into one call because their vertex ranges touch: visibility 1,1,0,1
    // draws members 0 to 1, then member 3, in two calls.
    for (int32_t i = from; i <= to;) {
        if (!visibility[i]) {
            ++i;
            continue;
        }
        int32_t end = i;
        while (end + 1 <= to && visibility[end + 1]) ++end;
        DrawRun(device, i, end);
        i = end + 1;
    }
}
