/*
 * Holds the fixed sound and collision data of each surface and answers lookups by material code.
 * The constructor copies the rows of a constant table into records on the heap, and FindRecord
 * turns a code into one of them. LookUpPartSurface builds on that: it can first take the code from
 * a mesh part's material, and both GroupHook and the polygon parts' default mask word go through
 * it. The lookup does not make the table, so GetInstance must have run before or every lookup
 * fails. The polygon parts read a geometry node's own arrays and keep no state.
 */
#include "display/SurfaceTable.h"

#include <new>

#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "world/HvPolygonModel.h"

namespace {

// The fixed contents by surface index; a factor the table leaves at the
// record's default is written out with that default.
struct Row {
    const char* footstep;
    const char* casing;
    float factorA, factorB;
    uint8_t flagA, flagB;
    uint32_t collisionFlags;
};

// A row's place is its surface index, one more than the material code: code 1 reads row 2, the
// concrete one. Rows must not be reordered, and their number must stay equal to kRecordCount.
constexpr Row kRows[SurfaceTable::kRecordCount] = {
    {"f_rgrass.wav", "", 0.75f, 0.95f, 0, 0, 0},           // 0: no material (-1)
    {"f_mcarpet.wav", "", 0.8f, 0.1f, 0, 0, 0},            // 1
    {"f_mconcrete.wav", "w_cshells.wav", 0.6f, 0.99f, 1, 0, 0},
    {"f_mlwood.wav", "w_wshells.wav", 0.6f, 0.8f, 0, 0, 0},
    {"f_mlmetal.wav", "w_hmshells.wav", 0.4f, 0.95f, 1, 0, 0},
    {"f_masphalt.wav", "w_cshells.wav", 0.5f, 0.99f, 1, 0, 0}, // 5
    {"f_mpuddle.wav", "", 0.95f, 0.99f, 0, 0, 0},
    {"f_mgrass.wav", "", 0.8f, 0.99f, 0, 0, 0},
    {"f_mlbrush.wav", "", 0.9f, 0.25f, 0, 0, 0},
    {"f_mpuddle.wav", "", 0.85f, 0.25f, 0, 0, 16},
    {"f_mpuddle.wav", "", 0.9f, 0.25f, 0, 0, 23},         // 10
    {"f_mlwood.wav", "", 0.6f, 0.7f, 0, 0, 0},
    {"f_mlmetal.wav", "", 0.6f, 0.75f, 0, 0, 0},
    {"f_mlmetal.wav", "", 0.6f, 0.99f, 1, 0, 0},
    {"f_mlmetal.wav", "", 0.4f, 0.95f, 1, 0, 0},
    {"f_mlmetal.wav", "", 0.4f, 0.95f, 1, 0, 0},          // 15
    {"f_mlmetal.wav", "", 0.4f, 0.0f, 0, 0, 0},
    {"", "", 0.9f, 0.25f, 0, 1, 0},
    {"f_mlmetal.wav", "", 0.4f, 0.75f, 0, 0, 0},
    {"f_mlmetal.wav", "", 0.4f, 0.85f, 1, 0, 0},
    {"f_mlmetal.wav", "w_cshells.wav", 0.2f, 0.25f, 1, 0, 0}, // 20
    {"f_mpuddle.wav", "", 0.95f, 0.25f, 0, 0, 0},
    {"f_mlmetal.wav", "", 0.4f, 0.65f, 0, 0, 0},
    {"f_mlmetal.wav", "", 0.9f, 0.1f, 0, 0, 8},
    {"f_mlmetal.wav", "w_cshells.wav", 0.9f, 0.99f, 0, 0, 0},
    {"f_mlmetal.wav", "w_wshells.wav", 0.5f, 0.99f, 0, 0, 0}, // 25
    {"f_mlmetal.wav", "w_wshells.wav", 0.65f, 0.95f, 0, 0, 0},
};

} // namespace

SurfaceTable::SurfaceTable()
{
    for (int32_t i = 0; i < kRecordCount; ++i) {
        // A record that cannot be allocated leaves its slot empty: no surface.
        auto* r = new (std::nothrow) SurfaceRecord;
        if (!r) continue;
        const Row& row = kRows[i];
        r->index = uint32_t(i);
        r->footstepSound = HvString(row.footstep);
        r->casingSound = HvString(row.casing);
        r->factorA = row.factorA;
        r->factorB = row.factorB;
        r->flagA = row.flagA;
        r->flagB = row.flagB;
        r->collisionFlags = row.collisionFlags;
        // The slot takes ownership of the record, which is freed with the table.
        records_[i].reset(r);
    }
}

SurfaceTable::~SurfaceTable()
{
    // Clearing the pointer here lets DestroyInstance be a plain delete, and a later GetInstance
    // builds a new table.
    if (s_instance == this) s_instance = nullptr;
}

SurfaceTable* SurfaceTable::GetInstance()
{
    // A failed allocation gives null and leaves the pointer empty, so the next call tries again.
    if (!s_instance) s_instance = new (std::nothrow) SurfaceTable;
    return s_instance;
}

void SurfaceTable::DestroyInstance() { delete s_instance; }

SurfaceRecord* SurfaceTable::FindRecord(int32_t code)
{
    // The upper bound is 27 - 2 = 25. Code 25 reads slot 26, the last one, and code -1 reads slot
    // 0.
    if (code < -1 || code > kRecordCount - 2) return nullptr;
    SurfaceRecord* r = records_[code + 1].get();
    if (r) r->lookedUp = 1;
    return r;
}

const SurfaceRecord* SurfaceTable::GetRecord(int32_t index) const
{
    // Takes a surface index, not a code, and does not set the looked-up flag, so it can be used to
    // inspect a record without marking it.
    return index >= 0 && index < kRecordCount ? records_[index].get() : nullptr;
}

bool SurfaceTable::LookUpPartSurface(const HvGeometryNode* node, int32_t code, int32_t partIndex,
                                     const SurfaceRecord** record, uint32_t* collisionFlags)
{
    if (record) *record = nullptr;
    if (collisionFlags) *collisionFlags = 0;
    // Only code -1 asks the part; a code given by the caller is kept even if the part has another
    // material.
    if (code == -1 && node && partIndex >= 0 && partIndex < node->parts.Count()) {
        const HvMeshPart* part = node->parts[partIndex];
        const HvRenderState* state =
            part && part->stateSet ? part->stateSet->FindState(HvRenderState::kMaterial) : nullptr;
        // The cast gives null for a missing state as well as for one of another type, and the code
        // then stays -1. A surface code outside the table's range replaces -1 and makes the lookup
        // fail below.
        if (const auto* material = dynamic_cast<const HvMaterialState*>(state)) code = material->material.surfaceCode;
    }
    SurfaceTable* table = Existing();
    SurfaceRecord* found = table ? table->FindRecord(code) : nullptr;
    if (!found) return false;
    if (record) *record = found;
    if (collisionFlags) *collisionFlags = found->collisionFlags;
    return true;
}

bool SurfaceTable::GroupHook(uint32_t modelValue, int32_t code, int32_t partIndex, const uint8_t** material,
                             uint32_t* maskWord)
{
    const SurfaceRecord* record = nullptr;
    const bool found = LookUpPartSurface(HvPolygonModelNode(modelValue), code, partIndex, &record, maskWord);
    // The record is read only when one was found, as it is null otherwise. The mask word was
    // already filled by the lookup, or cleared to 0.
    if (material) *material = found ? record->AsMaterial() : nullptr;
    return found;
}

namespace {

class NodePolygonParts : public HvPolygonModelParts {
public:
    // Checks every corner of the part before giving a count, and one bad corner makes the whole
    // part count as 0 polygons. Callers should ask this before PolygonVertexIndices, which does
    // not repeat the check on positions.
    int32_t PolygonCount(uint32_t modelValue, int32_t part) override
    {
        const HvGeometryNode* node = HvPolygonModelNode(modelValue);
        const HvMeshPart* p = PartOf(node, part);
        if (!p) return 0;
        const int32_t positions = node->positions.Count();
        for (const HvMeshFace& f : p->Faces())
            for (uint32_t corner : f.corner) {
                if (corner >= uint32_t(p->VertexCount())) return 0;
                const int32_t index = p->GetPositionIndex(int32_t(corner));
                // Position indices are handed out as 16 bits, so larger ones are refused here:
                // 70000 would wrap round to 4464 and name another vertex.
                if (index < 0 || index >= positions || index > 0xFFFF) return 0;
            }
        return p->Faces().Count();
    }
    bool PolygonVertexIndices(uint32_t modelValue, int32_t part, int32_t polygon, uint16_t out[3]) override
    {
        const HvMeshPart* p = PartOf(HvPolygonModelNode(modelValue), part);
        if (!p || polygon < 0 || polygon >= p->Faces().Count()) return false;
        // All corners are checked before out is written, so a false answer leaves it untouched.
        for (uint32_t corner : p->Faces()[polygon].corner)
            if (corner >= uint32_t(p->VertexCount())) return false;
        for (int k = 0; k < 3; ++k)
            out[k] = static_cast<uint16_t>(p->GetPositionIndex(int32_t(p->Faces()[polygon].corner[k])));
        return true;
    }
    const HvPlane* PolygonPlane(uint32_t modelValue, int32_t part, int32_t polygon) override
    {
        const HvMeshPart* p = PartOf(HvPolygonModelNode(modelValue), part);
        // Points into the part's own face array, so it holds only as long as that array is not
        // changed.
        return p && polygon >= 0 && polygon < p->Faces().Count() ? &p->Faces()[polygon].plane : nullptr;
    }
    const HvVector3* Vertex(uint32_t modelValue, int32_t index) override
    {
        const HvGeometryNode* node = HvPolygonModelNode(modelValue);
        // The pointer leads into the node's positions and must not be kept after they change.
        return node && index >= 0 && index < node->positions.Count() ? &node->positions[index] : nullptr;
    }
    uint32_t DefaultMaskWord(uint32_t modelValue, int32_t part) override
    {
        uint32_t flags = 0;
        // Code -1 makes the lookup read the part's material. No record is wanted, so null is
        // passed for it, and the flags are 0 if the lookup fails.
        SurfaceTable::LookUpPartSurface(HvPolygonModelNode(modelValue), -1, part, nullptr, &flags);
        return flags;
    }

private:
    static const HvMeshPart* PartOf(const HvGeometryNode* node, int32_t part)
    {
        // Can also be null for a valid index if the slot itself is empty, so callers test the
        // result.
        return node && part >= 0 && part < node->parts.Count() ? node->parts[part] : nullptr;
    }
};

} // namespace

HvPolygonModelParts* SurfaceTable::PolygonParts()
{
    // Made on the first call and shared by all callers, who must not delete it. One object is
    // enough because the model value passed to each method names the node to read.
    static NodePolygonParts parts;
    return &parts;
}
