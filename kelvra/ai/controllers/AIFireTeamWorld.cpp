#include "ai/controllers/AIFireTeamWorld.h"

#include "ai/behaviours/AIBehaviors.h"
#include "foundation/HvStrMgr.h"
#include "foundation/HvStringTable.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "framework/IOrlSimulationMgr.h"
#include "world/HvRoomGroup.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"
#include "sim/OrlObjectMgr.h"
#include "sim/OrlSimController.h"
#include "sim/human/SimHuman.h"
#include "sim/vehicles/SimVehicle.h"
#include "ai/OrlAIMgr.h"
#include "ai/controllers/AISoldierController.h"
#include "data/ActorFile.h"
#include "data/Inventory.h"
#include "data/InventoryItem.h"

namespace {

// The locked-door notice: its message and its text's table and entry.
constexpr uint16_t kMsgLockedDoor = 103;
constexpr int32_t kLockedDoorTable = 38;
constexpr uint32_t kLockedDoorEntry = 578;

AITeamWorld* g_installed = nullptr;

OrlSimController* Find(uint32_t id)
{
    OrlObjectMgr* mgr = OrlObjectMgr::Existing();
    return mgr ? mgr->FindSimController(int32_t(id)) : nullptr;
}

SimHuman* FindHuman(uint32_t id)
{
    OrlSimController* c = Find(id);
    return c && c->IsHuman() ? dynamic_cast<SimHuman*>(c) : nullptr;
}

// The simulation's answers; what it cannot tell yet answers false or 0.
class SimulationWorld final : public AITeamWorld {
public:
    bool Exists(uint32_t id) override { return Find(id) != nullptr; }
    bool IsDestroyed(uint32_t id) override
    {
        OrlSimController* c = Find(id);
        return !c || c->IsDestroyed();
    }
    bool IsHuman(uint32_t id) override { return FindHuman(id) != nullptr; }
    bool IsVehicle(uint32_t id) override
    {
        OrlSimController* c = Find(id);
        return c && c->IsVehicle();
    }
    bool HasTurret(uint32_t id) override
    {
        auto* v = dynamic_cast<SimVehicle*>(Find(id));
        return v && v->HasTurret();
    }
    // Captives, hostages and fleeing soldiers are the AI's own behaviours:
    // the soldier controller of the human tells.
    bool IsOutOfFight(uint32_t id) override
    {
        OrlAIMgr* ai = OrlAIMgr::Existing();
        const AISoldierController* s = ai && FindHuman(id) ? ai->GetSoldierController(id) : nullptr;
        return s && (s->IsNonCombatant() || s->IsFleeing());
    }
    bool IsAIControlled(uint32_t id) override
    {
        OrlSimController* c = Find(id);
        return c && c->IsAIControlled();
    }
    bool IsWounded(uint32_t id) override
    {
        SimHuman* h = FindHuman(id);
        return h && h->IsWounded();
    }
    bool UsesAlternateMotions(uint32_t) override { return false; }
    // The alert level is the AI's own, kept by the human's soldier link.
    int32_t GetAlertLevel(uint32_t id) override
    {
        OrlAIMgr* ai = OrlAIMgr::Existing();
        const AISoldierController* s = ai && FindHuman(id) ? ai->GetSoldierController(id) : nullptr;
        return s && s->human ? s->human->GetAlertLevel() : 0;
    }
    int32_t GetCompanyNumber(uint32_t id) override
    {
        SimHuman* h = FindHuman(id);
        return h ? h->GetCompanyIndex() : -1;
    }
    int32_t GetPlatoonNumber(uint32_t id) override
    {
        SimHuman* h = FindHuman(id);
        return h ? h->GetPlatoon() : -1;
    }
    int32_t GetTeamNumber(uint32_t id) override
    {
        SimHuman* h = FindHuman(id);
        return h ? h->GetFireTeam() : -1;
    }
    int32_t GetVoiceType(uint32_t id) override
    {
        SimHuman* h = FindHuman(id);
        const ActorFile* actor = h ? h->GetActorRecord() : nullptr;
        return actor ? actor->voiceType : 0;
    }
    uint8_t GetOwnerPlayer(uint32_t id) override
    {
        OrlSimController* c = Find(id);
        return c ? c->GetOwnerPlayer() : uint8_t(255);
    }
    HvVector3 GetPosition(uint32_t id) override
    {
        OrlSimController* c = Find(id);
        return c ? *c->GetWorldPosition() : HvVector3();
    }
    HvVector3 GetEyePoint(uint32_t id) override
    {
        if (SimHuman* h = FindHuman(id)) return *h->GetEyePosition();
        return GetAimPoint(id);
    }
    HvVector3 GetAimPoint(uint32_t id) override
    {
        OrlSimController* c = Find(id);
        return c ? *c->GetAimPoint() : HvVector3();
    }
    HvSimLevel* GetLevel(uint32_t id) override
    {
        OrlSimController* c = Find(id);
        return c ? c->level : nullptr;
    }
    int32_t GetMemberNumber(uint32_t id) override
    {
        SimHuman* h = FindHuman(id);
        return h ? h->GetTeamMember() : -1;
    }
    uint64_t GetCompanyPlayerMask(int32_t) override { return HvGameMessage::PlayerMask(1, 0); }
    bool FindDoorwayAlongAim(uint32_t, float, HvString&) override { return false; }
    bool HoldsFirearm(uint32_t id, bool& silenced) override
    {
        silenced = false;
        SimHuman* h = FindHuman(id);
        const int32_t slot = h ? h->currentState.itemIndex : -1;
        Inventory* inv = h ? h->GetInventory() : nullptr;
        InventoryItem* item = inv && slot >= 0 && slot < inv->GetSlotCount() && slot <= 127 ? inv->GetItem(int8_t(slot))
                                                                                            : nullptr;
        if (!item || !item->IsFirearm()) return false;
        silenced = static_cast<FirearmItem*>(item)->IsSilenced();
        return true;
    }
};

} // namespace

AITeamWorld::~AITeamWorld() = default;

AITeamWorld& AITeamWorld::Simulation()
{
    static SimulationWorld world;
    return world;
}

AITeamWorld& AITeamWorld::Get()
{
    return g_installed ? *g_installed : Simulation();
}

void AITeamWorld::Install(AITeamWorld* world)
{
    g_installed = world;
}

// ---- the ground

HvSimLevel* AITeamWorld::FindLevelAt(const HvVector3& point)
{
    HvSimScene* scene = HvSimScene::Get();
    return scene ? scene->FindLevelAtPoint(point) : nullptr;
}

bool AITeamWorld::SetLocationTarget(LocationBehavior* walk, const HvVector3& point)
{
    return walk && walk->SetTargetPosition(point);
}

bool AITeamWorld::IsOutdoor(const HvSimLevel* level)
{
    return level && level->room && level->room->IsOutdoor();
}

bool AITeamWorld::FloorHeightAt(const HvSimLevel* level, const HvVector3& point, float& height)
{
    const HvFloorTriangle* triangle = nullptr;
    return level && level->GetFloorHeightAt(point, height, triangle);
}

bool AITeamWorld::DropToLevelFloor(const HvSimLevel* level, HvVector3& point)
{
    IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
    if (!level || !sim) return false;
    const float value = level->levelMapValues.Count() > 0 ? level->levelMapValues[0] : 0.0f;
    return sim->DropToLevelFloor(point, value);
}

bool AITeamWorld::IsStraightPathBlocked(const HvVector3& a, const HvVector3& b, HvSimLevel* level, float height)
{
    if (!level) return true;
    const HvSceneSettings* s = HvSceneSettings::Get();
    uint8_t vault = 0;
    return HvSimScene::IsStraightPathBlocked(a, b, level, s ? s->pathClearanceRadius : 0.4f, height, vault, false,
                                             nullptr, true);
}

bool AITeamWorld::ClampToLevel(HvVector3& point)
{
    IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
    return sim && sim->IsPointOnLevel(point);
}

bool AITeamWorld::IsActive(uint32_t id)
{
    OrlSimController* c = Find(id);
    return c && !c->IsDisabled();
}

void AITeamWorld::GetRoomObjects(const HvSimLevel* level, std::vector<uint32_t>& out)
{
    out.clear();
    if (!level || !level->room) return;
    for (HvSimController* o : level->room->controllers)
        if (auto* object = dynamic_cast<OrlSimController*>(o)) out.push_back(uint32_t(object->GetObjectId()));
}

int32_t AITeamWorld::GetMissionCoverPoints(std::vector<AIMissionCoverPoint>&)
{
    return 0;
}

// ---- buildings and doorways

HvTransitionLine* AITeamWorld::FindTransitionLine(const HvString& name)
{
    HvSimScene* scene = HvSimScene::Get();
    if (!scene || name.Length() == 0) return nullptr;
    for (int32_t i = 0; i < scene->transitionLines.Count(); ++i) {
        HvTransitionLine* line = scene->transitionLines[i];
        if (line && line->name == name) return line;
    }
    return nullptr;
}

HvRoomGroup* AITeamWorld::FindBuildingOfRoom(const HvSimRoom* room)
{
    HvSimScene* scene = HvSimScene::Get();
    return scene && room ? scene->FindRoomGroupOfRoom(room->id) : nullptr;
}

HvRoomGroup* AITeamWorld::GetBuilding(int32_t index)
{
    HvSimScene* scene = HvSimScene::Get();
    return scene ? scene->GetRoomGroup(index) : nullptr;
}

int32_t AITeamWorld::IndexOfBuilding(const HvRoomGroup* building)
{
    HvSimScene* scene = HvSimScene::Get();
    if (!scene || !building) return -1;
    for (int32_t i = 0; i < scene->roomGroups.Count(); ++i)
        if (scene->roomGroups[i] == building) return i;
    return -1;
}

HvTransitionLine* AITeamWorld::FirstDoorwayOnRoute(const HvSimRoom*, const HvSimRoom*)
{
    return nullptr;
}

// The simulated doors answer for themselves (SimDoor).
bool AITeamWorld::IsDoor(uint32_t id)
{
    OrlSimController* c = Find(id);
    return c && c->IsDoor();
}

bool AITeamWorld::IsDoorLocked(uint32_t id)
{
    OrlSimController* c = Find(id);
    return c && c->IsDoor() && c->IsDoorLocked();
}

bool AITeamWorld::IsDoorOpen(uint32_t id)
{
    OrlSimController* c = Find(id);
    return c && c->IsDoor() && c->GetDoorState();
}

bool AITeamWorld::IsDoorOfLine(uint32_t, const HvTransitionLine*)
{
    return false;
}

void AITeamWorld::PostLockedDoorNotice()
{
    HvGameMessageMgr* mgr = HvGameMessageMgr::Existing();
    HvGameMessage* m = mgr ? HvGameMessage::Create(kMsgLockedDoor) : nullptr;
    if (!m) return;
    const uint8_t local = HvGameMessage::LocalPlayer();
    HvWString text;
    if (const HvStrMgr* strings = HvStrMgr::Get())
        if (const HvStringTable* table = strings->GetTable(kLockedDoorTable)) text = table->GetText(kLockedDoorEntry);
    m->AddParam(HvChar::Create(int8_t(local)));
    m->AddParam(HvChar::Create(0));
    m->AddParam(HvUIStr::Create(text));
    m->AddParam(HvChar::Create(0));
    m->SetRecipient(int8_t(local));
    mgr->Post(m, false);
}
