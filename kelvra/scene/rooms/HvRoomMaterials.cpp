/*
 * Lists the distinct materials of a room's geometry by looking up the material state in each
 * part's state set; the search by kind filters that list.
 */
#include <algorithm>

#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/rooms/HvRoom.h"

namespace {

// The binding is checked before the lookup; a set without a material state gives null through the
// cast.
const HvMaterialState* PartMaterial(const HvMeshPart& part)
{
    if (!part.stateSet || HvGraphNode::StateSetBinding() != &HvRendererStateSets::Instance()) return nullptr;
    return dynamic_cast<const HvMaterialState*>(part.stateSet->FindState(HvRenderState::kMaterial));
}

} // namespace

void HvRoom::CollectMaterials(std::vector<HvRoomMaterial>& out) const
{
    out.clear();
    if (!geometry) return;
    std::vector<const HvMaterialState*> seen;
    for (HvMeshPart* part : geometry->parts) {
        const HvMaterialState* m = part ? PartMaterial(*part) : nullptr;
        // Sameness means the same state object: two states with equal colour and kind are both
        // listed.
        if (!m || std::find(seen.begin(), seen.end(), m) != seen.end()) continue;
        seen.push_back(m);
        out.push_back({m->material.kind, m->material.diffuse, part});
    }
}

bool HvRoom::FirstMaterialOfKind(uint32_t kind, HvRoomMaterial& out) const
{
    std::vector<HvRoomMaterial> all;
    CollectMaterials(all);
    for (const HvRoomMaterial& m : all)
        if (m.kind == kind) {
            out = m;
            return true;
        }
    return false;
}
