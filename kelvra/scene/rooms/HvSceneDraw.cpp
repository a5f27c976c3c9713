// The render scene's drawing: the sky, then per view the rooms reached, the
// material batches their static geometry was merged into, and the scene
// nodes collected; and the batches themselves.
#include "scene/rooms/HvScene.h"

#include <algorithm>

#include "render/device/HvMeshBatch.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/camera/HvCamera.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshDevice.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvSceneNode.h"

namespace {


} // namespace

// Batches are built and filled before anything is drawn. Within a view the order is room geometry,
// batches, content nodes, then scene nodes. With kDrawAllRooms the views are ignored and every
// room is drawn, its objects receiving null in place of a room view.
void HvScene::Draw(HvCamera& camera)
{
    if (batchingEnabled) {
        if (!batchesBuilt_) BuildBatches();
        // Comes after the build, so that on the first frame the fill finds the new batches. The
        // flag is then cleared, and later frames skip the full fill.
        if (restorePending) {
            RestoreBatches(true);
            restorePending = false;
        }
    }
    if (sky) sky->Render(&camera, 0);

    if (!(flags & kDrawAllRooms)) {
        // Without kDrawFirstRoomView, entry 0 of each view is left out of the rooms, contents and
        // scene nodes alike.
        const int32_t first = (flags & kDrawFirstRoomView) ? 0 : 1;
        // Views are drawn from the last to the first: with three in use the order is 2, 1, 0, so
        // view 0 is drawn over the others.
        for (int32_t v = std::min(viewsInUse, views.Count()) - 1; v >= 0; --v) {
            HvSceneView& view = views[v];
            const int32_t count = std::min(view.RoomViewCount(), drawList.Count());
            // The draw list is scratch space refilled for each view; count is held to its length
            // so that no write runs past the end.
            for (int32_t i = 0; i < count; ++i) drawList[i] = &view.GetRoomView(i);
            // Marks are cleared for each view, before its rooms queue their geometry, so that
            // parts queued for the previous view are not drawn again.
            if (batchingEnabled) ResetBatches();
            for (int32_t i = first; i < count; ++i)
                if (HvRoom* room = drawList[i]->room) room->Draw(camera);
            if (batchingEnabled) DrawBatches(0);
            for (int32_t i = first; i < count; ++i)
                if (HvRoom* room = drawList[i]->room) room->DrawContent(camera);
            for (int32_t i = first; i < count; ++i) {
                HvRoomView* entry = drawList[i];
                for (HvSceneNode* sn : entry->nodes) sn->Draw(camera, entry);
            }
        }
        return;
    }
    if (batchingEnabled) ResetBatches();
    for (HvRoom* r : rooms) r->Draw(camera);
    if (batchingEnabled) DrawBatches(0);
    for (HvRoom* r : rooms) r->DrawContent(camera);
    for (HvRoom* r : rooms)
        for (auto it = r->objects.Begin(); !it.AtEnd(); ++it) (*it)->Draw(camera, nullptr);
}

// ------------------------------------------------------------------ batches

void HvScene::BuildBatches()
{
    for (HvRoom* r : rooms) {
        HvGeometryNode* g = r->geometry;
        if (!g) continue;
        uint32_t triangles = 0, partVertices = 0;
        for (const HvMeshPart* p : g->parts) {
            // Negative counts are raised to 0 first, because the cast to unsigned would turn them
            // into huge numbers.
            triangles += uint32_t(std::max(p->faceCount, 0));
            partVertices += uint32_t(std::max(p->VertexCount(), 0));
        }
        // Booked only while the geometry has neither buffer. With 10 triangles, 20 positions and
        // 30 part vertices the amount is (70 + (20 + 150) * 3) * 4 = 2320.
        if (!g->vertexBuffer && !g->indexBuffer)
            g->statAmount += (triangles * 7 + (uint32_t(g->positions.Count()) + partVertices * 5) * 3) * 4;
        g->batched = 1;
        g->dynamicBuffers = 0;
        for (HvMeshPart* p : g->parts) {
            // A part already in a batch of its geometry's own draws there.
            if (p->IsBatched()) continue;
            if (!p->BuildVertexData()) continue;
            if (p->entry.Excluded() || p->VertexCount() <= 0 || p->faceCount <= 0) continue;
            // Parts with matching states and vertex format share a batch, even across rooms; a new
            // batch is made only when none takes them.
            HvMeshBatch* batch = FindBatch(p->entry.RenderState(), p->vertexFormat);
            if (!batch) batch = CreateBatch(p->entry.RenderState(), p->vertexFormat);
            if (!batch || !batch->AppendPart(&p->entry, nullptr)) continue;
            // The part was just appended, so its index is the last one: the third part of a batch
            // gets 2.
            p->entry.batchIndex = int32_t(batch->parts.size()) - 1;
        }
    }
    // Runs once all rooms have added their parts, so each batch is rebuilt at its final size.
    for (HvMeshBatch* b : batches) b->Rebuild();
    batchesBuilt_ = true;
}

// Takes the first match in order of creation, or null when no batch accepts the states.
HvMeshBatch* HvScene::FindBatch(HvRenderStateSetBase* state, uint32_t vertexKind)
{
    for (HvMeshBatch* b : batches)
        if (b->TakesStates(state, vertexKind)) return b;
    return nullptr;
}

// When the list cannot grow the batch is deleted and null returned; BuildBatches then leaves the
// part unbatched.
HvMeshBatch* HvScene::CreateBatch(HvRenderStateSetBase* state, uint32_t vertexKind)
{
    HvMeshBatch* batch = HvMeshBatch::NewShared(state, vertexKind);
    if (batches.Append(batch) < 0) {
        delete batch;
        return nullptr;
    }
    return batch;
}

void HvScene::ResetBatches()
{
    for (HvMeshBatch* b : batches) b->ClearMarks();
}

void HvScene::DrawBatches(uint32_t pass)
{
    static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Set once for all batches: with the identity matrix, merged vertices are drawn at the
    // coordinates they hold.
    hvmesh::SetWorldMatrix(kIdentity);
    // Parts changed since they were copied (an animated texture's moving
    // coordinates) are copied again; a buffer whose lock discards it is
    // filled whole.
    for (HvMeshBatch* b : batches)
        if (std::any_of(b->parts.begin(), b->parts.end(), [](const HvBatchPart* p) { return p->changed; }))
            b->Fill(b->dynamic);
    for (HvMeshBatch* b : batches) b->Draw(pass);
}

void HvScene::ReleaseBatches()
{
    if (!batchingEnabled) return;
    for (HvMeshBatch* b : batches) {
        b->ReleaseBuffers();
        // The entries belong to the mesh parts, which outlive the batch, so they are detached
        // before it is deleted.
        b->DetachParts();
        delete b;
    }
    batches.SetSize(0);
    // Lets the next Draw build the batches again.
    batchesBuilt_ = false;
    for (HvRoom* r : rooms)
        if (r->geometry) r->geometry->ReleaseDeviceResources();
}

// Refills the existing batches, then refreshes the buffers of each room's geometry with the same
// allParts choice; it creates no batch, so BuildBatches has to come first.
void HvScene::RestoreBatches(bool allParts)
{
    if (!batchingEnabled) return;
    for (HvMeshBatch* b : batches) b->Fill(allParts);
    for (HvRoom* r : rooms)
        if (r->geometry) r->geometry->RefreshDeviceBuffers(allParts);
}
