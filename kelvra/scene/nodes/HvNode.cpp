#include "scene/nodes/HvNode.h"

#include <cmath>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvLog.h"
#include "foundation/HvLogOnce.h"
#include "foundation/HvStreamIO.h"
#include "scene/camera/HvCamera.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/particles/HvParticleSystemNode.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/device/HvRendererStateSets.h"
#include "render/surfaces/HvSurface.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/animation/HvKeyframeController.h"
#include "scene/geometry/HvMorphGeometryNode.h"
#include "scene/nodes/HvNodeRayQuery.h"

namespace {

std::string Lower(const HvString& s)
{
    std::string t = s.CStr() ? s.CStr() : "";
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return t;
}

bool PrefixMatch(const HvString& name, const HvString& text)
{
    const std::string n = Lower(name), t = Lower(text);
    return n.size() >= t.size() && n.compare(0, t.size(), t) == 0;
}

bool ContainsMatch(const HvString& name, const HvString& text) { return name.Contains(text); }

HvGeometryNode* AsGeometry(HvTransformNode* n) { return n && n->IsGeometry() ? dynamic_cast<HvGeometryNode*>(n) : nullptr; }

// The keyframe controller of an animated-geometry or particle-system child.
HvKeyframeController* TimeController(HvTransformNode* n)
{
    if (n->typeId != HvMorphGeometryNode::kTypeId && n->typeId != HvParticleSystemNode::kTypeId) return nullptr;
    return dynamic_cast<HvKeyframeController*>(n);
}

// A setting for the time controllers of the animated children; group children
// get it through their own operation (descend) when recursive.
template <class Set, class Descend>
void SetOnTimeControllers(const HvArray<HvTransformNode*>& children, bool recursive, Set set, Descend descend)
{
    for (HvTransformNode* c : children) {
        if (HvKeyframeController* k = TimeController(c))
            set(*k);
        else if (HvNode* n = HvNode::AsGroup(c); n && recursive)
            descend(*n);
    }
}

// A new node of class Node copying source (which is one).
template <class Node>
Node* CopyOf(const HvTransformNode* source)
{
    auto* copy = new Node;
    copy->CopyFrom(*static_cast<const Node*>(source));
    return copy;
}

// Whether an image's texture animates: frames at a non-zero rate, frame
// names, or a scroll. The rate is the first of the image's two rates.
bool ImageAnimates(const HvSurface* surface)
{
    if (!surface || surface->images.empty()) return false;
    const HvImageProperties& p = surface->images.front().properties;
    return (p.flags[3] != 0 && p.pairG[0] * 1000.0f != 0.0f) || p.strings.Count() > 0 || p.flags[4] != 0;
}

// Only the renderer's binding makes real render-state sets; under any other
// (a tool's or a test's) a set is opaque and holds no texture to look at.
bool PartAnimates(const HvMeshPart* part, uint32_t kind)
{
    if (!part->stateSet || HvGraphNode::StateSetBinding() != &HvRendererStateSets::Instance()) return false;
    const HvRenderState* state = part->stateSet->FindState(kind);
    if (!state) return false;
    if (kind == HvRenderState::kTextureLayers) {
        const auto* layers = dynamic_cast<const HvTextureLayersState*>(state);
        return layers && layers->LayerCount() > 0 && ImageAnimates(layers->surfaces[0]);
    }
    const auto* texture = dynamic_cast<const HvTextureState*>(state);
    return texture && ImageAnimates(texture->surface);
}

// A part's base texture or, without one, its first texture (the loaders give
// a part its image as a first-texture state), as the texture animation reads.
bool BaseTextureAnimates(const HvMeshPart* part)
{
    if (!part->stateSet || HvGraphNode::StateSetBinding() != &HvRendererStateSets::Instance()) return false;
    const HvRenderState* state = part->stateSet->FindState(HvRenderState::kBaseTexture);
    if (!state) state = part->stateSet->FindState(HvRenderState::kFirstTexture);
    const auto* texture = dynamic_cast<const HvTextureState*>(state);
    return texture && ImageAnimates(texture->surface);
}

void CollectAnimated(const HvNode& node, uint32_t kind, HvArray<HvMeshPart*>& out)
{
    for (HvTransformNode* c : node.children) {
        if (const HvGeometryNode* g = AsGeometry(c)) {
            HvNode::CollectAnimatedParts(*g, kind == HvRenderState::kTextureLayers, out);
        } else if (const HvNode* n = HvNode::AsGroup(c)) {
            CollectAnimated(*n, kind, out);
        }
    }
}

} // namespace

HvNode::HvNode() { typeId = kTypeId; }

HvNode::~HvNode() { DestroyChildren(); }

HvNode* HvNode::AsGroup(HvTransformNode* node) { return node && node->HasChildren() ? dynamic_cast<HvNode*>(node) : nullptr; }

const HvNode* HvNode::AsGroup(const HvTransformNode* node)
{
    return node && node->HasChildren() ? dynamic_cast<const HvNode*>(node) : nullptr;
}

void HvNode::GiveBack(HvTransformNode* child)
{
    if (HvGeometryNode* g = AsGeometry(child)) {
        if (HvModelCache* cache = HvModelCache::Get()) {
            cache->Release(g);
            return;
        }
        // No cache: the node was made by a reader or a copy and has no other owner.
        if (--g->refCount <= 0) delete g;
        return;
    }
    delete child;
}

void HvNode::DestroyChildren()
{
    while (children.Count() > 0) {
        HvTransformNode* first = children[0];
        for (int32_t k = 1; k < children.Count(); ++k) children[k - 1] = children[k];
        children.SetSize(children.Count() - 1);
        if (!first->sharedInstance) first->parent = nullptr;
        GiveBack(first);
    }
}

// ----------------------------------------------------------------- children

void HvNode::AddChild(HvTransformNode* child)
{
    if (!child || children.Append(child) < 0) return;
    if (!child->sharedInstance) child->parent = this;
}

void HvNode::AddChildReferenced(HvTransformNode* child)
{
    if (!child) return;
    ++child->refCount;
    AddChild(child);
}

void HvNode::RemoveChild(HvTransformNode* child)
{
    for (int32_t i = 0; i < children.Count(); ++i) {
        if (children[i] != child) continue;
        for (int32_t k = i + 1; k < children.Count(); ++k) children[k - 1] = children[k];
        children.SetSize(children.Count() - 1);
        if (!child->sharedInstance) child->parent = nullptr;
        return;
    }
}

void HvNode::ReleaseFirstChild()
{
    if (children.Count() == 0) return;
    HvTransformNode* first = children[0];
    RemoveChild(first);
    if (first->IsGeometry()) {
        GiveBack(first);
    } else if (--first->refCount <= 0) {
        delete first;
    }
}

void HvNode::ReleaseAllGeometry()
{
    for (int32_t i = 0; i < children.Count();) {
        HvTransformNode* c = children[i];
        if (HvNode* g = AsGroup(c)) {
            g->ReleaseAllGeometry();
            ++i;
        } else if (c->IsGeometry()) {
            RemoveChild(c);
            GiveBack(c);
        } else {
            ++i;
        }
    }
}

bool HvNode::LoadModel(const HvString& model, bool white)
{
    HvModelCache* cache = HvModelCache::Get();
    HvGeometryNode* node = cache ? cache->Load(model, 1) : nullptr;
    if (!node) {
        static HvLogOnce missing("HvNode: Could not load models");
        HvLog* log = HvLog::Get();
        if (log && log->IsOpen() && missing.First(model.CStr())) {
            *log << "HvNode: Could not load model " << (model.CStr() ? model.CStr() : "") << '\n';
            log->Flush();
        }
        return false;
    }
    if (white) {
        node->deviceDirty = 1;
        for (HvMeshPart* p : node->parts) p->SetColourAll(HvVertexColour{1, 1, 1, 1});
    }
    node->MarkSharedInstance();
    AddChild(node);
    return true;
}

void HvNode::PlaceSharedInstance(HvTransformNode& child) const
{
    child.localPosition = worldPosition;
    child.localRotation = worldRotation;
    child.localScale = worldScale;
    child.ComputeWorldTransform();
}

// ---------------------------------------------------------------- settings

void HvNode::SetVersion(int32_t newVersion)
{
    HvTransformNode::SetVersion(newVersion);
    for (HvTransformNode* c : children) c->SetVersion(newVersion);
}

uint8_t HvNode::SetSorted(uint8_t value, uint32_t recursive)
{
    sorted = value;
    if (recursive)
        for (HvTransformNode* c : children) c->SetSorted(value, 1);
    return sorted;
}

void HvNode::SetDistance(int32_t value)
{
    for (HvTransformNode* c : children) c->SetDistance(value);
}

void HvNode::LoadTextures(uint32_t flags)
{
    HvTransformNode::LoadTextures(flags);
    for (HvTransformNode* c : children) c->LoadTextures(flags);
}

void HvNode::ReleaseTextures()
{
    HvTransformNode::ReleaseTextures();
    for (HvTransformNode* c : children) c->ReleaseTextures();
}

void HvNode::CaptureStates()
{
    HvStateSetBinding* sets = StateSetBinding();
    if (sets && stateSet) {
        sets->Push(stateSet);
        sets->Resolve(stateSet);
    }
    for (HvTransformNode* c : children) c->CaptureStates();
    if (sets && stateSet) sets->Pop(stateSet);
}

bool HvNode::SetHidden(bool value)
{
    hidden = value ? 1 : 0;
    return value;
}

void HvNode::SetGeometryColour(const HvVertexColour& colour)
{
    for (HvTransformNode* c : children) {
        if (HvGeometryNode* g = AsGeometry(c); g && g->typeId == HvGeometryNode::kTypeId)
            g->SetPartsColor(colour, false);
        else if (HvNode* n = AsGroup(c))
            n->SetGeometryColour(colour);
    }
}

void HvNode::NormaliseGeometryColours()
{
    for (HvTransformNode* c : children) {
        if (HvGeometryNode* g = AsGeometry(c); g && g->typeId == HvGeometryNode::kTypeId)
            g->NormalizeVertexColors();
        else if (HvNode* n = AsGroup(c))
            n->NormaliseGeometryColours();
    }
}

void HvNode::SetGeometryStateValue(int32_t value)
{
    for (HvTransformNode* c : children) {
        if (c->IsGeometry())
            c->SetLightingMode(value, 1);
        else if (HvNode* n = AsGroup(c))
            n->SetGeometryStateValue(value);
    }
}

void HvNode::RefreshGeometry()
{
    for (HvTransformNode* c : children) {
        if (HvGeometryNode* g = AsGeometry(c); g && g->typeId == HvGeometryNode::kTypeId) {
            g->Prepare();
            g->deviceDirty = 1;
            for (HvMeshPart* p : g->parts) p->deviceDirty = 1;
        } else if (HvNode* n = AsGroup(c)) {
            n->RefreshGeometry();
        }
    }
}

void HvNode::SetTimeFlagA(uint8_t value)
{
    SetOnTimeControllers(children, true, [value](HvKeyframeController& k) { k.playing = value; },
                         [value](HvNode& n) { n.SetTimeFlagA(value); });
}

void HvNode::SetTimeFlagB(uint8_t value, bool recursive)
{
    SetOnTimeControllers(children, recursive, [value](HvKeyframeController& k) { k.held = value; },
                         [value](HvNode& n) { n.SetTimeFlagB(value, true); });
}

void HvNode::SetTimeMode(uint32_t value, bool recursive)
{
    SetOnTimeControllers(children, recursive, [value](HvKeyframeController& k) { k.startMode = value; },
                         [value](HvNode& n) { n.SetTimeMode(value, true); });
}

void HvNode::SetTimeRestart(uint8_t value, bool recursive)
{
    SetOnTimeControllers(children, recursive, [value](HvKeyframeController& k) { k.restartPending = value; },
                         [value](HvNode& n) { n.SetTimeRestart(value, true); });
}

void HvNode::BroadcastHook2(bool value)
{
    if (!value) return;
    for (HvTransformNode* c : children)
        if (HvNode* n = AsGroup(c)) n->BroadcastHook2(value);
}

bool HvNode::ReadAnimation(std::istream&) { return false; }

void HvNode::BroadcastHook()
{
    for (HvTransformNode* c : children)
        if (HvNode* n = AsGroup(c)) n->BroadcastHook();
}

void HvNode::MergeGeometrySubMeshes()
{
    for (HvTransformNode* c : children) {
        if (HvGeometryNode* g = AsGeometry(c))
            g->MergePartsByTexture();
        else if (HvNode* n = AsGroup(c))
            n->MergeGeometrySubMeshes();
    }
}

// --------------------------------------------------------------- transforms

HvQuaternion& HvNode::GetWorldOrientation(HvQuaternion& out) const
{
    HvMatrix3 t;
    Matrix3Transpose(t, worldRotation);
    out.FromMatrix(t);
    return out;
}

HvQuaternion& HvNode::GetLocalOrientation(HvQuaternion& out) const
{
    HvMatrix3 t;
    Matrix3Transpose(t, localRotation);
    out.FromMatrix(t);
    return out;
}

void HvNode::SetLocalRotationFromQuaternion(const HvQuaternion& q)
{
    HvMatrix3 m;
    m.FromQuaternion(q);
    Matrix3Transpose(localRotation, m);
}

void HvNode::ResetTransform()
{
    for (HvTransformNode* c : children) c->ResetTransform();
    HvTransformNode::ResetTransform();
}

void HvNode::UpdateWorld()
{
    ComputeWorldTransform();
    for (HvTransformNode* c : children) c->UpdateWorld();
    ComputeWorldBounds();
}

void HvNode::ComputeWorldBounds()
{
    const int32_t n = children.Count();
    if (n == 0) {
        worldSphere = HvSphere(worldPosition, 0.0f);
        return;
    }
    const auto sphereOf = [this](const HvTransformNode* c) {
        if (!c->sharedInstance) return c->worldSphere;
        HvVector3 rotated;
        HvMatrix3::Transform(rotated, worldRotation, c->localSphere.centre);
        return HvSphere(worldPosition + rotated * worldScale, c->localSphere.radius * worldScale);
    };
    int32_t first = n - 1;
    for (int32_t i = 0; i < n; ++i) {
        if (!children[i]->IsLight()) {
            first = i;
            break;
        }
    }
    HvSphere s = sphereOf(children[first]);
    for (int32_t i = first + 1; i < n; ++i) {
        if (children[i]->IsLight()) continue;
        const HvSphere o = sphereOf(children[i]);
        const HvVector3 d = s.centre - o.centre;
        const float D2 = d.LengthSquared();
        const float delta = o.radius - s.radius;
        if (delta * delta < D2) {
            const float D = std::sqrt(D2);
            s.centre = o.centre + d * ((D - delta) / (2.0f * D));
            s.radius = (D + o.radius + s.radius) * 0.5f;
        } else if (delta >= 0.0f) {
            s = o;
        }
    }
    worldSphere = s;
}

HvBoundingBox& HvNode::GetBoundingBox(HvBoundingBox& out, bool toParent, bool recursive)
{
    HvBoundingBox box;
    if (children.Count() == 0) box.AddPoint(HvVector3::kZero);
    for (HvTransformNode* c : children) {
        const bool shared = c->sharedInstance != 0;
        if (shared) {
            c->parent = this;
            c->UpdateTransform();
        }
        if (c->IsGeometry() || c->typeId == 5) {
            const HvBoundingBox local = c->GetBoundingBox();
            box.AddBox(local);
        } else if (HvNode* g = AsGroup(c); g && recursive) {
            HvBoundingBox sub;
            box.AddBox(g->GetBoundingBox(sub, true, true));
        }
        if (shared) c->parent = nullptr;
    }
    if (toParent) {
        const auto carry = [this](const HvVector3& p) {
            HvVector3 r;
            HvMatrix3::Transform(r, localRotation, p);
            return r * localScale + localPosition;
        };
        const HvVector3 a = carry(box.min), b = carry(box.max);
        box.Reset();
        box.AddPoint(a);
        box.AddPoint(b);
    }
    out = box;
    return out;
}

// -------------------------------------------------------------------- draw

void HvNode::Render(HvCamera* camera, int32_t flags)
{
    if (hidden || !camera) return;
    for (HvLight* light : lights) camera->PushState(light);
    bool culled = false;
    if (cullTest) {
        const float sphere[4] = {worldSphere.centre.x, worldSphere.centre.y, worldSphere.centre.z, worldSphere.radius};
        culled = camera->TestClipPlanes(sphere, clipFlags);
    }
    if (!culled) {
        for (HvTransformNode* c : children) {
            if (c->sharedInstance) PlaceSharedInstance(*c);
            c->Render(camera, flags);
        }
    }
    if (cullTest) camera->ActivateClipPlanes(clipFlags);
    for (int32_t i = 0; i < lights.Count(); ++i) camera->PopState();
}

// -------------------------------------------------------------------- pick

void HvNode::QueryRay(const HvVector3& origin, const HvVector3& direction, HvNodeRayQuery& query)
{
    if (hidden || !HitTestRay(origin, direction)) return;
    if (query.triangleTest == 0) {
        query.AddHit(this, serialId);
        if (query.nearestOnly == 1) return;
    }
    for (HvTransformNode* c : children) {
        if (query.Satisfied()) break;
        if (c->sharedInstance) PlaceSharedInstance(*c);
        c->QueryRay(origin, direction, query);
    }
}

// ---------------------------------------------------------------- searches

HvTransformNode* HvNode::FindFirstGeometry(bool recursive) const
{
    for (HvTransformNode* c : children) {
        if (c->IsGeometry()) return c;
        if (const HvNode* g = AsGroup(c); g && recursive)
            if (HvTransformNode* found = g->FindFirstGeometry(true)) return found;
    }
    return nullptr;
}

HvTransformNode* HvNode::FindFirstParticleSystem(bool recursive) const
{
    for (HvTransformNode* c : children) {
        if (c->typeId == HvParticleSystemNode::kTypeId) return c;
        if (const HvNode* g = AsGroup(c); g && recursive)
            if (HvTransformNode* found = g->FindFirstParticleSystem(true)) return found;
    }
    return nullptr;
}

HvTransformNode* HvNode::DetachFirstParticleSystem(bool recursive)
{
    for (HvTransformNode* c : children) {
        if (c->typeId == HvParticleSystemNode::kTypeId) {
            RemoveChild(c);
            return c;
        }
        if (HvNode* g = AsGroup(c); g && recursive)
            if (HvTransformNode* found = g->DetachFirstParticleSystem(true)) return found;
    }
    return nullptr;
}

HvTransformNode* HvNode::DetachFirstGeometry(bool recursive)
{
    for (HvTransformNode* c : children) {
        if (c->IsGeometry()) {
            RemoveChild(c);
            return c;
        }
        if (HvNode* g = AsGroup(c); g && recursive)
            if (HvTransformNode* found = g->DetachFirstGeometry(true)) return found;
    }
    return nullptr;
}

HvGeometryNode* HvNode::FindGeometryByPrefix(const HvString& text) const
{
    for (HvTransformNode* c : children) {
        if (HvGeometryNode* g = AsGeometry(c); g && PrefixMatch(g->name, text)) return g;
        if (const HvNode* n = AsGroup(c))
            if (HvGeometryNode* found = n->FindGeometryByPrefix(text)) return found;
    }
    return nullptr;
}

HvGeometryNode* HvNode::FindGeometryContaining(const HvString& text) const
{
    for (HvTransformNode* c : children) {
        if (HvGeometryNode* g = AsGeometry(c); g && ContainsMatch(g->name, text)) return g;
        if (const HvNode* n = AsGroup(c))
            if (HvGeometryNode* found = n->FindGeometryContaining(text)) return found;
    }
    return nullptr;
}

HvNode* HvNode::FindGroupContaining(const HvString& text) const
{
    for (HvTransformNode* c : children) {
        if (HvNode* n = AsGroup(c)) {
            if (ContainsMatch(n->name, text)) return n;
            if (HvNode* found = n->FindGroupContaining(text)) return found;
        }
    }
    return nullptr;
}

HvNode* HvNode::FindGroupByPrefix(const HvString& text) const
{
    for (HvTransformNode* c : children) {
        if (HvNode* n = AsGroup(c)) {
            if (PrefixMatch(n->name, text)) return n;
            if (HvNode* found = n->FindGroupByPrefix(text)) return found;
        }
    }
    return nullptr;
}

void HvNode::CollectGeometryByPrefix(const HvString& text, HvArray<HvGeometryNode*>& out, bool recursive) const
{
    for (HvTransformNode* c : children) {
        if (HvGeometryNode* g = AsGeometry(c); g && PrefixMatch(g->name, text)) out.Append(g);
        if (const HvNode* n = AsGroup(c); n && recursive) n->CollectGeometryByPrefix(text, out, true);
    }
}

void HvNode::CollectGroupsByPrefix(const HvString& text, HvArray<HvNode*>& out, bool recursive) const
{
    for (HvTransformNode* c : children) {
        if (HvNode* n = AsGroup(c)) {
            if (PrefixMatch(n->name, text)) out.Append(n);
            if (recursive) n->CollectGroupsByPrefix(text, out, true);
        }
    }
}

void HvNode::CollectGeometryContaining(const HvString& text, HvArray<HvGeometryNode*>& out, bool recursive) const
{
    for (HvTransformNode* c : children) {
        if (HvGeometryNode* g = AsGeometry(c); g && ContainsMatch(g->name, text)) out.Append(g);
        if (const HvNode* n = AsGroup(c); n && recursive) n->CollectGeometryContaining(text, out, true);
    }
}

void HvNode::CollectGroupsContaining(const HvString& text, HvArray<HvNode*>& out, bool recursive) const
{
    for (HvTransformNode* c : children) {
        if (HvNode* n = AsGroup(c)) {
            if (ContainsMatch(n->name, text)) out.Append(n);
            if (recursive) n->CollectGroupsContaining(text, out, true);
        }
    }
}

void HvNode::CollectPartsContaining(const HvString& text, HvArray<const HvNamedLocator*>& out, bool deep) const
{
    if (!deep) return;
    for (HvTransformNode* c : children) {
        if (const HvGeometryNode* g = AsGeometry(c)) {
            for (const HvNamedLocator& l : g->locators)
                if (ContainsMatch(l.name, text)) out.Append(&l);
        } else if (const HvNode* n = AsGroup(c)) {
            n->CollectPartsContaining(text, out, true);
        }
    }
}

void HvNode::CollectPartsByPrefix(const HvString& text, HvArray<const HvNamedLocator*>& out, bool deep) const
{
    if (!deep) return;
    for (HvTransformNode* c : children) {
        if (const HvGeometryNode* g = AsGeometry(c)) {
            for (const HvNamedLocator& l : g->locators)
                if (PrefixMatch(l.name, text)) out.Append(&l);
        } else if (const HvNode* n = AsGroup(c)) {
            n->CollectPartsByPrefix(text, out, true);
        }
    }
}

void HvNode::CollectGeometry(HvArray<HvGeometryNode*>& out, bool recursive) const
{
    for (HvTransformNode* c : children) {
        if (HvGeometryNode* g = AsGeometry(c)) out.Append(g);
        if (const HvNode* n = AsGroup(c); n && recursive) n->CollectGeometry(out, true);
    }
}

void HvNode::CollectAnimatedSubMeshes(HvArray<HvMeshPart*>& out) const
{
    CollectAnimated(*this, HvRenderState::kBaseTexture, out);
}

void HvNode::CollectAnimatedSubMeshesKind5(HvArray<HvMeshPart*>& out) const
{
    CollectAnimated(*this, HvRenderState::kTextureLayers, out);
}

void HvNode::CollectAnimatedParts(const HvGeometryNode& geometry, bool kind5, HvArray<HvMeshPart*>& out)
{
    for (HvMeshPart* p : geometry.parts)
        if (p && (kind5 ? PartAnimates(p, HvRenderState::kTextureLayers) : BaseTextureAnimates(p))) out.Append(p);
}

const HvNamedLocator* HvNode::FindPartRecord(const HvString& wanted) const
{
    for (HvTransformNode* c : children) {
        if (const HvGeometryNode* g = AsGeometry(c)) {
            if (const HvNamedLocator* l = g->FindPart(wanted)) return l;
        } else if (const HvNode* n = AsGroup(c)) {
            if (const HvNamedLocator* l = n->FindPartRecord(wanted)) return l;
        }
    }
    return nullptr;
}

bool HvNode::FindPartTransform(const HvString& wanted, HvVector3& position, HvQuaternion& orientation) const
{
    const HvNamedLocator* l = FindPartRecord(wanted);
    if (!l) return false;
    position = l->position;
    orientation = l->rotation;
    return true;
}

bool HvNode::ContainsSerial(uint32_t id) const
{
    if (serialId == id) return true;
    for (HvTransformNode* c : children) {
        if (const HvNode* n = AsGroup(c)) {
            if (n->ContainsSerial(id)) return true;
        } else if (const HvGeometryNode* g = AsGeometry(c)) {
            if (g->ContainsPart(id)) return true;
        }
    }
    return false;
}

HvGraphNode* HvNode::FindBySerial(uint32_t id) const
{
    for (HvTransformNode* c : children) {
        HvGraphNode* found = nullptr;
        if (const HvNode* n = AsGroup(c))
            found = n->FindBySerial(id);
        else if (const HvGeometryNode* g = AsGeometry(c))
            found = g->FindPartBySerial(id);
        if (found) return found;
    }
    return nullptr;
}

void HvNode::VisitFirstChildRecords(HvNodeRecordVisitor& visitor)
{
    HvGeometryNode* g = children.Count() > 0 ? AsGeometry(children[0]) : nullptr;
    if (!g) return;
    for (HvVector3& p : g->positions) visitor.Visit(&p.x);
}

// -------------------------------------------------------------------- copy

HvNode* HvNode::CopyFrom(const HvNode& source)
{
    if (&source == this) return this;
    HvTransformNode::operator=(source);
    typeId = kTypeId;
    propertyText = source.propertyText;
    HvModelCache* cache = HvModelCache::Get();
    for (const HvTransformNode* c : source.children) {
        HvTransformNode* copy = nullptr;
        switch (WrittenType(c)) {
        case kTypeId: copy = CopyOf<HvNode>(c); break;
        case HvCamera::kTypeId: copy = CopyOf<HvCamera>(c); break;
        case HvParticleSystemNode::kTypeId: copy = CopyOf<HvParticleSystemNode>(c); break;
        case HvGeometryNode::kTypeId: {
            HvGeometryNode* g = cache ? cache->CreateGeometryNode() : new HvGeometryNode;
            g->refCount = 1;
            g->CopyGeometry(*static_cast<const HvGeometryNode*>(c));
            g->Prepare();
            copy = g;
            break;
        }
        case HvMorphGeometryNode::kTypeId: {
            HvMorphGeometryNode* g = cache ? cache->CreateAnimatedGeometryNode() : new HvMorphGeometryNode;
            g->refCount = 1;
            g->CopyMorph(*static_cast<const HvMorphGeometryNode*>(c));
            g->Prepare();
            g->ComputeTargetSpheres();
            copy = g;
            break;
        }
        default:
            break; // lights, sprite lists and other kinds are not copied
        }
        if (copy) AddChild(copy);
    }
    return this;
}

HvNode* HvNode::Clone(const HvNode& source)
{
    auto* node = new HvNode;
    node->CopyFrom(source);
    node->Prepare();
    return node;
}

// ------------------------------------------------------------- model record

bool HvNode::ReadModelRecord(std::istream& in, int32_t, int32_t)
{
    HvString stored;
    float m[12];
    if (!HvString::Read(in, stored)) return false;
    for (float& f : m)
        if (!ReadLE(in, f)) return false;
    if (modelName.Length() == 0) modelName = stored;
    propertyText = stored;
    SetLocalPosition(HvVector3(m[9], m[10], m[11]));
    const float scale = HvVector3(m[0], m[1], m[2]).Length();
    SetLocalScale(scale);
    const float inv = scale != 0.0f ? 1.0f / scale : 1.0f;
    HvMatrix3 rotation{m[0] * inv, m[1] * inv, m[2] * inv, m[3] * inv, m[4] * inv,
                       m[5] * inv, m[6] * inv, m[7] * inv, m[8] * inv};
    HvQuaternion q;
    q.FromMatrix(rotation);
    SetLocalRotationFromQuaternion(q);
    return true;
}

// -------------------------------------------------------------- stream form

HvNode::NodePart::~NodePart()
{
    for (HvTransformNode* c : children) delete c;
}

bool HvNode::Read(std::istream& in) { return ReadTree(in, 0); }

bool HvNode::ReadTree(std::istream& in, int32_t depth)
{
    NodePart part;
    return ReadNodePart(in, part, depth) && CommitNodePart(part);
}

HvTransformNode* HvNode::ReadChild(std::istream& in, int32_t type, const HvString& owner, int32_t depth)
{
    switch (type) {
    case HvCamera::kTypeId: {
        auto camera = std::make_unique<HvCamera>();
        return camera->Read(in) ? camera.release() : nullptr;
    }
    case HvGeometryNode::kTypeId: {
        auto g = std::make_unique<HvGeometryNode>();
        if (!g->Read(in)) return nullptr;
        g->refCount = 1;
        g->Prepare();
        return g.release();
    }
    case HvMorphGeometryNode::kTypeId: {
        auto g = std::make_unique<HvMorphGeometryNode>();
        if (!g->Read(in)) return nullptr;
        g->refCount = 1;
        g->Prepare();
        g->ComputeTargetSpheres();
        return g.release();
    }
    case HvParticleSystemNode::kTypeId: {
        auto p = std::make_unique<HvParticleSystemNode>();
        return p->Read(in) ? p.release() : nullptr;
    }
    case kTypeId: {
        auto g = std::make_unique<HvNode>();
        return g->ReadTree(in, depth + 1) ? g.release() : nullptr;
    }
    default:
        HvLog::Line("HvNode: \"", owner.CStr(), "\" has a child of type ", type, " that cannot be read");
        in.setstate(std::ios::failbit);
        return nullptr;
    }
}

bool HvNode::ReadNodePart(std::istream& in, NodePart& part, int32_t depth)
{
    if (depth >= kMaxDepth) {
        HvLog::Line("HvNode: node tree nested deeper than ", kMaxDepth);
        return false;
    }
    if (!ReadHeader(in, part.header) || !ReadGraphFields(in, part.graph) || !ReadTransformFields(in, part.transform))
        return false;
    uint32_t n = 0;
    if (!ReadLE(in, n)) return false;
    // Every child takes its type id and a name at least.
    if (n > kMaxChildren || !HvStreamHolds(in, n, 8)) {
        HvLog::Line("HvNode: \"", part.header.name.CStr(), "\" claims ", n, " children");
        return false;
    }
    for (uint32_t i = 0; i < n; ++i) {
        int32_t type = 0;
        if (!ReadLE(in, type)) return false;
        HvTransformNode* child = ReadChild(in, type, part.header.name, depth);
        if (!child) return false;
        part.children.push_back(child);
    }
    return true;
}

bool HvNode::CommitNodePart(NodePart& part)
{
    HvArray<HvTransformNode*> fresh(1);
    for (HvTransformNode* c : part.children)
        if (fresh.Append(c) < 0) return false;
    part.children.clear();
    Commit(part.header);
    typeId = kTypeId;
    CommitGraphFields(part.graph);
    CommitTransformFields(part.transform);
    DestroyChildren();
    for (HvTransformNode* c : fresh) AddChild(c);
    return true;
}

int32_t HvNode::WrittenType(const HvTransformNode* c)
{
    if (AsGroup(c)) return kTypeId;
    if (c->typeId == HvGeometryNode::kTypeId && dynamic_cast<const HvGeometryNode*>(c)) return c->typeId;
    if (c->typeId == HvMorphGeometryNode::kTypeId && dynamic_cast<const HvMorphGeometryNode*>(c)) return c->typeId;
    if (c->typeId == HvCamera::kTypeId && dynamic_cast<const HvCamera*>(c)) return c->typeId;
    if (c->typeId == HvParticleSystemNode::kTypeId && dynamic_cast<const HvParticleSystemNode*>(c))
        return c->typeId;
    return -1;
}

bool HvNode::Write(std::ostream& out) const { return WriteTree(out, 0); }

bool HvNode::WriteTree(std::ostream& out, int32_t depth) const
{
    if (depth >= kMaxDepth) {
        HvLog::Line("HvNode: node tree nested deeper than ", kMaxDepth, " is not written");
        return false;
    }
    if (!CanWriteStates() || !HvSceneObject::Write(out) || !WriteGraphFields(out)) return false;
    WriteTransformFields(out);
    // Only children the reader can bring back are written.
    uint32_t n = 0;
    for (const HvTransformNode* c : children)
        if (WrittenType(c) >= 0) ++n;
        else
            HvLog::Line("HvNode: a child of type ", c->typeId, " of \"", name.CStr(), "\" is not written");
    WriteLE(out, n);
    for (const HvTransformNode* c : children) {
        const int32_t type = WrittenType(c);
        if (type < 0) continue;
        WriteLE(out, type);
        if (type == kTypeId) {
            if (!AsGroup(c)->WriteTree(out, depth + 1)) return false;
        } else if (!c->Write(out)) {
            return false;
        }
    }
    return static_cast<bool>(out);
}
