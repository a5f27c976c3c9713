// The vehicle's drawn model: the model file's node tree on a scene node of the
// render scene, the per-frame push of what the simulation moved, the
// animations, texture scrolling and lights of its nodes and the tree's saved
// state.
//
// Decided here:
// - The scene node is the scene interface's (placement 2), as a soldier's:
//   it takes the vehicle's pose and pushes it into the tree's root. The
//   scene owns the tree from registration on (the scene node deletes its
//   node); a vehicle whose render scene went first forgets node and tree and
//   never touches them again.
// - Only what changed since the last push goes into a drawn node, so a node
//   an animation moves keeps the animation's pose until the simulation moves
//   it itself (the wreck's parts, say, while the turret stands still).
// - Animations: the file's tracks land on the tree's keyframed nodes; the
//   length is the widest range those nodes hold; the vehicle's own clock
//   (UpdateAnimation) shows them, so their controllers stay held and the
//   scene's animation pass leaves them alone.
// - The saved model state is the display's model state of the tree framed by
//   its byte count: a save written without a tree, or for a tree of another
//   shape, is skipped whole instead of taking the stream out of step.
#include <algorithm>
#include <cfloat>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>

#include "display/OrlDisplayMgr.h"
#include "foundation/HvStreamIO.h"
#include "scene/HvSceneInterface.h"
#include "scene/nodes/HvKeyframedNode.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneNode.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/vehicles/IVehicleEffects.h"
#include "sim/vehicles/SimVehicle.h"
#include "world/ANMLoader.h"
#include "world/HvSimRoom.h"

namespace {

// The placement kind of the vehicle's scene node: its pose is pushed into
// the tree's root.
constexpr uint32_t kNodeKind = 2;
// A saved model state longer than this is not a vehicle's (57 bytes per
// keyframed node; models have tens of nodes).
constexpr uint32_t kMaxModelStateBytes = 1u << 20;

SimVehicle::AnimationSource& Animations()
{
    static SimVehicle::AnimationSource source = [](const HvString& name, HvNode* root) {
        ANMLoader loader;
        return root && loader.Load(name, root);
    };
    return source;
}

bool Listed(const HvSceneNode* node)
{
    HvScene* scene = HvScene::Current();
    if (!scene || !node) return false;
    for (const HvSceneNode* n : scene->sceneNodes)
        if (n == node) return true;
    return false;
}

bool SameTransform(const VehicleTransform& a, const VehicleTransform& b)
{
    return a.position.x == b.position.x && a.position.y == b.position.y && a.position.z == b.position.z &&
           a.rotation.x == b.rotation.x && a.rotation.y == b.rotation.y && a.rotation.z == b.rotation.z &&
           a.rotation.w == b.rotation.w && a.scale == b.scale;
}

template <class Visit> void ForEachKeyframed(HvNode* node, Visit&& visit, int32_t depth = 0)
{
    if (!node || depth > HvNode::kMaxDepth) return;
    if (auto* k = dynamic_cast<HvKeyframedNode*>(node)) visit(*k);
    for (HvTransformNode* c : node->children)
        if (HvNode* g = HvNode::AsGroup(c)) ForEachKeyframed(g, visit, depth + 1);
}

} // namespace

void SimVehicle::SetAnimationSource(AnimationSource source)
{
    if (source) Animations() = std::move(source);
    else Animations() = [](const HvString& name, HvNode* root) {
        ANMLoader loader;
        return root && loader.Load(name, root);
    };
}

bool SimVehicle::DisplayListed()
{
    if (!displayNode) return false;
    if (Listed(displayNode)) return true;
    // The render scene went and took the scene node and the tree with it.
    displayNode = nullptr;
    model.ForgetDrawnTree();
    lightRooms_.clear();
    return false;
}

void SimVehicle::RegisterWithScene()
{
    DisplayListed();
    if (displayNode || !model.DrawnRoot()) return;
    HvSceneInterface* scene = HvSceneInterface::Get();
    if (!scene || !HvScene::Current()) return;
    displayNode = scene->CreateSceneNode();
    if (!displayNode) return;
    HvNode* tree = model.TakeDrawnTree().release();
    if (OrlDisplayMgr::IsNightEnvironment()) OrlDisplayMgr::UseNightTexturesInTree(tree);
    displayNode->SetNode(tree);
    displayNode->SetPlacementType(kNodeKind);
    displayNode->SetName(name);
    shownTransforms_.assign(static_cast<size_t>(model.Count()), VehicleTransform{{FLT_MAX, 0, 0}, {}, 1.0f});
    shownStates_.assign(static_cast<size_t>(model.Count()), -1);
    if (room && !parent) displayNode->SetRoom(room->RenderRoom());
    PlaceDrawnModel();
}

void SimVehicle::ReleaseDisplay()
{
    if (DisplayListed()) {
        Refresh();
        // Without the interface the scene keeps the node (out of every room)
        // and deletes it, with the tree, when it goes.
        if (HvSceneInterface* scene = HvSceneInterface::Get()) scene->DestroySceneNode(displayNode);
        displayNode = nullptr;
        model.ForgetDrawnTree();
    }
    lightRooms_.clear();
}

void SimVehicle::SetRoom(HvSimRoom* newRoom)
{
    const bool changed = newRoom != room;
    OrlSimController::SetRoom(newRoom);
    if (changed && !parent && DisplayListed()) displayNode->SetRoom(newRoom ? newRoom->RenderRoom() : nullptr);
}

void SimVehicle::Refresh()
{
    if (IVehicleEffects* effects = IVehicleEffects::Installed())
        for (const WeaponEffectPoint& p : weaponEffects) effects->StopMuzzleFlash(this, p.node);
    if (DisplayListed()) displayNode->SetRoom(nullptr);
}

HvNodeInterface* SimVehicle::GetModelObject()
{
    HvNode* root = DisplayListed() ? displayNode->GetNode() : model.DrawnRoot();
    return root ? root->AsInterface() : nullptr;
}

void SimVehicle::PlaceDrawnModel()
{
    if (!DisplayListed()) return;
    displayNode->SetPosition(currentState.position);
    displayNode->SetRotation(rotation);
    const size_t n = static_cast<size_t>(model.Count());
    if (shownTransforms_.size() != n) shownTransforms_.assign(n, VehicleTransform{{FLT_MAX, 0, 0}, {}, 1.0f});
    if (shownStates_.size() != n) shownStates_.assign(n, -1);
    for (int32_t i = 1; i < model.Count(); ++i) {
        VehicleModelNode& node = model.Node(i);
        if (!node.drawn) continue;
        const VehicleTransform t = model.Local(i);
        VehicleTransform& shown = shownTransforms_[static_cast<size_t>(i)];
        if (!SameTransform(t, shown)) {
            node.drawn->SetLocalPosition(t.position);
            node.drawn->SetLocalRotationFromQuaternion(t.rotation);
            node.drawn->SetLocalScale(t.scale);
            shown = t;
        }
        int32_t& state = shownStates_[static_cast<size_t>(i)];
        if (node.displayState != state) {
            node.drawn->SetGeometryStateValue(node.displayState);
            state = node.displayState;
        }
    }
    displayNode->UpdateNodeTransform();
}

bool SimVehicle::IsModelVisible() const
{
    return displayNode && Listed(displayNode) && displayNode->IsVisited() && displayNode->boundingSphere.radius > 0.0f;
}

void SimVehicle::SetTexturePeriod(int32_t node, float period)
{
    if (node < 0 || node >= model.Count()) return;
    model.Node(node).texturePeriod = period;
    HvNode* drawn = model.Node(node).drawn;
    if (!drawn || (displayNode && !DisplayListed())) return;
    if (HvSceneInterface* scene = HvSceneInterface::Get()) scene->SetTextureAnimationRate(drawn, period, 0.0f, true);
}

void SimVehicle::MoveLightToRoom(int32_t node, HvSimRoom* target)
{
    if (node < 0 || node >= model.Count() || !DisplayListed()) return;
    HvNode* drawn = model.Node(node).drawn;
    HvSceneInterface* scene = HvSceneInterface::Get();
    if (!drawn || !scene) return;
    HvRoom* to = target ? target->RenderRoom() : nullptr;
    HvRoom*& from = lightRooms_[node];
    if (from == to) return;
    if (from) scene->UnregisterLightNodes(drawn->AsInterface(), from);
    if (to) scene->RegisterLightNodes(drawn->AsInterface(), to);
    from = to;
}

void SimVehicle::SendTagMessages()
{
    HvNode* root = DisplayListed() ? displayNode->GetNode() : model.DrawnRoot();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (!root || !sim) return;
    sim->SendTaggedNodeMessage(root, root, root->GetName(), true, nullptr);
}

// ---------------------------------------------------------------- animations

bool SimVehicle::PlayAnimation(const HvString& animation)
{
    HvNode* root = DisplayListed() ? displayNode->GetNode() : model.DrawnRoot();
    if (!root || !Animations() || !Animations()(animation, root)) return false;
    animDuration = 0.0f;
    const float length = DrawnAnimationLength();
    animDuration = length;
    if (length > 0.0f) {
        animStartTime = Now();
        animPlaying = 1;
        animName = animation;
        ShowDrawnAnimationAt(0.0f);
    }
    return true;
}

void SimVehicle::UpdateAnimation()
{
    if (!animPlaying) return;
    const float now = Now();
    ShowDrawnAnimationAt(now - animStartTime);
    if (animStartTime + animDuration <= now) animPlaying = 0;
}

float SimVehicle::DrawnAnimationLength() const
{
    HvNode* root = displayNode && Listed(displayNode) ? displayNode->GetNode() : model.DrawnRoot();
    float length = 0.0f;
    ForEachKeyframed(root, [&](HvKeyframedNode& k) {
        if (k.PositionKeyCount() + k.RotationKeyCount() == 0 || k.endTime < k.startTime) return;
        length = std::max(length, k.endTime - std::max(0.0f, k.startTime));
    });
    return length;
}

void SimVehicle::ShowDrawnAnimationAt(float t)
{
    HvNode* root = DisplayListed() ? displayNode->GetNode() : model.DrawnRoot();
    ForEachKeyframed(root, [&](HvKeyframedNode& k) {
        if (k.PositionKeyCount() + k.RotationKeyCount() > 0) k.Update(t);
    });
}

// ---------------------------------------------------------------- saved state

void SimVehicle::WriteModelState(std::ostream& out) const
{
    HvNode* root = displayNode && Listed(displayNode) ? displayNode->GetNode() : model.DrawnRoot();
    std::ostringstream state;
    if (root) OrlDisplayMgr::WriteModelState(state, root->AsInterface());
    const std::string bytes = state.str();
    WriteLE(out, static_cast<uint32_t>(bytes.size()));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool SimVehicle::ReadModelState(std::istream& in)
{
    uint32_t count = 0;
    if (!ReadLE(in, count) || count > kMaxModelStateBytes) return false;
    std::string bytes(count, '\0');
    if (count > 0 && !in.read(bytes.data(), static_cast<std::streamsize>(count))) return false;
    HvNode* root = DisplayListed() ? displayNode->GetNode() : model.DrawnRoot();
    if (!root || count == 0) return true;
    // The tree's own record size decides whether the saved state is its.
    std::ostringstream probe;
    OrlDisplayMgr::WriteModelState(probe, root->AsInterface());
    if (probe.str().size() != count) return true;
    std::istringstream state(bytes);
    OrlDisplayMgr::ReadModelState(state, root->AsInterface());
    // The simulation's own nodes came back from the stream too: the tree
    // counts as showing them, so the restored poses stay until they move.
    shownTransforms_.resize(static_cast<size_t>(model.Count()));
    for (int32_t i = 0; i < model.Count(); ++i) shownTransforms_[static_cast<size_t>(i)] = model.Local(i);
    return true;
}
