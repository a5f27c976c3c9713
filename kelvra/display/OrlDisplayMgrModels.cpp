// The game display's walks over model trees: saved model state, marks,
// applied values, part visitors and the texture aspect.
#include "display/OrlDisplayMgr.h"

#include <algorithm>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "data/OrlDataMgr.h"
#include "foundation/HvFileName.h"
#include "foundation/HvStreamIO.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "render/surfaces/HvSurface.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshDevice.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/nodes/HvKeyframedNode.h"
#include "scene/nodes/HvNode.h"
#include "scene/particles/HvParticleSystemNode.h"

namespace {

// Stands for "no finite aspect". Aspect returns it unchanged, so GetTextureAspect can test for it
// with an exact ==.
constexpr float kLargestFloat = std::numeric_limits<float>::max();

HvNode* NodeOf(HvNodeInterface* model) { return model ? model->AsNode() : nullptr; }

// Own state (and the mark) are a keyframed node's.
HvKeyframedNode* OwnState(HvNode* node)
{
    // The id is compared before the cast, so a node type derived from HvKeyframedNode that carries
    // an id of its own is not taken for one with own state.
    return node && node->typeId == HvKeyframedNode::kTypeId ? dynamic_cast<HvKeyframedNode*>(node) : nullptr;
}

HvParticleSystemNode* ParticleSystem(HvTransformNode* node)
{
    return node && node->typeId == HvParticleSystemNode::kTypeId ? dynamic_cast<HvParticleSystemNode*>(node)
                                                                   : nullptr;
}

// A child the recursive walks go into: it has children and is not a shared
// instance.
HvNode* WalkedChild(HvTransformNode* child)
{
    HvNode* group = child && child->HasChildren() ? HvNode::AsGroup(child) : nullptr;
    // Callers get null both for a leaf and for a flagged group, so one test is enough to skip
    // either.
    return group && !group->GetUserFlag() ? group : nullptr;
}

// Parent first, then the children in list order. WriteModelState and ReadModelState both take
// their record order from this walk, so a change to the order or to what is skipped makes earlier
// saved state land on the wrong nodes. The node must not be null. Its own user flag is not looked
// at, only those of the groups below it.
void CollectOwnState(HvNode* node, std::vector<HvKeyframedNode*>& out)
{
    if (HvKeyframedNode* own = OwnState(node)) out.push_back(own);
    for (HvTransformNode* child : node->children)
        if (HvNode* group = WalkedChild(child)) CollectOwnState(group, out);
}

// Width over height for modes 0 and 4: 512 by 256 gives 2.0. Every other mode gives kLargestFloat,
// whatever the size.
float Aspect(uint32_t mode, uint32_t width, uint32_t height)
{
    if (mode != 0 && mode != 4) return kLargestFloat;
    return float(width) / float(height);
}

// ApplyToModel passes test as false for the root alone, so a model that is itself flagged is still
// worked on, while flagged groups below it are skipped with all they hold.
void ApplyWalk(HvNode* node, uint32_t value, bool test)
{
    if (test && node->GetUserFlag()) return;
    // A node that fails one of these conditions only misses the value itself; the walk still goes
    // on to its children.
    if (HvKeyframedNode* own = OwnState(node))
        if (own->marked && !own->keepAttached && own->attached) own->attached->Apply(value);
    for (HvTransformNode* child : node->children) {
        // Particle systems are caught before the group test and are not descended into. Value 0
        // shows a system and any other value hides it, but only where hiddenByModel is set; the
        // others keep their state.
        if (HvParticleSystemNode* system = ParticleSystem(child)) {
            if (system->hiddenByModel) system->hidden = value != 0;
        } else if (child->HasChildren()) {
            if (HvNode* group = HvNode::AsGroup(child)) ApplyWalk(group, value, true);
        }
    }
}

// The part's texture state: its base layer (kind 6), else its first texture
// (the parts of map and model files, a vehicle's among them, carry that one).
HvTextureState* BaseTexture(HvMeshPart* part)
{
    HvRenderStateSetBase* set = part ? hvmesh::RendererSet(part->stateSet) : nullptr;
    if (!set) return nullptr;
    if (auto* base = static_cast<HvTextureState*>(set->FindState(HvRenderState::kBaseTexture))) return base;
    return static_cast<HvTextureState*>(set->FindState(HvRenderState::kFirstTexture));
}

// For each part the file naming gives (empty: the part keeps its texture),
// when that file is in the data folders: its surface as the part's base
// texture with the old state's parameters, and the draw value. The node's
// states are captured again after a swap, so that drawing sees the new ones.
template <class FileOf>
void SwapTextures(HvGeometryNode& node, int32_t drawValue, FileOf fileOf)
{
    HvRenderDevice* device = HvRenderDevice::Get();
    HvSurfaceMgr* surfaces = device ? device->GetSurfaceMgr() : nullptr;
    if (!surfaces) return;
    bool swapped = false;
    for (HvMeshPart* part : node.parts) {
        HvTextureState* old = BaseTexture(part);
        if (!old || !old->surface) continue;
        const HvString name = fileOf(*old->surface);
        if (!name.CStr() || !*name.CStr()) continue;
        HvFileName file(name);
        file.Resolve();
        // Tested before anything is acquired or changed, so a part whose replacement file is
        // missing keeps its old texture, batch and lighting mode.
        if (!file.Exists()) continue;
        // The new surface is loaded under the performance type of the one it replaces.
        HvSurface* fresh = surfaces->AcquireSurface(name, old->surface->performanceType, 1);
        if (!fresh) continue;
        // Done before the new state is added, while the part still shows the states it was batched
        // with.
        if (part->IsBatched()) part->Batch()->RemovePart(&part->entry);
        // The new state is of the same kind as the old one, so a part that had only a first
        // texture gets no base layer, which BaseTexture would from then on find first.
        HvRenderState* state =
            old->kind == HvRenderState::kBaseTexture
                ? static_cast<HvRenderState*>(device->GetState9(fresh, old->words[0], old->words[1], old->words[2]))
                : static_cast<HvRenderState*>(device->GetState2(fresh, old->words[0], old->words[1], old->words[2]));
        // The state holds the surface now; the acquisition's own count goes back.
        surfaces->ReleaseSurface(fresh);
        if (!state) continue;
        hvmesh::RendererSet(part->stateSet)->AddState(state);
        part->SetLightingMode(drawValue, 0);
        swapped = true;
    }
    // One capture after the loop serves all swapped parts, and a node where nothing changed is
    // spared it.
    if (swapped) node.CaptureStates();
}

} // namespace

// The file name is the key of the part's present surface plus a suffix: key "jeep" asks for
// "jeep_night.hvb". Parts without such a file stay as they are, but the node's device resources
// are released in either case.
void OrlDisplayMgr::UseNightTextures(HvGeometryNode* node, int32_t drawValue)
{
    if (!node) return;
    node->ReleaseDeviceResources();
    SwapTextures(*node, drawValue, [](const HvSurface& surface) {
        return HvString((std::string(HvSurfaceMgr::KeyOf(surface.name).CStr()) + "_night.hvb").c_str());
    });
}

bool OrlDisplayMgr::IsNightEnvironment()
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    return data && data->GetEnvironment()->night;
}

// Each geometry node gets its own lightingMode back as the draw value, so the swap brings in no
// other mode. Unlike the walks that use WalkedChild, this one does not test the user flag, so
// shared instances are changed too.
void OrlDisplayMgr::UseNightTexturesInTree(HvNode* tree)
{
    if (!tree) return;
    for (HvTransformNode* child : tree->children) {
        if (child && child->IsGeometry()) {
            if (auto* g = dynamic_cast<HvGeometryNode*>(child)) UseNightTextures(g, g->lightingMode);
        } else if (HvNode* group = HvNode::AsGroup(child)) {
            UseNightTexturesInTree(group);
        }
    }
}

// "maps/sand.hvb" becomes "maps/sand_night.hvb" when that file exists; otherwise, and for a null
// or empty name, the given name comes back unchanged. The name returned is the built one, not the
// resolved path.
HvString OrlDisplayMgr::NightTextureFile(const HvString& textureFile)
{
    const char* given = textureFile.CStr();
    if (!given || !*given) return textureFile;
    std::string name(given);
    const size_t slash = name.find_last_of("\\/");
    const size_t dot = name.rfind('.');
    // Only a dot after the last slash starts an extension. In "set.1/sand" the dot belongs to the
    // folder, so nothing is cut and the result is "set.1/sand_night".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
    HvFileName file(HvString((name + "_night.hvb").c_str()));
    file.Resolve();
    return file.Exists() ? HvString((name + "_night.hvb").c_str()) : textureFile;
}

// The replacement's name is the text property of the surface's first image. A surface with no
// images or no such text yields an empty name, which SwapTextures takes as "keep".
void OrlDisplayMgr::UseAlternateTextures(HvGeometryNode* node, int32_t drawValue)
{
    if (!node) return;
    SwapTextures(*node, drawValue, [](const HvSurface& surface) {
        if (surface.images.empty() || !surface.images[0].properties.hasText) return HvString("");
        return surface.images[0].properties.text;
    });
}

// Hands over direct child groups only, flagged ones included; going deeper is left to the visitor.
// Without a visitor set, nothing happens.
void OrlDisplayMgr::VisitPartsA(void* context, HvNodeInterface* model, uint32_t a, uint32_t b) const
{
    HvNode* node = NodeOf(model);
    if (!node || !partVisitorA_) return;
    for (HvTransformNode* child : node->children)
        if (HvNode* group = child->HasChildren() ? HvNode::AsGroup(child) : nullptr)
            partVisitorA_(context, group->AsInterface(), a, b);
}

void OrlDisplayMgr::VisitPartsB(void* context, HvNodeInterface* model) const
{
    HvNode* node = NodeOf(model);
    if (!node || !partVisitorB_) return;
    for (HvTransformNode* child : node->children)
        if (HvNode* group = child->HasChildren() ? HvNode::AsGroup(child) : nullptr)
            partVisitorB_(context, group->AsInterface());
}

void OrlDisplayMgr::ApplyToModel(HvNodeInterface* model, uint32_t value)
{
    if (HvNode* node = NodeOf(model)) ApplyWalk(node, value, false);
}

// Stops at the first mark found, parent before children. The model passed in is examined even when
// flagged, but flagged groups below it are not.
bool OrlDisplayMgr::HasMarkedPart(HvNodeInterface* model)
{
    HvNode* node = NodeOf(model);
    if (!node) return false;
    if (HvKeyframedNode* own = OwnState(node); own && own->marked) return true;
    for (HvTransformNode* child : node->children)
        if (HvNode* group = WalkedChild(child); group && HasMarkedPart(group->AsInterface())) return true;
    return false;
}

// The value is both input and output, so the caller must set it before the call; a null model
// leaves it alone.
void OrlDisplayMgr::GetTextureAspect(HvNodeInterface* model, float& value)
{
    HvNode* node = NodeOf(model);
    if (!node) return;
    if (HvKeyframedNode* own = OwnState(node)) {
        const float aspect = Aspect(own->textureMode, own->textureWidth, own->textureHeight);
        // Keyframed nodes only raise the value: from 1.0, a 256 by 128 texture gives 2.0, and a
        // later 64 by 128 one (0.5) leaves it at 2.0.
        value = aspect == kLargestFloat ? kLargestFloat : std::max(value, aspect);
    }
    for (HvTransformNode* child : node->children) {
        // A particle system overwrites the value instead of raising it, so the order of the
        // children affects the result.
        if (HvParticleSystemNode* system = ParticleSystem(child))
            value = Aspect(system->textureMode, system->textureWidth, system->textureHeight);
        else if (HvNode* group = WalkedChild(child))
            GetTextureAspect(group->AsInterface(), value);
    }
}

HvNodeInterface* OrlDisplayMgr::FindPart(HvNodeInterface* model, const HvString& name)
{
    HvNode* node = NodeOf(model);
    HvNode* found = node ? node->FindGroupContaining(name) : nullptr;
    return found ? found->AsInterface() : nullptr;
}

// Null for a null model and for one whose parent is not a group.
HvNodeInterface* OrlDisplayMgr::GetParentModel(HvNodeInterface* model)
{
    HvNode* node = NodeOf(model);
    HvNode* parent = node ? HvNode::AsGroup(node->parent) : nullptr;
    return parent ? parent->AsInterface() : nullptr;
}

// Each record is position (3 floats), rotation (9), scale, state value and one byte: 14 * 4 + 1 =
// 57 bytes. No node count or name is written, so the state can only be read back into a tree that
// yields the same nodes in the same order. Fields must change here, in ReadModelState and in
// kModelStateBytes together.
void OrlDisplayMgr::WriteModelState(std::ostream& out, HvNodeInterface* model)
{
    HvNode* node = NodeOf(model);
    if (!node) return;
    std::vector<HvKeyframedNode*> nodes;
    CollectOwnState(node, nodes);
    for (HvKeyframedNode* own : nodes) {
        const HvVector3& p = own->GetLocalPosition();
        WriteLE(out, p.x);
        WriteLE(out, p.y);
        WriteLE(out, p.z);
        for (float f : own->GetLocalRotation().m) WriteLE(out, f);
        WriteLE(out, own->GetLocalScale());
        WriteLE(out, own->stateValue);
        WriteLE(out, own->stateByte);
    }
}

bool OrlDisplayMgr::ReadModelState(std::istream& in, HvNodeInterface* model)
{
    HvNode* node = NodeOf(model);
    if (!node) return false;
    std::vector<HvKeyframedNode*> nodes;
    CollectOwnState(node, nodes);
    // A model without own state has no records, so this succeeds and leaves the stream where it
    // was.
    if (nodes.empty()) return true;
    const uint64_t need = uint64_t(nodes.size()) * kModelStateBytes;
    // Checked before the buffer is allocated. The fail bit lets a caller that looks only at the
    // stream notice the refusal too.
    if (!HvStreamFits(in, need)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    std::string bytes(need, '\0');
    if (!HvReadBytes(in, bytes.data(), bytes.size())) return false;
    // Every record is in hand: only now do the nodes change.
    std::istringstream records(std::move(bytes));
    // Records carry no identification; the n-th one goes to the n-th collected node.
    for (HvKeyframedNode* own : nodes) {
        HvVector3 position;
        HvMatrix3 rotation(1, 0, 0, 0, 1, 0, 0, 0, 1);
        float scale = 1.0f, stateValue = 0.0f;
        uint8_t stateByte = 0;
        ReadLE(records, position.x);
        ReadLE(records, position.y);
        ReadLE(records, position.z);
        for (float& f : rotation.m) ReadLE(records, f);
        ReadLE(records, scale);
        ReadLE(records, stateValue);
        ReadLE(records, stateByte);
        own->SetLocalPosition(position);
        own->SetLocalRotation(rotation);
        own->SetLocalScale(scale);
        own->stateValue = stateValue;
        own->SetStateByte(stateByte, 0);
    }
    return true;
}
