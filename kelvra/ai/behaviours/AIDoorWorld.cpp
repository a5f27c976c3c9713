/*
 * Answers questions about doors by object id and takes a soldier step by step through opening one.
 * Get hands out the installed world, or else a simulation world built on first use that looks the
 * object up afresh at each call. AIOpenDoor works through that choice: one call reads a new view,
 * gives at most one step's orders and returns, so it has to be called again until it reports true.
 * RoomAt and NotifyLocked are base-class defaults, which the simulation world inherits.
 */
#include "ai/behaviours/AIDoorWorld.h"

#include "ai/controllers/AISoldierController.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/IOrlObjectMgr.h"
#include "sim/OrlSimController.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"

namespace {

class SimDoorWorld final : public AIDoorWorld {
public:
    bool Exists(int32_t id) override
    {
        IOrlObjectMgr* objects = IOrlObjectMgr::Existing();
        return objects && objects->GetSimController(id) != nullptr;
    }
    bool Look(int32_t id, AIDoorView& out) override
    {
        IOrlObjectMgr* objects = IOrlObjectMgr::Existing();
        IOrlSimController* object = objects ? objects->GetSimController(id) : nullptr;
        if (!object || !object->IsDoor()) return false;
        auto* door = dynamic_cast<OrlSimController*>(object);
        out = AIDoorView{};
        // An object that calls itself a door but fails the cast still yields a view, with all
        // three flags false, so AIOpenDoor treats it as shut.
        out.open = door && door->GetDoorState();
        out.locked = door && door->IsDoorLocked();
        out.swinging = door && door->IsDoorMoving();
        if (const HvVector3* p = object->GetWorldPosition()) out.position = *p;
        // Fallback for a door without target points; otherwise point 0 replaces it on the next
        // line.
        out.boxCentre = out.position;
        if (door && door->GetTargetPointCount() > 0) door->GetTargetPoint(&out.boxCentre, 0);
        HvSimScene* scene = HvSimScene::Get();
        const int32_t roomId = object->GetRoomId();
        // The range test comes before the narrowing cast: id 65536 would otherwise wrap to 0 and
        // name the wrong room.
        out.room = scene && roomId >= 0 && roomId <= 0xFFFF ? scene->FindRoomById(uint16_t(roomId)) : nullptr;
        return true;
    }
};

AIDoorWorld*& Installed()
{
    static AIDoorWorld* world = nullptr;
    return world;
}

} // namespace

AIDoorWorld::~AIDoorWorld() = default;

AIDoorWorld& AIDoorWorld::Simulation()
{
    static SimDoorWorld world;
    return world;
}

AIDoorWorld& AIDoorWorld::Get() { return Installed() ? *Installed() : Simulation(); }

// Stores the bare pointer and nothing here deletes it, so the world must outlive its installation.
void AIDoorWorld::Install(AIDoorWorld* world) { Installed() = world; }

HvSimRoom* AIDoorWorld::RoomAt(const HvVector3& point)
{
    HvSimScene* scene = HvSimScene::Get();
    return scene ? scene->FindRoomAtPoint(point) : nullptr;
}

void AIDoorWorld::NotifyLocked()
{
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    const int8_t player = rules ? int8_t(rules->GetLocalPlayer()) : 0;
    HvGameMessage* m = HvGameMessage::Create(kMsgPlayerNotice);
    if (!m) return;
    HvStrMgr* texts = HvStrMgr::Get();
    m->AddParam(HvChar::Create(player));
    m->AddParam(HvChar::Create(int8_t(0)));
    m->AddParam(HvUIStr::Create(texts ? texts->GetText(kLockedDoorText) : HvWString()));
    m->AddParam(HvChar::Create(int8_t(0)));
    m->SetRecipient(player);
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(m, false);
    // Reached with or without a router, so the created message is given up on both paths.
    m->Release();
}

HvTransitionLine* AIFindTransitionLine(const HvString& name)
{
    HvSimScene* scene = HvSimScene::Get();
    // An empty name finds nothing; without this test it would match the first unnamed line.
    if (!scene || name.Length() == 0) return nullptr;
    for (HvTransitionLine* line : scene->transitionLines)
        if (line && line->name == name) return line;
    return nullptr;
}

bool AIOpenDoor(AISoldierController* soldier, int32_t doorId)
{
    AIDoorWorld& world = AIDoorWorld::Get();
    AIDoorView door;
    if (!world.Look(doorId, door) || door.open) return true;
    if (door.swinging) {
        // The null test keeps a door of unknown room from matching a soldier that has no room
        // either.
        if (door.room && door.room == soldier->room) soldier->BackAwayFrom(door.boxCentre);
        return false;
    }
    soldier->SetWantedStance(1, -0.01f);
    // The press waits for the stance the human really has, not the one just asked for, so it may
    // come some calls later.
    if (soldier->human && soldier->human->GetStance() == 1) soldier->PressPerformAction();
    return false;
}
