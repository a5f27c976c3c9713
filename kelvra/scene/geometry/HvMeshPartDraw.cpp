// The device side of a mesh part: its own buffers, the class-wide list of
// default-pool parts, the draw, and the batch entry through which a mesh
// batch reads the part.
#include <algorithm>
#include <vector>

#include "scene/camera/HvCamera.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/primitives/HvSpriteListNode.h"
#include "scene/geometry/HvMeshDevice.h"
#include "scene/geometry/HvMeshPart.h"

namespace {

// Holds plain pointers: CreateDeviceBuffers adds a part and ReleaseDeviceData takes it out, with
// registered_ telling whether it is listed.
std::vector<HvMeshPart*>& DefaultPool()
{
    static std::vector<HvMeshPart*> parts;
    return parts;
}

} // namespace

// ------------------------------------------------------------- batch entry

bool HvMeshPartBatchEntry::Excluded() const { return part_.sorted != 0 || part_.faceCount <= 0; }

uint32_t HvMeshPartBatchEntry::VertexCount() const { return uint32_t(part_.VertexCount()); }

uint32_t HvMeshPartBatchEntry::TriangleCount() const { return uint32_t(std::max(part_.faceCount, 0)); }

const uint8_t* HvMeshPartBatchEntry::VertexData() const
{
    // A part whose format changed since it joined (its lighting mode, say)
    // gives nothing rather than vertices of another size.
    if (ownerBatch && part_.vertexFormat != ownerBatch->vertexKind) return nullptr;
    // The byte count must match the current vertex count exactly, so data built before a change of
    // count is not handed out: 100 vertices in format 1 need 100 × 32 = 3,200 bytes. A format
    // without a layout has stride 0 and ends here too.
    const size_t bytes = size_t(part_.VertexCount()) * HvMeshPart::StrideOf(part_.vertexFormat);
    if (bytes == 0 || part_.vertexData.size() != bytes) return nullptr;
    return part_.vertexData.data();
}

const uint16_t* HvMeshPartBatchEntry::Indices() const
{
    // Three indices per face, so 10 faces need 30; data left from another face count gives null.
    if (part_.faceCount <= 0 || part_.indexData.size() != size_t(part_.faceCount) * 3) return nullptr;
    return part_.indexData.data();
}

HvVector3 HvMeshPartBatchEntry::Position(uint32_t vertex) const
{
    const HvVector3* p = part_.GetPositionPointer(int32_t(vertex));
    return p ? *p : HvVector3();
}

HvRenderStateSetBase* HvMeshPartBatchEntry::RenderState() const { return hvmesh::RendererSet(part_.stateSet); }

uint32_t HvMeshPartBatchEntry::VertexFormat() const { return part_.fvf; }

void HvMeshPartBatchEntry::UpdateVertexData() { part_.BuildVertexData(); }

// ------------------------------------------------------------------ buffers

int32_t HvMeshPart::DefaultPoolCount() { return int32_t(DefaultPool().size()); }

// The vertex buffer pointer is overwritten without a release, so an old buffer must be gone by
// now: Render calls this only when the pointer is null, RefreshDeviceBuffers after DropBuffers.
bool HvMeshPart::CreateDeviceBuffers()
{
    if (!hvmesh::Device() || vertexCount_ == 0 || faceCount <= 0 || !BuildVertexData()) return false;
    const bool isDynamic = dynamic != 0;
    // Listed before the buffers exist, and kept listed by DropBuffers; registered_ keeps a part
    // whose creation fails or is repeated from being entered twice.
    if (isDynamic && !registered_) {
        DefaultPool().push_back(this);
        registered_ = true;
        HvRenderDevice::AddReleaseHook(&HvMeshPart::ReleaseAll);
    }
    const uint32_t vertexBytes = uint32_t(vertexData.size());
    vertexBuffer = hvmesh::CreateVertices(vertexBytes, isDynamic, fvf);
    if (!vertexBuffer) return false;
    vertexBufferBytes_ = vertexBytes;
    statAmount += vertexBytes;
    hvmesh::Fill(vertexBuffer, isDynamic, vertexData.data(), vertexBytes);
    const uint32_t indexBytes = uint32_t(faceCount) * 6;
    if (!indexBuffer) {
        indexBuffer = hvmesh::CreateIndices(indexBytes, isDynamic);
        if (indexBuffer) {
            indexBufferBytes_ = indexBytes;
            statAmount += indexBytes;
        }
        indicesUploaded = 0;
    }
    if (!indicesUploaded && hvmesh::Fill(indexBuffer, isDynamic, indexData.data(), indexBytes)) indicesUploaded = 1;
    return true;
}

void HvMeshPart::RefreshDeviceBuffers(bool rebuild)
{
    if (IsBatched() || sharedBuffers || !vertexBuffer) return;
    if (rebuild) BuildVertexData();
    // Sizes are taken after the rebuild, because that may change the layout: 100 vertices going
    // from format 1 to format 5 grow from 3,200 to 4,400 bytes and no longer fit.
    const uint32_t vertexBytes = uint32_t(vertexData.size());
    const uint32_t indexBytes = uint32_t(indexData.size()) * 2;
    if (vertexBytes != vertexBufferBytes_ || indexBytes != indexBufferBytes_) {
        // The layout or the counts changed under the buffers (lighting mode,
        // texture sets, vertices, faces): they are made again to size.
        DropBuffers();
        CreateDeviceBuffers();
        return;
    }
    hvmesh::Fill(vertexBuffer, dynamic != 0, vertexData.data(), vertexBytes);
    if (!indicesUploaded && hvmesh::Fill(indexBuffer, dynamic != 0, indexData.data(), indexBytes))
        indicesUploaded = 1;
}

void HvMeshPart::DropBuffers()
{
    // Counted again, with the new buffers' sizes, by the next draw.
    hvmesh::Unbook(statCounter, statAmount);
    // Unbook has to see the amount as it was booked, so the subtraction comes after it. The amount
    // is unsigned, and the clamp stops it from wrapping round: with buffers of 3,200 and 1,200
    // bytes it falls from 4,400 to 0.
    statAmount -= std::min(statAmount, vertexBufferBytes_ + indexBufferBytes_);
    hvmesh::Release(vertexBuffer);
    hvmesh::Release(indexBuffer);
    vertexBufferBytes_ = indexBufferBytes_ = 0;
    indicesUploaded = 0;
}

void HvMeshPart::ReleaseDeviceData()
{
    hvmesh::Unbook(statCounter, statAmount);
    // The amount is the buffers' sizes: gone with them, booked again when
    // they are made again.
    statAmount = 0;
    // Lent buffers belong to the holder, so their pointers are only forgotten.
    if (sharedBuffers) {
        vertexBuffer = nullptr;
        indexBuffer = nullptr;
        sharedBuffers = 0;
    } else if (!IsBatched()) {
        hvmesh::Release(vertexBuffer);
        hvmesh::Release(indexBuffer);
    }
    vertexBufferBytes_ = indexBufferBytes_ = 0;
    if (registered_) {
        auto& list = DefaultPool();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        registered_ = false;
    }
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<uint8_t>().swap(vertexData);
    std::vector<uint16_t>().swap(indexData);
    indicesUploaded = 0;
    deviceDirty = normalsDirty = texCoordsDirty = coloursDirty = 1;
}

void HvMeshPart::ReleaseAll()
{
    // The loop runs over a copy, so it does not depend on the list staying unchanged. Parts remain
    // listed.
    const std::vector<HvMeshPart*> parts = DefaultPool();
    for (HvMeshPart* part : parts) {
        if (!part->IsBatched() && !part->sharedBuffers) part->DropBuffers();
    }
}

// ------------------------------------------------------------------ drawing

void HvMeshPart::CaptureStates() { HvCapturedStates captured(stateSet); }

// Upkeep comes before Book so that the bytes booked are those of the current buffers. A failed
// vertex buffer creation leaves the pointer null, so the next Render tries again even though
// deviceDirty has been cleared. Batched parts and parts with lent buffers keep their dirty flag
// here.
void HvMeshPart::Render(HvCamera*, int32_t counter)
{
    if (!IsBatched() && !sharedBuffers) {
        if (!vertexBuffer)
            CreateDeviceBuffers();
        else if (deviceDirty)
            RefreshDeviceBuffers(true);
        deviceDirty = 0;
    }
    hvmesh::Book(statCounter, statAmount, counter);
    if (!IsBatched()) Draw(counter);
}

void HvMeshPart::Bind() const
{
    HvRenderDevice::ReclaimStates();
    IDirect3DDevice8* device = hvmesh::Device();
    const uint32_t stride = StrideOf(vertexFormat);
    if (!device || stride == 0) return;
    device->SetVertexShader(fvf);
    device->SetStreamSource(0, vertexBuffer, stride);
    device->SetIndices(indexBuffer, 0);
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
}

void HvMeshPart::Draw(int32_t counter)
{
    HvRenderDevice* renderDevice = HvRenderDevice::Get();
    IDirect3DDevice8* device = hvmesh::Device();
    if (!renderDevice || !device || !vertexBuffer || !indexBuffer || StrideOf(vertexFormat) == 0 || faceCount <= 0)
        return;
    Bind();
    hvmesh::Apply(stateSet);
    const uint32_t category = uint32_t(counter);
    // Triangles and vertices count once per Draw, draw calls once per run of the lambda: if it
    // runs twice, 200 faces add 200 triangles but 2 draw calls.
    renderDevice->AddStatisticTo(HvRenderDevice::kIndexedTriangles, category, uint32_t(faceCount));
    renderDevice->AddStatisticTo(HvRenderDevice::kVertices, category, uint32_t(vertexCount_));
    renderDevice->PrepareBatch(0, this, uint32_t(lightingMode), category);
    renderDevice->DrawPasses([&] {
        // Bind sets base vertex 0, so firstVertex only names the lowest index in use and is not
        // added to the indices. In lent buffers the indices must carry the offset themselves, as
        // WriteIndices arranges through its base: with base 300, index 5 is stored as 305.
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, firstVertex, uint32_t(vertexCount_), firstIndex,
                                     uint32_t(faceCount));
        renderDevice->AddStatisticTo(HvRenderDevice::kDrawCalls, category, 1);
    });
}
