/*
 * Lays one textured mark on a surface and runs it from its creation to its end. Create only
 * records the request; Update stamps the start time and, once the delay has passed, calls Start.
 * Start fixes the projection frame and hands this element as projector to the mesh builder, which
 * gets the texture coordinates and the face test back through ProjectPoint and RejectsFace. A room
 * decal owns the node it gets and animates it on later updates, while a candidate decal leaves its
 * part behind and releases itself. An element can therefore go back to its pool inside Start or
 * Update, and callers must not use it after that.
 */
#include "effects/elements/DecalElement.h"

#include <cmath>
#include <istream>
#include <memory>
#include <ostream>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvStreamIO.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/camera/HvCamera.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/lights/HvProjectedMeshBuilder.h"
#include "scene/rooms/HvRoom.h"

namespace {

constexpr uint32_t kDeStartedMode = 5;
constexpr uint32_t kDeLessEqual = 3; // the engine's compare numbers: 3 less or equal, 4 greater

// A zero vector comes back unchanged, which keeps the inverse square root away from 0; a zero
// normal thus gives a frame of zero columns rather than infinities.
HvVector3 DeFastUnit(const HvVector3& v)
{
    const float l2 = v.LengthSquared();
    return l2 > 0.0f ? v * HvFastInvSqrt(l2) : v;
}

bool DeReadVec3(std::istream& in, HvVector3& v)
{
    return ReadLE(in, v.x) && ReadLE(in, v.y) && ReadLE(in, v.z);
}

void DeWriteVec3(std::ostream& out, const HvVector3& v)
{
    WriteLE(out, v.x);
    WriteLE(out, v.y);
    WriteLE(out, v.z);
}

// The renderer's device and a renderer's set: states can be added.
HvRenderDevice* DeStateDevice(const HvGraphNode& node)
{
    HvRenderDevice* device = HvRenderDevice::Get();
    // A null result is no error for the callers: they leave the states out and the geometry stays
    // as it is.
    if (!device || !node.stateSet || HvGraphNode::StateSetBinding() != &HvRendererStateSets::Instance())
        return nullptr;
    return device;
}

// The decal's blend (and, for a room decal, its depth test without writes)
// and its first frame.
void DeAddDecalStates(HvGraphNode& node, uint32_t source, uint32_t destination, bool depth, void* firstFrame)
{
    HvRenderDevice* device = DeStateDevice(node);
    if (!device) return;
    if (HvRenderState* blend = device->GetState0(0, source, destination)) node.stateSet->AddState(blend);
    if (depth)
        if (HvRenderState* d = device->GetState11(1, kDeLessEqual, 0, 0, 0)) node.stateSet->AddState(d);
    if (firstFrame) node.stateSet->AddState(static_cast<HvRenderState*>(firstFrame));
    // The capture comes after the last AddState, so that it sees the blend, depth and frame states
    // together.
    node.CaptureStates();
}

} // namespace

HvDecalElement::HvDecalElement()
{
    elementKind = static_cast<uint32_t>(HvEffectElementKind::Decal);
    nearDistance = 0.01f;
    farDistance = 100.0f;
}

HvDecalElement::~HvDecalElement()
{
    delete node_;
}

HvDecalElement* HvDecalElement::Create(const HvVector3& position, const HvVector3& n, HvRoom* room, int32_t id,
                                       uint32_t count, const HvDecalCandidate* list, float w, float h,
                                       float nearDepth, float farDepth, float delayMs)
{
    HvDecalElement* e = Class::Create();
    if (!e) return nullptr;
    e->hitPosition = position;
    e->normal = n;
    e->SetTarget(room, id);
    // A null list forces the count to 0, so the search in MakeCandidateDecal never indexes it. The
    // list itself is not copied: it has to stay alive until Start has run, which can be a whole
    // delay later.
    e->candidateCount = list ? count : 0;
    e->candidates = list;
    e->width = w;
    e->height = h;
    e->nearDistance = nearDepth;
    e->farDistance = farDepth;
    e->delay = delayMs;
    e->startTime = -1.0f;
    return e;
}

void HvDecalElement::UpdateAll(float timeMs)
{
    for (HvEffectElement* e = Live().Head(); e;) {
        // The successor is taken first because Update may release the element and so take it out
        // of this list.
        HvEffectElement* next = HvEffectElementList::Next(e);
        static_cast<HvDecalElement*>(e)->Update(timeMs);
        e = next;
    }
}

void HvDecalElement::DrawAll(HvCamera* camera)
{
    for (HvEffectElement* e = Live().Head(); e; e = HvEffectElementList::Next(e)) {
        auto* d = static_cast<HvDecalElement*>(e);
        if (d->started && d->node_) d->node_->Render(camera, 2);
    }
}

void HvDecalElement::Install()
{
    // Static because the address of the table is handed to the registry, so it has to outlive this
    // call.
    static const HvEffectKindOps ops = [] {
        HvEffectKindOps o = Class::DefaultOps();
        o.update = [](float ms, HvCamera*) { UpdateAll(ms); };
        o.draw = &DrawAll;
        return o;
    }();
    HvEffectKinds::Install(static_cast<uint32_t>(HvEffectElementKind::Decal), &ops);
}

HvMatrix3 HvDecalElement::Frame(const HvVector3& normal)
{
    const HvVector3 n = DeFastUnit(normal);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // Picks the axis pair that cannot collapse. For n = (0, 0, 1) the vector (n.y, -n.x, 0) would
    // be zero, so t = (0, 1, 0) and b = t × n = (1, 0, 0). On a tie such as (1, 0, 1) z is not
    // strictly largest, and t becomes (0, -1, 0). Both forms are perpendicular to n.
    const bool zLargest = !((ay <= ax && az <= ax) || (ax <= ay && az <= ay));
    const HvVector3 t = DeFastUnit(zLargest ? HvVector3(0.0f, n.z, -n.y) : HvVector3(n.y, -n.x, 0.0f));
    const HvVector3 b = DeFastUnit(t.Cross(n));
    HvMatrix3 m;
    m.SetColumn(0, n);
    m.SetColumn(1, b);
    m.SetColumn(2, t);
    return m;
}

int32_t HvDecalElement::MarkedParts(const HvGeometryNode& node)
{
    int32_t n = 0;
    for (const HvMeshPart* p : node.parts) n += p && p->flag34 ? 1 : 0;
    return n;
}

// The id is kept only together with a room, so a decal without a room carries -1.
void HvDecalElement::SetTarget(HvRoom* room, int32_t id)
{
    room_ = room;
    roomId = room ? id : -1;
}

// The entries are later cast to HvRenderState without a check, so they must be pointers to such
// states. A null entry is allowed and ShowFrame passes over it; a negative count gives an empty
// list.
void HvDecalElement::SetFrames(void* const* states, int32_t count)
{
    frames.SetSize(count > 0 ? count : 0);
    for (int32_t i = 0; i < frames.Count(); ++i) frames[i] = states ? states[i] : nullptr;
}

// ---- the projector ------------------------------------------------------------

void HvDecalElement::SetNodeTransform(const HvVector3& p, const HvMatrix3& r, float s)
{
    nodePosition_ = p;
    nodeRotation_ = r;
    nodeScale_ = s;
}

void HvDecalElement::ProjectPoint(const HvVector3& p, float& u, float& v) const
{
    HvVector3 w;
    HvMatrix3::Transform(w, nodeRotation_, p);
    // The node's point goes to world space by rotation, scale and translation, then relative to
    // the hit point, which maps to (0.5, 0.5). With width 2, a point 0.5 along the bitangent gets
    // u = 0.5 + 0.5 / 2 = 0.75. A zero width or height divides by 1 instead.
    const HvVector3 d = nodePosition_ + w * nodeScale_ - hitPosition;
    u = 0.5f + d.Dot(frame.Column(1)) / (width != 0.0f ? width : 1.0f);
    v = 0.5f + d.Dot(frame.Column(2)) / (height != 0.0f ? height : 1.0f);
}

bool HvDecalElement::RejectsFace(const HvVector3& a, const HvVector3& b, const HvVector3& c) const
{
    // Faces turned away from the mark do not take it.
    HvVector3 n = (b - a).Cross(c - a);
    HvVector3 w;
    HvMatrix3::Transform(w, nodeRotation_, n);
    // The limit is a cosine against the view direction, scaled by the length of w so that the
    // normal needs no unit length. At -0.05 a face tilted 60 degrees from the mark's normal gives
    // -0.5 and is taken, while one at 90 degrees gives 0 and is rejected. A face without area
    // compares 0 < 0 and is rejected too.
    const float limit = facingLimitSet ? facingLimit : -0.05f;
    return !(w.Dot(viewDirection) < limit * std::sqrt(w.LengthSquared()));
}

bool HvDecalElement::SphereOutside(const HvSphere& sphere) const
{
    // The reach is a bounding radius round the hit point: half the mark's diagonal plus its depth.
    // Width 3, height 4, near 0.1 and far 1 give 2.5 + 1.1 = 3.6.
    const float reach = std::sqrt(width * width + height * height) * 0.5f + farDistance + nearDistance;
    return (sphere.centre - hitPosition).Length() > sphere.radius + reach;
}

// ---- the decal -------------------------------------------------------------------

bool HvDecalElement::Start()
{
    if (started) return true;
    modeWord = kDeStartedMode;
    // A scorch in a room (projection kind 2, its own face test) is laid on
    // the ground under the blast, whatever normal its request names: the
    // blasts ask along (1, 0, 0), which laid it on the room's faces turned to
    // +x anywhere (the training yard's far wall) and none on the ground by
    // the blast. A scorch on a model keeps the request's normal.
    frame = Frame(projectionKind == 2 && room_ ? HvVector3(0, 0, 1) : normal);
    const HvVector3 n = frame.Column(0);
    viewDirection = -n;
    // Uses the near distance before it is zeroed below. With near 0.1 and far 1 the projector sits
    // 0.1 above the surface and its range becomes 0 to 1.1, the same volume measured from the new
    // position.
    position = hitPosition + n * nearDistance;
    target = hitPosition;
    up = frame.Column(2);
    side = frame.Column(1);
    // The volume runs from near above the surface to far below it.
    farDistance += nearDistance;
    nearDistance = 0.0f;
    if (room_) MakeRoomDecal();
    else MakeCandidateDecal();
    // Both makers may have released this element, so the live list gives the answer, not a member
    // that the release has already reset.
    return Live().Contains(this);
}

void HvDecalElement::MakeRoomDecal()
{
    HvProjectedMeshBuilder builder;
    builder.projector = this;
    // A room without geometry and a projection that yields no node end the same way: the element
    // is released and Start returns false.
    HvGeometryNode* made = room_->geometry ? builder.BuildNode(*room_->geometry, false) : nullptr;
    if (!made) {
        Release(this);
        return;
    }
    node_ = made;
    DeAddDecalStates(*node_, sourceBlend, destinationBlend, true, frames.Count() > 0 ? frames[0] : nullptr);
    started = 1;
}

void HvDecalElement::MakeCandidateDecal()
{
    const HvDecalCandidate* chosen = nullptr;
    // The first usable candidate is final: when it is already full, the later ones are not tried.
    for (uint32_t i = 0; i < candidateCount && !chosen; ++i)
        if (candidates[i].type == HvDecalCandidate::kGeometry && candidates[i].node) chosen = &candidates[i];
    if (!chosen) {
        started = 1; // lives out its timing without geometry
        return;
    }
    if (MarkedParts(*chosen->node) < kMaxCandidateDecals) {
        HvProjectedMeshBuilder builder;
        builder.projector = this;
        if (HvMeshPart* part = builder.BuildPart(*chosen->node)) {
            part->flag34 = 1; // the decal mark: counted above, skipped by later projections
            // The states go onto the new part alone, so the candidate's other parts keep their
            // look.
            DeAddDecalStates(*part, sourceBlend, destinationBlend, false, frames.Count() > 0 ? frames[0] : nullptr);
            part->deviceDirty = 1;
        }
    }
    // The mark stays with the candidate; the element's work is done.
    Release(this);
}

void HvDecalElement::ShowFrame(int32_t f)
{
    // The index is recorded even when there is no node or state to show it with, so ShownFrame
    // follows the timing.
    shownFrame_ = f;
    if (!node_ || f < 0 || f >= frames.Count() || !frames[f]) return;
    if (!DeStateDevice(*node_)) return;
    node_->stateSet->AddState(static_cast<HvRenderState*>(frames[f]));
    node_->CaptureStates();
}

void HvDecalElement::Grow(float p)
{
    // The coordinates as built are saved once, on the first growth step. Each later step scales
    // from these; scaling the current values would compound from update to update.
    if (!savedTaken_) {
        savedTaken_ = true;
        saved_.assign(size_t(node_->parts.Count()), {});
        for (int32_t i = 0; i < node_->parts.Count(); ++i) {
            const HvMeshPart* part = node_->parts[i];
            std::vector<float>& s = saved_[size_t(i)];
            for (int32_t k = 0; k < part->VertexCount(); ++k) {
                s.push_back(part->Vertex(k).uv[0].u);
                s.push_back(part->Vertex(k).uv[0].v);
            }
        }
    }
    // Needs p above 0, which Update ensures. At p = 0.25 a saved u of 0.75 becomes (0.75 - 0.5) *
    // 4 + 0.5 = 1.5, so the image covers a quarter of the width; as p nears 1 the coordinates
    // return to the saved ones.
    const float k = 1.0f / p;
    for (int32_t i = 0; i < node_->parts.Count() && size_t(i) < saved_.size(); ++i) {
        HvMeshPart* part = node_->parts[i];
        const std::vector<float>& s = saved_[size_t(i)];
        for (int32_t j = 0; j < part->VertexCount() && size_t(2 * j + 1) < s.size(); ++j) {
            part->Vertex(j).uv[0].u = (s[size_t(2 * j)] - 0.5f) * k + 0.5f;
            part->Vertex(j).uv[0].v = (s[size_t(2 * j + 1)] - 0.5f) * k + 0.5f;
        }
        part->texCoordsDirty = part->deviceDirty = 1; // written straight into the records
    }
    node_->deviceDirty = 1;
}

void HvDecalElement::Update(float timeMs)
{
    if (startTime < 0.0f) startTime = timeMs;
    const float age = timeMs - startTime;
    // The comparison is strict: with a delay of 0, the update that stamps the start time has age 0
    // and does nothing more.
    if (!(age > delay)) return;
    if (!Start()) return;
    // With delay 100 and cycle 1000 the decal goes at the first update whose age is above 1100.
    // This also ends a decal that found no candidate and has no node.
    if (!keep && delay + cycle < age) {
        Release(this);
        return;
    }
    if (age > delay + cycle) return; // kept: frozen on its last frame and size
    if (!node_ || !(cycle > 0.0f)) return;
    // With delay 100, cycle 1000 and 8 frames, age 350 gives m = 250, p = 0.25 and frame 2. The
    // clamp below keeps a product rounded up to the count inside the list.
    const float m = std::fmod(age - delay, cycle);
    const float p = m / cycle;
    const int32_t count = frames.Count();
    if (count > 0) {
        int32_t f = int32_t(p * float(count));
        if (f >= count) f = count - 1;
        ShowFrame(f < 0 ? 0 : f);
    }
    if (grow && p > 0.0f) Grow(p);
}

// The object is reused from a pool, so the node is freed here and the request's values go back to
// defaults. The candidate list belongs to the caller and is only forgotten.
void HvDecalElement::OnRelease()
{
    delete node_;
    node_ = nullptr;
    saved_.clear();
    savedTaken_ = false;
    started = 0;
    width = height = nearDistance = 1.0f;
    farDistance = 100.0f;
    candidates = nullptr;
    candidateCount = 0;
    room_ = nullptr;
    roomId = -1;
    normal = hitPosition = HvVector3();
    delay = 0.0f;
    startTime = -1.0f;
    shownFrame_ = -1;
    modeWord = 3;
    keep = grow = builderOption = 0;
    cycle = 1000.0f;
    frameCount = 1;
    frames.SetSize(0);
    projectionKind = 1;
    backFaceTest = clip = 0;
    facingLimit = 0.0f;
    facingLimitSet = 0;
    HvEffectElement::OnRelease();
}

bool HvDecalElement::ReadBody(std::istream& in)
{
    uint8_t hasNode = 0;
    if (!ReadLE(in, started) || !DeReadVec3(in, hitPosition) || !DeReadVec3(in, normal) || !ReadLE(in, roomId) ||
        !ReadLE(in, hasNode))
        return false;
    // The old node goes only after the fixed fields have been read. The new one is held by a
    // unique_ptr until its own read succeeds, so a broken stream leaks nothing.
    delete node_;
    node_ = nullptr;
    if (hasNode) {
        auto node = std::make_unique<HvGeometryNode>();
        if (!node->Read(in)) return false;
        node->UpdateTransform();
        node_ = node.release();
    }
    if (!ReadLE(in, delay) || !ReadLE(in, keep) || !ReadLE(in, cycle) || !ReadLE(in, spare[0]) ||
        !ReadLE(in, spare[1]) || !ReadLE(in, startTime) || !ReadLE(in, frameCount))
        return false;
    room_ = nullptr; // the restore step finds it by its id
    // The frame is not in the stream and is derived again from the normal.
    frame = Frame(normal);
    return true;
}

void HvDecalElement::WriteBody(std::ostream& out) const
{
    WriteLE(out, started);
    DeWriteVec3(out, hitPosition);
    DeWriteVec3(out, normal);
    WriteLE(out, roomId);
    // This byte tells ReadBody whether a geometry node follows; the order of the fields here must
    // stay the same as there.
    WriteLE(out, uint8_t(node_ ? 1 : 0));
    if (node_) node_->Write(out);
    WriteLE(out, delay);
    WriteLE(out, keep);
    WriteLE(out, cycle);
    WriteLE(out, spare[0]);
    WriteLE(out, spare[1]);
    WriteLE(out, startTime);
    WriteLE(out, frameCount);
}
