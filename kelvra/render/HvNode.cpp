#include "render/HvNode.h"

#include <cmath>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "render/HvCamera.h"
#include "render/HvModelCache.h"
#include "scene/HvGeometryNode.h"
#include "scene/HvNodeRayQuery.h"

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
const HvGeometryNode* AsGeometry(const HvTransformNode* n)
{
    return n && n->IsGeometry() ? dynamic_cast<const HvGeometryNode*>(n) : nullptr;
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
        HvLog* log = HvLog::Get();
        if (log && log->IsOpen()) {
            *log << "HvNode: Could not load model " << (model.CStr() ? model.CStr() : "") << '\n';
            log->Flush();
        }
        return false;
    }
    if (white) {
        node->deviceDirty = 1;
        for (HvMeshPart* p : node->parts) p->SetColourAll(HvVertexColour{1, 1, 1, 1});
    }
    node->sharedInstance = 1;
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
    HvModelCache* cache = HvModelCache::Get();
    for (const HvTransformNode* c : source.children) {
        if (const HvNode* g = AsGroup(c)) {
            auto* copy = new HvNode;
            copy->CopyFrom(*g);
            AddChild(copy);
        } else if (const HvGeometryNode* geometry = AsGeometry(c); geometry && c->typeId == HvGeometryNode::kTypeId) {
            HvGeometryNode* copy = nullptr;
            if (cache) {
                copy = cache->CreateGeometryNode();
            } else {
                copy = new HvGeometryNode;
                copy->refCount = 1;
            }
            copy->CopyGeometry(*geometry);
            AddChild(copy);
        }
        // Cameras, animated geometry and particle systems are not copied yet.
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

void HvNode::TakeChildrenFrom(HvArray<HvTransformNode*>& fresh)
{
    DestroyChildren();
    for (HvTransformNode* c : fresh) AddChild(c);
    fresh.SetSize(0);
}

bool HvNode::Read(std::istream& in) { return ReadTree(in, 0); }

bool HvNode::ReadTree(std::istream& in, int32_t depth)
{
    if (depth >= kMaxDepth) {
        HvLog::Line("HvNode: node tree nested deeper than ", kMaxDepth);
        return false;
    }
    Header header;
    GraphFields graph;
    TransformFields transform;
    if (!ReadHeader(in, header) || !ReadGraphFields(in, graph) || !ReadTransformFields(in, transform)) return false;
    uint32_t n = 0;
    if (!ReadLE(in, n)) return false;
    // Every child takes its type id and a name at least.
    if (n > kMaxChildren || !HvStreamHolds(in, n, 8)) {
        HvLog::Line("HvNode: \"", header.name.CStr(), "\" claims ", n, " children");
        return false;
    }
    // Until the whole tree is read the children are held here, and dropped
    // with it on failure.
    struct Pending {
        std::vector<HvTransformNode*> nodes;
        ~Pending()
        {
            for (HvTransformNode* c : nodes) delete c;
        }
    } pending;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t type = 0;
        if (!ReadLE(in, type)) return false;
        if (type == HvGeometryNode::kTypeId) {
            auto* g = new HvGeometryNode;
            pending.nodes.push_back(g);
            if (!g->Read(in)) return false;
            g->refCount = 1;
        } else if (type == kTypeId) {
            auto* g = new HvNode;
            pending.nodes.push_back(g);
            if (!g->ReadTree(in, depth + 1)) return false;
        } else {
            HvLog::Line("HvNode: \"", header.name.CStr(), "\" has a child of type ", type, " that cannot be read");
            return false;
        }
    }
    HvArray<HvTransformNode*> fresh(1);
    for (HvTransformNode* c : pending.nodes)
        if (fresh.Append(c) < 0) return false;
    pending.nodes.clear();
    Commit(header);
    typeId = kTypeId;
    CommitGraphFields(graph);
    CommitTransformFields(transform);
    TakeChildrenFrom(fresh);
    return true;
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
        if (AsGroup(c) || c->typeId == HvGeometryNode::kTypeId) ++n;
        else
            HvLog::Line("HvNode: a child of type ", c->typeId, " of \"", name.CStr(), "\" is not written");
    WriteLE(out, n);
    for (const HvTransformNode* c : children) {
        if (const HvNode* g = AsGroup(c)) {
            WriteLE(out, kTypeId);
            if (!g->WriteTree(out, depth + 1)) return false;
        } else if (c->typeId == HvGeometryNode::kTypeId) {
            WriteLE(out, HvGeometryNode::kTypeId);
            if (!c->Write(out)) return false;
        }
    }
    return static_cast<bool>(out);
}
