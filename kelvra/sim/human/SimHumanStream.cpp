// The soldier's stream form: after the controller's, the actor name, the
// current and previous state records, the rotation, the mesh effects of each
// detail level, and the soldier's own fields, every one with its width
// (little-endian, floats as IEEE single precision). The aiming record's 188
// bytes are written field by field (AimSteadiness).
//
// Read refuses a stream that ends early or holds a value that cannot be
// taken: one log line, then HvFileException; every string length and count
// is checked against the bytes left by its own reader.
#include <cfloat>
#include <istream>
#include <ostream>

#include "data/ActorFile.h"
#include "data/GunFile.h"
#include "data/InventoryItem.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvFileException.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "scene/HvSimShape.h"
#include "scene/animation/IOrlMotionMgr.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/IHumanEffects.h"
#include "sim/human/IHumanSounds.h"
#include "sim/human/SimHuman.h"
#include "sim/state/StateRecordIO.h"
#include "world/HvFloorTriangle.h"
#include "world/HvPolygonModel.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimScene.h"

namespace {

// The motion manager's detail levels, each with its current mesh.
template <class F>
void ForEachDetailLevel(HumanMotion* motion, F&& f)
{
    if (!motion || !motion->motionMgr) return;
    IOrlMotionMgr& mgr = motion->Mgr();
    const int32_t remembered = mgr.GetCurrentCharacter();
    const int32_t n = mgr.GetCharacterCount();
    for (int32_t i = 0; i < n; ++i) {
        mgr.SetCurrentCharacter(i);
        f(mgr.GetCurrentNode());
    }
    mgr.SetCurrentCharacter(remembered);
}

} // namespace

void SimHuman::Write(std::ostream& out) const
{
    // Bringing the world bounds up to date and stepping through the detail
    // levels change the soldier only for the duration of the write.
    SimHuman& self = const_cast<SimHuman&>(*this);
    OrlSimController::Write(out);
    HvString::Write(out, actorRecord ? HvString(actorRecord->GetFileName()) : HvString());
    currentState.Write(out);
    previousState.Write(out);
    if (self.BoundsDirty()) self.UpdateWorldBounds();
    WriteQuaternion(out, self.WorldRotation());
    IHumanEffects* effects = IHumanEffects::Installed();
    ForEachDetailLevel(motion, [&](HvGeometryNode* mesh) {
        if (effects) effects->WriteMeshEffects(mesh, out);
    });
    WriteVector(out, centreOffset);
    WriteVector(out, previousCentreOffset);
    WriteLE(out, inVehicle);
    WriteLE(out, seatIndex);
    WriteVector(out, fallVelocity);
    WriteLE(out, fallSpeed);
    WriteLE(out, fallStartHeight);
    WriteLE(out, landed);
    WriteLE(out, actorEntryValue);
    if (motion) motion->Write(out);
    movementBody.Write(out);
    inventory.Write(out);
    WriteLE(out, companyIndex);
    WriteLE(out, platoonIndex);
    WriteLE(out, teamIndex);
    // The member's place in its fire team follows the team: the side `index`
    // of the controller part holds the company, not the member.
    WriteLE(out, memberIndex);
    WriteLE(out, nightVisionOn);
    HvWString::Write(out, displayName);
    WriteLE(out, int32_t(mannedGun ? mannedGun->GetObjectId() : -1));
    shooterDataA.Write(out);
    shooterDataB.Write(out);
    HvWString::Write(out, wideLabel);
    WriteQuaternion(out, bodyRotation);
    WriteLE(out, spawnCode);
    WriteLE(out, holdStartTime);
    WriteLE(out, holdActive);
    WriteLE(out, holdDuration);
    WriteLE(out, attachedEffectActive);
    WriteLE(out, pendingItemValue);
}

namespace {

[[noreturn]] void Refuse(const SimHuman& h, const char* what)
{
    if (HvLog* log = HvLog::Get()) {
        *log << "SimHuman: ";
        OrlSimController::DescribeForLog(*log, h);
        *log << ": " << what << '\n';
        log->Flush();
    }
    throw HvFileException();
}

void Check(std::istream& in, const SimHuman& h, const char* part)
{
    if (!in) Refuse(h, part);
}

} // namespace

void SimHuman::Read(std::istream& in)
{
    runIntent = 0;
    OrlSimController::Read(in);
    Check(in, *this, "stream ends in the controller part");

    HvString actorName;
    HvString::Read(in, actorName);
    Check(in, *this, "stream ends in the actor name");
    HvFileName file(actorName);
    actorFileName = HvFileName(file.GetFileName());
    OrlDataMgr* data = OrlDataMgr::Existing();
    actorRecord = data && actorName.Length() > 0 ? data->GetActor(actorName) : nullptr;

    currentState.Read(in);
    previousState.Read(in);
    Check(in, *this, "stream ends in the state records");
    const int8_t selected = currentState.itemIndex;

    if (!SetUpModels()) Refuse(*this, "Could not load my models");

    HvQuaternion rotation(0.0f, 0.0f, 0.0f, 1.0f);
    ReadQuaternion(in, rotation);
    Check(in, *this, "stream ends in the rotation");
    InvalidateWorldBounds();
    worldRotation = rotation;

    IHumanEffects* effects = IHumanEffects::Installed();
    ForEachDetailLevel(motion, [&](HvGeometryNode* mesh) {
        if (effects) effects->ReadMeshEffects(mesh, in);
    });
    ReadVector(in, centreOffset);
    ReadVector(in, previousCentreOffset);
    Check(in, *this, "stream ends in the centre offsets");

    // Placement.
    const HvSceneSettings* settings = HvSceneSettings::Get();
    const float h = settings ? settings->bodyHeight : kHeadHeight;
    const HvVector3 p = currentState.position;
    const HvVector3 raised(p.x, p.y, p.z + h);
    HvSimScene* scene = HvSimScene::Get();
    HvSimLevel* bodyLevel = scene ? scene->FindLevelAtPoint(raised) : nullptr;
    if (!bodyLevel) {
        if (HvLog* log = HvLog::Get()) {
            *log << "SimHuman: ";
            OrlSimController::DescribeForLog(*log, *this);
            *log << ": Could not find my room for location " << p.x << ' ' << p.y << ' ' << p.z << '\n';
            log->Flush();
        }
        throw HvFileException();
    }
    level = bodyLevel;
    const HvVector3 q = raised + centreOffset;
    HvSimLevel* centre = scene->FindLevelAtPoint(q);
    centreLevel = centre ? centre : bodyLevel;
    SetRoom(IsDisabled() ? centreLevel->room : bodyLevel->room);
    headPoint = q;
    HvSimRoom* headRoom = scene->FindRoomAtPoint(q);
    viewRoom = cameraRoom = headRoom ? headRoom : room;
    floorPolygon = nullptr;
    float floorHeight = -FLT_MAX;
    const HvFloorTriangle* triangle = nullptr;
    if (bodyLevel->GetFloorHeightAt(raised, floorHeight, triangle) && triangle) {
        floorPolygon = triangle;
        if (triangle->polygon && triangle->polygon->GetMaterial())
            floorMaterial = const_cast<uint8_t*>(triangle->polygon->GetMaterial());
    }

    ReadLE(in, inVehicle);
    ReadLE(in, seatIndex);
    ReadVector(in, fallVelocity);
    ReadLE(in, fallSpeed);
    ReadLE(in, fallStartHeight);
    ReadLE(in, landed);
    ReadLE(in, actorEntryValue);
    Check(in, *this, "stream ends in the seat and fall fields");
    if (motion && !motion->Read(in)) Refuse(*this, "the motion state cannot be read");

    movementBody.Init(uint32_t(GetObjectId()));
    movementBody.Read(in);
    Check(in, *this, "stream ends in the aiming record");
    EmptyHandModel(); // the items read replace those whose models the hand holds
    inventory.Read(in);
    Check(in, *this, "the inventory cannot be read");

    networkState.CopyFieldsFrom(previousState);
    SelectItem(selected);

    ReadLE(in, companyIndex);
    ReadLE(in, platoonIndex);
    ReadLE(in, teamIndex);
    ReadLE(in, memberIndex);
    ReadLE(in, nightVisionOn);
    HvWString::Read(in, displayName);
    Check(in, *this, "stream ends in the numbers and the name");
    // The held firearm's sound goes to the first sound object. Decided: "the
    // sound of the fire mode" is the mode's firing (start) sound, the one
    // the trigger plays.
    if (soundHandles[0])
        if (const auto* gun = dynamic_cast<const FirearmItem*>(GetInventoryItem(currentState.itemIndex)))
            if (const GunFireMode* mode = gun->GetFireMode(gun->GetCurrentFireMode()))
                if (IHumanSounds* sounds = IHumanSounds::Installed()) sounds->SetWave(soundHandles[0], mode->startSound.CStr());

    if (detached) DetachFromWorld();
    InvalidateWorldBounds();
    if (bounds) bounds->SetWorldPosition(currentState.position);
    else worldCentre = currentState.position;

    ReadLE(in, pendingMannedGunId);
    shooterDataA.Read(in);
    shooterDataB.Read(in);
    HvWString::Read(in, wideLabel);
    ReadQuaternion(in, bodyRotation);
    ReadLE(in, spawnCode);
    ReadLE(in, holdStartTime);
    ReadLE(in, holdActive);
    ReadLE(in, holdDuration);
    ReadLE(in, attachedEffectActive);
    ReadLE(in, pendingItemValue);
    Check(in, *this, "stream ends in the last fields");
    // The attached effect is the effects library's, above this one: none is
    // made again here.
    attachedEffect = nullptr;
    UpdateCollisionSize();
    timeSinceLoad = 0.0f;
}
