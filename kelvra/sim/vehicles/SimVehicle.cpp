/*
 * Runs one vehicle in the game world: loading, weapons, seats, the frame step, network state, ray
 * tests and the save stream. Load builds the model and turret, then sends one message per weapon,
 * and the handler for that message fills the equipment. Run works on currentState and compares it
 * with referenceState, the copy made at the end of the frame before, so a pressed trigger shows as
 * a difference between the two. States from other machines are decoded into receivedState, and
 * ApplyReceivedState snaps or blends them into currentState. Read repeats the order of Write and
 * finishes the seats later, in the next Run.
 */
#include "sim/vehicles/SimVehicle.h"

#include <cmath>
#include <cstdio>
#include <istream>
#include <ostream>

#include "data/GunFile.h"
#include "data/InventoryItem.h"
#include "data/OrlDataMgr.h"
#include "data/VehicleFile.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/HvGameObjectMessageHandler.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/HvSimulationMgr.h"
#include "sim/human/SimHuman.h"
#include "sim/vehicles/IVehicleEffects.h"
#include "sim/vehicles/IVehicleSounds.h"
#include "scene/nodes/HvNode.h"
#include "world/HvModelFileLoaders.h"
#include "world/HvSimLevel.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {
constexpr float kPi = 3.14159265358979f;
// The static lives inside the function, so it is built on first use and can be called during the
// start-up of other static objects.
SimVehicle::ModelSource& Source()
{
    static SimVehicle::ModelSource source = VehicleModel::LoadFile;
    return source;
}
// While this is null, OnStateMessage takes the client's path.
SimVehicle::ServerTest g_serverTest = nullptr;

// Starts empty, and an empty source means that the data manager is asked instead.
SimVehicle::VehicleFileSource& FileSource()
{
    static SimVehicle::VehicleFileSource source;
    return source;
}

// An installed source replaces the data manager completely: if it returns null, the manager is not
// tried as a second choice.
VehicleFile* FindVehicleFile(const HvString& name)
{
    if (FileSource()) return FileSource()(name);
    OrlDataMgr* data = OrlDataMgr::Existing();
    return data ? data->GetVehicle(name) : nullptr;
}

// Does nothing when there is no log, so the load and read paths can report a failure without
// testing for one.
void LogLine(const std::string& text)
{
    if (HvLog* log = HvLog::Get()) {
        *log << text.c_str();
        log->Flush();
    }
}

HvVector3 Rotate(const HvQuaternion& q, const HvVector3& v)
{
    HvVector3 r;
    q.RotateVector(r, v);
    return r;
}

// The buffer has ample room: %g prints a float in at most 12 characters, such as -1.23457e-38, so
// three of them with brackets and separators take 42.
std::string Describe(const HvVector3& p)
{
    char b[96];
    std::snprintf(b, sizeof b, "(%g, %g, %g)", static_cast<double>(p.x), static_cast<double>(p.y),
                  static_cast<double>(p.z));
    return b;
}
} // namespace

// An empty source puts the file loader back, so tests can undo their own set-up by passing
// nothing.
void SimVehicle::SetModelSource(ModelSource source)
{
    if (source) Source() = std::move(source);
    else Source() = VehicleModel::LoadFile;
}
void SimVehicle::SetServerTest(ServerTest test) { g_serverTest = test; }
void SimVehicle::SetVehicleFileSource(VehicleFileSource source) { FileSource() = std::move(source); }

// Without a clock the frame time is 0, so whatever is scaled by it stands still.
float SimVehicle::FrameTime()
{
    HvClock* clock = HvClock::Existing();
    return clock ? clock->frameTime : 0.0f;
}

float SimVehicle::Now() { return HvGameObjectState::GameTime(); }

SimVehicle::SimVehicle(const HvString& vehicleName) : OrlSimController(vehicleName)
{
    scale0 = -1.0f;
    reservedB = 8;
}

// The emitter belongs to the vehicle: InitModels creates it once and it is given back here,
// provided a sound system is still installed.
SimVehicle::~SimVehicle()
{
    ReleaseDisplay();
    if (soundEmitter)
        if (IVehicleSounds* sounds = IVehicleSounds::Installed()) sounds->ReleaseEmitter(soundEmitter);
}

// -1 stands for a vehicle whose file was not found or not yet loaded.
int32_t SimVehicle::GetVehicleKind() { return vehicleFile ? vehicleFile->type : -1; }

// With a turret the pointer leads into the turret object, so it must not be kept across
// InitModels, which destroys the turret and builds a new one.
const HvVector3* SimVehicle::GetOrientation()
{
    if (turret) return turret->GetAimDirection();
    return OrlSimController::GetOrientation();
}

// An intact vehicle with an empty driver's seat does not count as disabled; with a driver the
// answer is the driver's own state.
bool SimVehicle::IsDisabled()
{
    if (!IsIntact()) return true;
    if (!driver) return false;
    return driver->IsDisabled();
}

// ---------------------------------------------------------------- loading

bool SimVehicle::Load(const HvString& vehicleFileName)
{
    // This may be null while an installed file source still finds the vehicle. The weapons'
    // catalogue ids then become 0xFFFF.
    OrlDataMgr* data = OrlDataMgr::Existing();
    // Assigned before the test, so a failed lookup also drops a file loaded earlier and
    // GetVehicleKind reports -1.
    vehicleFile = FindVehicleFile(vehicleFileName);
    if (!vehicleFile) {
        LogLine(std::string("SimVehicle: Load: could not parse ") + vehicleFileName.CStr() + "\n");
        return false;
    }
    // The defaults by vehicle kind come first: the models' set-up replaces the
    // hit points by its own kind codes (set after them, they would never count).
    const int32_t kind = vehicleFile->type;
    if (kind == 0 || kind == 1 || kind == 5) damageResistance = 500.0f, hitPoints = 20.0f;
    else damageResistance = 1000.0f, hitPoints = 100.0f;
    if (!InitModels()) {
        LogLine(std::string("SimVehicle: Could not initialize models for actor file ") + vehicleFileName.CStr() +
                "\n");
        return false;
    }
    // A slot is a signed byte here, in the message and in currentState.weaponIndex, which leaves
    // -1 free to mean that no weapon is selected.
    const int8_t count = static_cast<int8_t>(vehicleFile->weapons.Count());
    for (int8_t i = 0; i < count; ++i) {
        const VehicleWeapon& w = vehicleFile->weapons[i];
        uint16_t kindCode = 0, id = 0;
        // Entries of another type send kind 0, which the handler ignores.
        if (w.weaponType == 0) kindCode = 65, id = data ? data->FindGunIndex(w.weaponFilename) : 0xFFFF;
        else if (w.weaponType == 1) kindCode = 66, id = data ? data->FindProjectileIndex(w.weaponFilename) : 0xFFFF;
        // The order of the parameters is a contract with HandleGameMessage: object id, slot, kind
        // code, catalogue id. The handler skips the first and reads the other three.
        HvGameMessage* m = HvGameMessage::Create(kMsgWeaponAdded);
        m->AddParam(HvLong::Create(objectId));
        m->AddParam(HvChar::Create(i));
        m->AddParam(HvUShort::Create(kindCode));
        m->AddParam(HvUShort::Create(id));
        // Without an object manager nothing would bring the message back, so the handler's work is
        // done directly. This branch must also release the message, which Send does in the other
        // one.
        if (HvGameObjectMgr::Existing()) {
            Send(m, 0);
        } else {
            OnWeaponAdded(i, kindCode, id);
            m->Release();
        }
    }
    // Selected again because the selection in InitModels ran before these weapons were announced,
    // when slot 0 could still be empty.
    if (count != 0) SelectWeapon(0);
    return true;
}

// Starts with the root node's box and adds two opposite corners of each other node's box, moved
// into the root's frame. The model must have at least one node, since node 0 is read without a
// test.
void SimVehicle::UpdateShapeFromModel()
{
    HvBoundingBox box = model.Node(0).box;
    for (int32_t i = 1; i < model.Count(); ++i) {
        const VehicleModelNode& n = model.Node(i);
        // A box whose minimum lies above its maximum encloses nothing; adding its corners would
        // stretch the shape to meaningless points. PartAlongRay leaves out the same nodes.
        if (n.box.min.x > n.box.max.x) continue;
        const VehicleTransform t = model.Relative(i, 0);
        box.AddPoint(t.Apply(n.box.min));
        box.AddPoint(t.Apply(n.box.max));
    }
    localBox = box;
    collisionKind = kShapeBox;
    movementMode = kShapeBox;
}

bool SimVehicle::InitModels()
{
    // Stays 0 until the last step, so a model that fails to load leaves the vehicle marked as not
    // ready.
    modelsReady = 0;
    ReleaseDisplay();
    // The source gets an empty model to fill, so no nodes of an earlier load remain.
    model = VehicleModel();
    if (!vehicleFile || !Source() || !Source()(vehicleFile->modelName, model)) return false;
    UpdateShapeFromModel();
    // The joints hold node numbers of the previous model, so the turret has to go before the new
    // nodes are looked up.
    turret.reset();
    const int32_t yaw = model.Find("<turret>");
    // The gun is searched below the turret node, because its pitch has to ride on the turret's
    // yaw. If either node is absent there is no turret, and weapons then point along the heading.
    const int32_t pitch = yaw >= 0 ? model.FindUnder("<maingun>", yaw) : -1;
    if (yaw >= 0 && pitch >= 0) {
        turret = std::make_unique<SimTurret>(&model);
        // In degrees the yaw rate is 7.5 and its limits, -180 and 180, cover the whole circle. The
        // gun below gets a rate of 2.5 and limits of -15 and 45; its axis is -Y, so a positive
        // angle lifts the muzzle from +X towards +Z.
        turret->AddJoint(yaw, HvVector3(0, 0, 1), kPi / 24.0f, -kPi, kPi);
        turret->AddJoint(pitch, HvVector3(0, -1, 0), kPi / 72.0f, -kPi / 12.0f, kPi / 4.0f);
        turret->InitJoints();
        turret->ready = 1;
    }
    SelectWeapon(0);
    MarkBoundsDirty();
    // Created on the first call and kept by later ones, so loading another model into the same
    // vehicle does not add a second emitter.
    if (!soundEmitter)
        if (IVehicleSounds* sounds = IVehicleSounds::Installed()) {
            soundEmitter = sounds->CreateEmitter(this, true);
            sounds->SetUpdateDistance(soundEmitter, 2.0f);
        }
    modelsReady = 1;
    return true;
}

// Writes the heading into all three states, so neither the frame comparison nor the blending of
// received states sees a turn that never happened. A heading of kPi / 2 gives the direction (0, 1,
// 0), and the rotation about Z matches it.
void SimVehicle::SetHeading(float heading)
{
    for (SimVehicleState* s : {&currentState, &receivedState, &referenceState}) {
        s->heading = s->desiredHeading = heading;
        // Near zero the exact X axis is used, which keeps rounding out of the commonest direction.
        if (std::fabs(heading) <= 1e-6f) {
            s->headingDir = s->desiredHeadingDir = HvVector3(1, 0, 0);
        } else {
            s->headingDir = s->desiredHeadingDir = HvVector3(std::cos(heading), std::sin(heading), 0);
        }
    }
    rotation = HvQuaternion(HvVector3(0, 0, 1), heading);
}

void SimVehicle::InitFromPlacement(const HvString& objectName, const HvString& file, const HvVector3& start,
                                   uint32_t indexValue, int32_t placement, float heading)
{
    index = static_cast<int32_t>(indexValue);
    placementValue = placement;
    name = objectName;
    Load(file); // a failed load leaves the vehicle in the world without models
    HvSimScene* scene = HvSimScene::Get();
    HvSimRoom* startRoom = scene ? scene->FindRoomAtPoint(start) : nullptr;
    // Leaving here means that the vehicle has its file and models but no room, position or scene
    // entry.
    if (!startRoom) {
        LogLine("Start room not found from position\n");
        return;
    }
    SetRoom(startRoom);
    viewRoom = weaponRoom = startRoom;
    level = startRoom->FindFloorLevel(start);
    if (!level) LogLine("Start level not found from position\n");
    // The position goes into currentState first and is then copied to the other two states, so the
    // first frame finds no movement between them.
    currentState.position = start;
    receivedState.CopyFrom(currentState);
    referenceState.CopyFrom(currentState);
    SetHeading(heading);
    PlacementHook();
    // Comes after PlacementHook, so a velocity set by the hook does not carry into the first
    // frame.
    currentState.ClearVelocity();
    currentState.lastAdvanceTime = Now();
    SendTagMessages();
    RegisterWithScene();
    UpdateWorldData();
}

// Reads name, file, position, index, placement and heading from parameters 0, 1, 2, 4, 5 and 6;
// parameter 3 is not used. A message with fewer than seven is ignored, and a position that is not
// a float triple becomes the origin.
void SimVehicle::InitFromMessage(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 7) return;
    auto text = [&](int32_t i) { return HvString(message->GetParam(i)->AsStr()); };
    const float* p = message->GetParam(2)->AsFloat3();
    InitFromPlacement(text(0), text(1), p ? HvVector3(p[0], p[1], p[2]) : HvVector3{}, message->GetParamU32(4),
                      static_cast<int32_t>(message->GetParamU32(5)), message->GetParam(6)->AsFloat());
}

// ---------------------------------------------------------------- messages

void SimVehicle::Send(HvGameMessage* message, uint8_t relation, bool roleGated)
{
    // 0 to 2 pick the recipients by their relation to the server group. Any other value, such as
    // the 255 that FireRounds passes, addresses the local player alone: player 3 gives the mask 8.
    switch (relation) {
    case 0: message->SetRecipientsRelation0(HvSimulationMgr::kServerGroup); break;
    case 1: message->SetRecipientsRelation1(HvSimulationMgr::kServerGroup); break;
    case 2: message->SetRecipientsRelation2(HvSimulationMgr::kServerGroup); break;
    default: message->SetRecipients(uint64_t{1} << HvGameMessage::LocalPlayer()); break;
    }
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) {
        if (roleGated) router->PostIfLocalRole(HvSimulationMgr::kServerGroup, message, false);
        else router->Post(message, false);
    }
    // Send uses up the caller's reference, with or without a router, so a caller must not touch or
    // release the message afterwards.
    message->Release();
}

// For weapon, board and leave messages the parameter count is tested before anything is read, and
// a short message is dropped without a word. Ids not listed here go to the base class.
void SimVehicle::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    const int32_t n = message->GetParamCount();
    switch (message->GetId()) {
    case kMsgState: OnStateMessage(message); return;
    case kMsgWeaponAdded:
        if (n >= 4)
            OnWeaponAdded(message->GetParam(1)->AsChar(), message->GetParam(2)->AsUShort(),
                          message->GetParam(3)->AsUShort());
        return;
    // Taken here so that the base class does not get to see it.
    case kMsgIgnored: return;
    case kMsgBoard:
        if (n >= 2) Board(static_cast<int32_t>(message->GetParamU32(0)), message->GetParam(1)->AsBool());
        return;
    case kMsgLeave:
        if (n >= 1) Leave(static_cast<int32_t>(message->GetParamU32(0)));
        return;
    case kMsgDestroy: OnDestroyMessage(message); return;
    default: OrlSimController::HandleGameMessage(message);
    }
}

// Each id gets its own handler object, which holds a plain pointer to this vehicle. The id list
// must stay the same as the one in UnregisterHandlers, or a handler would outlive the vehicle and
// call into freed memory.
int32_t SimVehicle::RegisterHandlers()
{
    OrlSimController::RegisterHandlers();
    if (HvGameObjectMgr* objects = HvGameObjectMgr::Existing())
        for (uint16_t id : {kMsgState, kMsgWeaponAdded, kMsgIgnored, kMsgBoard, kMsgLeave, kMsgDestroy})
            objects->RegisterGameObjectMessageHandler(
                id, objectId, new HvGameObjectMessageHandler<SimVehicle>(this, &SimVehicle::HandleGameMessage),
                true);
    return 0;
}

// Handlers are found by message id and objectId, so objectId must not change between registering
// and this call. The order mirrors RegisterHandlers: own ids first, then the base class.
void SimVehicle::UnregisterHandlers()
{
    if (HvGameObjectMgr* objects = HvGameObjectMgr::Existing())
        for (uint16_t id : {kMsgState, kMsgWeaponAdded, kMsgIgnored, kMsgBoard, kMsgLeave, kMsgDestroy})
            objects->UnregisterGameObjectMessageHandler(id, objectId);
    OrlSimController::UnregisterHandlers();
}

// ---------------------------------------------------------------- seats

void SimVehicle::BuildSeats(int32_t under)
{
    seats.clear();
    // Seats are numbered from 0 without gaps, and the first number that lacks its seat node or its
    // eject node ends the list. With seat0, eject0, seat1, seat2 and eject2 in the model, only
    // seat 0 is made.
    for (int32_t i = 0;; ++i) {
        const int32_t s = model.FindUnder("seat" + std::to_string(i), under);
        const int32_t e = model.FindUnder("eject" + std::to_string(i), under);
        if (s < 0 || e < 0) break;
        VehicleSeat seat;
        // Both poses are taken relative to the given node and not to the world, so they stay valid
        // while that node moves.
        const VehicleTransform st = model.Relative(s, under), et = model.Relative(e, under);
        seat.seatPosition = st.position;
        seat.seatForward = Rotate(st.rotation, HvVector3(1, 0, 0));
        seat.ejectPosition = et.position;
        seat.ejectForward = Rotate(et.rotation, HvVector3(1, 0, 0));
        seat.isDriverSeat = i == 0 ? 1 : 0;
        seats.push_back(seat);
    }
}

HvVector3 SimVehicle::GetSeatPosition(int32_t) { return {}; }
HvQuaternion SimVehicle::GetSeatRotation(int32_t) { return {}; }
HvVector3 SimVehicle::GetEjectPosition(int32_t) { return {}; }
HvQuaternion SimVehicle::GetEjectRotation(int32_t) { return {}; }

// Tests the occupied flag as well as the pointer, because only the two together describe a taken
// seat. Returns -1 for a human who is not aboard, which Board uses to refuse a second seat.
int32_t SimVehicle::SeatOf(const OrlSimController* human) const
{
    for (size_t i = 0; i < seats.size(); ++i)
        if (seats[i].occupied && seats[i].occupant == human) return static_cast<int32_t>(i);
    return -1;
}

namespace {
// Gives null for an unknown id, for an object of another class and for a controller that is not
// human, so callers need one test only.
OrlSimController* HumanById(int32_t id)
{
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    OrlSimController* o = objects ? dynamic_cast<OrlSimController*>(objects->GetGameObject(id)) : nullptr;
    return o && o->IsHuman() ? o : nullptr;
}
} // namespace

// Takes the first free seat of the wanted sort. With seat 0 for the driver and seats 1 and 2 for
// passengers, a passenger who finds seat 1 taken gets seat 2. When the result is false, nothing
// has been changed.
bool SimVehicle::Board(int32_t humanId, bool driverSeat)
{
    OrlSimController* human = HumanById(humanId);
    if (!human) return false;
    if (driverSeat && driver) return false;
    if (SeatOf(human) >= 0) return false;
    for (size_t i = 0; i < seats.size(); ++i) {
        VehicleSeat& seat = seats[i];
        if (seat.occupied || (seat.isDriverSeat != 0) != driverSeat) continue;
        seat.occupied = 1;
        seat.occupant = human;
        seat.occupantId = static_cast<uint32_t>(human->GetObjectId());
        // Any human controller can hold a seat, but only a SimHuman has the driving flag and is
        // told about its seat.
        auto* soldier = dynamic_cast<SimHuman*>(human);
        if (driverSeat) {
            driver = human;
            if (soldier) soldier->driving = 1;
        }
        if (soldier) {
            const int32_t at = static_cast<int32_t>(i);
            const HvVector3 p = GetSeatPosition(at);
            soldier->EnterVehicleSeat(p, GetSeatRotation(at), FindLevel(p), GetObjectId(), at);
        }
        return true;
    }
    return false;
}

// Searches the whole scene, whatever room the vehicle is in, and gives null when there is no scene
// or no level at the point.
HvSimLevel* SimVehicle::FindLevel(const HvVector3& p) const
{
    HvSimScene* scene = HvSimScene::Get();
    return scene ? scene->FindLevelAtPoint(p) : nullptr;
}

bool SimVehicle::Leave(int32_t humanId)
{
    OrlSimController* human = HumanById(humanId);
    // A disabled human cannot leave and stays in the seat.
    if (!human || human->IsDisabled()) return false;
    if (driver == human) driver = nullptr;
    bool left = false;
    for (size_t i = 0; i < seats.size(); ++i) {
        VehicleSeat& seat = seats[i];
        if (seat.occupant != human || !seat.occupied) continue;
        // The exit is looked up one unit above the eject point, so that a point lying on or
        // slightly under the floor still finds its level. The floor height then sets the human
        // down.
        constexpr float kLift = 1.0f;
        int32_t at = static_cast<int32_t>(i);
        HvVector3 p = GetEjectPosition(at) + HvVector3(0, 0, kLift);
        HvSimLevel* lv = FindLevel(p);
        // If a passenger's own exit has no level, for instance because it lies inside a wall, the
        // exit of seat 0 is tried.
        if (!lv && at != 0) {
            at = 0;
            p = GetEjectPosition(0) + HvVector3(0, 0, kLift);
            lv = FindLevel(p);
        }
        // With no usable exit the seat keeps its occupant, and the result stays false unless
        // another seat is left.
        if (!lv) continue;
        seat.occupied = 0;
        seat.occupant = nullptr;
        seat.occupantId = 0xFFFFFFFFu;
        float floor = p.z;
        const HvFloorTriangle* tri = nullptr;
        // If no floor is found below the point, the human starts from the raised height.
        if (lv->GetFloorHeightAt(p, floor, tri)) p.z = floor;
        lastEjectPoint = p;
        // The direction is taken from the exit really used, so after the fallback the human faces
        // along seat 0's exit.
        if (auto* soldier = dynamic_cast<SimHuman*>(human))
            soldier->LeaveVehicleSeat(p, Rotate(GetEjectRotation(at), HvVector3(1, 0, 0)), lv);
        left = true;
    }
    return left;
}

// Second half of reading the seats: Read has the occupants' ids only, since the humans themselves
// may be read after the vehicle. By the first Run the ids can be turned into pointers.
void SimVehicle::ResolveSeatOccupants()
{
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    for (size_t i = 0; i < seats.size(); ++i) {
        VehicleSeat& seat = seats[i];
        if (!seat.occupied) continue;
        seat.occupant = objects ? dynamic_cast<OrlSimController*>(
                                      objects->GetGameObject(static_cast<int32_t>(seat.occupantId)))
                                : nullptr;
        // The driver is not stored separately in the stream; it follows from whoever sits in the
        // driver's seat.
        if (seat.isDriverSeat) {
            driver = seat.occupant;
            if (auto* soldier = dynamic_cast<SimHuman*>(driver)) soldier->driving = 1;
        }
    }
    seatsNeedResolve = 0;
}

// Runs after UpdateFrame, so the seats are asked for their place when the turret has already moved
// in this frame.
void SimVehicle::UpdatePassengers()
{
    for (size_t i = 0; i < seats.size(); ++i) {
        const VehicleSeat& seat = seats[i];
        auto* soldier = seat.occupied ? dynamic_cast<SimHuman*>(seat.occupant) : nullptr;
        if (!soldier) continue;
        const int32_t at = static_cast<int32_t>(i);
        const HvVector3 p = GetSeatPosition(at);
        soldier->SetSeatTransform(GetSeatRotation(at), p, false);
        // The passenger's room follows the seat (the model's lights follow
        // theirs in UpdateAttachedRooms).
        if (HvSimLevel* lv = FindLevel(p)) soldier->SetLevel(lv);
        else HvLog::Line("SimVehicle: Couldn't find a room for passenger at location ", p.x, " ", p.y, " ", p.z);
    }
}

void SimVehicle::UpdateAttachedRooms()
{
    // Attached children simply take the vehicle's room, whereas lights and passengers are placed
    // by their own positions, since they can be on the far side of a doorway.
    for (HvSimController* child : children)
        if (child) child->UpdateRoom(room);
    HvSimScene* scene = HvSimScene::Get();
    // Asks the vehicle's own room first and searches the scene only if that room has no floor
    // level at the point.
    auto levelAt = [&](const HvVector3& p) -> HvSimLevel* {
        HvSimLevel* lv = room ? room->FindFloorLevel(p) : nullptr;
        return lv ? lv : (scene ? scene->FindLevelAtPoint(p) : nullptr);
    };
    for (int32_t light : lights) {
        // Read stores -1 for a light whose node the model lacks.
        if (light < 0) continue;
        const HvVector3 p = Pose().Apply(model.World(light).position);
        HvSimLevel* lv = levelAt(p);
        if (!lv || !lv->room)
            HvLog::Line("SimVehicle: Couldn't find a room for attached light at location ", p.x, " ", p.y, " ", p.z);
        else
            MoveLightToRoom(light, lv->room);
    }
    for (size_t i = 0; i < seats.size(); ++i) {
        auto* soldier = seats[i].occupied ? dynamic_cast<SimHuman*>(seats[i].occupant) : nullptr;
        if (!soldier) continue;
        const HvVector3 p = GetSeatPosition(static_cast<int32_t>(i));
        if (HvSimLevel* lv = levelAt(p)) soldier->SetLevel(lv);
        else HvLog::Line("SimVehicle: Couldn't find a room for passenger at location ", p.x, " ", p.y, " ", p.z);
    }
}

// ---------------------------------------------------------------- weapons

void SimVehicle::OnWeaponAdded(int8_t slot, uint16_t kind, uint16_t catalogueId)
{
    // The kind codes tested below are the ones Load puts into the message: 65 for a firearm, 66
    // for a thrown item. Another code adds nothing to the equipment.
    constexpr uint16_t kRounds = 100;
    if (kind == 65) equipment.AddFirearmById(slot, catalogueId, kRounds);
    else if (kind == 66) equipment.AddThrownItemById(slot, catalogueId, kRounds);
    // The effect node is found by slot number, so slot 2 uses WeaponFX2. A model without that node
    // gives a weapon that has no flash.
    const int32_t node = model.Find("WeaponFX" + std::to_string(static_cast<int32_t>(slot)));
    if (node >= 0) weaponEffects.push_back(WeaponEffectPoint{slot, node, {}, model.Node(node).rotation});
}

// Keeps weaponIndex and trigger_ in step: an index out of range or an empty slot gives -1 and no
// trigger. Only currentState is changed, so UpdateWeapons can still see the switch by comparing
// with referenceState.
void SimVehicle::SelectWeapon(int32_t i)
{
    const InventoryItem* item = (i >= 0 && i < equipment.GetSlotCount()) ? equipment.GetItem(static_cast<int8_t>(i))
                                                                          : nullptr;
    if (!item) {
        currentState.weaponIndex = -1;
        trigger_ = Trigger::None;
        return;
    }
    currentState.weaponIndex = static_cast<int8_t>(i);
    if (equipment.IsFirearmAt(static_cast<int8_t>(i))) trigger_ = Trigger::Burst;
    else if (equipment.IsThrownItemAt(static_cast<int8_t>(i))) trigger_ = Trigger::Launch;
    else trigger_ = Trigger::None;
}

namespace {
// FLT_MAX marks a vehicle that has not been destroyed. After destruction the answer stays true for
// kPostDestructionFiring.
bool WithinFiringTime(const SimVehicleState& s)
{
    return s.destroyedTime == FLT_MAX || SimVehicle::Now() - s.destroyedTime <= SimVehicle::kPostDestructionFiring;
}
// Accepts null, so the result of SelectedFirearm can be passed on without a test.
const GunFireMode* ModeOf(const FirearmItem* f)
{
    return f ? f->GetFireMode(f->GetCurrentFireMode()) : nullptr;
}
} // namespace

// The range is tested before the index is cut to a signed byte; otherwise 256 would turn into slot
// 0 and answer for the wrong weapon.
bool SimVehicle::CanFireCountedWeapon(int32_t i)
{
    if (i < 0 || i > 127 || !equipment.IsThrownItemAt(static_cast<int8_t>(i))) return false;
    return equipment.GetThrownItemCount(static_cast<int8_t>(i)) > 0 && WithinFiringTime(currentState);
}

// A rate of 0 is refused as well, because StartBurst divides by it to get the time between shots.
bool SimVehicle::CanFireFirearm(int32_t i)
{
    if (i < 0 || i > 127 || !equipment.IsFirearmAt(static_cast<int8_t>(i))) return false;
    const FirearmItem* f = static_cast<const FirearmItem*>(equipment.GetItem(static_cast<int8_t>(i)));
    const GunFireMode* mode = ModeOf(f);
    return f->GetRounds(f->GetCurrentMagazine()) > 0 && mode && mode->rateOfFire != 0 &&
           WithinFiringTime(currentState);
}

// Counts the rounds gone from the current magazine and marks every n-th. With a capacity of 100,
// 90 left and a frequency of 5, 10 are used and 10 % 5 is 0, so the round is a tracer; so is the
// first of a full magazine.
bool SimVehicle::IsTracerRound(int32_t i)
{
    if (i < 0 || i > 127 || !equipment.IsFirearmAt(static_cast<int8_t>(i))) return false;
    const FirearmItem* f = static_cast<const FirearmItem*>(equipment.GetItem(static_cast<int8_t>(i)));
    const GunFile* gun = f->GetGun();
    const int32_t n = gun ? gun->tracerFrequency : 0;
    // Zero or less means no tracers, and the test also keeps the remainder below from dividing by
    // zero.
    if (n <= 0) return false;
    const uint16_t used = static_cast<uint16_t>(f->GetMagazineCapacity() - f->GetRounds(f->GetCurrentMagazine()));
    return used % n == 0;
}

HvVector3 SimVehicle::GetMuzzlePosition(int32_t i)
{
    if (i >= 0 && i < equipment.GetSlotCount() && turret) return turret->GetPivot();
    return Pose().Apply((localBox.min + localBox.max) * 0.5f);
}

HvVector3 SimVehicle::GetWeaponDirection(int32_t i)
{
    if (i >= 0 && i < equipment.GetSlotCount() && turret) {
        // The stored direction is brought up to date first, since the joints may have turned since
        // it was last worked out. It is in the vehicle's frame, hence the rotation that follows.
        turret->UpdateAimDirection();
        return Rotate(rotation, turret->aimDirection);
    }
    return currentState.headingDir;
}

// Goes from the effect's local point through the node and the model to the world. A slot without
// an effect node uses the middle of the vehicle's box.
HvVector3 SimVehicle::GetWeaponEffectPosition(int32_t i)
{
    for (const WeaponEffectPoint& e : weaponEffects)
        if (e.weaponIndex == i) return Pose().Apply(model.World(e.node).Apply(e.localPosition));
    return Pose().Apply((localBox.min + localBox.max) * 0.5f);
}

HvVector3 SimVehicle::GetWeaponEffectDirection(int32_t i)
{
    for (const WeaponEffectPoint& e : weaponEffects)
        if (e.weaponIndex == i)
            return Rotate(rotation * model.World(e.node).rotation, Rotate(e.localRotation, HvVector3(1, 0, 0)));
    return currentState.headingDir;
}

FirearmItem* SimVehicle::SelectedFirearm()
{
    const int8_t i = currentState.weaponIndex;
    if (i < 0 || !equipment.IsFirearmAt(i)) return nullptr;
    return static_cast<FirearmItem*>(equipment.GetItem(i));
}

// Bit 1 of weaponBits is the trigger, and its value now and one frame ago tells press, hold and
// release apart. The last burst case serves a limited burst after a quick tap: the trigger is up,
// but rounds of that pull are still to come.
void SimVehicle::UpdateWeapons()
{
    // Only the owner reacts to the switch here; on other machines ApplyReceivedState selects the
    // weapon.
    if (OwnedHere() && referenceState.weaponIndex != currentState.weaponIndex) {
        SelectWeapon(currentState.weaponIndex);
        RequestStateRefresh();
    }
    const bool now = (currentState.weaponBits & 1) != 0, before = (referenceState.weaponBits & 1) != 0;
    if (trigger_ == Trigger::Burst) {
        if (now && !before) StartBurst();
        else if (now) ContinueBurst();
        else if (before) EndBurst();
        else if (currentState.firing) ContinueBurst();
    } else if (trigger_ == Trigger::Launch) {
        // One item per press: holding the trigger does not launch another.
        if (now && !before) LaunchCountedItem();
    }
}

void SimVehicle::StartBurst()
{
    // A burst cannot begin in the frame of a weapon switch, nor while one is still running.
    if (!OwnedHere() || currentState.firing || referenceState.weaponIndex != currentState.weaponIndex) return;
    if (!CanFireFirearm(currentState.weaponIndex)) return;
    const GunFireMode* mode = ModeOf(SelectedFirearm());
    const float now = Now();
    // 60 divided by the rounds per minute is the least time between shots: 600 per minute gives
    // 0.1 s. It stops fast clicking from beating the weapon's rate.
    if (!mode || mode->rateOfFire == 0 || 60.0f / mode->rateOfFire > now - currentState.lastShotTime) return;
    currentState.firing = 1;
    // Set back by one frame, so the first FireRounds already has time to count. At 1800 rounds per
    // minute and a frame of 0.05 s, 1.5 rounds are due and one is fired at once.
    currentState.burstStartTime = now - FrameTime();
    currentState.burstRounds = 0;
    FireRounds();
    StartFiringEffects();
    HvGameMessage* m = HvGameMessage::Create(kMsgBurstStart);
    m->AddParam(HvLong::Create(objectId));
    Send(m, 2);
}

void SimVehicle::ContinueBurst()
{
    if (OwnedHere() && currentState.firing) FireRounds();
}

// Fires what fell due up to the release, then stops automatic fire. A limited burst goes on
// through ContinueBurst until its rounds are out. The firing flag is tested again because
// FireRounds may have ended the burst, and a second stop message must not follow.
void SimVehicle::EndBurst()
{
    if (!OwnedHere() || !currentState.firing) return;
    FireRounds();
    const GunFireMode* mode = ModeOf(SelectedFirearm());
    if (currentState.firing && mode && mode->fullAuto) StopBurst();
}

// Works out how many rounds are due since the burst began and fires the difference to burstRounds,
// so fractions are not lost between frames. At 600 per minute, 2 are due after 0.25 s and 3 after
// 0.35 s, whatever the frames in between. Nothing here takes rounds from the magazine; ConsumeShot
// does that.
void SimVehicle::FireRounds()
{
    FirearmItem* f = SelectedFirearm();
    const GunFireMode* mode = ModeOf(f);
    // Also covers a missing firearm, for which ModeOf gives null, so f can be used below.
    if (!mode) return;
    const float elapsed = Now() - currentState.burstStartTime;
    // Time running backwards (a restarted clock) gives no rounds, never a
    // negative count cut to 16 bits.
    const float dueF = elapsed > 0.0f ? elapsed * static_cast<float>(mode->rateOfFire) * (1.0f / 60.0f) : 0.0f;
    // Limited before the cast, because converting a float beyond the range of the 16-bit type is
    // undefined.
    uint16_t due = dueF >= 65535.0f ? uint16_t{65535} : static_cast<uint16_t>(dueF);
    // With three rounds per pull, a due count of 4 is cut to 3 and ends the burst. If those three
    // are already fired, the difference below is 0 and nothing more goes out.
    if (!mode->fullAuto && due > mode->roundsPerPull) {
        due = mode->roundsPerPull;
        StopBurst();
    }
    uint16_t n = due > currentState.burstRounds ? static_cast<uint16_t>(due - currentState.burstRounds) : uint16_t{0};
    const uint16_t left = f->GetRounds(f->GetCurrentMagazine());
    // The magazine runs dry during the burst: the last rounds are still fired. The firing test
    // avoids a second StopBurst when the limit above has already called it.
    if (n > left) {
        if (currentState.firing) StopBurst();
        n = left;
    }
    // Taken once, so the rounds of one frame all fly in the same direction.
    const HvVector3 d = GetWeaponDirection(currentState.weaponIndex);
    for (uint16_t k = 0; k < n; ++k) {
        HvGameMessage* m = HvGameMessage::Create(kMsgRound);
        m->AddParam(HvLong::Create(objectId));
        m->AddParam(HvChar::Create(currentState.weaponIndex));
        m->AddParam(HvFloat3::Create(GetMuzzlePosition(currentState.weaponIndex)));
        m->AddParam(HvFloat3::Create(d));
        Send(m, 255);
        currentState.lastShotTime = Now();
    }
    // Must grow by the rounds really sent; otherwise the next call would fire them again.
    currentState.burstRounds = static_cast<uint16_t>(currentState.burstRounds + n);
}

// The weapon index must still be that of the burst, because StopFiringEffects finds the sound and
// the flash through it.
void SimVehicle::StopBurst()
{
    currentState.firing = 0;
    StopFiringEffects();
    HvGameMessage* m = HvGameMessage::Create(kMsgBurstStop);
    m->AddParam(HvLong::Create(objectId));
    Send(m, 2);
}

void SimVehicle::LaunchCountedItem()
{
    const int8_t i = currentState.weaponIndex;
    if (!OwnedHere() || i < 0 || equipment.GetThrownItemCount(i) <= 0) return;
    // The count goes down before the message is sent, and the refresh asked for below passes on
    // the new state soon.
    equipment.SetThrownItemCount(i, equipment.GetThrownItemCount(i) - 1);
    currentState.burstStartTime = Now() - FrameTime();
    RequestStateRefresh();
    HvGameMessage* m = HvGameMessage::Create(kMsgLaunch);
    m->AddParam(HvLong::Create(objectId));
    m->AddParam(HvChar::Create(i));
    m->AddParam(HvFloat3::Create(GetMuzzlePosition(i)));
    m->AddParam(HvFloat3::Create(GetWeaponDirection(i)));
    m->AddParam(HvFloat::Create(0.0f));
    Send(m, 2);
}

// Returns the first point for the slot, or null if the model has none; the firing sound then plays
// without a flash.
const WeaponEffectPoint* SimVehicle::EffectPointOf(int32_t i) const
{
    for (const WeaponEffectPoint& e : weaponEffects)
        if (e.weaponIndex == i) return &e;
    return nullptr;
}

const char* SimVehicle::GetFireSoundName(int32_t i)
{
    const FirearmItem* f = (i >= 0 && i <= 127 && equipment.IsFirearmAt(static_cast<int8_t>(i)))
                               ? static_cast<const FirearmItem*>(equipment.GetItem(static_cast<int8_t>(i)))
                               : nullptr;
    if (!f) return "c_claymore.wav";
    const GunFireMode* mode = ModeOf(f);
    return mode ? mode->startSound.CStr() : "";
}

// Takes one round from the magazine and hands back the start sound of the current fire mode, so
// the caller can play it for that shot.
HvString SimVehicle::ConsumeShot(int32_t i)
{
    if (i < 0 || i > 127 || !equipment.IsFirearmAt(static_cast<int8_t>(i))) return HvString();
    auto* f = static_cast<FirearmItem*>(equipment.GetItem(static_cast<int8_t>(i)));
    f->ConsumeRound();
    const GunFireMode* mode = ModeOf(f);
    return mode ? HvString(mode->startSound) : HvString();
}

void SimVehicle::StartFiringEffects()
{
    FirearmItem* f = SelectedFirearm();
    if (!f) return;
    // On machines that do not own the vehicle StartBurst does nothing, so the flag is set here;
    // UpdateLighting reads it.
    if (!OwnedHere()) currentState.firing = 1;
    const GunFireMode* mode = ModeOf(f);
    const WeaponEffectPoint* point = EffectPointOf(currentState.weaponIndex);
    IVehicleSounds* sounds = IVehicleSounds::Installed();
    // The emitter carries automatic fire and bursts. A weapon with one round per pull does not use
    // it here.
    if (sounds && soundEmitter && mode && (mode->fullAuto || mode->roundsPerPull > 1)) {
        sounds->SetWave(soundEmitter, mode->startSound.CStr());
        sounds->PlayEmitter(soundEmitter, mode->fullAuto != 0);
    }
    if (point)
        if (IVehicleEffects* effects = IVehicleEffects::Installed()) {
            const GunFile* gun = f->GetGun();
            effects->StartMuzzleFlash(this, point->node, gun ? gun->muzzleFlashScale : 1.0f, point->localPosition,
                                      point->localRotation);
        }
}

void SimVehicle::StopFiringEffects()
{
    // Mirrors StartFiringEffects: the owner's flag has already been cleared by StopBurst.
    if (!OwnedHere()) currentState.firing = 0;
    FirearmItem* f = SelectedFirearm();
    const GunFireMode* mode = ModeOf(f);
    IVehicleSounds* sounds = IVehicleSounds::Installed();
    // Only automatic fire is cut off and given a tail; the sound of a limited burst is left to
    // play to its end.
    if (sounds && soundEmitter && mode && mode->fullAuto) {
        // The tail plays where the emitter is: at the aim point.
        if (sounds->IsEmitterPlaying(soundEmitter) && mode->endSound.Length() > 0)
            sounds->PlayAtAfter(mode->endSound.CStr(), aimPoint, GetRoomId(), 0.0f);
        sounds->StopEmitter(soundEmitter);
    }
    if (const WeaponEffectPoint* point = EffectPointOf(currentState.weaponIndex))
        if (IVehicleEffects* effects = IVehicleEffects::Installed()) effects->StopMuzzleFlash(this, point->node);
}

// ---------------------------------------------------------------- frame

void SimVehicle::RequestStateRefresh() { HvGameObject::nextUpdateTime = Now(); }

void SimVehicle::Run()
{
    if (!firstRunDone) {
        FirstRunHook();
        firstRunDone = 1;
    }
    // Has to come before the passengers are moved, which needs the occupants' pointers.
    if (seatsNeedResolve) ResolveSeatOccupants();
    if (IsIntact()) UpdateWeapons();
    FrameHook();
    UpdateFrame();
    UpdatePassengers();
    UpdateAnimation();
    // The squared length is compared, so the limit of 0.01 means a speed of 0.1.
    if (currentState.velocity.LengthSquared() < 0.01f) stationaryTime += FrameTime();
    else stationaryTime = 0.0f;
    // Must be the last step. Copied earlier, the trigger and weapon changes of this frame would
    // vanish before UpdateWeapons and UpdateLighting could compare them.
    referenceState.CopyFrom(currentState);
}

void SimVehicle::UpdateFrame()
{
    const float dt = FrameTime();
    const bool intact = IsIntact();
    if (turret) {
        // Bit 2 tells the turret to follow its target and bit 4 to go back to rest; if both are
        // set, following wins.
        if (!(currentState.weaponBits & 2) && (currentState.weaponBits & 4)) {
            turret->ReturnToRest(intact, dt);
            // Only the owner clears the request once the turret is at rest. Other machines get
            // weaponBits with the next received state.
            if (OwnedHere() && turret->onTarget) currentState.weaponBits &= static_cast<uint8_t>(~4u);
        }
        if (currentState.weaponBits & 2) {
            // Away from the owner the target is the aim point that came with the received state.
            if (!OwnedHere()) turret->target = currentState.aimPoint;
            turret->Update(intact, dt);
        }
    }
    // Worked out after the turret has moved, because the view room and the sound position below
    // depend on it. Without a turret it lies the box's height above the vehicle's position.
    if (turret) aimPoint = Pose().Apply(turret->GetPivot());
    else aimPoint = Pose().Apply(HvVector3(0, 0, localBox.max.z - localBox.min.z));
    viewRoom = RoomOfPoint(aimPoint, 2.0f);
    weaponRoom = currentState.weaponIndex == -1 ? room
                                                : RoomOfPoint(GetMuzzlePosition(currentState.weaponIndex), 2.0f);
    if (soundEmitter)
        if (IVehicleSounds* sounds = IVehicleSounds::Installed()) sounds->SetPosition(soundEmitter, aimPoint, GetRoomId());
}

// One switch for all vehicles, off until something sets it.
bool SimVehicle::shadowsOn = false;

void SimVehicle::UpdateLighting()
{
    IVehicleEffects* effects = IVehicleEffects::Installed();
    const bool visible = IsModelVisible();
    const float now = Now();
    HvVector3 point = currentState.position;
    point.z += (localBox.max.z - localBox.min.z) * 0.5f;
    // The flash node is passed on only while firing; otherwise the query gets -1.
    const WeaponEffectPoint* flash = currentState.firing ? EffectPointOf(currentState.weaponIndex) : nullptr;
    bool fresh = false;
    // A visible vehicle asks for fresh light ten times a second, an unseen one once a second.
    if (now - lastLightQuery >= (visible ? 0.1f : 1.0f)) {
        lastLightQuery = now;
        fresh = true;
    }
    if (visible || fresh || currentState.firing != referenceState.firing || now - lastLightUpdate >= 1.0f) {
        lastLightUpdate = now;
        // The model's own lights do not light it: hidden while it is asked.
        hiddenLights_.clear();
        // Only lights found visible are hidden and remembered, so one that was already off is not
        // switched on afterwards. Entries of -1 are skipped by the range test.
        for (int32_t l : lights) {
            HvNode* drawn = l >= 0 && l < model.Count() ? model.Node(l).drawn : nullptr;
            if (drawn && !drawn->IsHidden()) {
                drawn->SetHidden(true);
                hiddenLights_.push_back(drawn);
            }
        }
        if (effects)
            lightFactor = effects->QueryLight(this, visible, currentState.firing != 0, flash ? flash->node : -1, point,
                                              2, fresh, &lightState, lightFactor);
        for (HvNode* drawn : hiddenLights_) drawn->SetHidden(false);
    }
    if (shadowsOn && visible && effects) {
        // From the shape box's centre, turned with the vehicle, the box's
        // length and width.
        HvVector3 centre = (localBox.min + localBox.max) * 0.5f;
        rotation.RotateVector(centre, centre);
        effects->DrawVehicleShadow(this, currentState.position + centre, rotation, localBox.max.x - localBox.min.x,
                                   localBox.max.y - localBox.min.y, room ? room->RenderRoom() : nullptr);
    }
}

// ---------------------------------------------------------------- world queries

void SimVehicle::UpdateWorldData()
{
    // Without a drawn shape the world takes the vehicle's own pose.
    if (!bounds) {
        worldCentre = currentState.position;
        worldRotation = rotation;
        positionDirty = transformDirty = 0;
    }
    if (room && detached == 0) RelinkToVoxels();
}

// Tests the ray against the box of each node but the root and returns the nearest node hit; 0
// means none, with a distance of 1e30. The direction should have unit length, or the distances are
// not world lengths.
int32_t SimVehicle::PartAlongRay(const HvVector3& origin, const HvVector3& direction, float* distance) const
{
    int32_t best = 0;
    float bestT = 1e30f;
    const VehicleTransform pose = Pose();
    // For a unit quaternion, changing the sign of x, y and z gives the inverse rotation.
    const HvQuaternion inverse(-pose.rotation.x, -pose.rotation.y, -pose.rotation.z, pose.rotation.w);
    for (int32_t i = 1; i < model.Count(); ++i) {
        const VehicleModelNode& n = model.Node(i);
        if (!(n.box.min.x <= n.box.max.x)) continue;
        // Into the node's own frame: the pose's, then the node's world transform.
        const VehicleTransform t = model.World(i);
        // The vehicle's rotation is undone first, then the node's, the reverse of the way a point
        // goes out to the world.
        const HvQuaternion q = HvQuaternion(-t.rotation.x, -t.rotation.y, -t.rotation.z, t.rotation.w) * inverse;
        HvVector3 o, d;
        q.RotateVector(o, origin - pose.Apply(t.position));
        q.RotateVector(d, direction);
        const float s = t.scale != 0.0f ? 1.0f / t.scale : 1.0f;
        // Only the origin is scaled. The direction keeps its length, so distances come out in node
        // units: with a scale of 2, a hit at 3 is 6 in the world.
        o = o * s;
        const float om[3] = {o.x, o.y, o.z}, dm[3] = {d.x, d.y, d.z};
        const float lo[3] = {n.box.min.x, n.box.min.y, n.box.min.z};
        const float hi[3] = {n.box.max.x, n.box.max.y, n.box.max.z};
        // Starting at 0 leaves out boxes behind the origin, and an origin inside a box gives a
        // distance of 0.
        float t0 = 0.0f, t1 = 1e30f;
        bool miss = false;
        for (int k = 0; k < 3 && !miss; ++k) {
            // A ray parallel to these two faces cannot be divided by its direction; it misses if
            // it starts outside them, and otherwise they set no limit.
            if (std::fabs(dm[k]) < 1e-9f) {
                miss = om[k] < lo[k] || om[k] > hi[k];
                continue;
            }
            // Entry and exit distance for one pair of faces, swapped when the ray runs backwards
            // along the axis. The box is hit if the latest entry is not after the earliest exit: 2
            // to 5 and 4 to 7 leave 4 to 5, a hit at 4.
            float a = (lo[k] - om[k]) / dm[k], b = (hi[k] - om[k]) / dm[k];
            if (a > b) std::swap(a, b);
            t0 = std::max(t0, a), t1 = std::min(t1, b);
            miss = t0 > t1;
        }
        // Distances in the node's scaled frame: back to world lengths.
        if (!miss && t0 * t.scale < bestT) bestT = t0 * t.scale, best = i;
    }
    if (distance) *distance = bestT;
    return best;
}

bool SimVehicle::IntersectRay(const HvRay& ray, const HvVector3& origin, HvVector3& localHit, HvVector3& hit,
                              float& distance, HvVector3& localNormal, HvVector3& normal, float limit,
                              const HvModelPolygon*& polygon, uint8_t& hitKind, uint32_t& hitCode, uint32_t flags,
                              uint32_t excludeMask)
{
    // The vehicle may have moved since UpdateWorldData last ran, and the base class test needs the
    // present pose.
    if (!bounds) {
        worldCentre = currentState.position;
        worldRotation = rotation;
    }
    float partDistance = 0.0f;
    const int32_t part = PartAlongRay(origin, ray.direction, &partDistance);
    if (!HvSimController::IntersectRay(ray, origin, localHit, hit, distance, localNormal, normal, limit, polygon,
                                       hitKind, hitCode, flags, excludeMask)) {
        // Running gear below or beside the shape box is still the vehicle.
        if (part == 0) return false;
        hitCode = 0;
        distance = partDistance;
        hit = localHit = origin + ray.direction * partDistance;
        // PartAlongRay reports no face, so the normal simply points back along the ray.
        normal = localNormal = ray.direction * -1.0f;
        polygon = nullptr;
        hitKind = 0;
    } else if (part != 0 && partDistance < distance) {
        // A part that stands out of the shape box is met first.
        distance = partDistance;
        hit = localHit = origin + ray.direction * partDistance;
    }
    // The part goes into the hit code, where 0 stands for the body.
    EncodeHitPart(static_cast<uint8_t>(part & 255), &hitCode);
    return true;
}

// Follows a line from a point above the vehicle's position to the given point and returns the room
// beyond the portal it crosses. A gun that reaches through a doorway is thus placed in the next
// room while the vehicle remains in its own.
HvSimRoom* SimVehicle::RoomOfPoint(const HvVector3& point, float lift)
{
    const HvVector3 start = currentState.position + HvVector3(0, 0, lift);
    const HvVector3 d = point - start;
    // Without a room there is nothing to search, and a line without length cannot be made into a
    // direction.
    if (!room || (std::fabs(d.x) <= 1e-6f && std::fabs(d.y) <= 1e-6f && std::fabs(d.z) <= 1e-6f)) return room;
    const float length = std::sqrt(d.LengthSquared());
    HvSimPortal* portal = nullptr;
    if (!room->FindCrossedPortal(HvRay(start, d * (1.0f / length)), length, portal) || !portal) return room;
    HvSimRoom* other = portal->OtherRoom(room);
    return other ? other : room;
}

void SimVehicle::FollowTransition(const HvVector3& from, const HvVector3& to)
{
    if (!level) return;
    HvSimLevel* across = level->LevelAcrossTransitionAt(from, to);
    if (across && across != level) {
        level = across;
        // SetRoom is skipped for another level of the same room.
        if (across->room && across->room != room) SetRoom(across->room);
    }
}

void SimVehicle::UpdateSpeed()
{
    SimVehicleState& s = currentState;
    const float dt = FrameTime();
    const float accel = vehicleFile ? vehicleFile->acceleration : 0.0f;
    const float decel = vehicleFile ? vehicleFile->deacceleration : 0.0f;
    const float cur = s.speed, goal = s.targetSpeed;
    float delta = 0.0f, sign = 0.0f;
    // Gaining speed uses the file's acceleration, losing it the deceleration.
    const float rate = goal > cur ? accel : decel;
    // Bit 1 drives forwards and wins over bit 2, which drives backwards at half the rate. The
    // speed itself has no sign; the direction comes from these bits.
    if (s.driveBits & 1) sign = 1.0f, delta = rate * dt;
    else if (s.driveBits & 2) sign = -1.0f, delta = rate * dt * 0.5f;
    float next = cur;
    // The limits stop the speed at the target: from 5 towards 10 with a rate of 4 and 0.5 s it
    // becomes 7, and from 9 it becomes 10, not 11.
    if (goal > cur) next = std::min(cur + delta, goal);
    else if (goal < cur) next = std::max(cur - delta, goal);
    s.velocity = forward * (sign * next);
    s.acceleration = forward * (sign * accel);
    s.speed = next;
}

// Keeps the last 16 arrival times and takes the mean of the 15 gaps between them: if the oldest is
// 1.5 s back, the interval is 0.1 s. One late message therefore changes the blending only a
// little.
void SimVehicle::RecordStateArrival(float now)
{
    for (int i = 15; i > 0; --i) updateTimes[i] = updateTimes[i - 1];
    updateTimes[0] = now;
    updateInterval = (now - updateTimes[15]) * (1.0f / 15.0f);
    velocityCleared = 0;
    nextUpdateTime = now + updateInterval;
}

void SimVehicle::OnStateMessage(HvGameMessage* message)
{
    const bool owned = OwnedHere();
    const bool server = g_serverTest && g_serverTest();
    // Comes first because both the plausibility test and the blending use the new interval.
    RecordStateArrival(Now());
    if (!server) {
        // Outside the server, a state sent to the owner is a correction and is taken over at once.
        // Other machines blend, unless the vehicle has drifted too far to be led back smoothly.
        bool snap = owned;
        receivedState.Decode(message);
        if (!owned && receivedState.position.DistanceSquared(currentState.position) > kSnapDistanceSquared)
            snap = true;
        ApplyReceivedState(snap);
        return;
    }
    // Tested before decoding, so a refused message leaves receivedState as it was. In both cases a
    // refresh follows, and after a refusal the update flag is set as well.
    if (currentState.IsPlausibleUpdate(message, updateInterval)) {
        receivedState.Decode(message);
        ApplyReceivedState(false);
        RequestStateRefresh();
    } else {
        SetUpdateFlag(1);
        RequestStateRefresh();
    }
}

void SimVehicle::ApplyReceivedState(bool snap)
{
    SimVehicleState& c = currentState;
    const SimVehicleState& r = receivedState;
    const float t = updateInterval;
    if (t <= 0.0f) c.turnRate = 0.0f;
    // A wreck, or a vehicle that needs a driver and has none, loses its motion before the received
    // state is applied.
    if (!IsIntact() || (NeedsDriver() && !driver)) {
        c.velocity = HvVector3{};
        c.speed = 0.0f;
        c.acceleration = HvVector3{};
    }
    if (snap || t <= 0.0f) {
        c.position = r.position;
        c.velocity = r.velocity;
        // The reference moves too, so the jump is not taken for movement between two frames.
        referenceState.position = r.position;
        // The search point is raised by 2, so a position at floor height still finds its level. If
        // none is found, level and rooms stay as they were.
        if (HvSimLevel* lv = FindLevel(r.position + HvVector3(0, 0, 2.0f))) {
            level = lv;
            if (lv->room) SetRoom(lv->room);
            viewRoom = weaponRoom = room;
        }
    } else if (IsIntact()) {
        float dh = r.heading - c.heading;
        // Takes the short way round: from -3.0 to 3.0 the difference of 6.0 becomes about -0.28.
        // One correction is enough as long as both headings lie between -kPi and kPi.
        if (std::fabs(dh) > kPi) dh += dh > 0.0f ? -2.0f * kPi : 2.0f * kPi;
        c.turnRate = dh / t;
        const HvVector3 predicted = r.position + r.velocity * t + r.acceleration * (t * t);
        // Aims at where the sender should be one interval later. With a received position of 10,
        // velocity 4, no acceleration and 0.5 s, that is 12; a vehicle at 11 gets velocity 2 and
        // closes the gap without a jump.
        c.velocity = (predicted - c.position) * (1.0f / t);
    }
    c.desiredHeadingDir = r.desiredHeadingDir;
    c.driveBits = r.driveBits;
    c.weaponBits = r.weaponBits;
    c.desiredHeading = r.desiredHeading;
    c.weaponIndex = r.weaponIndex;
    c.aimPoint = r.aimPoint;
    // Other machines need this to rebuild trigger_, because UpdateWeapons reacts to a switch only
    // at the owner.
    if (c.weaponIndex != referenceState.weaponIndex) SelectWeapon(c.weaponIndex);
}

// ---------------------------------------------------------------- save stream

namespace {
void WriteV(std::ostream& out, const HvVector3& v) { WriteLE(out, v.x), WriteLE(out, v.y), WriteLE(out, v.z); }
bool ReadV(std::istream& in, HvVector3& v) { return ReadLE(in, v.x) && ReadLE(in, v.y) && ReadLE(in, v.z); }
bool Finite(const HvVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

// The order of the fields is the format, and Read must follow it step by step. Neither the turret
// nor the number of seats is marked in the stream: both follow from the model, so a changed model
// shifts all that comes after.
void SimVehicle::Write(std::ostream& out) const
{
    OrlSimController::Write(out);
    WriteLE(out, static_cast<uint32_t>(placementValue));
    WriteLE(out, statusFlagA);
    WriteLE(out, statusFlagB);
    HvString fileNameValue(vehicleFile ? vehicleFile->GetFileName().CStr() : "");
    HvString::Write(out, fileNameValue);
    WriteLE(out, hitPoints);
    WriteLE(out, damageResistance);
    equipment.Write(out);
    WriteLE(out, static_cast<uint32_t>(lights.size()));
    // Lights are stored by node name, so they survive a renumbering of the model's nodes.
    for (int32_t l : lights) HvString::Write(out, HvString(l >= 0 ? model.Node(l).name.c_str() : ""));
    if (turret) turret->Write(out);
    WriteLE(out, turretSaveFlag);
    WriteV(out, turretSavePoint);
    WriteV(out, forward);
    currentState.Write(out);
    referenceState.Write(out);
    WriteV(out, currentState.position);
    WriteLE(out, rotation.x), WriteLE(out, rotation.y), WriteLE(out, rotation.z), WriteLE(out, rotation.w);
    WriteLE(out, animPlaying);
    if (animPlaying) {
        HvString::Write(out, animName);
        WriteLE(out, animStartTime);
    }
    for (const VehicleSeat& seat : seats) {
        WriteLE(out, seat.occupied);
        if (seat.occupied) WriteLE(out, seat.occupantId);
    }
    WriteModelState(out);
    WriteOwn(out);
}

void SimVehicle::Read(std::istream& in)
{
    // Logs the reason with the vehicle's name and sets the failbit, which is how the caller learns
    // of it, since Read returns nothing.
    auto fail = [&](const std::string& why) {
        LogLine("SimVehicle: " + std::string(name.CStr()) + ": " + why + "\n");
        in.setstate(std::ios::failbit);
    };
    OrlSimController::Read(in);
    uint32_t placement = 0;
    uint8_t flagA = 0, flagB = 0;
    HvString fileNameValue;
    float hp = 0.0f, resistance = 0.0f;
    // Read into locals first, so a stream that ends here leaves these members unchanged.
    if (!in || !ReadLE(in, placement) || !ReadLE(in, flagA) || !ReadLE(in, flagB) || !HvString::Read(in, fileNameValue) ||
        !ReadLE(in, hp) || !ReadLE(in, resistance))
        return fail("short save stream");
    vehicleFile = FindVehicleFile(fileNameValue);
    if (!vehicleFile) return fail(std::string("unknown vehicle file ") + fileNameValue.CStr());
    placementValue = static_cast<int32_t>(placement);
    statusFlagA = flagA, statusFlagB = flagB, hitPoints = hp, damageResistance = resistance;
    // Has to be filled before InitModels, which selects a weapon, and before the effect points are
    // built from its slots.
    equipment.Read(in);
    if (!in) return fail("short save stream");
    // The points hold node numbers of the old model and are built again below; left in place, they
    // would be found first.
    weaponEffects.clear();
    if (!InitModels()) return fail("Could not load my models");
    // The models' set-up puts the kind's hit points in place; the saved ones win.
    hitPoints = hp, damageResistance = resistance;
    uint32_t lightCount = 0;
    // There cannot be more lights than nodes, so a damaged count is caught before the loop runs.
    if (!ReadLE(in, lightCount) || lightCount > static_cast<uint32_t>(model.Count()))
        return fail("bad light count");
    lights.clear();
    for (uint32_t i = 0; i < lightCount; ++i) {
        HvString lightName;
        if (!HvString::Read(in, lightName)) return fail("short save stream");
        lights.push_back(model.Find(lightName.CStr())); // -1 for a node the model lacks
    }
    // OnWeaponAdded is not called for weapons from a stream, so the effect points are made here
    // for the filled slots.
    for (int32_t i = 0; i < equipment.GetSlotCount(); ++i) {
        if (!equipment.GetItem(static_cast<int8_t>(i))) continue;
        const int32_t node = model.Find("WeaponFX" + std::to_string(i));
        if (node >= 0)
            weaponEffects.push_back(WeaponEffectPoint{static_cast<int8_t>(i), node, {}, model.Node(node).rotation});
    }
    if (turret && !turret->Read(in)) return fail("short save stream");
    if (!ReadLE(in, turretSaveFlag) || !ReadV(in, turretSavePoint) || !ReadV(in, forward))
        return fail("short save stream");
    currentState.Read(in);
    referenceState.Read(in);
    HvVector3 p;
    HvQuaternion q;
    if (!in || !ReadV(in, p) || !ReadLE(in, q.x) || !ReadLE(in, q.y) || !ReadLE(in, q.z) || !ReadLE(in, q.w))
        return fail("short save stream");
    // Infinite or undefined coordinates are refused before they reach the room search.
    if (!Finite(p) || !Finite(currentState.position)) return fail("position out of range");
    if (HvSimScene* scene = HvSimScene::Get()) {
        // Searched one unit up, so that a vehicle standing exactly on a floor is found in its
        // room.
        HvSimRoom* r = scene->FindRoomAtPoint(currentState.position + HvVector3(0, 0, 1.0f));
        if (!r) return fail("Could not find my room for location " + Describe(currentState.position));
        SetRoom(r);
        viewRoom = weaponRoom = r;
        level = r->FindFloorLevel(currentState.position + HvVector3(0, 0, 1.0f));
        if (!level)
            return fail(std::string("Could not find a level in room ") + r->GetName().CStr() + " at point " +
                        Describe(currentState.position));
    }
    rotation = q;
    // The received state is not in the stream; it starts as a copy, so there is nothing to blend
    // towards.
    receivedState.CopyFrom(currentState);
    // InitModels has selected slot 0. This goes back to the saved weapon and sets trigger_, which
    // is not saved.
    SelectWeapon(currentState.weaponIndex);
    SendTagMessages();
    if (!ReadLE(in, animPlaying)) return fail("short save stream");
    if (animPlaying) {
        if (!HvString::Read(in, animName)) return fail("short save stream");
        // A copy is passed, and name and flag are set again afterwards, so the result does not
        // depend on what PlayAnimation does to those members.
        const HvString playing = animName;
        PlayAnimation(playing); // restarted by name; the saved start time wins
        animPlaying = 1;
        animName = playing;
        if (!ReadLE(in, animStartTime)) return fail("short save stream");
    }
    for (VehicleSeat& seat : seats) {
        if (!ReadLE(in, seat.occupied)) return fail("short save stream");
        if (seat.occupied) {
            if (!ReadLE(in, seat.occupantId)) return fail("short save stream");
            // Only the id is known here; the next Run turns it into a pointer through
            // ResolveSeatOccupants.
            seatsNeedResolve = 1;
        }
    }
    // The model goes back into the scene before its state is read.
    RegisterWithScene();
    if (!ReadModelState(in)) return fail("short save stream");
    // Comes last, as in Write, so it can rely on the model, the room and the seats being in place.
    if (!ReadOwn(in)) return fail("short save stream");
    UpdateWorldData();
}
