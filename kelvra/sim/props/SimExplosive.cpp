/*
 * Turns a hand-held item description into a dynamic prop that stands in the world, and keeps it
 * linked to the soldier who placed it. Creation by message and loading from a stream take the same
 * path: find the item, load its model, place the node, then read the model's keys. The order
 * matters, because the kind comes from the item, the placement from the model and the collision
 * shapes from the keys. The owner is held as an object id and looked up at each use. The tick and
 * the destruction run the prop's own code and add the sharing of contacts and the release of the
 * owner's device.
 */
#include "sim/props/SimExplosive.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <string>

#include "data/HandHeldItemFile.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "scene/nodes/HvNode.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/ISimSessionRules.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/awareness/AwarenessMgr.h"
#include "sim/human/SimHuman.h"
#include "sim/props/SimGunKit.h"
#include "sim/state/StateRecordIO.h"
#include "world/HvFloorTriangle.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

// A function-local static is built on first use, so a source can be installed before this file's
// other statics would have been initialised.
SimExplosive::ItemSource& Items()
{
    static SimExplosive::ItemSource source;
    return source;
}

// A given name wins over the index, which is why Read can pass -1. An installed source replaces
// the data manager entirely: a null from it is final and is not looked up again.
const HandHeldItemFile* FindItem(int32_t index, const HvString* name)
{
    if (Items()) return Items()(index, name);
    OrlDataMgr* data = OrlDataMgr::Existing();
    if (!data) return nullptr;
    return name ? data->GetHandHeldItem(*name) : data->GetHandHeldItem(index);
}

bool Finite(const HvVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool Finite(const HvQuaternion& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

} // namespace

void SimExplosive::SetItemSource(ItemSource source) { Items() = std::move(source); }

HvObject* SimExplosive::Create() { return new SimExplosive(); }

// Creation copies one state record into the other through both pointers, so the pair is made here
// when the base constructor has left none.
SimExplosive::SimExplosive(const HvString& objectName) : SimDynamic(objectName)
{
    if (!current_) {
        current_.reset(CreateState());
        previous_.reset(CreateState());
    }
}

// ownedModel_ is freed after this body but before the base destructor runs, so the base's raw
// pointers are cleared first or they would dangle there.
SimExplosive::~SimExplosive()
{
    // The model is this object's own; nothing of the prop reads it on the
    // way down.
    model_ = initialModel = nullptr;
}

// Without an item the kind is 0, which matches none of the kind constants.
int32_t SimExplosive::Kind() const { return item ? item->itemType : 0; }

const ExplosionData* SimExplosive::GetExplosionData() { return item ? &item->explosion : nullptr; }

// Null when the id is -1, when there is no object manager, or when the id belongs to something
// other than a SimHuman; callers test for it each time.
SimHuman* SimExplosive::Owner() const
{
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    return objects && ownerId != -1 ? dynamic_cast<SimHuman*>(objects->GetGameObject(ownerId)) : nullptr;
}

// ---------------------------------------------------------------- creation

void SimExplosive::InitFromMessage(HvGameMessage* message)
{
    using namespace StateParam;
    if (!message || !StateParamsMatch(message, "SimExplosive", {17, kUShort, kFloat3, kFloat4, kFloat, kLong}, 0))
        return;
    name = HvString(message->GetParam(0)->AsStr());
    const uint16_t itemIndex = message->GetParam(1)->AsUShort();
    item = FindItem(itemIndex, nullptr);
    reserved = message->GetParam(4)->AsFloat();
    ownerId = message->GetParam(5)->AsLong();
    const float* p = message->GetParam(2)->AsFloat3();
    const float* o = message->GetParam(3)->AsFloat4();
    HvVector3 position(p[0], p[1], p[2]);
    const HvQuaternion orientation(o[0], o[1], o[2], o[3]);

    if (SimHuman* owner = Owner()) {
        if (Kind() == kKindCharge) owner->placedDeviceId = objectId;
        if (Kind() == kKindCharge || Kind() == kKindProximity) index = owner->GetIndex(); // the owner's side
    }
    placed = false;
    HvSimScene* scene = HvSimScene::Get();
    HvSimLevel* found = scene ? scene->FindLevelAtPoint(position + HvVector3(0.0f, 0.0f, kProbeRise)) : nullptr;
    if (!found) return; // unplaced, and said nowhere
    float height = 0.0f;
    const HvFloorTriangle* triangle = nullptr;
    // Only z changes. For a point at z 5.0 the level is looked for at 5.2; a floor at 3.0 then
    // puts the explosive at 3.02. Without a floor height the given z stays.
    if (found->GetFloorHeightAt(position, height, triangle)) position.z = height + kFloorGap;
    // Due at once, so a proximity device shares on its first tick and not 2.0 s later.
    nextShareTime = Now();
    if (!item || !InitializeModels(found->room)) {
        gun::Log("SimExplosive: Could not initialize models for hand held item index " + std::to_string(itemIndex) +
                 "\n");
        return;
    }
    level = found;
    PlaceNode(position, orientation);
    ReadModelKeys();
    ReadSoundKeys();
    keysRead_ = true;
    // The keys gave the shapes the voxels link by.
    if (room && !startsDisabled) RelinkToVoxels();
    // Must follow the keys, since startsAnimating is one of their switches.
    if (startsAnimating) SetAnimating(true, true);
    previous_->CopyFrom(*current_);
}

bool SimExplosive::InitializeModels(HvSimRoom* inRoom)
{
    HvNode* node = item ? LoadPropModel(HvString(item->modelFileName)) : nullptr;
    if (!node) {
        gun::Log(std::string("SimExplosive: Couldn't load node for explosive ") + name.CStr() + "\n");
        return false;
    }
    // The unique_ptr takes the loaded node and frees any earlier model; model_ and initialModel
    // are only views of it and are reset just below.
    ownedModel_.reset(node);
    node->name = name;
    model_ = initialModel = node;
    SetRoom(inRoom);
    viewRoom = cameraRoom = initialRoom = inRoom;
    // Without a room the explosive still has its model but counts as disabled.
    detached = inRoom ? 0 : 1;
    switch (Kind()) {
    case kKindProximity:
        sensible = 1; // the awareness manager senses from it
        destructible = 1;
        break;
    case kKindUndamageable: destructible = 0; break;
    case kKindCharge: destructible = 1; break;
    default: break;
    }
    return true;
}

void SimExplosive::PlaceNode(const HvVector3& position, const HvQuaternion& orientation)
{
    // Kept even without a model, so Write gives back the quaternion exactly as it came in.
    orientation_ = orientation;
    if (!model_) return;
    model_->SetLocalPosition(position);
    model_->SetLocalRotationFromQuaternion(orientation);
    // PlaceFromModel takes the placement from the model's world transform, which must be brought
    // up to date from the new local position and rotation first.
    model_->UpdateWorld();
    PlaceFromModel();
    InvalidateWorldBounds();
    if (room) RelinkToVoxels();
}

// ---------------------------------------------------------------- frame

void SimExplosive::Run()
{
    SimDynamic::Run();
    if (Kind() != kKindProximity || destroyed) return;
    const float now = Now();
    if (now < nextShareTime) return;
    // Counted from the present time, not from the missed due time: a tick at 12.7 for a share due
    // at 12.0 sets the next to 14.7, and a long frame causes no burst of shares.
    nextShareTime = now + kShareInterval;
    ShareContacts();
}

void SimExplosive::ShareContacts()
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    AwarenessMgr* awareness = sim ? sim->GetAwareness() : nullptr;
    const AwarenessContactList* list = awareness ? awareness->GetList(this) : nullptr;
    ISimSessionRules* rules = ISimSessionRules::Installed();
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    // A device that never took an owner's side may have a negative index, and there is no force
    // table to walk for it.
    if (!list || !list->all || !rules || !objects || index < 0) return;
    // The soldiers of the device's side: its groups, their sub-groups and
    // their members in the rules' force tables.
    const int32_t side = index;
    for (int32_t g = 0, groups = rules->GetPlatoonCount(side); g < groups; ++g)
        for (int32_t s = 0, subs = rules->GetTeamCount(side, g); s < subs; ++s)
            for (int32_t m = 0, members = rules->GetMemberCount(side, g, s); m < members; ++m) {
                auto* soldier = dynamic_cast<OrlSimController*>(objects->GetGameObject(rules->GetMemberId(side, g, s, m)));
                if (!soldier || soldier == this) continue;
                // Each soldier gets the device's whole list, so 3 contacts and 8 soldiers make 24
                // updates.
                for (const AwarenessContact* r = list->all; r; r = r->nextAll) awareness->UpdateContact(soldier, *r);
            }
}

void SimExplosive::Destroy(uint8_t flags, const HvVector3& point, const HvVector3& second, const HvVector3& third)
{
    // A repeated call stops here, before it could touch the owner's link again.
    if (destroyed) return;
    // The owner's placed device is released only while it is this charge: a
    // soldier who placed another since keeps his link to that one.
    if (Kind() == kKindCharge)
        if (SimHuman* owner = Owner(); owner && owner->placedDeviceId == objectId) owner->ReleaseHeldDevice();
    SimDynamic::Destroy(flags, point, second, third);
}

// ---------------------------------------------------------------- stream

void SimExplosive::Write(std::ostream& out) const
{
    // The item is saved by name, and these fields go ahead of the prop's, because Read needs the
    // item and its model before SimDynamic::Read can run.
    HvString::Write(out, item ? HvString(item->name) : HvString());
    WriteLE(out, reserved);
    WriteLE(out, ownerId);
    WriteVector(out, model_ ? model_->worldPosition : worldCentre);
    WriteLE(out, orientation_.x);
    WriteLE(out, orientation_.y);
    WriteLE(out, orientation_.z);
    WriteLE(out, orientation_.w);
    SimDynamic::Write(out);
}

void SimExplosive::Read(std::istream& in)
{
    auto fail = [&](const std::string& why) {
        gun::Log("SimExplosive: " + std::string(name.CStr()) + ": " + why + "\n");
        in.setstate(std::ios::failbit);
    };
    HvString itemName;
    float reservedValue = 0.0f;
    int32_t owner = -1;
    HvVector3 position;
    HvQuaternion orientation;
    // Everything is read into locals and checked before the members are assigned, so a short
    // stream, an unknown item or a non-finite value leaves this object's fields as they were.
    if (!HvString::Read(in, itemName) || !ReadLE(in, reservedValue) || !ReadLE(in, owner) ||
        !ReadVector(in, position) || !ReadLE(in, orientation.x) || !ReadLE(in, orientation.y) ||
        !ReadLE(in, orientation.z) || !ReadLE(in, orientation.w))
        return fail("short save stream");
    const HandHeldItemFile* found = FindItem(-1, &itemName);
    if (!found) return fail(std::string("unknown hand held item ") + itemName.CStr());
    if (!std::isfinite(reservedValue) || !Finite(position) || !Finite(orientation))
        return fail("value out of range");
    item = found;
    reserved = reservedValue;
    ownerId = owner;
    HvSimScene* scene = HvSimScene::Get();
    // The saved position already includes the floor gap, so only the room lookup is raised: a
    // device saved at z 3.02 is looked up at 4.02 and put back at 3.02.
    HvSimRoom* inRoom = scene ? scene->FindRoomAtPoint(position + HvVector3(0.0f, 0.0f, kLoadRoomRise)) : nullptr;
    if (!InitializeModels(inRoom)) return fail("Could not load my model");
    PlaceNode(position, orientation);
    // The model's keys (category, material, sounds) as creation reads them,
    // once: the stream then gives the shapes, hit points and times.
    if (!keysRead_) {
        ReadModelKeys();
        ReadSoundKeys();
        keysRead_ = true;
    }
    SimDynamic::Read(in);
    if (!in) return;
    // The link to the owner once the object's own id is known again.
    if (SimHuman* o = Owner()) o->placedDeviceId = objectId;
}
