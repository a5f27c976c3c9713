#include "render/HvInstanceGroup.h"

#include <istream>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvFloatToInt.h"
#include "foundation/HvLog.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvStreamIO.h"
#include "render/HvCamera.h"
#include "render/HvInstanceNode.h"
#include "render/HvModelCache.h"
#include "scene/HvGeometryNode.h"

int32_t HvInstanceGroupLodMode = 0;
uint8_t HvInstanceGroupBatching[2] = {1, 1};

namespace {

// The placement matrix into a local transform: translation, first-axis
// length as the scale, the rotation stored transposed through its quaternion.
void SetFromMatrix(HvTransformNode& node, const float m[12])
{
    node.localPosition = HvVector3(m[9], m[10], m[11]);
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

} // namespace

void HvLevelFade(const HvGeometryNode* source, HvGeometryNode* copy, float opacity)
{
    if (!source || !copy) return;
    const uint32_t alpha = static_cast<uint32_t>(HvFloatToInt(opacity * 255.0f)) & 0xFF;
    const int32_t n = std::min(source->parts.Count(), copy->parts.Count());
    for (int32_t i = 0; i < n; ++i) {
        const HvMeshPart* s = source->parts[i];
        HvMeshPart* c = copy->parts[i];
        if (s->VertexCount() != c->VertexCount()) continue;
        for (int32_t j = 0; j < s->VertexCount(); ++j)
            c->Vertex(j).packed = (s->Vertex(j).packed & 0x00FFFFFFu) | alpha << 24;
        c->coloursDirty = 1;
    }
}

void HvModelInstance::RenderQueued(HvCamera* camera, int32_t flags)
{
    const float s = lodScale;
    const float t = (cameraDistance - s * nearDistance) / (kFadeBand * s);
    const float opacity[2] = {1.0f - t, t};
    for (int32_t level : {1, 0}) {
        HvGeometryNode* model = models[level];
        HvGeometryNode* copy = fadeCopies[level];
        if (!model || !copy) continue;
        HvLevelFade(model, copy, opacity[level]);
        MarkChanged(*copy);
        std::copy(std::begin(worldMatrix), std::end(worldMatrix), copy->worldMatrix);
        copy->Render(camera, flags);
    }
}

HvInstanceGroup::~HvInstanceGroup() { ReleaseModels(); }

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

bool HvInstanceGroup::Read(std::istream& in, int32_t)
{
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
        p.UpdateTransform();
        uint32_t levels = 0;
        if (!ReadLE(in, levels)) return ReleaseModels(), false;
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
            if (k == 0) {
                p.nearDistance = d;
                p.fadeEnd = d + HvModelInstance::kFadeBand;
            }
            p.farDistance = d;
        }
        p.levelCount = static_cast<int32_t>(levels);
        for (uint32_t k = 0; k < levels; ++k) {
            HvGeometryNode* model = cache ? cache->LoadPrivate(names[k], 0) : nullptr;
            if (!model) continue; // never drawn: the level stays empty
            p.models[k] = model;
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

void HvInstanceGroup::DrawLevel(HvModelInstance& p, int32_t level, HvCamera* camera)
{
    p.activeLevel = level;
    p.drawn = 1;
    p.models[level]->Render(camera, 0);
}

void HvInstanceGroup::ChooseLevels(HvCamera& camera)
{
    const float s = camera.lodDistanceScale;
    const HvVector3 eye = camera.worldPosition;
    for (auto& owned : placements) {
        HvModelInstance& p = *owned;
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

void HvInstanceGroup::Draw(HvCamera* camera, int32_t)
{
    if (!camera) return;
    if (coloursChanged) coloursChanged = 0;
    ChooseLevels(*camera);
}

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
