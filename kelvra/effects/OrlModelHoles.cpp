// The holes and scorches that object models carry, on the save stream and
// off the model (see OrlEffectsMgr.h for the form).
#include <istream>
#include <memory>
#include <ostream>

#include "effects/OrlEffectsMgr.h"
#include "effects/elements/DecalEffectDefinitions.h"
#include "effects/elements/DecalElement.h"
#include "effects/EffectManager.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvStreamIO.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/nodes/HvNode.h"

namespace {

// The name that marks a geometry as a hole: a prefix when holes are collected, but the whole name
// when a child is tested, so a hole's name must satisfy both.
const HvString& HolePrefix()
{
    static const HvString kPrefix("bullethole");
    return kPrefix;
}

HvGeometryNode* AsGeometry(HvTransformNode* n)
{
    return n && n->IsGeometry() ? dynamic_cast<HvGeometryNode*>(n) : nullptr;
}

// The model's own first geometry: the holes hung under the tree are not
// the model's, so a group holding only holes has no dynamic block.
HvGeometryNode* FirstGeometryChild(const HvNode& tree)
{
    // Child order decides which geometry carries the dynamic parts, so saving, loading and
    // clearing agree as long as the tree's own geometries keep their order.
    for (HvTransformNode* c : tree.children)
        if (HvGeometryNode* g = AsGeometry(c); g && !(g->name == HolePrefix())) return g;
    return nullptr;
}

// The geometry's parts are rebuilt on the device when they change.
void DropDeviceSide(HvGeometryNode& g)
{
    g.ReleaseDeviceResources();
    g.partCount = uint32_t(g.parts.Count());
    g.deviceDirty = 1;
    g.UpdateBounds();
}

} // namespace

// Both loops use the same test, so the count matches what follows: parts with flag34 of 0, 1, 1
// give n = 2 and then two parts. A null geometry still writes a count of 0, which the reader
// accepts.
void OrlEffectsMgr::WriteDynamicParts(std::ostream& out, const HvGeometryNode* geometry)
{
    uint32_t n = 0;
    if (geometry)
        for (const HvMeshPart* p : geometry->parts) n += p && p->flag34 ? 1 : 0;
    WriteLE(out, n);
    if (!geometry) return;
    for (const HvMeshPart* p : geometry->parts)
        if (p && p->flag34) p->Write(out);
}

bool OrlEffectsMgr::ReadDynamicParts(std::istream& in, HvGeometryNode* geometry)
{
    uint32_t n = 0;
    if (!ReadLE(in, n)) return false;
    if (n == 0) return true;
    if (!geometry || n > kMostDynamicParts) {
        in.setstate(std::ios::failbit);
        return false;
    }
    // Read whole before any is added, so a damaged block adds nothing.
    std::vector<std::unique_ptr<HvMeshPart>> read;
    for (uint32_t i = 0; i < n; ++i) {
        auto part = std::make_unique<HvMeshPart>();
        if (!part->Read(in)) {
            in.setstate(std::ios::failbit);
            return false;
        }
        // Marks the part as dynamic, so that a later save writes it and ClearModelHoles removes
        // it. It must be bound to this geometry's positions before its range is checked.
        part->SetFlag34(1, 0);
        part->BindPositions(&geometry->positions);
        if (!part->PositionsInRange()) {
            in.setstate(std::ios::failbit);
            return false;
        }
        read.push_back(std::move(part));
    }
    // Ownership passes to the geometry when AddPart succeeds; a refused part is deleted here and
    // the load still succeeds.
    for (auto& p : read) {
        HvMeshPart* part = p.release();
        if (!geometry->AddPart(part)) {
            delete part;
            continue;
        }
        part->ComputeLocalSphere();
        part->deviceDirty = 1;
    }
    DropDeviceSide(*geometry);
    return true;
}

// Each node's block is the hole count, the holes, the dynamic flag with its parts, the saved word
// if flag34 is clear, then the child groups in order. No names or group counts are written, so
// ReadModelHoles needs a tree with the same groups in the same order.
void OrlEffectsMgr::WriteModelHoles(std::ostream& out, HvNode* tree) const
{
    if (!tree) return;
    HvArray<HvGeometryNode*> holes{16};
    tree->CollectGeometryByPrefix(HolePrefix(), holes, false);
    WriteLE(out, uint32_t(holes.Count()));
    const HvVector3 up(0.0f, 0.0f, 1.0f);
    for (HvGeometryNode* quad : holes) {
        const int32_t slot = holes_.SlotOf(quad);
        WriteLE(out, slot >= 0 ? uint32_t(holes_.Slot(slot).surface) : 0u);
        HvVector3 normal;
        // The normal is the z axis turned by the quad's rotation; the point is written with kLift
        // taken back off along it.
        HvMatrix3::Transform(normal, quad->localRotation, up);
        (quad->localPosition - normal * OrlBulletHoles::kLift).Write(out);
        normal.Write(out);
    }
    // The flag says whether the dynamic block follows: it does whenever the
    // tree has a geometry child (its count may be 0).
    const HvGeometryNode* geometry = FirstGeometryChild(*tree);
    WriteLE(out, geometry ? 1u : 0u);
    if (geometry) WriteDynamicParts(out, geometry);
    // ReadModelHoles makes the same flag34 test on its own tree, so the flags must agree or every
    // later read shifts by one word.
    if (!tree->flag34) WriteLE(out, tree->savedWord);
    for (HvTransformNode* c : tree->children)
        if (HvNode* group = HvNode::AsGroup(c)) WriteModelHoles(out, group);
}

bool OrlEffectsMgr::ReadModelHoles(std::istream& in, HvNode* tree)
{
    if (!tree) return false;
    uint32_t count = 0;
    if (!ReadLE(in, count)) return false;
    // A hole takes 28 bytes, 4 for the surface and 12 each for point and normal, so a count of 10
    // needs 280 bytes left. A change to the record must change this number too.
    if (count > kMostModelHoles || !HvStreamHolds(in, count, 28)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t surface = 0;
        HvVector3 point, normal;
        if (!ReadLE(in, surface) || !point.Read(in) || !normal.Read(in)) return false;
        // A record that Place refuses is not an error; it just leaves holesPlaced_ behind this
        // count.
        ++holesRead_;
        if (holes_.Place(point, normal, surface, tree, settings_.bulletHoleMax)) ++holesPlaced_;
    }
    uint32_t dynamic = 0;
    if (!ReadLE(in, dynamic)) return false;
    if (dynamic != 0 && !ReadDynamicParts(in, FirstGeometryChild(*tree))) {
        in.setstate(std::ios::failbit);
        return false;
    }
    if (!tree->flag34 && !ReadLE(in, tree->savedWord)) return false;
    for (HvTransformNode* c : tree->children)
        if (HvNode* group = HvNode::AsGroup(c))
            if (!ReadModelHoles(in, group)) return false;
    return true;
}

void OrlEffectsMgr::ClearModelHoles(HvNode* tree)
{
    if (!tree) return;
    HvArray<HvGeometryNode*> holes{16};
    tree->CollectGeometryByPrefix(HolePrefix(), holes, false);
    for (HvGeometryNode* quad : holes) OrlBulletHoles::TakeOff(quad);
    if (HvGeometryNode* g = FirstGeometryChild(*tree)) {
        bool removed = false;
        // Going from the end keeps the indices still to visit valid while later parts shift down:
        // A, d, B, d with d dynamic loses index 3, then index 1, and leaves A, B.
        for (int32_t i = g->parts.Count() - 1; i >= 0; --i) {
            HvMeshPart* p = g->parts[i];
            if (!p || !p->flag34) continue;
            g->ReleaseDeviceResources();
            for (int32_t k = i; k + 1 < g->parts.Count(); ++k) g->parts[k] = g->parts[k + 1];
            g->parts.SetSize(g->parts.Count() - 1);
            delete p;
            removed = true;
        }
        if (removed) DropDeviceSide(*g);
    }
    for (HvTransformNode* c : tree->children)
        if (HvNode* group = HvNode::AsGroup(c)) ClearModelHoles(group);
}

int32_t OrlEffectsMgr::ScorchModel(HvNode* tree, const HvVector3& point, int32_t kind)
{
    // The blast radius by kind: 3 for kinds 1 and 4, 4 for kind 2. Other kinds get 0 and scorch
    // nothing.
    const float r = kind == 1 || kind == 4 ? 3.0f : kind == 2 ? 4.0f : 0.0f;
    if (!tree || r == 0.0f) return 0;
    int32_t scorched = 0;
    const HvSphere blast(point, r);
    for (HvTransformNode* c : tree->children) {
        if (HvGeometryNode* g = AsGeometry(c)) {
            if (g->name == HolePrefix() || !g->worldSphere.Intersects(blast)) continue;
            const HvDecalCandidate candidate{HvDecalCandidate::kGeometry, g};
            HvDecalRequest req;
            req.position = point;
            req.normal = HvVector3(1.0f, 0.0f, 0.0f);
            req.candidateCount = 1;
            req.candidates = &candidate;
            req.width = req.height = r;
            req.nearDepth = 0.1f;
            req.farDepth = r + 1.0f;
            EffectManager::CreateDecal(HvDecalEffects::Words(2, req));
            ++scorched;
        } else if (HvNode* group = HvNode::AsGroup(c)) {
            scorched += ScorchModel(group, point, kind);
        }
    }
    return scorched;
}
