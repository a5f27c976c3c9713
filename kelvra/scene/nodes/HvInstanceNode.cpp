/*
 * Reads, culls, draws and lights a node whose content sits in groups of placed models, each group
 * owned by this node and pointing back to it. ReadModelRecord builds the groups and the shared
 * models together, then makes the shared models ready with PrepareShared. Render goes from the box
 * test to the group's Draw, and the colour and light calls fan out over the groups in the same
 * way. Shared models come from the model cache and are given back through ReleaseShared.
 */
#include "scene/nodes/HvInstanceNode.h"

#include <istream>
#include <utility>

#include "foundation/HvGeometry.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "scene/camera/HvCamera.h"
#include "scene/lights/HvLight.h"
#include "scene/geometry/HvModelCache.h"
#include "render/device/HvRenderDevice.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"

HvInstanceNode::~HvInstanceNode()
{
    ReleaseShared(sharedModels);
    groups.clear();
}

// Emptying the list at the end means a second call finds nothing to release. With no cache the
// list is only emptied.
void HvInstanceNode::ReleaseShared(HvArray<HvGeometryNode*>& models)
{
    HvModelCache* cache = HvModelCache::Get();
    for (HvGeometryNode* m : models)
        if (cache) cache->Release(m);
    models.SetSize(0);
}

// The name is compared exactly with the models already taken, and only a miss goes to the cache,
// so placements that name the same model share one copy. The pointer stays the node's; the caller
// must not release it.
HvGeometryNode* HvInstanceNode::GetSharedModel(const HvString& wanted)
{
    for (HvGeometryNode* m : sharedModels)
        if (m->name == wanted) return m;
    HvModelCache* cache = HvModelCache::Get();
    // A private copy: the cache's own node may be a placement's model (its
    // first user), which the cross-fade must not rewrite or draw blended.
    HvGeometryNode* model = cache ? cache->LoadPrivate(wanted, 0) : nullptr;
    if (!model) return nullptr;
    for (HvMeshPart* p : model->parts) p->cullTest = 0;
    // A copy the list cannot take would never reach ReleaseShared, so it goes back to the cache
    // here.
    if (sharedModels.Append(model) < 0) {
        cache->Release(model);
        return nullptr;
    }
    return model;
}

// Flags and render states are set before the final Prepare. Without a device, or with another
// state-set binding, the states stay as they were and Prepare still runs.
void HvInstanceNode::PrepareShared(HvGeometryNode& model)
{
    model.dynamicBuffers = 1;
    for (HvMeshPart* p : model.parts) p->cullTest = 0;
    // The blend and depth states need the renderer's own sets and a device.
    HvRenderDevice* device = HvRenderDevice::Get();
    if (device && StateSetBinding() == &HvRendererStateSets::Instance()) {
        for (HvMeshPart* p : model.parts)
            if (p->stateSet) p->stateSet->RemoveKind(11);
        if (model.stateSet) {
            model.stateSet->AddState(device->GetState11(1, 3, 0, 0, 0));
            model.stateSet->AddState(device->GetState0(0, 2, 3));
        }
    }
    model.Prepare();
}

bool HvInstanceNode::ReadModelRecord(std::istream& in, int32_t a, int32_t b)
{
    if (!HvNode::ReadModelRecord(in, a, b)) return false;
    float f[6];
    for (float& v : f)
        if (!ReadLE(in, v)) return false;
    int32_t n = 0;
    if (!ReadLE(in, n)) return false;
    if (n < 0) n = 0;
    // A group takes at least 28 bytes: six box floats (24) and the placement count (4). A count of
    // 3 therefore needs 84 bytes left, and a count that does not fit is refused before reserve
    // allocates for it.
    if (n > kMaxGroups || !HvStreamHolds(in, uint64_t(n), 28)) {
        HvLog::Line("HvInstanceNode: ", n, " groups do not fit the bytes left");
        return false;
    }
    // The groups fill a fresh shared-model list; the old one comes back if
    // any group fails.
    HvArray<HvGeometryNode*> previous = std::move(sharedModels);
    sharedModels = HvArray<HvGeometryNode*>(1);
    std::vector<std::unique_ptr<HvInstanceGroup>> fresh;
    fresh.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        fresh.push_back(std::make_unique<HvInstanceGroup>());
        // Set before Read, because the shared models the group asks for land in this node's list.
        fresh.back()->owner = this;
        if (!fresh.back()->Read(in, b)) {
            HvLog::Line("HvInstanceNode: group ", i, " of \"", name.CStr(), "\" cannot be read");
            // At this point sharedModels holds only what this read took. The old groups are still
            // in place and keep the models in previous, which moves back unchanged.
            fresh.clear();
            ReleaseShared(sharedModels);
            sharedModels = std::move(previous);
            return false;
        }
    }
    ReleaseShared(previous);
    groups = std::move(fresh);
    // The bounds change only after every group has been read, so a failed group leaves the old box
    // and spheres.
    bounds.min = HvVector3(f[0], f[1], f[2]);
    bounds.max = HvVector3(f[3], f[4], f[5]);
    bounds.GetBoundingSphere(localSphere.centre, localSphere.radius);
    worldSphere = localSphere;
    for (HvGeometryNode* m : sharedModels) PrepareShared(*m);
    return true;
}

// Visibility is settled for all groups before the first one draws. A group that is not loaded
// keeps visible at 0, so the second loop passes it by.
void HvInstanceNode::Render(HvCamera* camera, int32_t flags)
{
    if (!camera) return;
    for (auto& g : groups) {
        g->visible = 0;
        if (!g->loaded) continue;
        float corners[8][3];
        for (int k = 0; k < 8; ++k) {
            corners[k][0] = g->corners[k].x;
            corners[k][1] = g->corners[k].y;
            corners[k][2] = g->corners[k].z;
        }
        g->visible = camera->IsBoxCulled(corners) ? 0 : 1;
    }
    for (auto& g : groups)
        if (g->visible) g->Draw(camera, flags);
}

void HvInstanceNode::ResetTransform()
{
    for (auto& g : groups) g->BakeTransforms();
    HvTransformNode::ResetTransform();
}

bool HvInstanceNode::LocateInstance(const HvModelInstance* record, uint16_t& group, uint16_t& copy) const
{
    // The kMaxGroups bound ends the loop at 65535. Without it, a list of 65536 groups would wrap
    // the 16-bit index back to 0 and the search for an unknown record would not end.
    for (uint16_t gi = 0; gi < groups.size() && gi < kMaxGroups; ++gi) {
        const HvInstanceGroup& g = *groups[gi];
        const uint16_t n = static_cast<uint16_t>(g.placements.size() & 0xFFFF);
        for (uint16_t ci = 0; ci < n; ++ci) {
            if (g.placements[ci].get() == record) {
                group = gi;
                copy = ci;
                return true;
            }
        }
    }
    return false;
}

void HvInstanceNode::SetGeometryColour(const HvVertexColour& colour)
{
    for (auto& g : groups) g->SetColour(colour);
    HvNode::SetGeometryColour(colour);
}

void HvInstanceNode::NormaliseGeometryColours()
{
    for (auto& g : groups) g->NormaliseColours();
    HvNode::NormaliseGeometryColours();
}

void HvInstanceNode::RefreshGeometry()
{
    for (auto& g : groups) g->RefreshModels();
    HvNode::RefreshGeometry();
}

void HvInstanceNode::ApplyLight(const HvLightSource& light, int32_t flags, HvLightTest test)
{
    const uint32_t kind = light.Kind();
    // A light of kind 1 at the origin with range 10 skips a group whose box starts at x = 15; a
    // light of kind 0 is handed to that group whatever its range.
    const bool local = kind != 0 && kind != 2 && kind != 6;
    const float range = light.Range();
    const HvVector3 position = light.Position();
    for (auto& g : groups) {
        if (local && !SphereOverlapsBox(g->box, range, position)) continue;
        g->ApplyMapLight(light, flags, test);
    }
}

void HvInstanceNode::ApplyNodeLight(const HvLight& light, int32_t flags, HvLightTest test)
{
    // Engine lights number their kinds differently from map lights: type 2 is local here, while
    // kind 2 reaches every group in ApplyLight.
    const bool local = light.lightType != 0 && light.lightType != 1;
    for (auto& g : groups) {
        if (local && !SphereOverlapsBox(g->box, light.range, light.worldPosition)) continue;
        g->ApplyEngineLight(light, flags, test);
    }
}
