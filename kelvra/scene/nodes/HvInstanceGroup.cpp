/*
 * Holds many placements of models with one or two detail levels, and draws them through batches of
 * mesh parts that share a vertex format and render states. Read fills the placements, and the
 * first Draw builds batches from both levels, so that changing level needs no rebuild. In each
 * Draw, ChooseLevels lets the chosen models mark their batch entries, and the batches then draw
 * what is marked; fading placements go through the camera's queue instead. Static lights are
 * applied per placement to the vertex colours, and RefreshModels makes the next Draw carry them to
 * the device. Batches refer to entries inside the models, so they are released before the models.
 */
#include "scene/nodes/HvInstanceGroup.h"

#include <algorithm>
#include <array>
#include <istream>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvFloatToInt.h"
#include "foundation/HvLog.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvStreamIO.h"
#include "scene/camera/HvCamera.h"
#include "scene/nodes/HvInstanceNode.h"
#include "scene/lights/HvLight.h"
#include "render/device/HvMeshBatch.h"
#include "scene/geometry/HvModelCache.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/geometry/HvGeometryNode.h"

// 0 prefers level 0 and 2 prefers level 1, both out to the far distance; 1 changes level by
// distance with a fade between. With any other value ChooseLevels draws nothing.
int32_t HvInstanceGroupLodMode = 0;
// The first entry decides whether Draw calls ApplyBend on the batches.
uint8_t HvInstanceGroupBatching[2] = {1, 1};

namespace {

// The placement matrix into a local transform: translation, first-axis
// length as the scale, the rotation stored transposed through its quaternion.
void SetFromMatrix(HvTransformNode& node, const float m[12])
{
    node.localPosition = HvVector3(m[9], m[10], m[11]);
    // One scale is taken for all axes from the first three floats: (0, 2, 0) gives scale 2, and
    // the nine rotation values are then halved. A zero length keeps the factor 1 and so avoids a
    // division by zero.
    const float scale = HvVector3(m[0], m[1], m[2]).Length();
    node.localScale = scale;
    const float inv = scale != 0.0f ? 1.0f / scale : 1.0f;
    const HvMatrix3 r{m[0] * inv, m[1] * inv, m[2] * inv, m[3] * inv, m[4] * inv,
                      m[5] * inv, m[6] * inv, m[7] * inv, m[8] * inv};
    HvQuaternion q;
    q.FromMatrix(r);
    HvMatrix3 back;
    back.FromQuaternion(q);
    Matrix3Transpose(node.localRotation, back);
}

// Copies the placement's world transform into the model's local one, so the placement must be up
// to date first. The model's own world values follow when the caller updates it.
void PlaceModel(HvGeometryNode& model, const HvTransformNode& at)
{
    model.localPosition = at.worldPosition;
    model.localRotation = at.worldRotation;
    model.localScale = at.worldScale;
}

void MarkChanged(HvGeometryNode& g)
{
    g.deviceDirty = 1;
    for (HvMeshPart* p : g.parts) p->deviceDirty = 1;
}

// c projected onto the plane through p with normal n (any length).
HvVector3 OntoPlane(const HvVector3& c, const HvVector3& p, const HvVector3& n)
{
    // Dividing by the squared length is what allows a normal of any length. For c = (0, 5, 0), p
    // at the origin and n = (0, 2, 0): 10 / 4 = 2.5, and c - n × 2.5 is the origin. The negated
    // test also turns away a NaN.
    const float nn = n.LengthSquared();
    if (!(nn > 0.0f)) return c;
    return c - n * ((c - p).Dot(n) / nn);
}

// A geometry node as HvLight::LightModel sees it: each part's vertices as
// software vertices (colour, normal, a copy of the position), lit there and
// written back into the part's colours.
class LitGeometry : public HvLitModel {
public:
    class Mesh : public HvLitMesh {
    public:
        explicit Mesh(HvMeshPart& p) : part(p)
        {
            const int32_t n = p.VertexCount();
            // Both arrays get their full size before the loop, because each vertex keeps a pointer
            // into where; growing it later would leave those pointers dangling.
            soft.resize(size_t(n));
            where.resize(size_t(n));
            for (int32_t k = 0; k < n; ++k) {
                HvSoftVertexShared& v = soft[size_t(k)];
                const HvVertexColour c = p.GetColour(k);
                v.color[0] = c.r;
                v.color[1] = c.g;
                v.color[2] = c.b;
                v.color[3] = c.a;
                const HvVector3 normal = p.GetNormal(k);
                v.normal[0] = normal.x;
                v.normal[1] = normal.y;
                v.normal[2] = normal.z;
                // A record without a position stays unplaced: the light skips it.
                if (const HvVector3* at = p.GetPositionPointer(k)) {
                    where[size_t(k)] = {at->x, at->y, at->z};
                    v.position = where[size_t(k)].data();
                }
            }
        }
        // Until this runs the part still has its old colours, since the light works on the copies.
        void WriteBack()
        {
            for (int32_t k = 0; k < part.VertexCount(); ++k) {
                const float* c = soft[size_t(k)].color;
                part.SetColour(k, HvVertexColour{c[0], c[1], c[2], c[3]});
            }
        }
        bool SkipsLighting() const override { return false; }
        int32_t VertexCount() const override { return int32_t(soft.size()); }
        HvSoftVertexShared* Vertices() override { return soft.empty() ? nullptr : soft.data(); }
        // This is the part's own list, not a copy, unlike the vertices.
        HvArray<HvLight*>& Lights() override { return part.lights; }

        HvMeshPart& part;
        std::vector<HvSoftVertexShared> soft;
        std::vector<std::array<float, 3>> where;
    };

    explicit LitGeometry(HvGeometryNode& g) : model(g)
    {
        // Null parts are left out, so a mesh index can differ from the part index.
        for (HvMeshPart* p : g.parts)
            if (p) meshes.push_back(std::make_unique<Mesh>(*p));
    }
    const HvTransformNode& Frame() const override { return model; }
    int32_t MeshCount() const override { return int32_t(meshes.size()); }
    HvLitMesh* MeshAt(int32_t i) override { return i >= 0 && i < MeshCount() ? meshes[size_t(i)].get() : nullptr; }
    void WriteBack()
    {
        for (auto& m : meshes) m->WriteBack();
    }

    HvGeometryNode& model;
    std::vector<std::unique_ptr<Mesh>> meshes;
};

} // namespace

// Rebuilds the copy's vertex colours from the source: the low 24 bits are kept and the top byte
// becomes the opacity, so 0x80112233 at opacity 1 gives 0xFF112233. Opacity is meant to lie in 0
// to 1, as the mask wraps larger values. The source is left unchanged.
void HvLevelFade(const HvGeometryNode* source, HvGeometryNode* copy, float opacity)
{
    if (!source || !copy) return;
    const uint32_t alpha = static_cast<uint32_t>(HvFloatToInt(opacity * 255.0f)) & 0xFF;
    const int32_t n = std::min(source->parts.Count(), copy->parts.Count());
    for (int32_t i = 0; i < n; ++i) {
        const HvMeshPart* s = source->parts[i];
        HvMeshPart* c = copy->parts[i];
        // Vertices are paired by index, so a part whose counts differ is passed over and keeps its
        // colours.
        if (s->VertexCount() != c->VertexCount()) continue;
        for (int32_t j = 0; j < s->VertexCount(); ++j)
            c->Vertex(j).packed = (s->Vertex(j).packed & 0x00FFFFFFu) | alpha << 24;
        c->coloursDirty = 1;
    }
}

// Draws both levels of a placement inside the fade band, using the scale and distance ChooseLevels
// stored in it. The band starts at s × nearDistance and is s × kFadeBand long: with s = 2 and
// nearDistance = 100 it starts at 200, where t is 0, and halfway through both levels have opacity
// 0.5. Level 1 is drawn first, then level 0.
void HvModelInstance::RenderQueued(HvCamera* camera, int32_t flags)
{
    const float s = lodScale;
    const float t = (cameraDistance - s * nearDistance) / (kFadeBand * s);
    const float opacity[2] = {1.0f - t, t};
    for (int32_t level : {1, 0}) {
        HvGeometryNode* model = models[level];
        HvGeometryNode* copy = fadeCopies[level];
        if (!model || !copy) continue;
        // Alpha, change marks and matrix are all set again before Render, so the copy carries
        // nothing over from an earlier draw. The models themselves keep their own alpha.
        HvLevelFade(model, copy, opacity[level]);
        MarkChanged(*copy);
        std::copy(std::begin(worldMatrix), std::end(worldMatrix), copy->worldMatrix);
        copy->Render(camera, flags);
    }
}

HvInstanceGroup::HvInstanceGroup() = default;

// Batches first: they hold entries that live in the parts of the models.
HvInstanceGroup::~HvInstanceGroup()
{
    ReleaseBatches();
    ReleaseModels();
}

// Gives the loaded models back to the cache and drops the placements. The fade copies came from
// the owner and are not given back here. Batches must be gone by now, because ReleaseBatches walks
// these placements.
void HvInstanceGroup::ReleaseModels()
{
    HvModelCache* cache = HvModelCache::Get();
    for (auto& p : placements) {
        for (int32_t k = 0; k < p->levelCount && k < kMaxLevels; ++k) {
            if (p->models[k] && cache) cache->Release(p->models[k]);
            p->models[k] = nullptr;
        }
    }
    placements.clear();
}

// Old contents go first, so a failed read leaves no placements rather than the previous ones. A
// count of 0 is a success, but loaded stays 0.
bool HvInstanceGroup::Read(std::istream& in, int32_t)
{
    ReleaseBatches();
    ReleaseModels();
    loaded = 0;
    HvBoundingBox readBox;
    float b[6];
    for (float& f : b)
        if (!ReadLE(in, f)) return false;
    readBox.min = HvVector3(b[0], b[1], b[2]);
    readBox.max = HvVector3(b[3], b[4], b[5]);
    uint32_t n = 0;
    if (!ReadLE(in, n)) return false;
    box = readBox;
    if (n < 1) return true;
    // Checked before the reserve, so that a damaged count cannot ask for a huge allocation.
    if (n > 65535 || !HvStreamHolds(in, n, kMinPlacementBytes)) {
        HvLog::Line("HvInstanceGroup: ", n, " placements do not fit the bytes left");
        return false;
    }
    box.GetBoundingSphere(sphere.centre, sphere.radius);
    centre = sphere.centre;
    box.GetCorners(corners);
    HvModelCache* cache = HvModelCache::Get();
    placements.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        placements.push_back(std::make_unique<HvModelInstance>());
        HvModelInstance& p = *placements.back();
        float m[12];
        for (float& f : m)
            if (!ReadLE(in, f)) return ReleaseModels(), false;
        SetFromMatrix(p, m);
        // PlaceModel reads the world values this computes, so it has to come before the models are
        // loaded.
        p.UpdateTransform();
        uint32_t levels = 0;
        if (!ReadLE(in, levels)) return ReleaseModels(), false;
        // The bound also protects names and the level arrays, which have kMaxLevels places.
        if (levels < 1 || levels > uint32_t(kMaxLevels)) {
            HvLog::Line("HvInstanceGroup: placement ", i, " has ", levels, " levels; one or two are allowed");
            ReleaseModels();
            return false;
        }
        HvString names[kMaxLevels];
        for (uint32_t k = 0; k < levels; ++k) {
            float d = 0.0f;
            if (!HvString::Read(in, names[k]) || !ReadLE(in, d)) return ReleaseModels(), false;
            names[k].ToLower();
            p.levelDistances[k] = d;
            // The first distance starts the fade band and the last one read remains as the far
            // limit: distances 50 and 120 give nearDistance 50 and farDistance 120. With one level
            // both are the same.
            if (k == 0) {
                p.nearDistance = d;
                p.fadeEnd = d + HvModelInstance::kFadeBand;
            }
            p.farDistance = d;
        }
        p.levelCount = static_cast<int32_t>(levels);
        // Models are loaded after all names and distances of the placement have been read, so a
        // record cut short loads none for it.
        for (uint32_t k = 0; k < levels; ++k) {
            HvGeometryNode* model = cache ? cache->LoadPrivate(names[k], 0) : nullptr;
            if (!model) continue; // never drawn: the level stays empty
            p.models[k] = model;
            // ChooseLevels already tests the placement's sphere against the camera, so the model's
            // own test is turned off.
            model->cullTest = 0;
            model->SetSorted(0, 1);
            if (owner) p.fadeCopies[k] = owner->GetSharedModel(names[k]);
            PlaceModel(*model, p);
            model->ComputeWorldTransform();
        }
        if (p.models[0]) p.worldSphere = p.models[0]->worldSphere;
    }
    loaded = 1;
    return true;
}

// The caller must have checked that this level has a model.
void HvInstanceGroup::DrawLevel(HvModelInstance& p, int32_t level, HvCamera* camera)
{
    p.activeLevel = level;
    p.drawn = 1;
    // A batched model only marks its entries: the batches draw them.
    p.models[level]->Render(camera, 0);
}

// Picks what each placement shows in this frame. The stored distances are multiplied by the
// camera's scale: in mode 1 with s = 2, nearDistance 50 and farDistance 120, level 0 is drawn
// below 100, the fade runs from there to 2 × fadeEnd, and level 1 follows up to 240.
void HvInstanceGroup::ChooseLevels(HvCamera& camera)
{
    const float s = camera.lodDistanceScale;
    const HvVector3 eye = camera.worldPosition;
    for (auto& owned : placements) {
        HvModelInstance& p = *owned;
        // Cleared before the culling test, so a culled placement does not keep the mark of an
        // earlier frame.
        p.drawn = 0;
        p.lodScale = s;
        const float sph[4] = {p.worldSphere.centre.x, p.worldSphere.centre.y, p.worldSphere.centre.z,
                              p.worldSphere.radius};
        if (camera.IsSphereCulled(sph)) continue;
        const float d = HvFastSqrt((p.worldPosition - eye).LengthSquared());
        p.cameraDistance = d;
        switch (HvInstanceGroupLodMode) {
        case 0:
        case 2: {
            // Written as a negation so that a NaN distance also draws nothing.
            if (!(d < s * p.farDistance)) break;
            const int32_t first = HvInstanceGroupLodMode == 0 ? 0 : 1;
            if (p.models[first])
                DrawLevel(p, first, &camera);
            else if (p.models[1 - first])
                DrawLevel(p, 1 - first, &camera);
            else
                return; // as the level pass always did: the rest stay untouched
            break;
        }
        case 1:
            if (p.models[0] && d < s * p.nearDistance) {
                DrawLevel(p, 0, &camera);
            } else if (p.models[1]) {
                if (d < s * p.fadeEnd) {
                    // The fade is blended, so it is left to the queue, which gets the placement
                    // itself; RenderQueued then uses the distance and scale stored above. The
                    // placement counts as drawn only if the queue takes it.
                    if (camera.QueueNode(&p, &p, 0)) p.drawn = 1;
                } else if (d < s * p.farDistance) {
                    DrawLevel(p, 1, &camera);
                }
            }
            break;
        default:
            break;
        }
    }
}

// Puts a part into the first batch with the same vertex format, enough room and matching render
// states, or into a new one. The part's place in the batch is also the place of its matrix.
void HvInstanceGroup::AddEntry(HvModelInstance& p, HvMeshPart& part)
{
    const uint32_t key = part.vertexFormat;
    HvRenderStateSetBase* const set = part.entry.RenderState();
    HvMeshBatch* batch = nullptr;
    for (auto& b : batches_) {
        if (b->vertexKind != key) continue;
        // 16-bit indices reach 65,536 vertices: a full batch takes no more.
        if (b->totalVertices + uint32_t(part.VertexCount()) > kBatchVertexLimit) continue;
        // The cheap pointer comparison comes before Equals, and a batch without states of its own
        // accepts any part.
        if (!b->renderState || b->renderState == set || (set && b->renderState->Equals(*set))) {
            batch = b.get();
            break;
        }
    }
    if (!batch) {
        batches_.push_back(std::make_unique<HvMeshBatch>());
        batch = batches_.back().get();
        batch->vertexKind = key;
        batch->partMatrices = true; // drawn in world space: each entry carries its placement
    }
    // Leaving here before a matrix is added keeps parts and matrices the same length.
    if (!batch->AppendPart(&part.entry, nullptr)) return;
    // The append has already happened, so the third part of a batch gets index 2.
    part.entry.batchIndex = static_cast<int32_t>(batch->parts.size()) - 1;
    HvMeshBatch::Matrix m;
    std::copy(std::begin(p.worldMatrix), std::end(p.worldMatrix), m.begin());
    batch->matrices.push_back(m);
    // Marks the matrix as not yet applied; UpdateMatrices runs once the batch has been rebuilt.
    batch->matrixChanged.push_back(1);
}

// Collects the parts of every level of every placement, then builds the buffers once all entries
// are known.
void HvInstanceGroup::BuildBatches(int32_t)
{
    ReleaseBatches();
    for (auto& owned : placements) {
        HvModelInstance& p = *owned;
        for (HvGeometryNode* model : p.models) {
            if (!model) continue;
            // The model leaves its drawing to the batches: its own draw only
            // marks the entries of its parts.
            model->externalGeometry = 1;
            model->instanceMatrices = 0;
            // Counted while the model has neither buffer. For 100 faces, 60 positions and 80
            // vertices it adds 100 × 28 + (60 + 80 × 5) × 12 = 8320.
            if (!model->vertexBuffer && !model->indexBuffer) {
                uint32_t faces = 0;
                for (HvMeshPart* part : model->parts) faces += uint32_t(std::max(part->faceCount, 0));
                model->statAmount += faces * 28 +
                                     (uint32_t(model->positions.Count()) + uint32_t(model->TotalVertexCount()) * 5) * 12;
            }
            for (HvMeshPart* part : model->parts) {
                part->Prepare();
                // Sorted, empty and already batched parts stay out; the test follows Prepare so
                // that it sees the prepared part.
                if (part->sorted || part->VertexCount() == 0 || part->faceCount <= 0 || part->IsBatched()) continue;
                if (!part->BuildVertexData()) continue; // a format without a vertex layout
                AddEntry(p, *part);
            }
        }
    }
    for (auto& b : batches_) {
        b->Rebuild();
        b->UpdateMatrices(); // every kind in world space, normals turned too
    }
    batchesBuilt_ = true;
}

// Detaches the parts before the batches are destroyed, so that no part stays tied to a batch that
// is gone. Device resources of the models are released only if batches had been built, and the
// cleared flag makes the next Draw build them again.
void HvInstanceGroup::ReleaseBatches()
{
    for (auto& b : batches_) {
        b->ReleaseBuffers();
        b->DetachParts();
    }
    batches_.clear();
    if (batchesBuilt_)
        for (auto& owned : placements)
            for (HvGeometryNode* model : owned->models)
                if (model) model->ReleaseDeviceResources();
    batchesBuilt_ = false;
}

void HvInstanceGroup::Draw(HvCamera* camera, int32_t)
{
    if (!camera) return;
    if (!batchesBuilt_) BuildBatches(0);
    // Refilling brings new vertex data into the batches, so every matrix is marked as changed to
    // have UpdateMatrices apply the placements again. The models' own buffers are refreshed as
    // well.
    if (coloursChanged) {
        for (auto& b : batches_) {
            b->Fill(true);
            std::fill(b->matrixChanged.begin(), b->matrixChanged.end(), uint8_t(1));
            b->UpdateMatrices();
        }
        for (auto& owned : placements)
            for (int32_t k = 0; k < owned->levelCount && k < kMaxLevels; ++k)
                if (HvGeometryNode* model = owned->models[k]) model->RefreshDeviceBuffers(true);
        coloursChanged = 0;
    }
    // Marks of the previous frame must go before ChooseLevels sets new ones, or models no longer
    // chosen would still be drawn.
    for (auto& b : batches_) b->ClearMarks();
    ChooseLevels(*camera);
    if (HvInstanceGroupBatching[0])
        for (auto& b : batches_) b->ApplyBend();
    // The batch vertices are already in world space, so a leftover world matrix would move them a
    // second time.
    if (HvRenderDevice* device = HvRenderDevice::Get()) {
        D3DMATRIX identity = {};
        for (int k = 0; k < 4; ++k) identity.m[k][k] = 1.0f;
        device->SetWorldMatrix(identity);
    }
    for (auto& b : batches_) b->Draw(0);
}

// Hands the placement's transform over to its models and leaves the placement at identity. The
// placement is reset after the loop because PlaceModel reads its world values for each level.
// Without a level 0 model it is left alone, as its sphere is taken from that model.
void HvInstanceGroup::BakeTransforms()
{
    for (auto& owned : placements) {
        HvModelInstance& p = *owned;
        if (!p.models[0]) continue;
        for (HvGeometryNode* model : p.models) {
            if (!model) continue;
            PlaceModel(*model, p);
            model->UpdateTransform();
            model->ResetTransform();
            model->ComputeWorldTransform();
        }
        p.localPosition = HvVector3::kZero;
        p.localRotation.SetIdentity();
        p.localScale = 1.0f;
        p.UpdateTransform();
        p.worldSphere = p.models[0]->worldSphere;
    }
}

// Changes both levels but does not raise coloursChanged; RefreshModels does that.
void HvInstanceGroup::SetColour(const HvVertexColour& colour)
{
    for (auto& p : placements)
        for (HvGeometryNode* m : p->models)
            if (m) m->SetPartsColor(colour, false);
}

void HvInstanceGroup::NormaliseColours()
{
    for (auto& p : placements)
        for (HvGeometryNode* m : p->models)
            if (m) m->NormalizeVertexColors();
}

// Run after colours have changed: it prepares and marks the models, and the flag makes the next
// Draw refill the batches.
void HvInstanceGroup::RefreshModels()
{
    for (auto& p : placements) {
        for (HvGeometryNode* m : p->models) {
            if (!m) continue;
            m->Prepare();
            MarkChanged(*m);
        }
    }
    coloursChanged = 1;
}

// Shared walk for both kinds of light. lightPoint finds where the light reaches a placement from,
// and a test that answers true for that point skips the whole placement. Without a test, or when
// lightPoint answers false, the light is applied untested.
template <class PointFn, class LightFn>
void HvInstanceGroup::ApplyLight(PointFn lightPoint, LightFn apply, HvLightTest test)
{
    for (auto& owned : placements) {
        HvModelInstance& p = *owned;
        HvVector3 point;
        // The order of the conditions matters: lightPoint fills point before test reads it.
        if (test && lightPoint(p.worldSphere.centre, point) && test(p.worldSphere.centre, point, p.models[0]))
            continue;
        for (HvGeometryNode* model : p.models) {
            if (!model) continue;
            // Lighting depends on where the model stands, so a model marked as shared is first put
            // at this placement.
            if (model->sharedInstance) {
                PlaceModel(*model, p);
                model->UpdateTransform();
            }
            apply(*model);
        }
    }
}

// Kind 2 is tested from the nearest point of its plane, 3 to 5 from the light's position. Kind 6
// has no position, so a point 5000 units back along its direction stands in: for a centre at the
// origin and direction (0, 0, -1) that is (0, 0, 5000). Other kinds give no point and are applied
// untested.
void HvInstanceGroup::ApplyMapLight(const HvLightSource& light, int32_t flags, HvLightTest test)
{
    const uint32_t kind = light.Kind();
    const HvVector3 position = light.Position();
    const HvVector3 direction = light.Direction();
    ApplyLight(
        [&](const HvVector3& c, HvVector3& out) {
            switch (kind) {
            case 2:
                out = OntoPlane(c, position, -direction);
                return true;
            case 3:
            case 4:
            case 5:
                out = position;
                return true;
            case 6:
                out = c - direction * 5000.0f;
                return true;
            default:
                return false;
            }
        },
        [&](HvGeometryNode& model) { light.LightGeometry(model, flags != 0); }, test);
}

// Type 1 is tested from its plane and types 2 to 8 from the light's position; other types are
// applied without a test.
void HvInstanceGroup::ApplyEngineLight(const HvLight& light, int32_t flags, HvLightTest test)
{
    ApplyLight(
        [&](const HvVector3& c, HvVector3& out) {
            if (light.lightType == 1) {
                out = OntoPlane(c, light.worldPosition, -light.worldDirection);
                return true;
            }
            if (light.lightType >= 2 && light.lightType <= 8) {
                out = light.worldPosition;
                return true;
            }
            return false;
        },
        [&](HvGeometryNode& model) {
            // The copy is made anew for each model and light, so it starts from the colours
            // earlier lights left. WriteBack has to follow LightModel, or the result is lost with
            // the copy.
            LitGeometry lit(model);
            light.LightModel(lit, flags != 0);
            lit.WriteBack();
        },
        test);
}
