/*
 * Draws single geometry nodes by pooling their first parts into shared mesh batches, one per
 * render-state set and vertex layout. Create and ReadBody both end in JoinBatch, which prepares
 * the part's vertex data, finds or adds a batch and copies the node's world matrix into it. Each
 * frame DrawAll clears the batches' marks, marks the batched part of each live element, then draws
 * the batches; a node outside a batch renders itself. The batch list is shared by the whole class:
 * releasing one element takes out its part but leaves the batch, and ReleaseAll without
 * keepPersistent frees the batches.
 */
#include "effects/elements/BatchedModelElement.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <istream>
#include <memory>
#include <ostream>

#include "foundation/HvStreamIO.h"
#include "render/device/HvMeshBatch.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/camera/HvCamera.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"

namespace {

bool BmReadVec(std::istream& in, HvVector3& v)
{
    return ReadLE(in, v.x) && ReadLE(in, v.y) && ReadLE(in, v.z);
}

void BmWriteVec(std::ostream& out, const HvVector3& v)
{
    WriteLE(out, v.x);
    WriteLE(out, v.y);
    WriteLE(out, v.z);
}

// Sets are compared by their states only when they are the renderer's (a
// test's stand-in sets are equal when they are the same).
bool BmSameStates(const HvRenderStateSetBase* a, const HvRenderStateSetBase* b)
{
    // Two null sets count as equal here; one null set beside a real one falls through to false.
    if (a == b) return true;
    return a && b && HvGraphNode::StateSetBinding() == &HvRendererStateSets::Instance() && a->Equals(*b);
}

} // namespace

HvBatchedModelElement::~HvBatchedModelElement()
{
    delete node_;
}

bool HvBatchedModelElement::Batchable(const HvGeometryNode* node)
{
    // JoinBatch and DrawAll use parts[0] unchecked, so Create and ReadBody test this before they
    // set node_.
    return node && node->parts.Count() > 0 && node->parts[0] && node->parts[0]->faceCount > 0;
}

HvBatchedModelElement* HvBatchedModelElement::Create(HvGeometryNode* node, const HvVector3& at, float s)
{
    // On either null return the node is untouched and still the caller's: ownership passes only
    // once a pool element is there.
    if (!Batchable(node)) return nullptr;
    HvBatchedModelElement* e = Class::Create();
    if (!e) return nullptr;
    e->node_ = node;
    e->hasNode = 1;
    e->position = at;
    e->scale = s;
    node->localPosition = at;
    node->localScale = s;
    // The world matrix has to be current before JoinBatch, which copies it into the batch.
    node->UpdateTransform();
    e->JoinBatch();
    return e;
}

bool HvBatchedModelElement::ReleaseAll(bool keepPersistent)
{
    // Elements go first, since their OnRelease still reaches into the batches through LeaveBatch.
    // With keepPersistent the batches stay, as surviving elements may still be members.
    Class::ReleaseAll(keepPersistent);
    if (!keepPersistent) {
        for (int32_t i = 0; i < s_batches.Count(); ++i) {
            if (s_batches[i]->batch) s_batches[i]->batch->DetachParts();
            delete s_batches[i]->batch;
            delete s_batches[i];
        }
        s_batches.SetSize(0);
    }
    return true;
}

void HvBatchedModelElement::DrawAll(HvCamera* camera)
{
    // Marks last from one draw to the next, so without this an element released or unbatched since
    // then could still have its old mark drawn.
    ResetBatches();
    for (HvEffectElement* e = Live().Head(); e; e = HvEffectElementList::Next(e)) {
        auto* b = static_cast<HvBatchedModelElement*>(e);
        if (!b->node_) continue;
        HvMeshPart* first = b->node_->parts[0];
        // The batched part is marked for its batch's draw; the others draw
        // with the node.
        if (b->batch_ && first->IsBatched()) b->batch_->batch->Mark(first->BatchEntry());
        else b->node_->Render(camera, 2);
    }
    FlushBatches();
}

void HvBatchedModelElement::Install()
{
    // The table is static because Install hands over its address, which has to stay valid after
    // this call returns.
    static const HvEffectKindOps ops = [] {
        HvEffectKindOps o = Class::DefaultOps();
        o.update = [](float, HvCamera*) {}; // nothing moves
        o.draw = &DrawAll;
        o.releaseAll = &ReleaseAll;
        // No definition makes batched models: any effect index is taken.
        o.readAll = [](std::istream& in, const HvEffectReadCheck&) {
            return Class::ReadAll(in, HvEffectReadCheck{INT32_MAX});
        };
        return o;
    }();
    HvEffectKinds::Install(static_cast<uint32_t>(HvEffectElementKind::BatchedModel), &ops);
}

HvBatchedModelElement::Batch* HvBatchedModelElement::FindBatch(const HvRenderStateSetBase* states, uint32_t key)
{
    for (int32_t i = 0; i < s_batches.Count(); ++i) {
        Batch* b = s_batches[i];
        if (b->key != key) continue;
        // A batch without a set is claimed by the first request with its key. Say it has key 0 and
        // no set: a request for set A makes it A's, and a later one for a differing set B no
        // longer matches, so JoinBatch adds another batch.
        if (!b->states) {
            b->states = states;
            return b;
        }
        if (BmSameStates(b->states, states)) return b;
    }
    return nullptr;
}

HvBatchedModelElement::Batch* HvBatchedModelElement::AddBatch(const HvRenderStateSetBase* states, uint32_t key)
{
    auto* b = new Batch{states, key, new HvMeshBatch};
    b->batch->gapVertexLimit = kGapVertices;
    b->batch->gapTriangleLimit = kGapTriangles;
    b->batch->renderState = const_cast<HvRenderStateSetBase*>(states);
    b->batch->partMatrices = true;
    // A failed append frees both objects here, as nothing else holds them; JoinBatch then leaves
    // the element unbatched.
    if (s_batches.Append(b) < 0) {
        delete b->batch;
        delete b;
        return nullptr;
    }
    return b;
}

void HvBatchedModelElement::ResetBatches()
{
    for (int32_t i = 0; i < s_batches.Count(); ++i) s_batches[i]->batch->ClearMarks();
}

void HvBatchedModelElement::FlushBatches()
{
    for (int32_t i = 0; i < s_batches.Count(); ++i) s_batches[i]->batch->Draw(2);
}

void HvBatchedModelElement::JoinBatch()
{
    HvMeshPart* first = node_->parts[0];
    // The format is chosen before the vertex data is built and before it is read as the batch key
    // below.
    first->ChooseVertexFormat();
    first->BuildVertexData();
    const HvRenderStateSetBase* states = first->stateSet;
    const uint32_t key = first->vertexFormat;
    // The batch places its members by their matrices in the plain layout
    // only (HvMeshBatch::Fill): a model of another layout draws itself.
    if (key != kPlacedLayout) return;
    batch_ = FindBatch(states, key);
    if (!batch_) batch_ = AddBatch(states, key);
    if (!batch_) return;
    HvMeshBatch& b = *batch_->batch;
    b.vertexKind = key;
    // On failure batch_ goes back to null, so the element counts as unbatched and DrawAll has its
    // node render itself.
    if (!b.AppendPart(&first->entry, nullptr)) {
        batch_ = nullptr;
        return;
    }
    // The new part is the last one, so its index is the count less one: the third member gets 2.
    first->entry.batchIndex = int32_t(b.parts.size()) - 1;
    // Each member is placed by its own node's matrix.
    HvMeshBatch::Matrix world;
    // This is a copy taken once: nothing in this class refreshes it, so moving the node afterwards
    // does not move the batched part.
    std::copy(std::begin(node_->worldMatrix), std::end(node_->worldMatrix), world.begin());
    // matrices and matrixChanged grow by one with each appended part, so that entry i of each
    // belongs to part i.
    b.matrices.push_back(world);
    b.matrixChanged.push_back(1);
    b.Rebuild();
}

void HvBatchedModelElement::LeaveBatch()
{
    if (batch_ && node_ && node_->parts.Count() > 0 && node_->parts[0]->IsBatched()) {
        HvMeshBatch& b = *batch_->batch;
        b.RemovePart(&node_->parts[0]->entry);
        // The members after it moved down one entry.
        for (size_t i = 0; i < b.parts.size(); ++i) b.parts[i]->batchIndex = int32_t(i);
    }
    batch_ = nullptr;
}

void HvBatchedModelElement::OnRelease()
{
    // Leaving comes before the delete because the batch points at the entry inside the node's
    // part.
    LeaveBatch();
    delete node_;
    node_ = nullptr;
    hasNode = 0;
    secondSpareFlag = 0;
    savedF = 1.0f;
    spareWord = 0;
    scale = 1.0f;
    roomId = -1;
    position = HvVector3();
    HvEffectElement::OnRelease();
}

bool HvBatchedModelElement::ReadBody(std::istream& in)
{
    // An element read into twice must first drop its old node, again out of the batch before it is
    // deleted.
    LeaveBatch();
    delete node_;
    node_ = nullptr;
    if (!ReadLE(in, hasNode) || !ReadLE(in, scale) || !BmReadVec(in, position) || !ReadLE(in, ownerId) ||
        !ReadLE(in, roomId))
        return false;
    if (hasNode) {
        // Until every check has passed the node belongs to the unique_ptr, so a refused one is
        // freed on return.
        auto node = std::make_unique<HvGeometryNode>();
        if (!node->Read(in) || !Batchable(node.get())) return false; // the load is refused
        node->CaptureStates();
        node->UpdateTransform();
        node_ = node.release();
    }
    if (!ReadLE(in, spareWord) || !ReadLE(in, spareFlag) || !ReadLE(in, savedA) || !ReadLE(in, savedB) ||
        !ReadLE(in, savedC) || !ReadLE(in, savedD) || !ReadLE(in, savedE) || !ReadLE(in, savedF) ||
        !ReadLE(in, secondSpareFlag))
        return false;
    // Joining waits until the whole body is read, so a stream that ends early never puts a part
    // into a batch.
    if (node_) JoinBatch();
    return true;
}

void HvBatchedModelElement::WriteBody(std::ostream& out) const
{
    // The flag comes from node_ and not from hasNode, so it agrees with whether the node's form
    // follows in the stream.
    WriteLE(out, uint8_t(node_ ? 1 : 0));
    WriteLE(out, scale);
    BmWriteVec(out, position);
    WriteLE(out, ownerId);
    WriteLE(out, roomId);
    if (node_) node_->Write(out);
    WriteLE(out, spareWord);
    WriteLE(out, spareFlag);
    WriteLE(out, savedA);
    WriteLE(out, savedB);
    WriteLE(out, savedC);
    WriteLE(out, savedD);
    WriteLE(out, savedE);
    WriteLE(out, savedF);
    WriteLE(out, secondSpareFlag);
}
