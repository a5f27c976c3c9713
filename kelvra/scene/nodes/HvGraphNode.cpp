/*
 * Keeps the shared part of every drawable node: its flags, bounding spheres and one counted
 * reference to a render-state set reached through the installed binding. Construction, assignment
 * and reading each create a set, take a reference and hand it to the node, while ReplaceStateSet
 * gives the old one back. Reading gathers everything in a temporary GraphFields and commits it
 * after the last field has arrived, so a failed read leaves the node as it was. The drawing hooks
 * at the end are empty defaults for derived nodes to fill.
 */
#include "scene/nodes/HvGraphNode.h"

#include <istream>
#include <ostream>

#include "foundation/HvLog.h"
#include "foundation/HvMathStream.h"
#include "foundation/HvStreamIO.h"

namespace {

// One binding for all nodes, not owned. It has to stay installed while nodes hold sets, because a
// set can be released only through it.
HvStateSetBinding* gStateSets = nullptr;

bool ReadSphere(std::istream& in, HvSphere& s)
{
    // The centre comes first, then the radius; s keeps its old value when fewer than four floats
    // can be read.
    float v[4];
    if (!HvReadFloats(in, v, 4)) return false;
    s = HvSphere(HvVector3(v[0], v[1], v[2]), v[3]);
    return true;
}

void WriteSphere(std::ostream& out, const HvSphere& s)
{
    const float v[4] = {s.centre.x, s.centre.y, s.centre.z, s.radius};
    HvWriteFloats(out, v, 4);
}

} // namespace

void HvGraphNode::InstallStateSetBinding(HvStateSetBinding* binding) { gStateSets = binding; }

HvStateSetBinding* HvGraphNode::StateSetBinding() { return gStateSets; }

HvGraphNode::HvGraphNode()
{
    if (gStateSets) {
        // Create returns a set without owners, so the AddRef makes this node its first owner.
        stateSet = gStateSets->Create();
        gStateSets->AddRef(stateSet);
        gStateSets->ResetStates(stateSet);
    }
}

HvGraphNode::~HvGraphNode()
{
    // The hook runs first, while the node still has its state set and effects.
    if (hostId != -1 && hostDestroyed) hostDestroyed(this);
    ReplaceStateSet(nullptr);
    for (HvNodeEffect** effect : {&effect1, &effect2, &effect3}) {
        if (*effect) {
            // Release clears the pointer itself; clearing it again is harmless.
            HvNodeEffect* e = *effect;
            e->Release(*this);
            *effect = nullptr;
        }
    }
}

// Takes over a reference the caller already holds and adds none itself. The old set is released
// first, so fresh must not be the held set unless it carries a reference of its own.
void HvGraphNode::ReplaceStateSet(HvRenderStateSet* fresh)
{
    if (stateSet && gStateSets) gStateSets->Release(stateSet);
    stateSet = fresh;
}

HvGraphNode& HvGraphNode::operator=(const HvGraphNode& other)
{
    if (this == &other) return *this;
    HvSceneObject::operator=(other);
    sorted = other.sorted;
    cullTest = other.cullTest;
    hidden = other.hidden;
    effectsMarked = other.effectsMarked;
    flag34 = other.flag34;
    noBatch = other.noBatch;
    lightingMode = other.lightingMode;
    // The node gets a set of its own, so later state changes do not reach the other node. If the
    // other has none, the new set stays empty; without a binding the present set is kept.
    if (gStateSets) {
        HvRenderStateSet* fresh = gStateSets->Create();
        gStateSets->AddRef(fresh);
        if (other.stateSet) gStateSets->Copy(fresh, other.stateSet);
        ReplaceStateSet(fresh);
    }
    localSphere = other.localSphere;
    worldSphere = other.worldSphere;
    return *this;
}

void HvGraphNode::SetVersion(int32_t newVersion)
{
    HvSceneObject::SetVersion(newVersion);
    if (stateSet && gStateSets) gStateSets->SetVersion(stateSet, newVersion);
}

HvGraphNode::GraphFields::~GraphFields()
{
    if (stateSet && gStateSets) gStateSets->Release(stateSet);
}

bool HvGraphNode::ReadGraphFields(std::istream& in, GraphFields& out)
{
    if (!ReadLE(in, out.sorted) || !ReadLE(in, out.cullTest) || !ReadLE(in, out.hidden)) return false;
    if (!gStateSets) {
        HvLog::Line("HvGraphNode: no render-state sets to read a node's states into");
        return false;
    }
    // The set is stored in out before its states are read, so on any later failure the destructor
    // of out releases it.
    out.stateSet = gStateSets->Create();
    gStateSets->AddRef(out.stateSet);
    if (!gStateSets->Read(out.stateSet, in)) return false;
    return ReadSphere(in, out.localSphere) && ReadSphere(in, out.worldSphere);
}

void HvGraphNode::CommitGraphFields(GraphFields& fields)
{
    sorted = fields.sorted;
    cullTest = fields.cullTest;
    hidden = fields.hidden;
    ReplaceStateSet(fields.stateSet);
    // Ownership has moved to the node; without this the destructor of fields would release the set
    // a second time.
    fields.stateSet = nullptr;
    localSphere = fields.localSphere;
    worldSphere = fields.worldSphere;
}

bool HvGraphNode::CanWriteStates() const
{
    if (stateSet && gStateSets) return true;
    HvLog::Line("HvGraphNode: node \"", name.CStr(), "\" has no render-state set to write");
    return false;
}

// Uses the binding without a check, so CanWriteStates must have answered true first.
bool HvGraphNode::WriteGraphFields(std::ostream& out) const
{
    WriteLE(out, sorted);
    WriteLE(out, cullTest);
    WriteLE(out, hidden);
    if (!gStateSets->Write(stateSet, out)) return false;
    WriteSphere(out, localSphere);
    WriteSphere(out, worldSphere);
    return static_cast<bool>(out);
}

bool HvGraphNode::Read(std::istream& in)
{
    Header header;
    GraphFields fields;
    if (!ReadHeader(in, header) || !ReadGraphFields(in, fields)) return false;
    Commit(header);
    CommitGraphFields(fields);
    return true;
}

bool HvGraphNode::Write(std::ostream& out) const
{
    // The order matters: the state check comes before the first byte is written, so a node without
    // a set leaves the stream untouched.
    return CanWriteStates() && HvSceneObject::Write(out) && WriteGraphFields(out);
}

uint8_t HvGraphNode::SetSorted(uint8_t value, uint32_t)
{
    sorted = value;
    return sorted;
}

void HvGraphNode::SetNoBatch(uint8_t value, uint32_t) { noBatch = value; }
void HvGraphNode::SetFlag34(uint8_t value, uint32_t) { flag34 = value; }
void HvGraphNode::SetLightingMode(int32_t mode, uint32_t) { lightingMode = mode; }
void HvGraphNode::SetDistance(int32_t value) { distance = value; }

void HvGraphNode::LoadTextures(uint32_t flags)
{
    if (stateSet && gStateSets) gStateSets->LoadTextures(stateSet, flags);
}

void HvGraphNode::ReleaseTextures()
{
    if (stateSet && gStateSets) gStateSets->ReleaseTextures(stateSet);
}

void HvGraphNode::Render(HvCamera*, int32_t) {}
void HvGraphNode::RenderQueued(HvCamera*, int32_t) {}

// Derived nodes find their states captured and their transform updated by the time OnPrepare runs.
void HvGraphNode::Prepare(int32_t arg)
{
    CaptureStates();
    UpdateTransform();
    OnPrepare(arg);
}

void HvGraphNode::Prepare()
{
    CaptureStates();
    UpdateTransform();
}

void HvGraphNode::OnPrepare(int32_t) {}
void HvGraphNode::UpdateTransform() {}
void HvGraphNode::CaptureStates() {}
void HvGraphNode::OnNotify(int32_t, int32_t, int32_t) {}
void HvGraphNode::QueryRay(const HvVector3&, const HvVector3&, HvNodeRayQuery&) {}

// Solves the quadratic for the ray without taking a root. An origin inside the sphere hits at
// once; otherwise a ray that does not approach the centre misses, as does a zero direction.
// Example: radius 1 at the origin, ray from (-3, 1, 0) along (2, 0, 0): b = -6, c = 9, and 4 × 4 ×
// 9 = 144 equals 12², so the grazing ray counts as a hit.
bool HvGraphNode::RayHitsSphere(const HvSphere& sphere, const HvVector3& origin, const HvVector3& direction)
{
    const HvVector3 d = origin - sphere.centre;
    const float b = d.Dot(direction);
    const float c = d.Dot(d) - sphere.radius * sphere.radius;
    if (c <= 0.0f) return true;
    const float twoB = 2.0f * b;
    if (twoB >= 0.0f) return false;
    return 4.0f * direction.Dot(direction) * c <= twoB * twoB;
}

bool HvGraphNode::HitTestRay(const HvVector3& origin, const HvVector3& direction) const
{
    return RayHitsSphere(worldSphere, origin, direction);
}
