// The stationary gun's object: creation, models, manning, messages and the
// save stream. Aim, heat and firing are in SimGunAim.cpp.
#include "sim/props/SimGun.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "data/GunFile.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvLog.h"
#include "foundation/HvRay.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvTypedValue.h"
#include "scene/nodes/HvNode.h"
#include "sim/HvGameObjectMessageHandler.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/PropertyText.h"
#include "sim/human/SimHuman.h"
#include "sim/props/SimGunKit.h"
#include "sim/state/StateRecordIO.h"
#include "world/HvFloorTriangle.h"
#include "world/HvModelFileLoaders.h"
#include "world/HvPolygonModel.h"
#include "world/HvRayHit.h"
#include "world/HvSimLevel.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

const HvString kCollision2dKey("collision2d=");

// A function-local static is built on first use, so a source can be installed or read during
// start-up without depending on the order in which globals are initialised.
SimGun::ModelSource& Source()
{
    static SimGun::ModelSource source = VehicleModel::LoadFile;
    return source;
}

SimGun::GunFileSource& FileSource()
{
    static SimGun::GunFileSource source;
    return source;
}

GunFile* FindGunFile(int32_t index, const HvString* name)
{
    // An installed source replaces the data manager completely: when it returns null, the tables
    // are not tried. In the tables a name takes precedence over the index, which is why Read can
    // pass -1 along with a name.
    if (FileSource()) return FileSource()(index, name);
    OrlDataMgr* data = OrlDataMgr::Existing();
    if (!data) return nullptr;
    return name ? data->GetGun(*name) : data->GetGun(index);
}

bool Finite(const HvVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The angle in [0, π] between two directions; 0 for one of no length.
float AngleBetween(const HvVector3& a, const HvVector3& b)
{
    const float l = std::sqrt(a.LengthSquared() * b.LengthSquared());
    // Written as a negated test so that a NaN length also lands here. The 0 it returns passes both
    // manning limits, so a human standing exactly on rootPosition is not refused for his angle.
    if (!(l > 0.0f)) return 0.0f;
    float c = a.Dot(b) / l;
    // Rounding can push the cosine of parallel vectors just past 1, where acos gives NaN and every
    // later comparison with a limit would fail.
    c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
    return std::acos(c);
}

} // namespace

void SimGun::SetModelSource(ModelSource source)
{
    if (source) Source() = std::move(source);
    else Source() = VehicleModel::LoadFile;
}

void SimGun::SetGunFileSource(GunFileSource source) { FileSource() = std::move(source); }

HvObject* SimGun::Create() { return new SimGun(); }

SimGun::SimGun(const HvString& gunName) : OrlSimController(gunName)
{
    std::fill(std::begin(arrivalTimes), std::end(arrivalTimes), 0.0f);
}

SimGun::~SimGun() = default;

// ---------------------------------------------------------------- creation and models

void SimGun::InitFromMessage(HvGameMessage* message)
{
    using namespace StateParam;
    // Parameters by index: 0 the name, 1 the gun index, 2 the root position, 3 the mount
    // direction, 4 the level id. A mismatch leaves the gun as constructed.
    if (!message || !StateParamsMatch(message, "SimGun", {17, kUShort, kFloat3, kFloat3, kUShort}, 0)) return;
    name = HvString(message->GetParam(0)->AsStr());
    const uint16_t gunIndex = message->GetParam(1)->AsUShort();
    const float* p = message->GetParam(2)->AsFloat3();
    const float* d = message->GetParam(3)->AsFloat3();
    rootPosition = HvVector3(p[0], p[1], p[2]);
    mountDirection = HvVector3(d[0], d[1], d[2]);
    const float ml = mountDirection.LengthSquared();
    // A direction of no length falls back to +X, the same axis rootRotation is measured from
    // below, so such a gun stands unrotated. The rest of the class relies on a usable direction
    // here.
    mountDirection = ml > 0.0f ? mountDirection * (1.0f / std::sqrt(ml)) : HvVector3(1.0f, 0.0f, 0.0f);

    gunFile = FindGunFile(gunIndex, nullptr);
    weapon.SetById(gunIndex);
    weapon.SetMagazineCount(100);

    HvSimScene* scene = HvSimScene::Get();
    levelId = message->GetParam(4)->AsUShort();
    level = scene ? scene->FindLevelById(levelId) : nullptr;
    // Failing here skips everything below, so this function neither places the gun in the voxels
    // nor looks for its manning position.
    if (!gunFile || !InitializeModels(level ? level->room : nullptr)) {
        gun::Log("SimGun: Could not initialize models for gun index " + std::to_string(gunIndex) + "\n");
        return;
    }
    rootRotation = HvQuaternionFromTwoVectors(HvVector3(1.0f, 0.0f, 0.0f), mountDirection);
    // The order matters: the root pose must stand before the gun node is updated, and
    // FindBarrelPortal comes after both because it measures from the gun node's world position to
    // muzzlePosition.
    PlaceRoot();
    FindManningPosition();
    ComputeMountHeading();
    UpdateGunNode();
    FindBarrelPortal();
    // All three records start out equal, so nothing compares the first aim against an unset one.
    CopyState(secondState, currentState);
    CopyState(receivedState, currentState);
}

void SimGun::PlaceRoot()
{
    // Writes the world pose directly from the root pose and clears the dirty marks, so no pending
    // update replaces it. Relinking comes last because it has to use the new pose. Creation and
    // Read both place the gun through here.
    worldCentre = rootPosition;
    worldRotation = rootRotation;
    positionDirty = transformDirty = 0;
    RelinkToVoxels();
}

bool SimGun::InitializeModels(HvSimRoom* gunRoom)
{
    // Cleared first and set only at the end, so a failed load leaves modelsReady at 0. The fresh
    // VehicleModel drops the nodes of an earlier load, whose indices gunNode and brassNode would
    // otherwise still name.
    modelsReady = 0;
    model = VehicleModel();
    if (!gunFile || !Source() || !Source()(gunFile->modelFileName, model)) {
        gun::Log(std::string("SimGun: Couldn't load gun ") + (gunFile ? gunFile->modelFileName.CStr() : "") + "\n");
        return false;
    }
    gunNode = model.Find("<gun>");
    if (gunNode < 0) gunNode = 0; // a model without a moving part turns nothing
    const int32_t muzzle = model.FindUnder("MuzzleFlashPoint", gunNode);
    if (muzzle >= 0) {
        // Helper points are kept relative to the gun node, not to the root, so they follow the
        // barrel as it traverses and elevates.
        const VehicleTransform t = model.Relative(muzzle, gunNode);
        muzzlePoint = t.position;
        muzzleRotation = t.rotation;
    } else {
        gun::Log("SimGun: Gun node " + std::string(name.CStr()) + " has no muzzle flash helper point.\n");
        muzzlePoint = HvVector3();
    }
    const int32_t camera = model.FindUnder("CameraPoint", gunNode);
    if (camera >= 0) {
        cameraOffset = model.Relative(camera, gunNode).position;
    } else {
        gun::Log("SimGun: Gun node " + std::string(name.CStr()) + " has no camera offset helper point.\n");
        cameraOffset = kDefaultCameraOffset;
    }
    brassNode = model.FindUnder("BrassEjectionPoint", gunNode);
    SetRoom(gunRoom);
    viewRoom = cameraRoom = muzzleRoom = room;
    BuildCollisionShapes();
    modelsReady = 1;
    return true;
}

void SimGun::BuildCollisionShapes()
{
    HvBoundingBox box;
    for (int32_t i = 0; i < model.Count(); ++i) {
        const VehicleModelNode& n = model.Node(i);
        // A node without geometry has an empty box, with min above max, and must not stretch the
        // total. The negated form skips NaN bounds as well.
        if (!(n.box.min.x <= n.box.max.x)) continue;
        // Boxes are gathered in the frame of node 0, so that node itself needs no transform.
        const VehicleTransform t = i == 0 ? VehicleTransform{} : model.Relative(i, 0);
        box.AddPoint(t.Apply(n.box.min));
        box.AddPoint(t.Apply(n.box.max));
    }
    localBox = box;
    // The 2-D kind is the model's "collision2d=" word, none without the key.
    // A box blocks by the model box; any other kind by an upright cylinder
    // around it.
    collisionKind = kShapeNone;
    collisionRadius = collisionHeight = 0.0f;
    HvString line;
    if (const HvNode* root = model.DrawnRoot();
        root && FindPropertyLine(kCollision2dKey, root->propertyText, line, 0))
        collisionKind = int32_t(ParseCollisionShape(PropertyValue(int32_t(kCollision2dKey.Length()), line)));
    if (collisionKind != kShapeNone && box.min.x <= box.max.x && collisionKind != kShapeBox) {
        // For a model box of 1.2 by 0.5 by 0.9 the cylinder is 0.9 high with a radius of 0.6, half
        // the longer horizontal side. For the box kind, or no kind, both stay 0.
        collisionHeight = box.max.z - box.min.z;
        collisionRadius = 0.5f * std::max(box.max.x - box.min.x, box.max.y - box.min.y);
    }
    // No polygon model of the gun is built, so bullets and blasts find it by
    // its model box.
    movementMode = box.min.x <= box.max.x ? kShapeBox : kShapeNone;
}

void SimGun::FindBarrelPortal()
{
    portalFlag = 0;
    roomBeyond = nullptr;
    const HvVector3 pivot = GunNodeWorld().position;
    HvVector3 d = muzzlePosition - pivot;
    // A muzzle lying on the pivot gives no direction to trace, and dividing by its length would
    // yield NaN. Returning here leaves portalFlag at 0, which marks portalPlane and pivotSide as
    // meaningless.
    if (!room || !(std::fabs(d.x) > 1e-6f || std::fabs(d.y) > 1e-6f || std::fabs(d.z) > 1e-6f)) return;
    const float length = std::sqrt(d.LengthSquared());
    d = d * (1.0f / length);
    HvSimPortal* portal = nullptr;
    if (!room->FindCrossedPortal(HvRay(pivot, d), length, portal) || !portal) return;
    portalFlag = 1;
    roomBeyond = portal->OtherRoom(room);
    portalPlane = portal->plane;
    // The sign tells on which side of the portal the pivot lies, so a muzzle position can later be
    // compared with it to see whether the barrel reaches through.
    pivotSide = portalPlane.SignedDistance(pivot);
}

// ---------------------------------------------------------------- manning

bool SimGun::IsWithinManningZone(OrlSimController& human)
{
    // A manned gun refuses everyone, its own operator included.
    if (operatorId != -1) return false;
    const HvVector3 g = rootPosition;
    const HvVector3 h = *human.GetWorldPosition();
    const HvVector3 d = h - g;
    // The limit is 1.5 units, squared. With the mount facing (1, 0, 0), a human at offset (-1,
    // 0.5, 0) gives 1.25 and about 27 degrees from straight behind, so he passes; at (0.5, 0, 0)
    // he is near enough but 180 degrees off, in front of the gun.
    if (d.LengthSquared() > kManningDistanceSquared) return false;
    const HvVector3 back = mountDirection * -1.0f;
    return AngleBetween(d, back) <= kRearAngleLimit;
}

bool SimGun::CanBeMannedBy(OrlSimController& human)
{
    if (!IsWithinManningZone(human)) return false;
    const HvVector3 towardsGun = rootPosition - *human.GetWorldPosition();
    // Being in the zone is not enough: the human must also look within 45 degrees of the direction
    // to the gun's root.
    return AngleBetween(*human.GetViewPosition(), towardsGun) <= kFacingAngleLimit;
}

void SimGun::FindManningPosition()
{
    // Stands the operator 0.95 behind the root, against the mount direction. A root at (10, 0, 1)
    // facing +X queries the floor at (9.05, 0, 3), and z then becomes the height found. With no
    // floor the raised z stays and a line is logged.
    HvVector3 p = rootPosition - mountDirection * kManningOffset;
    p.z += 2.0f;
    floorMaterial = nullptr;
    float height = 0.0f;
    const HvFloorTriangle* triangle = nullptr;
    if (level && level->GetFloorHeightAt(p, height, triangle)) {
        p.z = height;
        if (triangle && triangle->polygon) floorMaterial = triangle->polygon->GetMaterial();
    } else {
        char b[96];
        std::snprintf(b, sizeof b, "(%g, %g, %g)", static_cast<double>(p.x), static_cast<double>(p.y),
                      static_cast<double>(p.z));
        gun::Log("SimGun: " + std::string(name.CStr()) + ", Cannot find floor for human manning position " + b +
                 "\n");
    }
    manningPosition = p;
}

void SimGun::OnManRequest(HvGameMessage* message)
{
    if (operatorId != -1 || message->GetParamCount() < 2) return; // a second request while manned
    // The id is set before any SimHuman is attached, so the gun already counts as manned while
    // gunOperator can still be null. Code that needs the human must test the pointer, not the id.
    operatorId = static_cast<int32_t>(message->GetParamU32(1));
    HvGameMessage* m = HvGameMessage::Create(kMsgManned);
    m->AddParam(HvLong::Create(operatorId));
    m->AddParam(HvLong::Create(objectId));
    gun::Send(m, 0);
    // A new operator starts with the barrel centred; the node is updated at once so that the model
    // matches the record.
    currentState.yaw = currentState.pitch = 0.0f;
    UpdateGunNode();
    if (IsLocallyOwned()) RequestStateRefresh();
}

void SimGun::AttachOperator(SimHuman& human)
{
    gunOperator = &human;
    operatorId = human.GetObjectId();
    index = human.GetIndex();
    // The network manager's state flag that owner 62 is tested against is
    // defined by no Part; it counts as clear.
    SetOwnerPlayer(human.GetOwnerPlayer());
    const bool local = human.GetOwnerPlayer() == HvGameMessage::LocalPlayer();
    // 1 is a local human under AI control, 0 a local one that is not, 2 a human owned by another
    // peer.
    aiControlled = local ? (human.GetAIControlMode() == 1 ? 1 : 0) : 2;
    HvGameMessage* m = HvGameMessage::Create(kMsgOperatorChanged);
    m->AddParam(HvBool::Create(true));
    gun::Send(m, 255);
}

void SimGun::DetachOperator()
{
    StopFiringEffects();
    // Ownership has to be tested before SetOwnerPlayer below hands the gun on; afterwards the
    // former owner could miss clearing its own burst.
    if (IsLocallyOwned()) currentState.firing = 0;
    operatorId = -1;
    gunOperator = nullptr;
    index = -1;
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    // An unmanned gun goes back to the player of group 1, or to 0 without a rules manager. The
    // server then marks it 1 and other peers 2, the same values AttachOperator uses.
    SetOwnerPlayer(rules ? rules->GetGroupPlayer(1) : 0);
    aiControlled = rules && rules->IsServer() ? 1 : 2;
    HvGameMessage* m = HvGameMessage::Create(kMsgOperatorChanged);
    m->AddParam(HvBool::Create(true));
    gun::Send(m, 255);
}

void SimGun::DetachFromWorld()
{
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    HvGameObject* op = objects && operatorId != -1 ? objects->GetGameObject(operatorId) : nullptr;
    // Only the peer that owns the operator reports the loss, so the others don't repeat it.
    if (op && op->IsLocallyOwned()) {
        HvGameMessage* m = HvGameMessage::Create(kMsgLeft);
        m->AddParam(HvLong::Create(operatorId));
        gun::Send(m, 1);
    }
    OrlSimController::DetachFromWorld();
}

// ---------------------------------------------------------------- messages

void SimGun::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    switch (message->GetId()) {
    case kMsgState:
        NoteStateArrival(gun::Now());
        // The message fills receivedState and leaves currentState alone; the rates are computed
        // after decoding so that they can use the new record.
        receivedState.Decode(message);
        ComputeAimRates();
        return;
    case kMsgManRequest: OnManRequest(message); return;
    case kMsgHeatMode:
        // The mode is parameter 1, so a message with fewer than two parameters is dropped instead
        // of being read past its end.
        if (message->GetParamCount() >= 2) SetHeatMode(message->GetParam(1)->AsUChar());
        return;
    default: OrlSimController::HandleGameMessage(message);
    }
}

int32_t SimGun::RegisterHandlers()
{
    OrlSimController::RegisterHandlers();
    if (HvGameObjectMgr* objects = HvGameObjectMgr::Existing())
        for (uint16_t id : {kMsgState, kMsgManRequest, kMsgHeatMode})
            objects->RegisterGameObjectMessageHandler(
                id, objectId, new HvGameObjectMessageHandler<SimGun>(this, &SimGun::HandleGameMessage), true);
    return 0;
}

void SimGun::UnregisterHandlers()
{
    if (HvGameObjectMgr* objects = HvGameObjectMgr::Existing())
        for (uint16_t id : {kMsgState, kMsgManRequest, kMsgHeatMode})
            objects->UnregisterGameObjectMessageHandler(id, objectId);
    OrlSimController::UnregisterHandlers();
}

// ---------------------------------------------------------------- stream

void SimGun::Write(std::ostream& out) const
{
    OrlSimController::Write(out);
    currentState.Write(out);
    secondState.Write(out);
    WriteLE(out, heatMode);
    WriteLE(out, heat);
    WriteLE(out, overheatStart);
    HvString::Write(out, HvString(gunFile ? gunFile->GetFileName().CStr() : ""));
    weapon.Write(out);
    WriteVector(out, mountDirection);
    WriteVector(out, rootPosition);
    WriteQuaternion(out, rootRotation);
    WriteLE(out, portalFlag);
    // These 22 bytes exist only when the flag is set, and Read decides by the same flag; changing
    // one side alone shifts whatever follows. 0xFFFF stands for no far room.
    if (portalFlag) {
        WriteLE(out, portalPlane.a), WriteLE(out, portalPlane.b), WriteLE(out, portalPlane.c);
        WriteLE(out, portalPlane.d);
        WriteLE(out, pivotSide);
        WriteLE(out, static_cast<uint16_t>(roomBeyond ? roomBeyond->id : 0xFFFF));
    }
}

void SimGun::Read(std::istream& in)
{
    // Returns void, so a failing check can log, set failbit and leave Read in one statement.
    auto fail = [&](const std::string& why) {
        gun::Log("SimGun: " + std::string(name.CStr()) + ": " + why + "\n");
        in.setstate(std::ios::failbit);
    };
    OrlSimController::Read(in);
    if (!in) return fail("short save stream");
    // Everything after the base part is read into locals and checked first, so a refused stream
    // leaves this class's own fields as they were.
    SimGunState readCurrent, readSecond;
    readCurrent.Read(in);
    readSecond.Read(in);
    int32_t mode = 0;
    float readHeat = 0.0f, readOverheat = 0.0f;
    HvString gunName;
    if (!in || !ReadLE(in, mode) || !ReadLE(in, readHeat) || !ReadLE(in, readOverheat) ||
        !HvString::Read(in, gunName))
        return fail("short save stream");
    // Checked as a full 32-bit value because SetHeatMode takes a byte: unchecked, 256 would arrive
    // as 0 and pass for normal.
    if (mode < kNormal || mode > kOverheated) return fail("bad heat mode " + std::to_string(mode));
    GunFile* file = FindGunFile(-1, &gunName);
    if (!file) return fail(std::string("unknown gun ") + gunName.CStr());
    FirearmItem readWeapon;
    readWeapon.Read(in);
    HvVector3 mount, position;
    HvQuaternion rotationValue;
    uint8_t flag = 0;
    HvPlane plane{0.0f, 0.0f, 1.0f, 0.0f};
    float side = 0.0f;
    uint16_t beyondId = 0xFFFF;
    if (!in || !ReadVector(in, mount) || !ReadVector(in, position) || !ReadQuaternion(in, rotationValue) ||
        !ReadLE(in, flag))
        return fail("short save stream");
    if (flag && (!ReadLE(in, plane.a) || !ReadLE(in, plane.b) || !ReadLE(in, plane.c) || !ReadLE(in, plane.d) ||
                 !ReadLE(in, side) || !ReadLE(in, beyondId)))
        return fail("short save stream");
    if (!Finite(mount) || !Finite(position) || !(mount.LengthSquared() > 0.0f)) return fail("position out of range");

    CopyState(currentState, readCurrent);
    CopyState(secondState, readSecond);
    // The received record is not part of the stream, so it restarts from the current one.
    CopyState(receivedState, currentState);
    gunFile = file;
    {
        // The item is not copyable: it takes the read one's stream form.
        std::stringstream bytes;
        readWeapon.Write(bytes);
        weapon.Read(bytes);
    }
    mountDirection = mount; // as saved: normalising again would move its last bits at each save
    rootPosition = position;
    rootRotation = rotationValue;
    HvSimScene* scene = HvSimScene::Get();
    if (!level && scene) level = scene->FindLevelAtPoint(position + HvVector3(0.0f, 0.0f, 1.0f));
    levelId = level ? level->id : 0;
    InitializeModels(level ? level->room : nullptr); // a gun without its model still keeps its state
    PlaceRoot();
    UpdateGunNode();
    // The saved portal is put back rather than searched for again: a search now would follow the
    // barrel at its saved aim and could find another portal or none.
    portalFlag = flag ? 1 : 0;
    portalPlane = plane;
    pivotSide = side;
    roomBeyond = flag && scene ? scene->FindRoomById(beyondId) : nullptr;
    FindManningPosition();
    ComputeMountHeading();
    // Done after FindManningPosition, which still needs the level. A gun that was out of the world
    // keeps its pose and heat but loses its room and level.
    if (detached) {
        SetRoom(nullptr);
        level = nullptr;
    } else {
        SetHeatMode(static_cast<uint8_t>(mode));
        // Written after SetHeatMode, as heat is below, so the saved values stand whatever that
        // call sets.
        overheatStart = readOverheat;
    }
    heat = readHeat;
}
