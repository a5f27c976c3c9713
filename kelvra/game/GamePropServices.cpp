#include "game/GamePropServices.h"

#include <cmath>

#include "effects/OrlEffectsMgr.h"
#include "effects/world/CrackedGlass.h"
#include "effects/elements/HvSpotlightElement.h"
#include "foundation/HvMatrix3.h"
#include "scene/geometry/HvGeometryNode.h"
#include "world/ANMLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "scene/nodes/HvKeyframedNode.h"
#include "scene/nodes/HvNode.h"
#include "script/OrlScriptMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/awareness/AwarenessMgr.h"
#include "sound/OrlSoundMgr.h"

namespace {

// Calls visit for every keyframed node of the tree under node, node included.
template <class Visit>
void ForEachKeyframed(HvNode* node, Visit& visit)
{
    if (!node) return;
    if (auto* k = dynamic_cast<HvKeyframedNode*>(node)) visit(*k);
    for (HvTransformNode* child : node->children) ForEachKeyframed(HvNode::AsGroup(child), visit);
}

bool HasKeys(const HvKeyframedNode& node) { return node.PositionKeyCount() > 0 || node.RotationKeyCount() > 0; }

// Decided: the shown time t of a prop's animation is handed to each node's
// own controller, which maps it as the scene's animation pass does (t times
// speed plus offset, looped and clamped to the keys' range). The animation
// ends when that mapping first reaches the node's last key, played once:
// (endTime - offset) / speed. A node that never gets there (no keys, a speed
// that is not above 0) adds nothing, and a model without keyframed nodes has
// length 0, so its animation ends on the next tick.
float AnimationEnd(const HvKeyframedNode& node)
{
    if (!HasKeys(node) || !(node.speed > 0.0f)) return 0.0f;
    const float end = (node.endTime - node.offset) / node.speed;
    return std::isfinite(end) && end > 0.0f ? end : 0.0f;
}

// The render room of the simulation's room id, or none.
HvRoom* RenderRoomOf(int32_t roomId)
{
    HvSimScene* scene = HvSimScene::Get();
    HvSimRoom* room = scene && roomId >= 0 && roomId <= 0xFFFF ? scene->FindRoomById(uint16_t(roomId)) : nullptr;
    return room ? room->RenderRoom() : nullptr;
}

OrlSoundEffect* KeptSource(void* handle)
{
    OrlSoundMgr* sound = OrlSoundMgr::Existing();
    return sound ? sound->FindKept(handle) : nullptr;
}

} // namespace

GamePropServices& GamePropServices::Instance()
{
    static GamePropServices services;
    return services;
}

void GamePropServices::Install() { ISimPropServices::Install(&Instance()); }

void GamePropServices::Uninstall()
{
    if (ISimPropServices::Installed() == &Instance()) ISimPropServices::Install(nullptr);
}

// ---- display ----------------------------------------------------------------

float GamePropServices::GetAnimationLength(HvNode* model)
{
    float length = 0.0f;
    auto longest = [&length](HvKeyframedNode& node) { length = std::fmax(length, AnimationEnd(node)); };
    ForEachKeyframed(model, longest);
    return length;
}

void GamePropServices::ShowAnimationAt(HvNode* model, float t)
{
    // Whether the nodes play or are held is the scene's animation pass's
    // business: a prop shows the time it is asked for (its reset shows time 0
    // on a model that has stopped).
    if (!std::isfinite(t)) return;
    auto show = [t](HvKeyframedNode& node) {
        if (HasKeys(node)) node.Update(t);
    };
    ForEachKeyframed(model, show);
}

// ---- sound ------------------------------------------------------------------

void* GamePropServices::CreateKeptSource()
{
    OrlSoundMgr* sound = OrlSoundMgr::Existing();
    return sound ? sound->CreateKeptSound(-1, false) : nullptr;
}

void GamePropServices::PlayKeptSource(void* source, const char* wave, const HvVector3& point, int32_t roomId,
                                      int32_t loops, float delay)
{
    OrlSoundMgr* sound = OrlSoundMgr::Existing();
    OrlSoundEffect* s = KeptSource(source);
    if (!s) return;
    // The manager's kept sounds loop without end or play once: -1 is the props'
    // endless loop, any other count plays the wave once.
    sound->SetWave(*s, wave);
    sound->SetLooping(*s, loops == -1);
    sound->PlayAt(*s, point, roomId, delay);
}

void GamePropServices::StopKeptSource(void* source)
{
    if (OrlSoundEffect* s = KeptSource(source)) OrlSoundMgr::Existing()->Stop(*s);
}

void GamePropServices::MoveKeptSource(void* source, const HvVector3& point)
{
    if (KeptSource(source)) OrlSoundMgr::Existing()->SetPosition(source, point, OrlSoundEffect::Book::kAnyRoom);
}

void GamePropServices::ReleaseKeptSource(void* source)
{
    if (OrlSoundMgr* sound = OrlSoundMgr::Existing()) sound->ReleaseEmitter(source);
}

// ---- scripts ----------------------------------------------------------------

void GamePropServices::OnDoorOpened(int32_t objectId)
{
    if (OrlScriptMgr* script = OrlScriptMgr::Existing()) script->OnDoorOpened(objectId);
}

void GamePropServices::OnDoorClosed(int32_t objectId)
{
    if (OrlScriptMgr* script = OrlScriptMgr::Existing()) script->OnDoorClosed(objectId);
}

// ---- awareness --------------------------------------------------------------

void GamePropServices::OnGlassBroken(OrlSimController* pane)
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (AwarenessMgr* awareness = sim ? sim->GetAwareness() : nullptr) awareness->NotifyPortalOpened(pane);
}

// ---- glass -------------------------------------------------------------------

namespace {

// The pane: the model's first geometry node, itself or the first below it.
HvGeometryNode* PaneOf(HvTransformNode* node, int depth = 0)
{
    if (!node || depth > HvNode::kMaxDepth) return nullptr;
    if (auto* g = dynamic_cast<HvGeometryNode*>(node)) return g;
    if (HvNode* group = HvNode::AsGroup(node))
        for (int32_t i = 0; i < group->children.Count(); ++i)
            if (HvGeometryNode* g = PaneOf(group->children[i], depth + 1)) return g;
    return nullptr;
}

// A world point in the pane's coordinates.
HvVector3 PaneLocal(const HvGeometryNode& pane, const HvVector3& world)
{
    HvVector3 local;
    HvMatrix3::TransformTransposed(local, world - pane.worldPosition, pane.worldRotation);
    return pane.worldScale != 0.0f ? local * (1.0f / pane.worldScale) : local;
}

HvVector3 PaneDirection(const HvGeometryNode& pane, const HvVector3& world)
{
    HvVector3 local;
    HvMatrix3::TransformTransposed(local, world, pane.worldRotation);
    return local;
}

} // namespace

// A blast's break size shatters the pane at once (its force); a bullet's or
// a thrown object's spray is the radius of the shards it knocks out.
void GamePropServices::CreateShatterEffect(HvNode* model, int32_t objectId, int32_t roomId, float size,
                                           const HvVector3& point, float spray, const HvVector3& direction)
{
    OrlEffectsMgr* effects = OrlEffectsMgr::Existing();
    HvGeometryNode* pane = PaneOf(model);
    if (!effects || !pane) return;
    effects->AddCrackedGlass(pane, objectId, RenderRoomOf(roomId), size, spray, PaneLocal(*pane, point),
                             PaneDirection(*pane, direction));
}

bool GamePropServices::IsShatterRunning(int32_t objectId)
{
    OrlEffectsMgr* effects = OrlEffectsMgr::Existing();
    return effects && effects->HasCrackedGlass(objectId);
}

void GamePropServices::AddShatterHole(int32_t objectId, const HvVector3& point, const HvVector3& direction,
                                      float size)
{
    OrlEffectsMgr* effects = OrlEffectsMgr::Existing();
    if (!effects) return;
    for (int32_t i = 0; i < effects->CrackedGlassCount(); ++i) {
        CrackedGlass* g = effects->CrackedGlassAt(i);
        if (g->GlassId() != objectId) continue;
        HvTransformNode* pane = EffectManager::FindHost(g->PaneHost());
        auto* geometry = dynamic_cast<HvGeometryNode*>(pane);
        if (geometry) effects->HitCrackedGlass(objectId, PaneLocal(*geometry, point), direction, size);
        return;
    }
}

// ---- the models' effects --------------------------------------------------------

bool GamePropServices::LoadAnimationFile(HvNode* model, const HvString& name)
{
    return model && ANMLoader().Load(name, model);
}

int32_t GamePropServices::FindEffectType(const HvString& name)
{
    return OrlEffectsMgr::FindEffectType(name.CStr() ? name.CStr() : "");
}

void GamePropServices::RemoveModelEffects(HvNode* model)
{
    if (OrlEffectsMgr* effects = OrlEffectsMgr::Existing(); effects && model) effects->StopModelEffects(model);
}

void GamePropServices::RegisterModel(HvNode* model, int32_t roomId)
{
    if (OrlEffectsMgr* effects = OrlEffectsMgr::Existing()) effects->RegisterModel(model, RenderRoomOf(roomId));
}

void GamePropServices::ReleaseModel(HvNode* model)
{
    if (OrlEffectsMgr* effects = OrlEffectsMgr::Existing()) effects->ReleaseModel(model);
}

// Decided: a destroyed prop's look is what its helpers tagged with the
// marker name ("[d]fire_small_type1", the smoke of a wreck), started in the
// prop's room; the model keeps its one render part.
void GamePropServices::ShowMarkedPart(HvNode* model, int32_t roomId, const char* marker)
{
    if (OrlEffectsMgr* effects = OrlEffectsMgr::Existing(); effects && model && marker)
        effects->StartNodeEffects(model, marker, RenderRoomOf(roomId));
}

void GamePropServices::WriteEffectState(HvNode* model, std::ostream& out)
{
    if (OrlEffectsMgr* effects = OrlEffectsMgr::Existing(); effects && model) effects->WriteModelHoles(out, model);
}

bool GamePropServices::ReadEffectState(HvNode* model, std::istream& in)
{
    OrlEffectsMgr* effects = OrlEffectsMgr::Existing();
    return !effects || !model || effects->ReadModelHoles(in, model);
}

void GamePropServices::ClearEffectMarks(HvNode* model)
{
    if (OrlEffectsMgr* effects = OrlEffectsMgr::Existing(); effects && model) effects->ClearModelHoles(model);
}

// ---- lights -----------------------------------------------------------------

bool GamePropServices::GetLightProjection(HvNode* node, float& spread, float& range)
{
    if (!node) return false;
    // The effects manager reports a lamp's light (its light first, its halo
    // or another controller after it): half the spread and the reach. Its
    // report reads the first controller whoever owns it: a light aimed at the
    // node is not the node's.
    auto* first = node->attachments.Count() > 0 ? dynamic_cast<HvSpotlightElement*>(node->attachments[0]) : nullptr;
    if (float half = 0.0f, reach = 0.0f;
        first && first->ownerLink.node == node && OrlEffectsMgr::GetLightValues(node, half, reach)) {
        spread = half * 2.0f;
        range = reach;
        return true;
    }
    // A light that is the node's only controller, which that report leaves out.
    for (HvNodeAttachment* a : node->attachments) {
        auto* light = dynamic_cast<HvSpotlightElement*>(a);
        if (!light || light->ownerLink.node != node) continue;
        spread = light->width;
        range = light->farDistance;
        return true;
    }
    return false;
}
