#include "effects/OrlEffectsMgr.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <memory>
#include <ostream>

#include "display/OrlDisplayMgr.h"
#include "display/sky/HvSky.h"
#include "effects/OrlDeviceResources.h"
#include "effects/elements/BatchedModelElement.h"
#include "effects/elements/ColourAnimationElement.h"
#include "effects/elements/ColourFadeElement.h"
#include "effects/elements/DecalEffectDefinitions.h"
#include "effects/elements/HvLightHaloElement.h"
#include "effects/elements/HvProjectedLightElement.h"
#include "effects/elements/HvTracerElement.h"
#include "effects/elements/ParticleEffectDefinitions.h"
#include "effects/elements/ParticleElement.h"
#include "scene/particles/HvParticleSystemNode.h"
#include "effects/elements/ShatterEffect.h"
#include "effects/elements/TextureAnimationElement.h"
#include "effects/world/BrassProjectile.h"
#include "effects/world/CrackedGlass.h"
#include "effects/world/DebrisProjectile.h"
#include "effects/world/HvWeatherEffect.h"
#include "effects/world/OrlDynamicFoliage.h"
#include "scene/lights/HvLight.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvClock.h"
#include "framework/HvEffectTypes.h"
#include "render/images/HvImageInfo.h"
#include "render/states/HvRenderStateSet.h"
#include "render/surfaces/HvSurface.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvSceneNode.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvTextureCombiner.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameStateMgr.h"
#include "scene/HvSceneInterface.h"
#include "scene/camera/HvCamera.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvScene.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/IHumanEffects.h"
#include "sim/human/ISimHuman.h"
#include "sim/vehicles/IVehicleEffects.h"
#include "sim/vehicles/SimVehicle.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

// The element kinds and their effect definitions, before the library
// registers its types.
void InstallEffectElements()
{
    HvDecalEffects::Install();
    HvParticleEffects::Install();
    HvTextureAnimElement::Install();
    HvMaterialAnimElement::Install();
    HvColorAnimElement::Install();
    HvColorFadeElement::Install();
    HvShatterEffect::Install();
    HvBatchedModelElement::Install();
}

constexpr uint32_t kImmediateStateFlag = 0x20;
// A vehicle gun's flash: one cycle of the short period (the call carries no
// weapon timing).
constexpr float kVehicleFlashPeriod = 0.05f;

bool StateSaysImmediate()
{
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    return state && state->HasFlags(kImmediateStateFlag);
}

void LogRefused(const char* what, int64_t value)
{
    HvLog::Line("Effects: saved effects refused: ", what, " (", value, ")");
}

} // namespace

// The soldiers' face. The light query selects the strongest lights of the
// soldier's room at the point (the sun tested on a refresh, the answer kept
// in the soldier's byte) onto his held model, the one node the query names.
// The lights he carries are those hung under his weapon's flash group (the
// muzzle flash's among them): attached while he is seen, counted in the
// brightness he is seen by while he fires.
struct OrlEffectsMgr::HumanFace : IHumanEffects {
    explicit HumanFace(OrlEffectsMgr& m) : mgr(m) {}
    float QueryLight(HvSimShape*, HvNodeInterface* hand, bool visible, bool firing, HvSimRoom* room,
                     const HvVector3& point, int32_t kind, bool refresh, uint8_t* state) override
    {
        uint8_t blocked = state ? *state : 0;
        HvNode* held = hand ? hand->AsNode() : nullptr;
        const float b = mgr.SelectHumanLights(held, FlashOwner(held, nullptr), visible, firing,
                                              room ? room->RenderRoom() : nullptr, point, kind, refresh, blocked);
        if (state) *state = blocked;
        return b;
    }
    // The request's points are kept relative to the node's position.
    void DrawSimpleShadow(HvSceneNode* scene, const HvVector3& floor, const HvVector3& normal, const HvVector3& left,
                          const HvVector3& right) override
    {
        HvNode* node = scene ? scene->GetNode() : nullptr;
        if (!node) return;
        const HvVector3 o = scene->GetPosition();
        mgr.QueueHumanShadow(node, floor - o, normal, left - o, right - o, scene);
    }
    // The parts a held model carries past its first (what was hung on the
    // weapon) go with their effects.
    void ReleaseExtraParts(HvNodeInterface* model) override
    {
        HvNode* node = model ? model->AsNode() : nullptr;
        while (node && node->children.Count() > 1) {
            HvTransformNode* last = node->children[node->children.Count() - 1];
            mgr.StopNodeEffects(last);
            node->RemoveChild(last);
        }
    }
    // The effect is one of the lights the manager handed out, or nothing.
    void RemoveAttachedEffect(HvSceneNode*, void* effect) override
    {
        auto* e = static_cast<HvEffectElement*>(effect);
        if (mgr.HoldsLight(e)) mgr.ReleaseLight(e);
    }
    // The scorches on a detail level of the soldier's mesh.
    void WriteMeshEffects(HvGeometryNode* mesh, std::ostream& out) override { WriteDynamicParts(out, mesh); }
    void ReadMeshEffects(HvGeometryNode* mesh, std::istream& in) override
    {
        if (!ReadDynamicParts(in, mesh)) in.setstate(std::ios::failbit);
    }
    // The rear blast of a launcher: no room is named, none is lit.
    void StartEffect(int32_t type, const HvVector3& point) override
    {
        mgr.StartTypedEffect(type, point, HvVector3(0.0f, 0.0f, 1.0f), nullptr, 1.0f);
    }
    // The head effect: particle kind 49 at the point along the orientation.
    void EmitHeadEffect(const HvVector3& point, const HvVector3& orientation) override
    {
        mgr.CreateParticleKind49(point, orientation);
    }
    // The soldier's light hangs on his scene node's node.
    void* CreateLight(HvSceneNode* scene, const char* type, const HvVector3& direction,
                      const float (&values)[8]) override
    {
        HvNode* node = scene ? scene->GetNode() : nullptr;
        return node ? mgr.CreateNamedLight(node, type, direction, values) : nullptr;
    }
    void SwitchLight(void* light, bool on) override { mgr.SwitchLight(static_cast<HvEffectElement*>(light), on); }
    void ReleaseLight(void* light) override { mgr.ReleaseLight(static_cast<HvEffectElement*>(light)); }

    // The soldier's handle is the node his weapon hangs under. The flash
    // hangs under the group that holds the weapon's "MuzzleFlashPoint"
    // marker, at the marker and turned as the marker is (the flame points
    // out of the barrel); a weapon without one flashes at the node, unturned.
    // marked tells whether the marker was found (its group may be the
    // handle's node itself: the item's mesh hangs right under the hand).
    static HvNode* FlashOwner(void* handle, HvVector3* point, bool* marked = nullptr,
                              HvQuaternion* turn = nullptr)
    {
        auto* node = static_cast<HvNode*>(handle);
        if (marked) *marked = false;
        if (!node) return nullptr;
        HvSceneInterface* scene = HvSceneInterface::Get();
        HvNodeInterface* owner = nullptr;
        HvVector3 at;
        HvQuaternion rotation;
        static const HvString kMuzzlePoint("MuzzleFlashPoint");
        if (scene && scene->FindMarker(node->AsInterface(), kMuzzlePoint, owner, at, rotation) && owner &&
            owner->AsNode()) {
            if (point) *point = at;
            if (marked) *marked = true;
            if (turn) *turn = rotation;
            return owner->AsNode();
        }
        return node;
    }
    bool GetMuzzlePoint(void* handle, HvVector3& point) override
    {
        HvVector3 at;
        bool marked = false;
        if (!FlashOwner(handle, &at, &marked) || !marked) return false;
        point = at;
        return true;
    }
    // count bursts of interval seconds each: the flash's cycles of that period.
    void StartMuzzleFlash(void* handle, float scale, uint32_t count, float interval, const HvVector3& point) override
    {
        HvQuaternion turn;
        if (HvNode* owner = FlashOwner(handle, nullptr, nullptr, &turn))
            mgr.CreateMuzzleFlash(owner, scale, interval, count, point, turn);
    }
    // Flag 0 (the weapon left the hand) removes the flash at once. Flag 1
    // (the trigger let go) lets the burst in progress fade out to the end of
    // its cycle, so a single shot shows its whole fade while a full-automatic
    // stream (a million cycles) still stops.
    void StopMuzzleEffect(void* handle, int32_t stopFlag) override
    {
        HvNode* owner = FlashOwner(handle, nullptr);
        if (!owner) return;
        if (stopFlag == 0 || StateSaysImmediate()) {
            mgr.RemoveMuzzleFlash(owner, false);
            return;
        }
        if (MuzzleFlashRecord* r = mgr.flashes_.Find(owner); r && r->cycleLimit > r->cycles + 1)
            r->cycleLimit = r->cycles + 1;
    }
    OrlEffectsMgr& mgr;
};

// The vehicles' face: the gun's flash on the drawn group of its effect node.
struct OrlEffectsMgr::VehicleFace : IVehicleEffects {
    explicit VehicleFace(OrlEffectsMgr& m) : mgr(m) {}
    static HvNode* Drawn(OrlSimController* owner, int32_t node)
    {
        auto* v = dynamic_cast<SimVehicle*>(owner);
        if (!v || node < 0 || node >= v->model.Count()) return nullptr;
        return v->model.Node(node).drawn;
    }
    void StartMuzzleFlash(OrlSimController* owner, int32_t node, float scale, const HvVector3& position,
                          const HvQuaternion& rotation) override
    {
        if (HvNode* drawn = Drawn(owner, node))
            mgr.CreateMuzzleFlash(drawn, scale, kVehicleFlashPeriod, 1, position, rotation);
    }
    void StopMuzzleFlash(OrlSimController* owner, int32_t node) override
    {
        if (HvNode* drawn = Drawn(owner, node)) mgr.RemoveMuzzleFlash(drawn, true);
    }
    // A shot-out headlight: the effects its drawn node carries end.
    void StopLightEffect(OrlSimController* owner, int32_t node) override
    {
        if (HvNode* drawn = Drawn(owner, node)) mgr.StopNodeEffects(drawn);
    }
    // The map's render room of the simulation's room id, or none.
    static HvRoom* RenderRoomOf(int32_t roomId)
    {
        HvSimScene* sim = HvSimScene::Get();
        HvSimRoom* room = sim && roomId >= 0 && roomId <= 0xFFFF ? sim->FindRoomById(uint16_t(roomId)) : nullptr;
        return room ? room->RenderRoom() : nullptr;
    }
    void StartEffect(int32_t type, const HvVector3& point, const HvVector3& direction, int32_t roomId,
                     float scale) override
    {
        mgr.StartTypedEffect(type, point, direction, RenderRoomOf(roomId), scale);
    }
    void CreateLight(const HvVector3& point, int32_t roomId, const float (&values)[4], float time) override
    {
        mgr.CreateFlashLight(point, RenderRoomOf(roomId), values, time);
    }
    // The tagged helpers under the model node's drawn node.
    void StartNodeEffects(OrlSimController* owner, int32_t node, const char* tag, int32_t roomId) override
    {
        if (HvNode* drawn = Drawn(owner, node)) mgr.StartNodeEffects(drawn, tag, RenderRoomOf(roomId));
    }
    // A wheel's or track's dust: effect type 20 on the drawn node, held as
    // one of the manager's lights, so that it is switched and released with
    // them; it follows its node. The two dust levels are the particle
    // system's pair. No rule says what they do to the dust; here the first
    // is its opacity (the alpha its colour is drawn with) and the second the
    // size of its puffs: the effect writes its definition's own (its middle
    // colour's alpha and its particle size) into the vehicle's levels, and a
    // switch on draws the dust at the levels it is handed, in its middle
    // colour; off stores (0, 0) and hides it. A vehicle that lowers its
    // levels raises thinner, smaller dust.
    void* CreateDust(OrlSimController* owner, int32_t node, const HvVector3&, float, float* levels) override
    {
        HvNode* drawn = Drawn(owner, node);
        if (!drawn) return nullptr;
        const float values[8] = {1.0f, 0.0f, kEndless, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        HvEffectElement* dust =
            mgr.CreateNamedLight(drawn, GetEffectTypeName(kDustType).CStr(), HvVector3(0, 0, 1), values);
        if (HvParticleSystemNode* s = DustSystem(dust)) SetParticleSystemPair(DustNode(dust), s->color.alpha, s->size);
        if (levels) GetParticleSystemPair(DustNode(dust), levels[0], levels[1]);
        return dust;
    }
    HvParticleElement* DustElement(void* dust) const
    {
        auto* e = static_cast<HvEffectElement*>(dust);
        return mgr.HoldsLight(e) ? dynamic_cast<HvParticleElement*>(e) : nullptr;
    }
    HvNode* DustNode(void* dust) const
    {
        HvParticleElement* p = DustElement(dust);
        return p ? p->Node() : nullptr;
    }
    HvParticleSystemNode* DustSystem(void* dust) const
    {
        HvParticleElement* p = DustElement(dust);
        return p ? p->System() : nullptr;
    }
    void SwitchDust(void* dust, bool on, float a, float b) override
    {
        if (!mgr.HoldsLight(static_cast<HvEffectElement*>(dust))) return;
        SetParticleSystemPair(DustNode(dust), on ? a : 0.0f, on ? b : 0.0f);
        if (HvParticleSystemNode* s = DustSystem(dust); s && on && std::isfinite(a) && std::isfinite(b)) {
            const float colour[4] = {s->color.red, s->color.green, s->color.blue, std::clamp(a, 0.0f, 1.0f)};
            SetParticleColour(DustNode(dust), colour);
            s->size = std::max(b, 0.0f);
        }
        mgr.SwitchLight(static_cast<HvEffectElement*>(dust), on);
    }
    // The vehicle names the world point; the dust follows its node, so the
    // point is taken into the node's frame.
    void MoveDust(void* dust, const HvVector3& point) override
    {
        auto* e = static_cast<HvEffectElement*>(dust);
        if (!mgr.HoldsLight(e)) return;
        HvVector3 p = point;
        if (HvTransformNode* n = e->Owner()) {
            if (!(n->worldScale != 0.0f)) return;
            HvMatrix3::TransformTransposed(p, point - n->worldPosition, n->worldRotation);
            p = p * (1.0f / n->worldScale);
        }
        SetEffectPosition(e, p);
    }
    void ReleaseDust(void* dust) override { mgr.ReleaseLight(static_cast<HvEffectElement*>(dust)); }
    static constexpr int32_t kDustType = 20;
    static constexpr float kEndless = 3.6e9f; // a thousand hours, in milliseconds
    // The strongest lights of the vehicle's room onto its drawn model; the
    // sun's answer kept in the low byte of the vehicle's word. The carried
    // lights are those under the firing weapon's effect node (its flash).
    float QueryLight(OrlSimController* owner, bool visible, bool firing, int32_t flashNode, const HvVector3& point,
                     int32_t kind, bool refresh, uint32_t* state, float) override
    {
        auto* v = dynamic_cast<SimVehicle*>(owner);
        HvNode* node = v && v->displayNode ? v->displayNode->GetNode() : nullptr;
        HvSimScene* sim = HvSimScene::Get();
        IOrlSimController* face = owner;
        HvSimRoom* room = sim && face ? sim->FindRoomById(uint16_t(face->GetRoomId() & 0xFFFF)) : nullptr;
        uint8_t blocked = state ? uint8_t(*state & 0xFF) : 0;
        const float b = mgr.SelectVehicleLights(node, visible, firing, Drawn(owner, flashNode),
                                                room ? room->RenderRoom() : nullptr, point, kind, refresh, blocked);
        if (state) *state = (*state & ~0xFFu) | blocked;
        return b;
    }
    // The host is the drawn model's node (its host id, or none).
    void DrawVehicleShadow(OrlSimController* owner, const HvVector3& position, const HvQuaternion& rotation,
                           float length, float width, HvRoom* room) override
    {
        auto* v = dynamic_cast<SimVehicle*>(owner);
        HvNode* node = v && v->displayNode ? v->displayNode->GetNode() : nullptr;
        mgr.QueueVehicleShadow(position, rotation, length, width, node ? uint32_t(node->hostId) : 0xFFFFFFFFu, room);
    }
    OrlEffectsMgr& mgr;
};

// Sits in the attachments of every node with a queued shadow, so that a node
// destroyed between its request and the draw takes its requests with it.
struct OrlEffectsMgr::ShadowWatch : HvNodeAttachment {
    static constexpr int32_t kKind = 0x5348; // not an element kind
    explicit ShadowWatch(OrlEffectsMgr& m) : mgr(m) { kind = kKind; }
    void DetachFrom(HvTransformNode* node) override
    {
        mgr.DropShadowRequests(node);
        node->RemoveAttachment(this);
    }
    OrlEffectsMgr& mgr;
};

OrlEffectsMgr* OrlEffectsMgr::GetInstance()
{
    if (!s_instance) s_instance = new OrlEffectsMgr();
    return s_instance;
}

OrlEffectsMgr::OrlEffectsMgr()
{
    BecomeEngineManager();
    Install();
}

OrlEffectsMgr::~OrlEffectsMgr()
{
    Uninstall();
    flashes_.Clear(true);
    library_.Shutdown();
    UnregisterManagerHooks();
    UnregisterEffectMessages();
    UnwatchShadowNodes();
    delete shadowWatch_;
    delete shadowMesh_;
    StopQueuedLightTemplate();
    DropWeather();
    brass_.clear();
    debris_.clear();
    glass_.clear();
    delete human_;
    delete vehicle_;
    if (s_instance == this) s_instance = nullptr;
}

void OrlEffectsMgr::Install()
{
    if (installed_) return;
    if (!human_) human_ = new HumanFace(*this);
    if (!vehicle_) vehicle_ = new VehicleFace(*this);
    IOrlEffectsMgr::Publish(this);
    IHumanEffects::Install(human_);
    IVehicleEffects::Install(vehicle_);
    installed_ = true;
}

void OrlEffectsMgr::Uninstall()
{
    if (!installed_) return;
    if (IOrlEffectsMgr::Existing() == this) IOrlEffectsMgr::Publish(nullptr);
    if (IHumanEffects::Installed() == human_) IHumanEffects::Install(nullptr);
    if (IVehicleEffects::Installed() == vehicle_) IVehicleEffects::Install(nullptr);
    installed_ = false;
}

int32_t OrlEffectsMgr::RegisterHandlers()
{
    const int32_t r = RegisterManagerHooks();
    if (r != 0) return r;
    RegisterEffectMessages();
    return 0;
}

int32_t OrlEffectsMgr::Initialize()
{
    const int32_t r = HvEffectsMgr::Initialize();
    // The device's resources unless a test or tool gave its own.
    static OrlDeviceResources device;
    if (!EffectManager::Resources()) EffectManager::SetResources(&device);
    if (!flashes_.Parts()) flashes_.SetParts(&device);
    InstallEffectElements();
    library_.Initialize();
    EffectManager::LoadSharedResources();
    // The constant forces push against their direction (HvConstantForce):
    // gravity points up so that particles fall, lift down so that they rise.
    const HvVector3 up(0.0f, 0.0f, 1.0f);
    EffectManager::Gravity().magnitude = 9.8f;
    EffectManager::Gravity().direction = up;
    EffectManager::Lift().magnitude = 4.9f;
    EffectManager::Lift().direction = -up;
    return r;
}

void OrlEffectsMgr::Shutdown()
{
    if (IsShutDown()) return;
    Reset(false, true);
    library_.Shutdown();
    Uninstall();
    HvEffectsMgr::Shutdown();
}

void OrlEffectsMgr::OnStateChanging(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 2) return;
    HvObject* a = message->GetParam(0);
    HvObject* b = message->GetParam(1);
    if (!a || !b) return;
    const uint32_t from = a->AsULong() >> 24, to = b->AsULong() >> 24;
    if (from == 3 && (to == 6 || to == 7)) Reset(false, true);
}

// ---- mission life -------------------------------------------------------------

void OrlEffectsMgr::PrepareMission()
{
    if (missionPrepared_) return;
    missionPrepared_ = 1;
    hostCounter_ = 0;
    debris_.clear();
    for (int32_t i = 0; i < kDebrisPool; ++i) debris_.push_back(std::make_unique<DebrisProjectile>());
    brass_.clear();
    for (int32_t i = 0; i < kBrassPool; ++i) brass_.push_back(std::make_unique<BrassProjectile>());
    holes_.Prepare();
    flashes_.MakePool();
    nightVisionOn_ = 0;
    overlays_.ResetNoise();
    overlays_.Build();
    MakeShadowMesh();
    CreateQueuedLightTemplate();
    // Halos dim by how much of them the simulation finds hidden (the same
    // point test as the sounds').
    if (OrlSimulationMgr* sim = OrlSimulationMgr::Existing())
        HvHaloElement::sVisibilitySampler = sim->GetSoundOcclusionFunction();
    HvHaloElement::SetOnAll(true);
}

void OrlEffectsMgr::Reset(bool keep, bool full)
{
    if (!keep) hostCounter_ = 0;
    library_.Reset(keep);
    DropReleasedLights();
    if (full || !keep) sceneSetUp_ = 0;
    if (full) debris_.clear();
    for (auto& d : debris_) d->Deactivate();
    glass_.clear();
    if (full) brass_.clear();
    for (auto& b : brass_) b->Deactivate();
    flashes_.Clear(full);
    if (!full) flashes_.MakePool(); // a pool made before stays with its records
    nightVisionOn_ = 0;
    overlays_.ResetNoise();
    UnwatchShadowNodes();
    humanShadows_.SetSize(0);
    vehicleShadows_.SetSize(0);
    // The template goes with a full reset, and is made afresh by one that
    // keeps nothing.
    if (full || !keep) {
        const bool had = queuedLight_ != nullptr;
        StopQueuedLightTemplate();
        if (!full && had) CreateQueuedLightTemplate();
    }
    holes_.Reset(full);
    // A partial reset keeps the weather; every other one ends it.
    if (full || !keep) {
        DropWeather();
        foliage_.reset();
        mapLight_.reset();
    }
    if (full) {
        registeredModels_.clear();
        overlays_.Release();
        missionPrepared_ = 0;
        delete shadowMesh_;
        shadowMesh_ = nullptr;
    }
}

// ---- the frame -----------------------------------------------------------------

void OrlEffectsMgr::UpdateEffects(HvCamera* camera)
{
    HvClock* clock = HvClock::Existing();
    UpdateEffectsAt(clock ? clock->gameTime : 0.0f, clock ? clock->frameTime : 0.0f, camera);
}

void OrlEffectsMgr::UpdateEffectsAt(float gameTime, float frameTime, HvCamera* camera)
{
    library_.Update(gameTime * 1000.0f, camera);
    for (auto& d : debris_) d->Update(frameTime, gameTime);
    for (auto& b : brass_) b->Update(frameTime, gameTime);
    // A pane whose crack has ended goes at once.
    for (size_t i = 0; i < glass_.size();) {
        glass_[i]->Update(frameTime, gameTime);
        if (glass_[i]->IsActive()) ++i;
        else glass_.erase(glass_.begin() + std::ptrdiff_t(i));
    }
    flashes_.Update(frameTime);
    StepNoise(gameTime);
}

void OrlEffectsMgr::StepNoise(float gameTime)
{
    if (nightVisionOn_) overlays_.StepNoise(gameTime, library_.Random());
}

void OrlEffectsMgr::BeginNightVisionView()
{
    // The viewed soldier's night vision (no simulation: as it was set).
    if (OrlSimulationMgr* sim = OrlSimulationMgr::Existing()) {
        ISimHuman* soldier = sim->GetViewedSoldier();
        nightVisionOn_ = soldier && soldier->IsNightVisionOn() ? 1 : 0;
    }
    // Night vision brightens the world: its base textures four-fold
    // modulated (layer mode 7) instead of the usual 4 until the view ends.
    if (nightVisionOn_) SetBaseLayerMode(kNightBaseMode);
}

void OrlEffectsMgr::EndNightVisionView()
{
    if (nightVisionOn_) SetBaseLayerMode(kDayBaseMode);
}

void OrlEffectsMgr::SetBaseLayerMode(uint32_t mode)
{
    HvRenderDevice* device = HvRenderDevice::Get();
    if (HvTextureCombiner* combiner = device ? device->Combiner() : nullptr) combiner->base.blendMode = mode;
}

void OrlEffectsMgr::DrawScreenOverlays(HvCamera* view)
{
    HvRenderDevice* device = HvRenderDevice::Get();
    if (!device || !view) return;
    float whiteOut = whiteOut_;
    if (OrlSimulationMgr* sim = OrlSimulationMgr::Existing()) whiteOut = sim->GetViewedWhiteOut();
    // The display's view mode tells the binocular view (no display: as set).
    bool binocular = binocular_ != 0;
    if (OrlDisplayMgr* display = OrlDisplayMgr::Existing())
        binocular = display->GetViewMode() == OrlDisplayMgr::kBinocularView;
    overlays_.Draw(view, device->GetWidth(), device->GetHeight(), nightVisionOn_ != 0, binocular, whiteOut);
}

void OrlEffectsMgr::DrawEffects(HvCamera* camera)
{
    library_.Render(camera);
    for (auto& d : debris_) d->Render(camera);
    if (foliage_ && camera) foliage_->Render(camera->worldPosition, camera);
    for (auto& b : brass_) b->Render(camera);
    if (!glass_.empty()) {
        HvClock* clock = HvClock::Existing();
        for (auto& g : glass_) g->Render(camera, clock ? clock->gameTime : 0.0f);
    }
    shadowsDrawn_ = 0;
    if (humanShadows_.Count() > 0) DrawHumanShadows(camera);
    UnwatchShadowNodes();
    humanShadows_.SetSize(0);
    vehicleShadowsDrawn_ = 0;
    if (vehicleShadows_.Count() > 0) DrawVehicleShadows(camera);
    vehicleShadows_.SetSize(0);
}

// ---- queued shadows ------------------------------------------------------------------

void OrlEffectsMgr::ShadowCorners(const HvVector3& c, const HvVector3& d, const HvVector3& light,
                                  HvVector3 (&out)[12])
{
    const float w = 0.35f;
    // The blob's axis runs from the second foot to the first (+y when the
    // feet stand together or are not known), its width across it; each half
    // reaches w past its foot, so feet together still give a round blob.
    HvVector3 axis(c.x - d.x, c.y - d.y, 0.0f);
    const float len2 = axis.LengthSquared();
    axis = len2 > 1e-6f ? axis * (1.0f / std::sqrt(len2)) : HvVector3(0.0f, 1.0f, 0.0f);
    const HvVector3 side = HvVector3(-axis.y, axis.x, 0.0f) * w;
    // Flat on the ground: the light's lean is its ground part.
    const HvVector3 lean(light.x, light.y, 0.0f);
    const HvVector3 front = HvVector3(c.x, c.y, 0.0f) + axis * w + lean * 0.2f;
    const HvVector3 back = HvVector3(d.x, d.y, 0.0f) - axis * w - lean * 0.1f;
    out[0] = front - side;
    out[1] = front + side;
    out[2] = side;
    out[3] = -side;
    out[4] = -side;
    out[5] = side;
    out[6] = back + side;
    out[7] = back - side;
    for (int i = 8; i < 12; ++i) out[i] = light;
}

void OrlEffectsMgr::MakeShadowMesh()
{
    if (shadowMesh_) return;
    auto* g = new HvGeometryNode;
    const float pos[12][2] = {{1, 1},  {-1, 1}, {-1, 0}, {1, 0},  {1, 0}, {-1, 0},
                              {-1, -1}, {1, -1}, {1, 1},  {-1, 1}, {-1, 0}, {1, 0}};
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    g->positions.SetSizeNoCopy(12);
    auto* part = new HvMeshPart;
    part->texSetCount = 1;
    part->SetVertexCount(12);
    for (int k = 0; k < 12; ++k) {
        g->positions[k] = HvVector3(pos[k][0], pos[k][1], 0.0f);
        part->Vertex(k).positionIndex = uint32_t(k);
        part->Vertex(k).uv[0] = {uv[k % 4][0], uv[k % 4][1]};
    }
    part->SetFaceCount(4);
    const uint32_t faces[4][3] = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {6, 7, 4}};
    for (int f = 0; f < 4; ++f)
        for (int c = 0; c < 3; ++c) part->Faces()[f].corner[c] = faces[f][c];
    g->AddPart(part);
    g->batched = 0;
    g->dynamicBuffers = 1;
    if (HvRenderDevice* device = HvRenderDevice::Get(); device && g->stateSet) {
        g->stateSet->AddState(device->GetState10(1, HvColor::White, 1.0f));
        HvSurfaceMgr* surfaces = device->GetSurfaceMgr();
        if (HvSurface* s = surfaces ? surfaces->AcquireSurface(HvString("simpleshadow_01.hvb"), 2, 1) : nullptr) {
            const HvImageInfo info = HvImageInfo::Of(*s);
            if (s->fullAlpha || s->oneBitAlpha ||
                (!s->images.empty() && (s->images[0].properties.flags[0] || s->images[0].properties.flags[1])))
                g->stateSet->AddState(device->GetState0(0, info.SourceBlend(), info.DestinationBlend()));
            g->stateSet->AddState(device->GetState9(s, 4, 3, 1));
            surfaces->ReleaseSurface(s); // the state holds its own reference
        }
        g->stateSet->AddState(device->GetState11(1, 3, 0, 0, 0));
    }
    g->ComputeAllFacePlanes();
    g->UpdateBounds();
    g->Prepare();
    // Drawn at once for each request: the one mesh is moved and reshaped
    // between requests, so it must not wait in the camera's sorted queue.
    g->SetSorted(0, 1);
    shadowMesh_ = g;
}

HvVector3 OrlEffectsMgr::HumanShadowRequest::Position() const
{
    return object ? object->GetPosition() : node->worldPosition;
}

void OrlEffectsMgr::QueueHumanShadow(HvNode* node, const HvVector3& a, const HvVector3& b, const HvVector3& c,
                                     const HvVector3& d, HvSceneNode* object)
{
    if (!node) return;
    HumanShadowRequest r;
    r.node = node;
    r.object = object;
    r.a = a;
    r.b = b;
    r.c = c;
    r.d = d;
    if (humanShadows_.Append(r) < 0) return;
    if (!shadowWatch_) shadowWatch_ = new ShadowWatch(*this);
    bool watched = false;
    for (int32_t i = 0; i < node->attachments.Count() && !watched; ++i)
        watched = node->attachments[i] == shadowWatch_;
    if (!watched) node->AddAttachment(shadowWatch_);
}

void OrlEffectsMgr::DropShadowRequests(const HvTransformNode* node)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < humanShadows_.Count(); ++i)
        if (humanShadows_[i].node != node) humanShadows_[kept++] = humanShadows_[i];
    humanShadows_.SetSize(kept);
}

void OrlEffectsMgr::UnwatchShadowNodes()
{
    if (!shadowWatch_) return;
    for (int32_t i = 0; i < humanShadows_.Count(); ++i)
        if (HvNode* n = humanShadows_[i].node) n->RemoveAttachment(shadowWatch_);
}

void OrlEffectsMgr::DrawHumanShadows(HvCamera* camera)
{
    if (!shadowMesh_) return; // no mission prepared, or after a full reset
    HvGeometryNode& mesh = *shadowMesh_;
    HvVector3 light(kShadowLight[0], kShadowLight[1], kShadowLight[2]);
    light.Normalize();
    for (int32_t i = 0; i < humanShadows_.Count(); ++i) {
        const HumanShadowRequest& r = humanShadows_[i];
        // A hidden soldier casts no shadow; the others still do.
        if (!r.node || r.node->hidden) continue;
        HvVector3 corners[12];
        // The feet from the floor point, where the mesh stands.
        ShadowCorners(r.c - r.a, r.d - r.a, light, corners);
        for (int k = 0; k < 12; ++k) mesh.positions[k] = corners[k];
        // Lifted a little off the floor along its normal, so that the depth
        // test does not lose it to the floor it lies on.
        mesh.localPosition = r.Position() + r.a + r.b * kShadowLift;
        HvQuaternion q;
        q.FromTwoVectors(HvVector3(0, 0, 1), r.b);
        HvMatrix3 m;
        m.FromQuaternion(q);
        m.Transpose();
        mesh.localRotation = m;
        mesh.deviceDirty = 1;
        for (HvMeshPart* p : mesh.parts) p->deviceDirty = 1;
        mesh.UpdateBounds();
        mesh.UpdateTransform();
        mesh.Render(camera, 2);
        ++shadowsDrawn_;
    }
}

void OrlEffectsMgr::CreateQueuedLightTemplate()
{
    if (queuedLight_) return;
    // The vehicle-shadow type at the origin, sized 1 x 1, near 0.1, far 6.
    HvProjectedLightElement::Args a;
    a.width = 1.0f;
    a.height = 1.0f;
    a.nearDistance = 0.1f;
    a.farDistance = 6.0f;
    a.speed = 0.0f;
    HvEffectElement* e = EffectManager::CreateWith(6, 3, &a);
    queuedLight_ = dynamic_cast<HvProjectedLightElement*>(e);
    // A stamp only: off the live list, so never drawn or saved by the library.
    if (queuedLight_ && HvProjectedLightElement::Class::Live().Contains(queuedLight_)) {
        HvProjectedLightElement::Release(queuedLight_);
        queuedLight_ = nullptr;
    }
}

void OrlEffectsMgr::StopQueuedLightTemplate()
{
    HvProjectedLightElement::ReleaseStamp(queuedLight_);
    queuedLight_ = nullptr;
}

void OrlEffectsMgr::QueueVehicleShadow(const HvVector3& position, const HvQuaternion& orientation, float length,
                                       float width, uint32_t host, HvRoom* room)
{
    VehicleShadowRequest r;
    r.position = position;
    r.orientation = orientation;
    r.length = length;
    r.width = width;
    r.host = host;
    r.room = room;
    vehicleShadows_.Append(r); // a queue that cannot grow drops the request
}

void OrlEffectsMgr::DrawVehicleShadows(HvCamera* camera)
{
    HvProjectedLightElement* t = queuedLight_;
    if (!t) return;
    for (int32_t i = 0; i < vehicleShadows_.Count(); ++i) {
        const VehicleShadowRequest& r = vehicleShadows_[i];
        t->width = r.length;
        t->height = r.width;
        t->nearDistance = kVehicleShadowNear;
        t->farDistance = kVehicleShadowReach;
        HvVector3 up;
        r.orientation.RotateVector(up, HvVector3(0, 0, 1));
        t->fixedStart = t->localStart = r.position;
        t->fixedEnd = t->localEnd = r.position - up * kVehicleShadowReach;
        // The projector looks along its x axis: turned onto -z, then with
        // the vehicle.
        const HvQuaternion q = r.orientation * HvQuaternionFromTwoVectors(HvVector3(1, 0, 0), HvVector3(0, 0, -1));
        HvMatrix3 m;
        m.FromQuaternion(q);
        m.Transpose();
        t->localRotation = m;
        // The host id rides along as the stamp's owner id; the room is lit.
        t->ownerId = int32_t(r.host);
        t->room.Set(r.room);
        t->Update(0.001f);
        if (t->Draw(camera)) ++vehicleShadowsDrawn_;
    }
}

void OrlEffectsMgr::DrawLateEffects(HvCamera* camera)
{
    library_.RenderProjectileLights(camera);
}

// The viewer is the drawn camera's eye: the simulation's camera places it
// at the viewed soldier's eye in first person and at itself otherwise.
void OrlEffectsMgr::DrawWeather(HvCamera* camera)
{
    if (weather_ && camera) {
        HvClock* clock = HvClock::Existing();
        weather_->Render(camera->worldPosition, camera, clock ? clock->frameTime : 0.0f,
                         clock ? clock->gameTime : 0.0f);
    }
    library_.RenderHalos(camera);
}

void OrlEffectsMgr::ReleaseDeviceResources()
{
    if (foliage_) foliage_->ReleaseDeviceObjects();
    if (weather_) weather_->ReleaseDeviceObjects();
    for (auto& g : glass_) g->ReleaseDeviceObjects();
}

void OrlEffectsMgr::RestoreDeviceResources()
{
    if (foliage_) foliage_->RestoreDeviceObjects();
    if (weather_) weather_->RestoreDeviceObjects();
    for (auto& g : glass_) g->RestoreDeviceObjects();
}

bool OrlEffectsMgr::AddCrackedGlass(HvGeometryNode* pane, int32_t glassId, HvRoom* room, float force, float radius,
                                    const HvVector3& hit, const HvVector3& direction)
{
    if (!pane) return false;
    if (pane->hostId < 0) pane->hostId = int32_t(hostCounter_++);
    EffectManager::RegisterHost(pane);
    auto glass = std::make_unique<CrackedGlass>(library_.Random());
    HvClock* clock = HvClock::Existing();
    if (!glass->Create(glassId, pane, room, force, radius, hit, direction, settings_.particleDetail,
                       clock ? clock->gameTime : 0.0f))
        return false;
    glass_.push_back(std::move(glass));
    return true;
}

void OrlEffectsMgr::HitCrackedGlass(int32_t glassId, const HvVector3& hit, const HvVector3& direction, float radius)
{
    for (auto& g : glass_)
        if (g->GlassId() == glassId) return g->Hit(hit, direction, radius);
}

bool OrlEffectsMgr::IsGlassCracked(int32_t glassId) const
{
    for (const auto& g : glass_)
        if (g->GlassId() == glassId) return g->HasAttachedShards();
    return false;
}

bool OrlEffectsMgr::HasCrackedGlass(int32_t glassId) const
{
    for (const auto& g : glass_)
        if (g->GlassId() == glassId) return true;
    return false;
}

OrlDynamicFoliage* OrlEffectsMgr::CreateFoliage(int32_t quality, const HvColor& tint)
{
    foliage_ = std::make_unique<OrlDynamicFoliage>(library_.Random());
    foliage_->SetQuality(quality, tint);
    foliage_->SetDetail(settings_.particleDetail);
    return foliage_.get();
}

HvEffectElement* OrlEffectsMgr::CreateParticleKind49(const HvVector3& position, const HvVector3& direction)
{
    HvParticleEffectRequest r;
    r.position = position;
    r.direction = direction;
    r.scale = 1.0f;
    return EffectManager::CreateParticleEffect(HvParticleEffects::Words(49, r));
}

int32_t OrlEffectsMgr::WeatherKind() const { return weather_ ? weather_->Kind() : -1; }

void OrlEffectsMgr::DropWeather()
{
    delete weather_;
    weather_ = nullptr;
}

// ---- hosts ----------------------------------------------------------------------

namespace {
template <class Fn>
void ForGroupTree(HvTransformNode* node, Fn&& fn, int depth = 0)
{
    if (!node || depth > HvNode::kMaxDepth) return;
    fn(node);
    if (HvNode* group = HvNode::AsGroup(node))
        for (int32_t i = 0; i < group->children.Count(); ++i)
            if (HvNode::AsGroup(group->children[i])) ForGroupTree(group->children[i], fn, depth + 1);
}
} // namespace

void OrlEffectsMgr::AssignHostIds(HvTransformNode* node)
{
    ForGroupTree(node, [this](HvTransformNode* n) {
        if (n->hostId == -1) n->hostId = static_cast<int32_t>(hostCounter_++);
    });
}

void OrlEffectsMgr::RegisterHosts(HvTransformNode* node)
{
    ForGroupTree(node, [](HvTransformNode* n) {
        if (n->hostId != -1) EffectManager::RegisterHost(n);
    });
}

void OrlEffectsMgr::UnregisterHosts(HvTransformNode* node)
{
    ForGroupTree(node, [](HvTransformNode* n) { EffectManager::UnregisterHost(n); });
}

void OrlEffectsMgr::StopNodeEffects(HvTransformNode* node)
{
    ForGroupTree(node, [](HvTransformNode* n) {
        for (int32_t i = 0; i < n->attachments.Count();) {
            auto* e = dynamic_cast<HvEffectElement*>(n->attachments[i]);
            if (!e) {
                ++i; // a keyframe controller or a flash: not an effect element
                continue;
            }
            const uint32_t k = e->elementKind;
            const bool listed = k == 3 || k == 4 || k == 7 || k == 8 || k == 11 || k == 12 || k == 13 || k == 14;
            if (!listed || !HvEffectKinds::Release(e)) e->DetachOwner(n);
            if (n->attachments.Count() > i && n->attachments[i] == e) n->RemoveAttachment(e);
        }
    });
}

// ---- texture-animated effects -----------------------------------------------------

HvEffectElement* OrlEffectsMgr::AddTracer(const HvVector3& start, const HvVector3& end, float width,
                                          const float colour[4], float speed)
{
    HvTracerElement::Args a;
    a.start = start;
    a.end = end;
    a.scale = width;
    if (colour)
        for (int i = 0; i < 4; ++i) a.colour[i] = colour[i];
    a.speed = speed;
    return EffectManager::CreateWith(5, 0, &a);
}

// ---- muzzle flashes ---------------------------------------------------------------

void OrlEffectsMgr::CreateMuzzleFlash(HvNode* owner, float intensity, float period, uint32_t cycleLimit,
                                      const HvVector3& position, const HvQuaternion& orientation)
{
    flashes_.MakePool();
    if (!flashes_.Create(owner, intensity, period, cycleLimit, position, orientation) && owner && !(period > 0.0f))
        HvLog::Line("Effects: muzzle flash refused: period ", period, " is not positive");
}

void OrlEffectsMgr::RemoveMuzzleFlash(HvNode* owner, bool deferred)
{
    flashes_.Remove(owner, deferred, StateSaysImmediate());
}

// ---- the saved part ---------------------------------------------------------------

void OrlEffectsMgr::Write(std::ostream& out) const
{
    WriteLE(out, kSaveVersion);
    WriteLE(out, hostCounter_);
    WriteLE(out, WeatherKind());
    if (weather_) weather_->Write(out);
    library_.Write(out);
    WriteLE(out, uint32_t(glass_.size()));
    for (const auto& g : glass_) g->Write(out);
    WriteRoomHoles(out);
    uint32_t active = 0;
    for (const auto& d : debris_) active += d->IsActive() ? 1 : 0;
    WriteLE(out, active);
    for (const auto& d : debris_)
        if (d->IsActive()) d->Write(out);
    WriteLE(out, overlays_.noiseTime);
}

// The rooms' holes hang under each room's content node, the node message
// 387 names for a room hit. The room count leads the block so that a save
// of another scene fails the load instead of reading holes into the wrong
// rooms.
void OrlEffectsMgr::WriteRoomHoles(std::ostream& out) const
{
    HvScene* scene = HvScene::Current();
    const int32_t rooms = scene ? scene->rooms.Count() : 0;
    WriteLE(out, uint32_t(rooms));
    for (int32_t i = 0; i < rooms; ++i)
        if (HvRoom* room = scene->rooms[i]) WriteModelHoles(out, &room->contentNode);
}

bool OrlEffectsMgr::ReadRoomHoles(std::istream& in)
{
    uint32_t rooms = 0;
    if (!ReadLE(in, rooms)) return false;
    HvScene* scene = HvScene::Current();
    const uint32_t have = scene ? uint32_t(scene->rooms.Count()) : 0u;
    if (rooms != have) return false;
    ClearRoomHoles();
    holesRead_ = holesPlaced_ = 0;
    for (uint32_t i = 0; i < rooms; ++i) {
        HvRoom* room = scene->rooms[int32_t(i)];
        if (!room || !ReadModelHoles(in, &room->contentNode)) return ClearRoomHoles(), false;
    }
    if (holesRead_ > 0) HvLog::Line("Effects: ", holesPlaced_, " of the saved game's ", holesRead_, " bullet holes placed");
    return true;
}

void OrlEffectsMgr::ClearRoomHoles()
{
    HvScene* scene = HvScene::Current();
    for (int32_t i = 0; scene && i < scene->rooms.Count(); ++i)
        if (HvRoom* room = scene->rooms[i]) ClearModelHoles(&room->contentNode);
}

void OrlEffectsMgr::Read(std::istream& in)
{
    if (!ReadPart(in)) in.setstate(std::ios::failbit);
}

bool OrlEffectsMgr::ReadPart(std::istream& in)
{
    uint32_t version = 0, counter = 0, glass = 0, debris = 0;
    int32_t weather = 0;
    float noise = 0.0f;
    if (!ReadLE(in, version)) return LogRefused("short stream", 0), false;
    if (version != 1 && version != kSaveVersion) return LogRefused("unknown version", version), false;
    if (!ReadLE(in, counter) || !ReadLE(in, weather)) return LogRefused("short stream", 1), false;
    // The saved weather is read into a new object, which replaces the
    // current one only when the whole part has loaded.
    std::unique_ptr<HvWeatherEffect> loaded(HvMakeSavedWeather(weather, library_.Random()));
    if (loaded && !loaded->Read(in)) return LogRefused("weather", weather), false;
    // Decision: a saved game read is a mission's start. One loaded from the
    // menus comes without the mission load's message 376, and an unprepared
    // manager has no bullet-hole ring (the rooms' holes would be read and not
    // placed, and new shots would leave none) and no debris pool. Preparing
    // here does nothing in a mission already prepared (a quick load).
    PrepareMission();
    library_.Reset(false);
    DropReleasedLights();
    if (!library_.Read(in)) return false;
    if (!ReadLE(in, glass)) return library_.Reset(false), LogRefused("short stream", 2), false;
    if (glass > 1024) return library_.Reset(false), LogRefused("cracked glass count", glass), false;
    std::vector<std::unique_ptr<CrackedGlass>> panes;
    for (uint32_t i = 0; i < glass; ++i) {
        panes.push_back(std::make_unique<CrackedGlass>(library_.Random()));
        if (!panes.back()->Read(in)) return library_.Reset(false), LogRefused("cracked glass", i), false;
    }
    if (version >= 2 && !ReadRoomHoles(in)) return library_.Reset(false), LogRefused("room holes", 0), false;
    auto dropRoomHoles = [this] { ClearRoomHoles(); };
    if (!ReadLE(in, debris)) return library_.Reset(false), dropRoomHoles(), LogRefused("short stream", 3), false;
    if (debris > uint32_t(debris_.size()))
        return library_.Reset(false), dropRoomHoles(), LogRefused("more debris than the pool", debris), false;
    // Read into the first pieces of the pool; a failure switches them off.
    auto dropDebris = [this] {
        for (auto& d : debris_) d->Deactivate();
    };
    HvClock* clock = HvClock::Existing();
    for (uint32_t i = 0; i < debris; ++i)
        if (!debris_[i]->Read(in, clock ? clock->gameTime : 0.0f))
            return library_.Reset(false), dropRoomHoles(), dropDebris(), LogRefused("debris", i), false;
    if (!ReadLE(in, noise) || !std::isfinite(noise))
        return library_.Reset(false), dropRoomHoles(), dropDebris(), LogRefused("noise time", 0), false;
    for (uint32_t i = debris; i < uint32_t(debris_.size()); ++i) debris_[i]->Deactivate();
    hostCounter_ = counter;
    overlays_.noiseTime = noise;
    DropWeather();
    weather_ = loaded.release();
    glass_ = std::move(panes);
    return true;
}

void OrlEffectsMgr::HandleSkyEvent(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 3) return;
    HvScene* scene = HvScene::Current();
    auto* sky = scene ? dynamic_cast<HvSky*>(scene->sky) : nullptr;
    if (!sky) return;
    HvObject* kind = message->GetParam(0);
    HvObject* index = message->GetParam(1);
    HvObject* direction = message->GetParam(2);
    if (!kind || !index || !direction) return;
    const float* d = direction->AsFloat3();
    sky->Strike(kind->AsUChar(), index->AsUChar(), HvVector3(d[0], d[1], d[2]));
}
