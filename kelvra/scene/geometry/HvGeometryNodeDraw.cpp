// The device side of a geometry node: node-level buffers or mesh batches,
// the culling and draw walks, and the class-wide list of nodes whose buffers
// live in the default pool.
#include <algorithm>
#include <cstring>
#include <vector>

#include "scene/camera/HvCamera.h"
#include "render/device/HvMeshBatch.h"
#include "render/device/HvRenderDevice.h"
#include "scene/primitives/HvSpriteListNode.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshDevice.h"

namespace {

// The function-local static is built on first use, so the list exists however early a node asks
// for it.
std::vector<HvGeometryNode*>& DefaultPool()
{
    static std::vector<HvGeometryNode*> nodes;
    return nodes;
}

// The clip flags of the part being tested, shared by every node: the walks
// never nest.
uint8_t gPartClipFlags[HvCamera::kMaxPlanes];

// Loaded as the device's world matrix while batches carry a matrix for each part, so that the
// node's transform is not applied a second time.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void SphereOf(const HvSphere& s, float (&out)[4])
{
    out[0] = s.centre.x;
    out[1] = s.centre.y;
    out[2] = s.centre.z;
    out[3] = s.radius;
}

} // namespace

int32_t HvGeometryNode::DefaultPoolCount() { return int32_t(DefaultPool().size()); }

// Takes this node out of the default-pool list. listed_ mirrors membership, so a node that was
// never listed, or is unlisted twice, returns at once.
void HvGeometryNode::Unlist()
{
    if (!listed_) return;
    auto& list = DefaultPool();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    listed_ = false;
}

// Hook handed to the render device by CreateDeviceBuffers. Direct3D 8 needs default-pool resources
// released before a device reset. The nodes stay listed, and their next Render finds no buffers
// and makes them again.
void HvGeometryNode::ReleaseAllDeviceBuffers()
{
    // Walks a copy, so a change to the list during the releases cannot invalidate the loop.
    const std::vector<HvGeometryNode*> nodes = DefaultPool();
    for (HvGeometryNode* node : nodes) node->ReleaseDeviceResources();
}

// ------------------------------------------------------------- vertex data

bool HvGeometryNode::BuildVertexData()
{
    // The first pass settles one layout for the whole node: the largest texture set count wins,
    // and a single part that needs normals gives every part normals.
    int32_t sets = 0;
    bool normals = false;
    int32_t vertices = 0, faces = 0;
    for (const HvMeshPart* p : parts) {
        sets = std::max(sets, p->texSetCount);
        normals = normals || p->lightingMode == 3 || p->lightingMode == 4 ||
                  (p->stateSet && StateSetBinding() && StateSetBinding()->LitByTexture(p->stateSet));
        vertices += p->VertexCount();
        faces += std::max(p->faceCount, 0);
    }
    // Indices are written before the layout is decided, so indexData is filled even when the
    // function returns false.
    indexData.resize(size_t(faces) * 3);
    uint32_t index = 0, base = 0;
    for (HvMeshPart* p : parts) {
        p->firstIndex = index;
        // All parts share one vertex range, so each part's indices are shifted by the vertices
        // before it. With a first part of 4 vertices and 2 faces, the second starts at firstIndex
        // 6 and its vertex 0 is written as 4.
        p->WriteIndices(indexData.data() + index, base);
        index += 3 * uint32_t(std::max(p->faceCount, 0));
        base += uint32_t(p->VertexCount());
    }
    // No device layout holds more than two texture sets. Format 13 has stride 0, which Render
    // takes as nothing to bind.
    if (sets > 2) {
        vertexFormat = 13;
        vertexFvf = 0;
        vertexData.clear();
        return false;
    }
    // Two sets with normals give format 5, two without give 1; one set or none gives 4 or 0.
    vertexFormat = sets == 2 ? (normals ? 5 : 1) : (normals ? 4 : 0);
    vertexFvf = HvMeshPart::FvfOf(vertexFormat);
    const uint32_t stride = HvMeshPart::StrideOf(vertexFormat);
    vertexData.resize(size_t(vertices) * stride);
    uint32_t first = 0;
    for (HvMeshPart* p : parts) {
        p->firstVertex = first;
        p->WriteVertices(vertexFormat, vertexData.data() + size_t(first) * stride);
        // Each part takes over the node's layout, which may be wider than the one it would choose
        // for itself.
        p->fvf = vertexFvf;
        p->vertexFormat = vertexFormat;
        first += uint32_t(p->VertexCount());
    }
    return true;
}

// ------------------------------------------------------- node-level buffers

bool HvGeometryNode::CreateDeviceBuffers()
{
    // Makes the node's shared buffers, fills them and lends them to the parts. It can be called
    // again after a partial failure, since a buffer that already exists is kept and refilled.
    if (!hvmesh::Device()) return false;
    const bool layout = BuildVertexData();
    if (vertexData.empty() && indexData.empty()) return false;
    const bool isDynamic = dynamicBuffers != 0;
    // Sampled before anything is created, so the geometry estimate below is added once for a new
    // device side and not again when a missing buffer is retried.
    const bool fresh = !vertexBuffer && !indexBuffer;
    // Dynamic buffers live in the default pool, so the node must be reachable from the release
    // hook. listed_ keeps it from being entered twice.
    if (isDynamic && !listed_) {
        DefaultPool().push_back(this);
        listed_ = true;
        HvRenderDevice::AddReleaseHook(&HvGeometryNode::ReleaseAllDeviceBuffers);
    }
    if (layout && !vertexBuffer) {
        vertexBuffer = hvmesh::CreateVertices(uint32_t(vertexData.size()), isDynamic, vertexFvf);
        if (!vertexBuffer) return false;
        statAmount += uint32_t(vertexData.size());
    }
    if (fresh && vertexBuffer) {
        int32_t faces = 0;
        for (const HvMeshPart* p : parts) faces += std::max(p->faceCount, 0);
        // Adds the geometry's estimated share to the buffer bytes. For 2 faces, 4 positions and 4
        // vertices that is 56 + 48 + 240 = 344.
        statAmount += 28 * uint32_t(faces) + 12 * uint32_t(positions.Count()) + 60 * uint32_t(TotalVertexCount());
    }
    // Without a layout there is no vertex buffer here, and Fill answers a null buffer with false.
    hvmesh::Fill(vertexBuffer, isDynamic, vertexData.data(), uint32_t(vertexData.size()));
    const uint32_t indexBytes = uint32_t(indexData.size()) * 2;
    if (!indexBuffer) {
        indexBuffer = hvmesh::CreateIndices(indexBytes, isDynamic);
        if (indexBuffer) statAmount += indexBytes;
        indicesUploaded = 0;
    }
    // Indices go up once per index buffer. The flag is raised only when the fill succeeds, so a
    // failed lock is tried again later.
    if (!indicesUploaded && hvmesh::Fill(indexBuffer, isDynamic, indexData.data(), indexBytes)) indicesUploaded = 1;
    for (HvMeshPart* p : parts) {
        p->vertexBuffer = vertexBuffer;
        p->indexBuffer = indexBuffer;
        // Marks the pointers as borrowed: ReleaseDeviceResources clears them in the parts that
        // carry this flag.
        p->sharedBuffers = 1;
    }
    return vertexBuffer != nullptr;
}

// Brings existing buffers up to date. With rebuild the vertex and index data are first written
// again from the parts; without it the data already held is uploaded.
void HvGeometryNode::RefreshDeviceBuffers(bool rebuild)
{
    if (batched) {
        for (HvMeshBatch* b : batches) b->Fill(rebuild);
        for (HvMeshPart* p : parts) p->RefreshDeviceBuffers(rebuild);
        return;
    }
    if (externalGeometry || !vertexBuffer) return;
    // The old sizes must be taken before BuildVertexData resizes the arrays, or the comparison
    // below could not notice a change.
    const size_t vertexBytes = vertexData.size(), indexBytes = indexData.size();
    if (rebuild) BuildVertexData();
    if (vertexData.size() != vertexBytes || indexData.size() != indexBytes) {
        // The parts changed size or layout: the buffers are made again.
        ReleaseDeviceResources();
        // The release has just emptied vertexData and indexData, so this call builds them afresh.
        CreateDeviceBuffers();
        return;
    }
    hvmesh::Fill(vertexBuffer, dynamicBuffers != 0, vertexData.data(), uint32_t(vertexData.size()));
    if (!indicesUploaded &&
        hvmesh::Fill(indexBuffer, dynamicBuffers != 0, indexData.data(), uint32_t(indexData.size()) * 2))
        indicesUploaded = 1;
}

void HvGeometryNode::ReleaseDeviceResources()
{
    // Comes before statAmount is cleared, because the device must be given back the same amount
    // that was booked.
    hvmesh::Unbook(statCounter, statAmount);
    // The amount is what the device side booked: gone with it, booked again
    // when it is made again.
    statAmount = 0;
    if (batched) {
        // The node owns its batches. Parts are detached before the delete because a part follows
        // entry.ownerBatch when it is destroyed, assigned or read.
        for (HvMeshBatch* b : batches) {
            b->ReleaseBuffers();
            b->DetachParts();
            delete b;
        }
        batches.SetSize(0);
        // Sends the next Render back to BuildBatches.
        batchesBuilt_ = false;
        for (HvMeshPart* p : parts) p->ReleaseDeviceData();
    } else if (!externalGeometry) {
        hvmesh::Release(vertexBuffer);
        hvmesh::Release(indexBuffer);
        // Swapping with an empty vector gives the memory back, whereas clear() would keep the
        // capacity.
        std::vector<uint8_t>().swap(vertexData);
        std::vector<uint16_t>().swap(indexData);
        indicesUploaded = 0;
        for (HvMeshPart* p : parts) {
            // Parts that did not borrow the node's buffers keep their own. The others must drop
            // their pointers, which now name released buffers.
            if (!p->sharedBuffers) continue;
            p->vertexBuffer = nullptr;
            p->indexBuffer = nullptr;
            p->sharedBuffers = 0;
            p->firstVertex = 0;
            p->firstIndex = 0;
        }
    }
    deviceDirty = 1;
}

// ------------------------------------------------------------------ batches

void HvGeometryNode::BuildBatches()
{
    // Groups the parts into batches by vertex format and render states. Without a device nothing
    // is marked as built, so the next Render tries again.
    if (!HvMeshBatch::Device()) return;
    int32_t faces = 0;
    for (const HvMeshPart* p : parts) faces += std::max(p->faceCount, 0);
    if (!vertexBuffer && !indexBuffer)
        statAmount += 28 * uint32_t(faces) + 12 * uint32_t(positions.Count()) + 60 * uint32_t(TotalVertexCount());
    HvMeshBatch::Matrix world;
    std::copy(std::begin(worldMatrix), std::end(worldMatrix), world.begin());
    for (HvMeshPart* p : parts) {
        // Sorted parts need individual ordering, empty ones have nothing to add, and a part
        // already in a batch, possibly another node's, must not be entered twice.
        if (p->sorted || p->VertexCount() == 0 || p->faceCount <= 0 || p->IsBatched()) continue;
        if (!p->BuildVertexData()) continue; // no layout: drawn through its own path
        HvMeshBatch* batch = nullptr;
        // The first batch of the same format is taken if its states match or if it has no states
        // yet.
        for (HvMeshBatch* b : batches)
            if (b->vertexKind == p->vertexFormat && (!b->renderState || hvmesh::SameStates(b->renderState, p->stateSet))) {
                batch = b;
                break;
            }
        if (!batch) {
            batch = new HvMeshBatch;
            batch->vertexKind = p->vertexFormat;
            batch->dynamic = dynamicBuffers != 0;
            batch->partMatrices = instanceMatrices != 0;
            batches.Append(batch);
        }
        // A refused part stays outside the batches, and DrawPart then renders it by itself.
        if (!batch->AppendPart(&p->entry, nullptr)) continue;
        // The part was appended last, so its index is the new size less one: the third part gets
        // 2.
        p->entry.batchIndex = int32_t(batch->parts.size()) - 1;
        // matrices and matrixChanged grow in step with the batch's parts, one entry for each.
        if (instanceMatrices) {
            batch->matrices.push_back(world);
            batch->matrixChanged.push_back(1);
        }
    }
    // Rebuilding waits until every part has been placed, so each batch is built once with its full
    // contents.
    for (HvMeshBatch* b : batches) b->Rebuild();
    batchesBuilt_ = true;
}

void HvGeometryNode::ResetBatchMarks()
{
    for (HvMeshBatch* b : batches) b->ClearMarks();
}

void HvGeometryNode::UpdateBatchMatrices()
{
    for (HvMeshBatch* b : batches) b->UpdateMatrices();
}

// Draws what DrawPart marked during this walk. Render calls it after the parts have been visited
// and before the node's lights are popped.
void HvGeometryNode::DrawBatches(int32_t counter)
{
    if (batches.Count() == 0) return; // parts in others' batches: those draw them
    if (!instanceMatrices) {
        hvmesh::SetWorldMatrix(worldMatrix);
    } else {
        // The node's matrix goes into every part entry instead of the device, and each entry is
        // flagged as changed before UpdateBatchMatrices passes over them.
        hvmesh::SetWorldMatrix(kIdentity);
        for (HvMeshBatch* b : batches) {
            for (HvMeshBatch::Matrix& m : b->matrices) std::copy(std::begin(worldMatrix), std::end(worldMatrix), m.begin());
            std::fill(b->matrixChanged.begin(), b->matrixChanged.end(), uint8_t(1));
        }
        UpdateBatchMatrices();
    }
    for (HvMeshBatch* b : batches) b->Draw(uint32_t(counter));
}

// ------------------------------------------------------------------ drawing

void HvGeometryNode::CaptureStates()
{
    // This local stays in scope until the loop ends, so the parts capture their states while the
    // node's own are in place.
    HvCapturedStates captured(stateSet);
    for (HvMeshPart* p : parts) p->CaptureStates();
}

// Sends one part down one of four paths: queued because the whole node is sorted, queued because
// the part is, marked in its batch, or rendered now. sortedWalk implies a camera, so that path
// does not test for null.
void HvGeometryNode::DrawPart(HvMeshPart& part, HvCamera* camera, bool sortedWalk, int32_t counter)
{
    if (sortedWalk) {
        camera->QueueNode(&part, this, uint32_t(counter));
        return;
    }
    // A batched part is drawn later with its whole batch, so lights pushed here would be popped
    // again before that draw.
    const bool pushLights = camera && !part.IsBatched();
    if (pushLights)
        for (HvLight* light : part.lights) camera->PushState(light);
    if (part.sorted && camera && camera->sorted)
        camera->QueueNode(&part, this, uint32_t(counter));
    else if (part.IsBatched())
        part.Batch()->Mark(part.BatchEntry());
    else
        part.Render(camera, counter);
    // Pops as many states as were pushed, which relies on part.lights keeping its length during
    // the draw.
    if (pushLights)
        for (int32_t i = 0; i < part.lights.Count(); ++i) camera->PopState();
}

void HvGeometryNode::Render(HvCamera* camera, int32_t counter)
{
    // Runs in a fixed order: device data, booking, lights and matrix, culling with the part walk,
    // batches, and last the light pops that balance the pushes.
    if (hidden) return;
    if (!externalGeometry) {
        bool built = false;
        if (batched && !batchesBuilt_) {
            BuildBatches();
            built = batchesBuilt_;
        } else if (!batched && !vertexBuffer) {
            built = CreateDeviceBuffers();
        }
        // A part drawn from the node's buffers or batches (an animated
        // surface's coordinates, a decal's growth) marks only itself dirty.
        if (!built && !deviceDirty)
            for (const HvMeshPart* p : parts)
                if (p->deviceDirty && (p->sharedBuffers || p->IsBatched())) {
                    deviceDirty = 1;
                    break;
                }
        // A side built in this call is already current, so only an older one is refreshed.
        if (!built && deviceDirty) RefreshDeviceBuffers(true);
        if (built || deviceDirty) {
            deviceDirty = 0;
            for (HvMeshPart* p : parts)
                if (p->sharedBuffers || p->IsBatched()) p->deviceDirty = 0;
        }
    }
    // Follows the build, because statAmount is still zero until the device side exists and Book
    // ignores a zero amount.
    hvmesh::Book(statCounter, statAmount, counter);
    const bool ownSide = !externalGeometry;
    if (ownSide) {
        if (camera)
            for (HvLight* light : lights) camera->PushState(light);
        // Parts that only mark batch entries need no world matrix here: each
        // batch sets its own before it draws.
        const bool onlyMarks = batched && !(camera && camera->sorted && sorted) &&
                               std::all_of(parts.begin(), parts.end(), [](const HvMeshPart* p) { return p->IsBatched(); });
        if (!onlyMarks) hvmesh::SetWorldMatrix(worldMatrix);
        if (batched) {
            // Marks left from the previous draw must go before the walk sets new ones, or parts
            // culled this time would still be drawn.
            ResetBatchMarks();
        } else if (IDirect3DDevice8* device = hvmesh::Device()) {
            const uint32_t stride = HvMeshPart::StrideOf(vertexFormat);
            // Stride 0 means the node has no shared vertex layout, so nothing is bound.
            if (stride != 0) {
                device->SetVertexShader(vertexFvf);
                device->SetStreamSource(0, vertexBuffer, stride);
                device->SetIndices(indexBuffer, 0);
            }
        }
    }

    const bool sortedWalk = camera && camera->sorted && sorted;
    const bool culled = camera && cullTest;
    bool visible = true;
    bool testParts = false;
    if (culled) {
        float sphere[4];
        SphereOf(worldSphere, sphere);
        // True means the sphere lies outside and the whole node is skipped. Otherwise parts are
        // tested only while some clip plane is still active.
        if (camera->TestClipPlanes(sphere, clipFlags)) {
            visible = false;
            hvmesh::Count(hvmesh::kModelsCulled, counter);
        } else {
            testParts = camera->activePlaneCount != 0;
        }
    }
    if (visible) {
        for (HvMeshPart* part : parts) {
            if (testParts) {
                float sphere[4];
                SphereOf(part->worldSphere, sphere);
                // The flags are shared between parts, so those of the previous part must be
                // cleared before the next test.
                std::memset(gPartClipFlags, 0, sizeof gPartClipFlags);
                const bool outside = camera->TestClipPlanes(sphere, gPartClipFlags);
                if (outside) {
                    // Each test is paired with ActivateClipPlanes on the same flags, for a culled
                    // part as well, so the next part meets the same set of planes.
                    camera->ActivateClipPlanes(gPartClipFlags);
                    hvmesh::Count(hvmesh::kMeshesCulled, counter);
                    continue;
                }
                DrawPart(*part, camera, sortedWalk, counter);
                // Called after the draw, so DrawPart runs with the planes as this part's test left
                // them.
                camera->ActivateClipPlanes(gPartClipFlags);
            } else {
                DrawPart(*part, camera, sortedWalk, counter);
            }
            hvmesh::Count(hvmesh::kMeshesDrawn, counter);
        }
        hvmesh::Count(hvmesh::kModelsDrawn, counter);
    }
    // Pairs with the node's own test and runs for a culled node too; the parts needed its result
    // until here.
    if (culled) camera->ActivateClipPlanes(clipFlags);

    if (ownSide) {
        // A culled node gets here as well, but its marks were reset above and its walk set none.
        if (batched) DrawBatches(counter);
        if (camera)
            for (int32_t i = 0; i < lights.Count(); ++i) camera->PopState();
    }
}
