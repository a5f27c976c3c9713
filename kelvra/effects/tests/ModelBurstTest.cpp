// Model bursts, batched models and the shatter type: the burst's delay,
// activation and 5000 ms life, its shared batches and stream form; the
// batched model's shape check, shared batches and stream form; the shatter's
// pieces, their motion, the spin axis rule and the family-9 request words.
#include "effects/elements/ShatterEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "effects/elements/BatchedModelElement.h"
#include "effects/elements/ModelBurstElement.h"
#include "effects/elements/ParticleEffectDefinitions.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/nodes/HvNode.h"
#include "scene/particles/HvParticleSystemNode.h"
#include "scene/primitives/HvTriangleListNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/tests/StateSetStub.h"

namespace {

// Triangle i: corners centre + (1, 0, 0), + (0, 1, 0), + (−1, −1, 0), so its
// centre is exactly centres[i]; every face's plane normal is `normal`.
HvGeometryNode* BurstModel(const std::vector<HvVector3>& centres, HvVector3 normal = HvVector3(0, 0, 1))
{
    auto* g = new HvGeometryNode;
    auto* part = new HvMeshPart;
    const int32_t n = int32_t(centres.size());
    part->SetVertexCount(3 * n);
    part->SetFaceCount(n);
    const HvVector3 offsets[3] = {{1, 0, 0}, {0, 1, 0}, {-1, -1, 0}};
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t k = 0; k < 3; ++k) {
            g->positions.Append(centres[size_t(i)] + offsets[k]);
            part->SetPositionIndex(3 * i + k, uint32_t(3 * i + k));
            HvMeshVertex& v = part->Vertex(3 * i + k);
            v.uv[0] = HvTexCoord{0.25f * float(k), 0.5f};
            v.packed = 0xFF000000u | uint32_t(3 * i + k);
        }
        for (int32_t k = 0; k < 3; ++k) part->Faces()[i].corner[k] = uint32_t(3 * i + k);
        part->Faces()[i].plane = HvPlane(normal, 0.0f);
    }
    g->AddPart(part);
    g->UpdateBounds();
    g->UpdateTransform();
    return g;
}

std::vector<HvVector3> BurstRow(int32_t n)
{
    std::vector<HvVector3> c;
    for (int32_t i = 0; i < n; ++i) c.emplace_back(float(i), float(2 * i), 0.5f);
    return c;
}

// A prepared node for a burst: a node with a particle system drawing
// through a triangle list whose textured flag is `key`.
HvNode* BurstNode(int32_t key)
{
    auto* node = new HvNode;
    auto* s = new HvParticleSystemNode;
    s->rendererKind = HvParticleSystemNode::kTriangles;
    s->Allocate(2);
    s->AttachTriangleRenderer(new HvTriangleListNode);
    s->triangleRenderer->texSetCount = key;
    s->startTime = 0.0f;
    s->endTime = 24000.0f;
    s->simEnd = 5.0f;
    node->AddChild(s);
    return node;
}

HvParticleSystemNode* SystemOf(HvNode* node)
{
    return node ? static_cast<HvParticleSystemNode*>(node->FindFirstParticleSystem(true)) : nullptr;
}

int32_t BurstLive()
{
    int32_t n = 0;
    for (HvEffectElement* e = HvModelBurstElement::Live().Head(); e; e = HvEffectElementList::Next(e)) ++n;
    return n;
}

int32_t BatchedLive()
{
    int32_t n = 0;
    for (HvEffectElement* e = HvBatchedModelElement::Live().Head(); e; e = HvEffectElementList::Next(e)) ++n;
    return n;
}

void ExpectNear3(const HvVector3& got, const HvVector3& want, float tolerance, const std::string& what)
{
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

struct Bursts : ::testing::Test {
    EffectManager library; // the shared forces are the library's
    StateSetStub sets;     // nodes stream their render-state sets
    HvConstantForce gravityBefore;

    void SetUp() override
    {
        HvLog::CreateGlobal();
        HvModelBurstElement::Install();
        HvBatchedModelElement::Install();
        gravityBefore = EffectManager::Gravity();
        EffectManager::Gravity().magnitude = 9.8f;
        EffectManager::Gravity().direction = HvVector3(0, 0, 1);
    }
    void TearDown() override
    {
        HvModelBurstElement::ReleaseAll(false);
        HvBatchedModelElement::ReleaseAll(false);
        HvEffectKinds::Install(static_cast<uint32_t>(HvEffectElementKind::ModelBurst), nullptr);
        HvEffectKinds::Install(static_cast<uint32_t>(HvEffectElementKind::BatchedModel), nullptr);
        EffectManager::Gravity().magnitude = gravityBefore.magnitude;
        EffectManager::Gravity().direction = gravityBefore.direction;
        HvLog::DestroyGlobal();
    }
    HvModelBurstElement* Burst(float delay, int32_t key = 0, HvTransformNode* owner = nullptr)
    {
        HvModelBurstElement* e = HvModelBurstElement::Create(HvVector3(1, 2, 3), HvVector3(0, 0, 1), nullptr,
                                                             owner, nullptr, -1, delay);
        if (e) e->SetPreparedNode(BurstNode(key));
        return e;
    }
};

} // namespace

// ----------------------------------------------------------------- bursts

TEST_F(Bursts, DelayActivationAndTheFiveSecondLife)
{
    // Updates at these times after the first (at 1000 ms): activated after
    // each, alive after each.
    struct {
        float delay;
        std::vector<float> times;
        std::vector<int> activated;
        std::vector<int> alive;
    } rows[] = {
        {0.0f, {0.0f, 5000.0f, 5000.5f}, {1, 1, 0}, {1, 1, 0}},
        {300.0f, {0.0f, 299.0f, 300.0f, 5300.0f, 5301.0f}, {0, 0, 1, 1, 0}, {1, 1, 1, 1, 0}},
        {1000.0f, {0.0f, 999.0f, 6000.0f, 6000.25f}, {0, 0, 1, 0}, {1, 1, 1, 0}},
    };
    for (const auto& row : rows) {
        HvModelBurstElement* e = Burst(row.delay);
        ASSERT_NE(e, nullptr);
        for (size_t i = 0; i < row.times.size(); ++i) {
            HvModelBurstElement::UpdateAll(1000.0f + row.times[i]);
            EXPECT_EQ(BurstLive(), row.alive[i]) << row.delay << " at " << row.times[i];
            if (BurstLive() == 1) {
                EXPECT_EQ(int(e->activated), row.activated[i]) << row.delay << " at " << row.times[i];
            }
        }
        EXPECT_EQ(e->startTime, -1.0f) << "a released burst is reset";
    }
}

TEST_F(Bursts, ActivationTakesTheNodeOverAndPlacesIt)
{
    // Without an owner the node stands at the position; with one at the
    // owner's position + scale × (rotation × position), read at activation
    // only.
    auto owner = std::make_unique<HvNode>();
    owner->worldPosition = HvVector3(10, 0, 0);
    owner->worldRotation = HvMatrix3{0, -1, 0, 1, 0, 0, 0, 0, 1}; // a quarter turn about z
    owner->worldScale = 2.0f;
    struct {
        HvTransformNode* owner;
        HvVector3 placed;
    } rows[] = {{nullptr, {1, 2, 3}}, {owner.get(), {10 - 4, 2, 6}}};
    for (const auto& row : rows) {
        HvModelBurstElement* e = Burst(0.0f, 0, row.owner);
        HvNode* prepared = e->PreparedNode();
        EXPECT_EQ(e->Node(), nullptr);
        HvModelBurstElement::UpdateAll(50.0f);
        ASSERT_EQ(e->Node(), prepared);
        ExpectNear3(e->Node()->localPosition, row.placed, 1e-5f, "node");
        ExpectNear3(e->position, row.placed, 1e-5f, "kept position");
        HvParticleSystemNode* s = e->System();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->playing, 1);
        EXPECT_EQ(s->ownerFlag, 1);
        HvModelBurstElement::Release(e);
    }
    // No prepared node at activation: released.
    HvModelBurstElement* bare =
        HvModelBurstElement::Create(HvVector3(), HvVector3(), nullptr, nullptr, nullptr, -1, 0.0f);
    ASSERT_NE(bare, nullptr);
    HvModelBurstElement::UpdateAll(10.0f);
    EXPECT_EQ(BurstLive(), 0);
}

TEST_F(Bursts, EqualKeysShareABatch)
{
    // Activated bursts join the batch of their (texture state, key) pair.
    const int32_t keys[] = {0, 0, 1, 0, 1};
    const int32_t batchesAfter[] = {1, 1, 2, 2, 2};
    std::vector<HvModelBurstElement*> made;
    for (size_t i = 0; i < std::size(keys); ++i) {
        made.push_back(Burst(0.0f, keys[i]));
        HvModelBurstElement::UpdateAll(100.0f);
        EXPECT_EQ(HvModelBurstElement::BatchCount(), batchesAfter[i]) << i;
    }
    EXPECT_EQ(HvModelBurstElement::BatchAt(0)->key, 0u);
    EXPECT_EQ(HvModelBurstElement::BatchAt(1)->key, 1u);
    // The table's keys: another texture state is another batch.
    int a = 0, b = 0;
    struct {
        const void* texture;
        uint32_t key;
        int32_t found; // batch index, -1 none
    } finds[] = {{nullptr, 0, 0}, {nullptr, 1, 1}, {&a, 0, -1}, {nullptr, 7, -1}};
    for (const auto& f : finds) {
        HvModelBurstElement::Batch* got = HvModelBurstElement::FindBatch(f.texture, f.key);
        EXPECT_EQ(got, HvModelBurstElement::BatchAt(f.found)) << f.key;
    }
    HvModelBurstElement::Batch* other = HvModelBurstElement::AddBatch(&b, 0);
    EXPECT_EQ(HvModelBurstElement::FindBatch(&b, 0), other);
    EXPECT_EQ(HvModelBurstElement::BatchCount(), 3);
    // The batches outlive the bursts; only ReleaseAll (false) deletes them.
    HvModelBurstElement::ReleaseAll(true);
    EXPECT_EQ(HvModelBurstElement::BatchCount(), 3);
    HvModelBurstElement::ReleaseAll(false);
    EXPECT_EQ(HvModelBurstElement::BatchCount(), 0);
    EXPECT_EQ(BurstLive(), 0);
}

TEST_F(Bursts, StreamFormRoundTrip)
{
    for (int activated = 0; activated < 2; ++activated) {
        HvModelBurstElement* e = Burst(250.0f, 1);
        if (activated) {
            HvModelBurstElement::UpdateAll(0.0f);
            HvModelBurstElement::UpdateAll(400.0f);
        }
        ASSERT_EQ(int(e->activated), activated);
        e->ownerId = 17;
        e->roomId = 3;
        e->duration = 4000.0f;
        e->spareCount = 0x01020304u;
        e->flags[2] = 1;
        e->direction = HvVector3(0, 1, 0);
        std::ostringstream out;
        e->WriteBody(out);
        const std::string bytes = out.str();
        // The spare count closes the body and stands before the three flags.
        const size_t n = bytes.size();
        ASSERT_GT(n, 11u);
        const char spare[4] = {4, 3, 2, 1};
        EXPECT_EQ(std::memcmp(bytes.data() + n - 4, spare, 4), 0);
        EXPECT_EQ(std::memcmp(bytes.data() + n - 11, spare, 4), 0);
        EXPECT_EQ(bytes[n - 7], 0);
        EXPECT_EQ(bytes[n - 5], 1);

        HvModelBurstElement* back = HvModelBurstElement::Class::Create();
        std::istringstream in(bytes);
        ASSERT_TRUE(back->ReadBody(in)) << activated;
        EXPECT_EQ(int(back->activated), activated);
        ExpectNear3(back->position, e->position, 0.0f, "position");
        ExpectNear3(back->direction, e->direction, 0.0f, "direction");
        EXPECT_EQ(back->ownerId, 17);
        EXPECT_EQ(back->roomId, 3);
        EXPECT_EQ(back->delay, 250.0f);
        EXPECT_EQ(back->duration, 4000.0f);
        EXPECT_EQ(back->startTime, e->startTime);
        EXPECT_EQ(back->spareCount, 0x01020304u);
        EXPECT_EQ(back->flags[2], 1);
        // The node comes back where the burst held it.
        EXPECT_EQ(back->Node() != nullptr, activated == 1);
        EXPECT_EQ(back->PreparedNode() != nullptr, activated == 0);
        EXPECT_NE(SystemOf(activated ? back->Node() : back->PreparedNode()), nullptr);
        // The fields after the node come back byte for byte.
        std::ostringstream again;
        back->WriteBody(again);
        const std::string twice = again.str();
        ASSERT_GE(twice.size(), 31u);
        EXPECT_EQ(twice.substr(twice.size() - 31), bytes.substr(n - 31)) << activated;
        HvModelBurstElement::ReleaseAll(false);
    }
}

TEST_F(Bursts, StreamFormRefusals)
{
    // Byte-built bodies: no node; a node without a particle system; short.
    auto body = [](uint8_t hasNode, const std::string& node, bool whole) {
        std::ostringstream out;
        WriteLE(out, uint8_t(0));
        for (float f : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 1.0f}) WriteLE(out, f);
        WriteLE(out, hasNode);
        out << node;
        WriteLE(out, int32_t(-1));
        WriteLE(out, int32_t(-1));
        for (float f : {0.0f, 5000.0f, -1.0f}) WriteLE(out, f);
        WriteLE(out, uint32_t(0));
        for (int i = 0; i < 3; ++i) WriteLE(out, uint8_t(i == 2));
        if (whole) WriteLE(out, uint32_t(0));
        return out.str();
    };
    std::ostringstream empty;
    HvNode().Write(empty);
    struct {
        std::string bytes;
        bool reads;
    } rows[] = {{body(0, "", true), true}, {body(0, "", false), false}, {body(1, empty.str(), true), false}};
    for (const auto& row : rows) {
        HvModelBurstElement* e = HvModelBurstElement::Class::Create();
        std::istringstream in(row.bytes);
        EXPECT_EQ(e->ReadBody(in), row.reads) << row.bytes.size();
        if (row.reads) {
            EXPECT_EQ(e->position.z, 3.0f);
            EXPECT_EQ(e->flags[2], 1);
            EXPECT_EQ(e->PreparedNode(), nullptr);
        }
        HvModelBurstElement::Release(e);
    }
}

// ---------------------------------------------------------- batched models

TEST_F(Bursts, BatchedModelsShapeCheck)
{
    auto noParts = std::make_unique<HvGeometryNode>();
    std::unique_ptr<HvGeometryNode> noFaces(BurstModel({}));
    std::unique_ptr<HvGeometryNode> two(BurstModel(BurstRow(2)));
    EXPECT_EQ(HvBatchedModelElement::Create(nullptr, HvVector3(), 1.0f), nullptr);
    EXPECT_EQ(HvBatchedModelElement::Create(noParts.get(), HvVector3(), 1.0f), nullptr);
    EXPECT_EQ(HvBatchedModelElement::Create(noFaces.get(), HvVector3(), 1.0f), nullptr);
    EXPECT_EQ(BatchedLive(), 0);

    // A stored node of the wrong shape refuses the read.
    for (HvGeometryNode* g : {noParts.get(), noFaces.get(), two.get()}) {
        std::ostringstream out;
        WriteLE(out, uint8_t(1));
        WriteLE(out, 1.0f);
        for (int i = 0; i < 3; ++i) WriteLE(out, 0.0f);
        WriteLE(out, int32_t(-1));
        WriteLE(out, int32_t(-1));
        ASSERT_TRUE(g->Write(out));
        WriteLE(out, uint32_t(0));
        WriteLE(out, uint8_t(0));
        for (int i = 0; i < 6; ++i) WriteLE(out, uint32_t(0));
        WriteLE(out, uint8_t(0));
        HvBatchedModelElement* e = HvBatchedModelElement::Class::Create();
        std::istringstream in(out.str());
        const bool shaped = g == two.get();
        EXPECT_EQ(e->ReadBody(in), shaped);
        EXPECT_EQ(e->Node() != nullptr, shaped);
        HvBatchedModelElement::Release(e);
    }
}

TEST_F(Bursts, BatchedModelsShareBatches)
{
    // Same set and layout share a batch; another set is another batch; a
    // model of another layout (two texture sets) draws itself; the members
    // are numbered in their batch.
    auto model = [&](HvRenderStateSet* set, int32_t texSets) {
        HvGeometryNode* g = BurstModel(BurstRow(2));
        HvMeshPart* p = g->parts[0];
        if (set) {
            sets.AddRef(set);
            sets.Release(p->stateSet);
            p->stateSet = set;
        }
        p->texSetCount = texSets;
        return g;
    };
    HvGeometryNode* first = model(nullptr, 1);
    HvRenderStateSet* shared = first->parts[0]->stateSet;
    std::unique_ptr<HvGeometryNode> apart(BurstModel(BurstRow(1)));
    HvRenderStateSet* other = apart->parts[0]->stateSet; // another set
    struct {
        HvGeometryNode* node;
        int32_t batches;
        int32_t inBatch; // -1 none
        int32_t entry;
    } rows[] = {{first, 1, 0, 0}, {model(shared, 1), 1, 0, 1}, {model(other, 1), 2, 1, 0}, {model(shared, 2), 2, -1, -1},
                {model(shared, 1), 2, 0, 2}};
    std::vector<HvBatchedModelElement*> made;
    for (const auto& row : rows) {
        HvBatchedModelElement* e = HvBatchedModelElement::Create(row.node, HvVector3(float(made.size()), 0, 0), 1.0f);
        ASSERT_NE(e, nullptr);
        made.push_back(e);
        EXPECT_EQ(HvBatchedModelElement::BatchCount(), row.batches);
        EXPECT_EQ(e->InBatch(), HvBatchedModelElement::BatchAt(row.inBatch));
        EXPECT_EQ(row.node->parts[0]->BatchEntry(), row.entry);
    }
    EXPECT_EQ(HvBatchedModelElement::BatchAt(0)->key, 0u);
    EXPECT_EQ(HvBatchedModelElement::BatchAt(1)->key, 0u);
    EXPECT_EQ(rows[3].node->parts[0]->vertexFormat, 1u);
    EXPECT_EQ(HvBatchedModelElement::BatchAt(0)->batch->gapVertexLimit, 300);
    EXPECT_EQ(HvBatchedModelElement::BatchAt(0)->batch->gapTriangleLimit, 100);
    // Each member is placed by its own node's matrix (x = its index).
    const auto& matrices = HvBatchedModelElement::BatchAt(0)->batch->matrices;
    ASSERT_EQ(matrices.size(), 3u);
    EXPECT_EQ(matrices[1][12], 1.0f);
    EXPECT_EQ(matrices[2][12], 4.0f);
    // One leaves: the members after it move down.
    HvBatchedModelElement::Release(made[1]);
    EXPECT_EQ(HvBatchedModelElement::BatchAt(0)->batch->parts.size(), 2u);
    EXPECT_EQ(rows[4].node->parts[0]->BatchEntry(), 1);
    HvBatchedModelElement::ReleaseAll(false);
    EXPECT_EQ(HvBatchedModelElement::BatchCount(), 0);
}

TEST_F(Bursts, BatchedModelStreamRoundTrip)
{
    HvBatchedModelElement* e = HvBatchedModelElement::Create(BurstModel(BurstRow(3)), HvVector3(4, 5, 6), 2.0f);
    ASSERT_NE(e, nullptr);
    e->ownerId = 9;
    e->roomId = 2;
    e->savedA = 750.0f;
    e->savedE = 3;
    e->secondSpareFlag = 1;
    std::ostringstream out;
    e->WriteBody(out);
    const std::string bytes = out.str();
    // Has node, scale, position, owner id, room id, then the node.
    ASSERT_GT(bytes.size(), 25u);
    EXPECT_EQ(bytes[0], 1);
    float scale = 0.0f;
    std::memcpy(&scale, bytes.data() + 1, 4);
    EXPECT_EQ(scale, 2.0f);
    int32_t room = 0;
    std::memcpy(&room, bytes.data() + 21, 4);
    EXPECT_EQ(room, 2);
    EXPECT_EQ(bytes.back(), 1);

    HvBatchedModelElement* back = HvBatchedModelElement::Class::Create();
    std::istringstream in(bytes);
    ASSERT_TRUE(back->ReadBody(in));
    EXPECT_EQ(back->scale, 2.0f);
    ExpectNear3(back->position, HvVector3(4, 5, 6), 0.0f, "position");
    EXPECT_EQ(back->ownerId, 9);
    EXPECT_EQ(back->savedA, 750.0f);
    EXPECT_EQ(back->savedE, 3u);
    ASSERT_NE(back->Node(), nullptr);
    EXPECT_EQ(back->Node()->parts[0]->faceCount, 3);
    // A set read from the stream is a set of its own here (the stand-in sets
    // compare by identity): same layout key, another batch.
    ASSERT_NE(back->InBatch(), nullptr);
    EXPECT_EQ(back->InBatch()->key, e->InBatch()->key);
    EXPECT_EQ(HvBatchedModelElement::BatchCount(), 2);
    std::ostringstream again;
    back->WriteBody(again);
    EXPECT_EQ(again.str(), bytes);
}

// ------------------------------------------------------------------ shatter

TEST_F(Bursts, ShatterTwelveTrianglesGiveSixPieces)
{
    const std::vector<HvVector3> centres = BurstRow(12);
    std::unique_ptr<HvGeometryNode> model(BurstModel(centres));
    HvShatterRequest r;
    r.source = model.get();
    HvModelBurstElement* e = HvShatterEffect::Create(r);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->duration, 5000.0f);
    EXPECT_EQ(e->delay, 0.0f);
    HvParticleSystemNode* s = SystemOf(e->PreparedNode());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->capacity, 6u);
    EXPECT_EQ(s->liveCount, 6u);
    ASSERT_NE(s->triangleRenderer, nullptr);
    HvTriangleListNode& mesh = *s->triangleRenderer;
    EXPECT_EQ(mesh.activeTriangleCount, 6u);
    ASSERT_EQ(mesh.vertices.size(), 18u);
    const HvVector3 offsets[3] = {{1, 0, 0}, {0, 1, 0}, {-1, -1, 0}};
    for (uint32_t i = 0; i < 6; ++i) {
        ExpectNear3(s->positions[i], centres[i], 1e-5f, "start at the centre " + std::to_string(i));
        ExpectNear3(mesh.triangles[i].offset, centres[i], 1e-5f, "offset");
        EXPECT_EQ(s->lifeTimes[i], 5.0f);
        EXPECT_EQ(s->ages[i], 0.0f);
        for (uint32_t k = 0; k < 3; ++k) {
            EXPECT_EQ(mesh.triangles[i].corners[k], 3 * i + k);
            const HvPrimitiveVertex& v = mesh.vertices[3 * i + k];
            EXPECT_EQ(v.index, 3 * i + k);
            ExpectNear3(v.position, offsets[k], 1e-5f, "corner about the centre");
            EXPECT_EQ(v.packed, 0xFF000000u | (3 * i + k)) << "the source corner's colour";
            EXPECT_EQ(v.uv[0].u, 0.25f * float(k));
        }
        EXPECT_GE(s->spins[i], HvShatterEffect::kPi / 12.0f);
        EXPECT_LE(s->spins[i], HvShatterEffect::kPi / 6.0f);
    }
    // Gravity is attached; nothing is emitted later.
    EXPECT_TRUE(s->affectorsA.Contains(&EffectManager::Gravity()));
    HvModelBurstElement::UpdateAll(0.0f);
    HvModelBurstElement::UpdateAll(100.0f);
    HvModelBurstElement::UpdateAll(2100.0f);
    EXPECT_EQ(s->liveCount, 6u);
    // Fewer than two triangles: no pieces, the element lives its 5000 ms.
    for (int32_t n : {0, 1}) {
        std::unique_ptr<HvGeometryNode> small(BurstModel(BurstRow(n)));
        r.source = small.get();
        HvModelBurstElement* none = HvShatterEffect::Create(r);
        ASSERT_NE(none, nullptr) << n;
        EXPECT_EQ(SystemOf(none->PreparedNode())->liveCount, 0u);
    }
    r.source = nullptr;
    EXPECT_EQ(HvShatterEffect::Create(r), nullptr);
}

TEST_F(Bursts, ShatterPiecesFlyOutwardAndFall)
{
    // Centres (two triangles a piece): the velocity is centre × k, k in
    // [0.01, 0.02]; a piece centred at the origin does not move away.
    const std::vector<HvVector3> centres = {{2, 0, 0}, {9, 9, 9}, {0, 0, 0}, {9, 9, 9}, {0, -3, 1}, {9, 9, 9}};
    std::unique_ptr<HvGeometryNode> model(BurstModel(centres));
    HvShatterRequest r;
    r.source = model.get();
    HvModelBurstElement* e = HvShatterEffect::Create(r);
    HvParticleSystemNode* s = SystemOf(e->PreparedNode());
    ASSERT_EQ(s->liveCount, 3u);
    struct {
        uint32_t piece;
        HvVector3 low, high;
    } rows[] = {{0, {0.02f, 0, 0}, {0.04f, 0, 0}}, {1, {9 * 0.01f, 9 * 0.01f, 9 * 0.01f}, {0.18f, 0.18f, 0.18f}},
                {2, {0, 0, 0}, {0, 0, 0}}};
    for (const auto& row : rows) {
        const HvVector3 v = s->velocities[row.piece];
        EXPECT_GE(v.x, row.low.x - 1e-7f) << row.piece;
        EXPECT_LE(v.x, row.high.x + 1e-7f) << row.piece;
        EXPECT_GE(v.y, row.low.y - 1e-7f) << row.piece;
        EXPECT_LE(v.y, row.high.y + 1e-7f) << row.piece;
        EXPECT_GE(v.z, row.low.z - 1e-7f) << row.piece;
        EXPECT_LE(v.z, row.high.z + 1e-7f) << row.piece;
    }
    // One step of 1 s (the first two updates only start the clock): gravity
    // (9.8 at the rate 6 / life) takes 11.76 off the vertical velocity.
    const HvVector3 v0 = s->velocities[0];
    HvModelBurstElement::UpdateAll(0.0f);
    HvModelBurstElement::UpdateAll(100.0f);
    HvModelBurstElement::UpdateAll(1100.0f);
    ASSERT_EQ(s->liveCount, 3u);
    EXPECT_NEAR(s->velocities[0].x, v0.x, 1e-6f);
    EXPECT_NEAR(s->velocities[0].z, -9.8f * 1.2f, 1e-3f);
    EXPECT_NEAR(s->velocities[2].z, -9.8f * 1.2f, 1e-3f);
    EXPECT_NEAR(s->positions[0].x, 2.0f + v0.x, 1e-5f);
    EXPECT_NEAR(s->triangleRenderer->triangles[0].offset.x, 2.0f + v0.x, 1e-5f);
    // The pieces are gone with the element after 5 s.
    HvModelBurstElement::UpdateAll(5000.0f);
    EXPECT_EQ(BurstLive(), 1);
    HvModelBurstElement::UpdateAll(5000.5f);
    EXPECT_EQ(BurstLive(), 0);
}

TEST_F(Bursts, ShatterSpinAxis)
{
    struct {
        HvVector3 normal;
        HvVector3 axis;
    } rows[] = {
        {{0, 0, 1}, {1, 0, 0}},            // up: normal × (0, −1, 0)
        {{0, 0, 1.0000005f}, {1, 0, 0}},   // up within 1e-6
        {{1, 0, 0}, {0, -1, 0}},           // normal × up
        {{0, 1, 0}, {1, 0, 0}},
        {{0, 0, -1}, {-1, 0, 0}},          // down: the third axis as well
        {{0, 0.6f, 0.8f}, {1, 0, 0}},      // made unit length
    };
    for (const auto& row : rows) ExpectNear3(HvShatterEffect::SpinAxis(row.normal), row.axis, 1e-6f, "axis");

    // Every piece spins about the axis of the first face or its negation;
    // a host's rotation turns the normal first.
    HvNode host;
    host.worldPosition = HvVector3(5, 0, 0);
    host.worldRotation = HvMatrix3{1, 0, 0, 0, 0, -1, 0, 1, 0}; // (0, 1, 0) turns to (0, 0, 1)
    host.worldScale = 3.0f;
    struct {
        HvTransformNode* host;
        HvVector3 normal;
        HvVector3 axis;
    } cases[] = {{nullptr, {0, 0, 1}, {1, 0, 0}}, {nullptr, {1, 0, 0}, {0, -1, 0}}, {&host, {0, 1, 0}, {1, 0, 0}}};
    for (const auto& c : cases) {
        std::unique_ptr<HvGeometryNode> model(BurstModel(BurstRow(16), c.normal));
        HvShatterRequest r;
        r.source = model.get();
        r.host = c.host;
        HvParticleSystemNode* s = SystemOf(HvShatterEffect::Create(r)->PreparedNode());
        ASSERT_EQ(s->liveCount, 8u);
        for (uint32_t i = 0; i < 8; ++i) {
            const HvVector3 a = s->rotations[i].axis;
            const bool same = std::fabs(a.x - c.axis.x) + std::fabs(a.y - c.axis.y) + std::fabs(a.z - c.axis.z) < 1e-5f;
            const bool negated =
                std::fabs(a.x + c.axis.x) + std::fabs(a.y + c.axis.y) + std::fabs(a.z + c.axis.z) < 1e-5f;
            EXPECT_TRUE(same || negated) << i;
        }
    }
}

TEST_F(Bursts, ShatterWithAHost)
{
    // The node takes the host's pose; piece i starts at host position + R × c
    // and its corners are R × (pk − c).
    HvNode host;
    host.worldPosition = HvVector3(5, 0, 0);
    host.worldRotation = HvMatrix3{0, -1, 0, 1, 0, 0, 0, 0, 1}; // a quarter turn about z: (1,0,0) to (0,1,0)
    host.worldScale = 3.0f;
    host.hostId = 41;
    std::unique_ptr<HvGeometryNode> model(BurstModel({{2, 0, 0}, {0, 0, 0}}));
    HvShatterRequest r;
    r.source = model.get();
    r.host = &host;
    r.position = HvVector3(100, 100, 100); // the host's pose wins
    HvModelBurstElement* e = HvShatterEffect::Create(r);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ownerId, 41);
    HvNode* node = e->PreparedNode();
    ExpectNear3(node->localPosition, HvVector3(5, 0, 0), 0.0f, "node position");
    EXPECT_EQ(node->localScale, 3.0f);
    EXPECT_EQ(node->localRotation.m[1], -1.0f);
    HvParticleSystemNode* s = SystemOf(node);
    ASSERT_EQ(s->liveCount, 1u);
    ExpectNear3(s->positions[0], HvVector3(5, 2, 0), 1e-5f, "start");
    const HvVector3 turned[3] = {{0, 1, 0}, {-1, 0, 0}, {1, -1, 0}};
    for (int k = 0; k < 3; ++k) ExpectNear3(s->triangleRenderer->vertices[size_t(k)].position, turned[k], 1e-5f, "corner");
    const float speed = s->velocities[0].y / 2.0f;
    EXPECT_GE(speed, 0.01f);
    EXPECT_LE(speed, 0.02f);
    EXPECT_NEAR(s->velocities[0].x, 0.0f, 1e-7f);
    // Activation keeps the node where the host stood.
    HvModelBurstElement::UpdateAll(0.0f);
    ExpectNear3(e->Node()->localPosition, HvVector3(5, 0, 0), 0.0f, "after activation");
}

TEST_F(Bursts, ShatterThroughTheLibrary)
{
    // Family 9's one type: the words, the load step's numbers, the restore.
    HvScene scene;
    HvScene* before = HvScene::Current();
    HvRoom room;
    scene.rooms.Append(&room);
    HvScene::SetCurrent(&scene);
    HvShatterEffect::Install();
    library.Initialize();
    EffectManager::LoadSharedResources();
    EXPECT_EQ(EffectManager::FamilySize(9), 1);
    EXPECT_GE(HvShatterEffect::FirstSurface(), 0);
    EXPECT_GE(HvShatterEffect::FirstModel(), 0);

    std::unique_ptr<HvGeometryNode> model(BurstModel(BurstRow(4)));
    HvShatterRequest r;
    r.position = HvVector3(0, 0, 7);
    r.source = model.get();
    r.room = &room;
    HvEffectElement* made = EffectManager::Create(9, HvShatterEffect::Words(r));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->elementKind, uint32_t(HvEffectElementKind::ModelBurst));
    EXPECT_EQ(made->effectIndex, 0);
    auto* e = static_cast<HvModelBurstElement*>(made);
    EXPECT_EQ(e->roomId, 0);
    EXPECT_EQ(e->Room(), &room);
    HvParticleSystemNode* s = SystemOf(e->PreparedNode());
    ASSERT_EQ(s->liveCount, 2u);
    EXPECT_NEAR(s->positions[0].z, 7.5f, 1e-5f);

    // Restore: gravity again, the room from its index (none outside).
    s->affectorsA.Remove(&EffectManager::Gravity());
    e->LinkRoom(nullptr);
    HvShatterEffect::Restore(e);
    EXPECT_TRUE(s->affectorsA.Contains(&EffectManager::Gravity()));
    EXPECT_EQ(e->Room(), &room);
    e->roomId = 5;
    HvShatterEffect::Restore(e);
    EXPECT_EQ(e->Room(), nullptr);
    EXPECT_EQ(e->roomId, -1);

    HvModelBurstElement::ReleaseAll(false);
    library.Shutdown();
    EffectManager::SetFamilyTypes(9, nullptr, 0);
    EffectManager::ClearRegistries();
    HvScene::SetCurrent(before);
    scene.rooms.SetSize(0);
}
