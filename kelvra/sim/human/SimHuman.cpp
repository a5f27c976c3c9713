#include "sim/human/SimHuman.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "data/ActorFile.h"
#include "data/CampaignStateFile.h"
#include "data/GunFile.h"
#include "data/Inventory.h"
#include "data/InventoryItem.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvLog.h"
#include "foundation/HvRandom.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvNetworkMgr.h"
#include "framework/HvPlayerInfo.h"
#include "framework/HvTypedValue.h"
#include "display/OrlDisplayMgr.h"
#include "framework/IOrlDisplayMgr.h"
#include "scene/HvSimShape.h"
#include "scene/animation/OrlMotionMgr.h"
#include "sim/ISimRatingRules.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/IHumanSounds.h"
#include "world/HvFloorTriangle.h"
#include "world/HvPolygonModel.h"
#include "world/HvRayHit.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

uint32_t SimHuman::humansCreated = 0;
bool SimHuman::interleaveEnabled = false;
bool SimHuman::debugMode8086 = false;
float SimHuman::modelUpdateTable[3] = {-100.0f, 0.1f, 0.2f};
bool SimHuman::showMotions = false;
bool SimHuman::showFacing = false;
bool SimHuman::showGuns = false;

namespace {

// The canonical bones of the six body points, in the order of bodyPoints.
constexpr int32_t kBodyPointBones[6] = {7, 1, 8, 11, 13, 10};

void LogLine(const char* text, const HvString& name)
{
    if (HvLog* log = HvLog::Get()) {
        *log << text << name.CStr() << '\n';
        log->Flush();
    }
}

template <class T>
T* Param(HvGameMessage* message, int32_t n)
{
    return dynamic_cast<T*>(message->GetParam(n));
}

HvVector3 UpAxis()
{
    const HvSceneSettings* s = HvSceneSettings::Get();
    return s ? s->upAxis : HvVector3(0.0f, 0.0f, 1.0f);
}

HvVector3 ForwardAxis()
{
    const HvSceneSettings* s = HvSceneSettings::Get();
    return s ? s->forwardAxis : HvVector3(1.0f, 0.0f, 0.0f);
}

} // namespace

bool SimHuman::RunConsoleCommand(const std::string& command, const std::vector<std::string>& args)
{
    if (command == "ToggleUseSimHumanInterleave") {
        interleaveEnabled = !interleaveEnabled;
    } else if (command == "i8086mode") {
        debugMode8086 = !debugMode8086;
    } else if (command == "modelupdate") {
        if (args.size() < 2) return true;
        long i = std::strtol(args[0].c_str(), nullptr, 10);
        i = i < 0 ? 0 : (i > 2 ? 2 : i);
        modelUpdateTable[i] = std::strtof(args[1].c_str(), nullptr);
    } else if (command == "showMotions") {
        showMotions = !showMotions;
    } else if (command == "showFacing") {
        showFacing = !showFacing;
    } else if (command == "ShowGuns") {
        showGuns = !showGuns;
    } else {
        return false;
    }
    return true;
}

HvObject* SimHuman::Create()
{
    return static_cast<HvGameObject*>(new SimHuman(HvString()));
}

SimHuman::SimHuman(const HvString& objectName) : OrlSimController(objectName)
{
    motion = new HumanMotion(this);
    ++humansCreated;
    updatePhase = humansCreated % interleaveDivisor;
}

SimHuman::~SimHuman()
{
    ReleaseAttachedEffect();
    ReleaseVisuals();
    ReleaseFaceTextures();
    ReleaseSounds();
    delete motion;
    motion = nullptr;
}

uint8_t SimHuman::MapActorKind(int32_t kind, uint8_t current)
{
    static const uint8_t kKinds[7] = {0, 1, 2, 6, 7, 8, 9};
    return kind >= 0 && kind <= 6 ? kKinds[kind] : current;
}

void SimHuman::BindCampaignRecord(const HvFileName& actorFile)
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    actorRecord = data ? data->GetActor(actorFile.GetFileName()) : nullptr;
    campaignRecord = nullptr;
    // "In a campaign" is the rules' campaign switch; the team played is the
    // current campaign state's.
    ISimRatingRules* rules = ISimRatingRules::Installed();
    CampaignStateFile* state = data && rules && rules->IsCampaignActive() ? data->GetCurrentCampaignState() : nullptr;
    if (!state) return;
    const HvString wanted = actorFile.GetFileName();
    for (PersistentActor& member : state->currentTeam.members) {
        if (!member.actor || member.fileName.GetFileName() != wanted) continue;
        campaignRecord = &member;
        actorRecord = member.actor;
        return;
    }
}

void SimHuman::ApplyCampaignWounds()
{
    if (!campaignRecord) return;
    woundCount = campaignRecord->recordValue2;
    for (uint8_t bone = 1; bone <= 21; ++bone)
        if (campaignRecord->recordBytes[bone]) currentState.AddWound(bone);
    // The count bits hold the record's wound count, not one per marked zone: a
    // zone wounded twice counts twice, as it did in the mission that wounded it.
    const uint32_t count = uint32_t(std::clamp(woundCount, 0, 15));
    currentState.woundBits = (currentState.woundBits & 0x0FFFFFFFu) | (count << 28);
}

bool SimHuman::Load(const HvFileName& actorFile, bool multiplayerActor)
{
    actorRecord = nullptr;
    mpActorEntry = nullptr;
    campaignRecord = nullptr;
    // The data manager keeps no multiplayer actor list of its own, so a
    // multiplayer actor is read from the one actor table (without campaign
    // state). Finding no record there made every platoon leader of a mission
    // (the setup's "PlatoonLeader" is the creation message's multiplayer-actor
    // flag) a soldier without models, and his platoon empty to the script.
    if (!multiplayerActor) {
        BindCampaignRecord(actorFile);
    } else if (OrlDataMgr* data = OrlDataMgr::Existing()) {
        actorRecord = data->GetActor(actorFile.GetFileName());
    }
    if (!actorRecord) {
        LogLine("SimHuman: Load: could not parse ", actorFile);
        return false;
    }
    const HvString& text = actorRecord->actorName;
    if (text.Length() > 0 && text.CStr()[0] == '@') {
        const HvStrMgr* strings = HvStrMgr::Get();
        displayName = strings ? strings->GetText(uint32_t(std::strtoul(text.CStr() + 1, nullptr, 10)))
                              : HvWString(text.CStr());
    } else {
        displayName = HvWString(text.CStr());
    }
    if (!SetUpModels()) {
        LogLine("SimHuman: Could not initialize models for actor file ", actorFile);
        return false;
    }
    ApplyCampaignWounds();
    return true;
}

bool SimHuman::SetUpModels()
{
    if (!motion) return false;
    CreateVisuals();
    motion->Load(actorRecord);
    SetDetailLevel(0);
    HvGeometryNode* geometry = motion->motionMgr->GetCurrentNode();
    bool result = geometry != nullptr;
    if (result) {
        ShowMesh(geometry);
        // A second set-up (a soldier read back from a stream) makes the faces
        // again: the ones it made before go back first.
        ReleaseFaceTextures();
        IOrlDisplayMgr* display = IOrlDisplayMgr::Existing();
        if (display && actorRecord) {
            // By night the faces are their night files (OrlDisplayMgr.h).
            const bool night = OrlDisplayMgr::IsNightEnvironment();
            const auto face = [night](const HvString& f) { return night ? OrlDisplayMgr::NightTextureFile(f) : f; };
            faceTexture = display->MakeHeadTextureState(geometry, face(actorRecord->modelFace));
            blinkFaceTexture = display->MakeHeadTextureState(geometry, face(actorRecord->blinkFaceName));
        }
        eyesClosed = 0;
        nextBlinkTime = HvGameObjectState::GameTime() + 5.0f;
        ShowFace(faceTexture);
    }
    collisionRadius = hitRadius = 0.35f;
    collisionHeight = hitHeight = 1.7f;
    centreOffset = HvVector3(0.0f, 0.0f, 0.0f);
    headLevel = level;
    previousCentreOffset = HvVector3(0.0f, 0.0f, 0.0f);
    CreateGear();
    SelectItem(0);
    InvalidateWorldBounds();
    alertLevel = kAlertFloor;
    // The set-up's two emitters; a second set-up gives the first ones back,
    // and the fifth and sixth objects end.
    ReleaseSounds();
    if (IHumanSounds* sounds = IHumanSounds::Installed()) {
        soundHandles[0] = sounds->CreateEmitter(this, false);
        soundHandles[3] = sounds->CreateEmitter(this, true);
        // Decided: the firing sound, owned by the soldier, is made with his
        // emitters and given back with them (nothing else says when).
        firingSound = sounds->CreateFiringSound(this);
    }
    floorMaterial = nullptr;
    floorPolygon = nullptr;
    footDownA = footDownB = 1;
    footFlagC = 0;
    climbingPrevious = 0;
    woundByte = 0;
    return result;
}

void SimHuman::ReleaseSounds()
{
    IHumanSounds* sounds = IHumanSounds::Installed();
    for (void*& handle : soundHandles) {
        if (handle && sounds) sounds->ReleaseEmitter(handle);
        handle = nullptr;
    }
    if (firingSound && sounds) sounds->ReleaseEmitter(firingSound);
    firingSound = nullptr;
}

bool SimHuman::IsVoicePlaying()
{
    IHumanSounds* sounds = IHumanSounds::Installed();
    return soundHandles[5] && sounds && sounds->IsPlaying(soundHandles[5]);
}

void SimHuman::PlayVoice(void* source)
{
    IHumanSounds* sounds = IHumanSounds::Installed();
    if (soundHandles[5] && sounds) sounds->ReleaseEmitter(soundHandles[5]);
    soundHandles[5] = source;
    if (source && sounds) sounds->StartAt(source, aimPoint, GetRoomId());
}

bool SimHuman::InitFromCreationMessage(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < kCreationParams) {
        LogLine("SimHuman: creation message refused: too few parameters for ", name);
        return false;
    }
    HvStr* objectName = Param<HvStr>(message, 0);
    HvStr* actorPath = Param<HvStr>(message, 1);
    // The soldier's creator sends the place as three floats, the spawn reads
    // four of which the first three are x, y, z: either form is the place.
    const float* position = nullptr;
    if (HvFloat4* four = Param<HvFloat4>(message, 2)) position = four->value;
    else if (HvFloat3* three = Param<HvFloat3>(message, 2)) position = three->value;
    HvULong* indices[4] = {Param<HvULong>(message, 4), Param<HvULong>(message, 5), Param<HvULong>(message, 6),
                           Param<HvULong>(message, 7)};
    HvBool* avatar = Param<HvBool>(message, 8);
    HvBool* multiplayer = Param<HvBool>(message, 9);
    HvFloat* yawValue = Param<HvFloat>(message, 10);
    HvInt* postureValue = Param<HvInt>(message, 11);
    HvULong* code = Param<HvULong>(message, 12);
    HvInt* streamValue = Param<HvInt>(message, 13);
    HvBool* standardSet = Param<HvBool>(message, 14);
    HvInt* aiValueParam = Param<HvInt>(message, 15);
    bool typesOk = objectName && actorPath && position && avatar && multiplayer && yawValue && postureValue && code &&
                   streamValue && standardSet && aiValueParam;
    for (HvULong* v : indices) typesOk = typesOk && v;
    if (!typesOk) {
        LogLine("SimHuman: creation message refused: a parameter of the wrong type for ", name);
        return false;
    }
    const HvVector3 p(position[0], position[1], position[2]);
    const float yaw = yawValue->value;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(yaw)) {
        LogLine("SimHuman: creation message refused: a position or yaw that is not a number for ", name);
        return false;
    }
    if (!HumanMotion::IsValidPosture(postureValue->value)) {
        LogLine("SimHuman: creation message refused: posture outside 0 to 3 for ", objectName->value);
        return false;
    }

    name = objectName->value;
    HvFileName f(actorPath->value);
    actorFileName = HvFileName(f.GetFileName());
    // The force's creators send company, platoon, team and member in
    // parameters 4 to 7, and the company is the soldier's side: soldiers of one
    // company are teammates to the awareness, sight and blast tests, which
    // compare `index`. Reading the four as side, company, platoon and team
    // instead would shift every soldier's place in the force by one.
    index = int32_t(indices[0]->value);
    companyIndex = int32_t(indices[0]->value);
    platoonIndex = int32_t(indices[1]->value);
    teamIndex = int32_t(indices[2]->value);
    memberIndex = int32_t(indices[3]->value);
    motion->SetPosture(postureValue->value);
    if (code->value < 19) spawnCode = code->value;
    streamValueB = streamValue->value;
    motion->altMotionSet = standardSet->value ? 0 : 1;
    aiValue = aiValueParam->value;

    if (avatar->value && IsLocallyOwned()) SetAIControlled(0);
    else SetAIControlled(IsLocallyOwned() ? 1 : 2);

    Load(f, multiplayer->value);

    HvSimScene* scene = HvSimScene::Get();
    HvSimRoom* r = scene ? scene->FindRoomAtPoint(p) : nullptr;
    if (!r) return true;
    InvalidateWorldBounds();
    if (bounds) bounds->SetWorldPosition(p);
    else worldCentre = p;
    SetRoom(r);
    headPoint = p;
    headPoint.z += kHeadHeight;
    HvSimRoom* headRoom = scene->FindRoomAtPoint(headPoint);
    viewRoom = cameraRoom = headRoom ? headRoom : r;
    level = headLevel = r->FindFloorLevel(p);

    SimHumanState& s = currentState;
    if (std::fabs(yaw) <= 0.000001f) s.bodyDirection = s.facing = ForwardAxis();
    else s.bodyDirection = s.facing = HvVector3(std::cos(yaw), std::sin(yaw), 0.0f);
    s.velocity = HvVector3(0.0f, 0.0f, 0.0f);
    s.timeStamp = HvGameObjectState::GameTime();
    s.heading = yaw;
    s.yaw = yaw;
    s.pitch = 0.0f;
    s.position = p;
    networkState.CopyFieldsFrom(s);
    previousState.CopyFieldsFrom(s);
    floorPolygon = nullptr;
    floorMaterial = nullptr;
    footDownA = footDownB = 1;
    footFlagC = 0;
    climbingPrevious = 0;
    runIntent = 0;
    if (avatar->value) TakeOwnerPlayerName();
    UpdateUprightFrame();
    // The first pose, so the soldier stands in it before its first frame.
    if (motion && motion->motionMgr) {
        motion->Update();
        motion->FinishPose();
        motion->Mgr().SkinCurrent();
    }
    return true;
}

void SimHuman::TakeOwnerPlayerName()
{
    // The state manager's second level is 2 or 3 in a multiplayer game.
    const HvGameStateMgr* state = HvGameStateMgr::Existing();
    const HvNetworkMgr* network = HvNetworkMgr::Existing();
    if (!state || !network || !state->IsLevel2_2or3()) return;
    if (const HvPlayerInfo* player = network->GetUserInfo(GetOwnerPlayer()))
        displayName = HvWString(player->username.CStr());
}

void SimHuman::SetRequestedMotion(int32_t motionIndex)
{
    requestedMotion = HumanMotion::IsValidMotionIndex(motionIndex) ? uint32_t(motionIndex) : 0;
}

bool SimHuman::LoadInventoryFile(const HvString& fileName)
{
    const char* text = fileName.CStr();
    // A bare file name: no drive, no folder, no way up.
    if (fileName.Length() == 0 || std::strpbrk(text, "\\/:") || std::strstr(text, "..")) {
        LogLine("SimHuman: inventory file refused: ", fileName);
        return false;
    }
    HvFileName f;
    f.SetFileNameAndResolve(fileName);
    if (!f.IsFound()) {
        LogLine("SimHuman: inventory file not found: ", fileName);
        return false;
    }
    // The old items' models may be destroyed with them: the hand lets go of
    // its model first and takes the new item of the selected slot after.
    EmptyHandModel();
    const bool loaded = inventory.Load(f.FindIndex());
    SelectItem(currentState.itemIndex);
    return loaded;
}

InventoryItem* SimHuman::GetInventoryItem(int32_t slot)
{
    if (slot < 0 || slot >= inventory.GetSlotCount()) return nullptr;
    return inventory.GetItem(int8_t(slot));
}

HvVector3* SimHuman::GetLocalCameraOffset(HvVector3* out)
{
    *out = motion ? motion->eyeOffset : HvVector3(0.0f, 0.0f, 0.0f);
    return out;
}

bool SimHuman::IsTypedItem(uint8_t slot)
{
    InventoryItem* item = GetInventoryItem(slot);
    if (const FirearmItem* gun = dynamic_cast<const FirearmItem*>(item)) {
        const GunFile* record = gun->GetGun();
        return record && record->iconIndex != 0;
    }
    if (const HandHeldItem* held = dynamic_cast<const HandHeldItem*>(item)) return held->GetItemType() != 0;
    return false;
}

void SimHuman::ScheduleNextUpdate()
{
    HvGameObject::ScheduleNextUpdate();
    nextUpdateTime += updateInterval * g_HvRandom.RangeFloat(-0.5f, 0.1f);
}

bool SimHuman::IsSlot1Flagged()
{
    return motion && motion->itemUseBRequested && currentState.itemIndex == 1;
}

bool SimHuman::HasScopedWeapon()
{
    Inventory* inventory = GetInventory();
    const InventoryItem* item = inventory ? inventory->GetItem(int8_t(currentState.itemIndex)) : nullptr;
    const GunFile* gun = item && item->IsFirearm() ? static_cast<const FirearmItem*>(item)->GetGun() : nullptr;
    return gun && gun->weaponMotionType == 5;
}

bool SimHuman::IsEnemy() { return motion && motion->altMotionSet; }

bool SimHuman::IsMoving()
{
    if (IsDisabled()) return false;
    return (currentState.statusFlags & 0x3) != 0 || (currentState.actionFlags & 0xF) != 0;
}

int32_t SimHuman::GetStance() { return motion ? motion->posture : 0; }

bool SimHuman::WoundedIn(int32_t first, int32_t last) const
{
    for (int32_t k = first; k <= last; ++k)
        if ((currentState.woundBits >> k) & 1u) return true;
    return false;
}

bool SimHuman::BonePose(int32_t bone, HvVector3& position, HvQuaternion& rotation)
{
    position = HvVector3(0.0f, 0.0f, 0.0f);
    rotation = HvQuaternion();
    if (!motion || !motion->boneMap || motion->boneMap->GetBoneIndex(bone) < 0) return false;
    return motion->Mgr().GetBoneWorldTransform(motion->boneMap->GetBoneName(bone), position, rotation);
}

void SimHuman::GetBoneWorldPosition(HvVector3& out, int32_t bone)
{
    HvVector3 local;
    HvQuaternion unused;
    BonePose(bone, local, unused);
    if (BoundsDirty()) UpdateWorldBounds();
    bodyRotation.RotateVector(out, local);
    out = out + currentState.position;
}

void SimHuman::WorldToBoneFrame(HvVector3& out, const HvVector3& v, int32_t bone)
{
    HvVector3 unused;
    HvQuaternion boneRotation;
    BonePose(bone, unused, boneRotation);
    const HvQuaternion q = bodyRotation * boneRotation;
    const HvQuaternion inverse(-q.x, -q.y, -q.z, q.w);
    inverse.RotateVector(out, v);
}

void SimHuman::BoneFrameToWorld(HvVector3& out, const HvVector3& v, int32_t bone)
{
    HvVector3 unused;
    HvQuaternion boneRotation;
    BonePose(bone, unused, boneRotation);
    (bodyRotation * boneRotation).RotateVector(out, v);
}

void SimHuman::UpdateUprightFrame()
{
    const HvVector3 forward = ForwardAxis();
    const HvVector3& d = currentState.bodyDirection;
    // The turn about the vertical from the forward axis to the heading.
    const float angle = std::atan2(d.y, d.x) - std::atan2(forward.y, forward.x);
    bodyRotation.FromAxisAngle(UpAxis(), angle);
    MarkBoundsDirty();
}

void SimHuman::UpdateSeatFrame()
{
    bodyRotation = seatRotation;
    MarkBoundsDirty();
}

void SimHuman::UpdateBonePoints()
{
    for (int32_t i = 0; i < 6; ++i) GetBoneWorldPosition(bodyPoints[i], kBodyPointBones[i]);
    // The aim point is the head in the current pose: the sight and fire tests
    // look from it, and target point 0 (the head bone) answers it.
    aimPoint = bodyPoints[0];
    // Decided: the eye point (GetEyePosition, read by the friendly-fire tests
    // and the AI) is the camera's eye, the position plus the motion's eye
    // offset turned with the body, so it follows the stance; the head bone
    // stays the aim point.
    eyePoint = WorldEyePoint();
}

void SimHuman::GetMotionVector(HvVector3& out)
{
    out = motion ? motion->moveVelocity : HvVector3(0.0f, 0.0f, 0.0f);
}

namespace {

// The level's floor height under p probed from probeHeight; false without one.
bool FloorUnder(const HvSimLevel* level, HvVector3 p, float probeHeight, float& height)
{
    if (!level) return false;
    p.z = probeHeight;
    const HvFloorTriangle* triangle = nullptr;
    return level->GetFloorHeightAt(p, height, triangle);
}

// Three heights agree when none lies more than 1.2 from both others.
int32_t Outlier(const float h[3])
{
    for (int32_t i = 0; i < 3; ++i) {
        const float a = std::fabs(h[i] - h[(i + 1) % 3]), b = std::fabs(h[i] - h[(i + 2) % 3]);
        if (a > 1.2f && b > 1.2f) return i;
    }
    return -1;
}

} // namespace

void SimHuman::UpdateGroundFrame()
{
    UpdateUprightFrame();
    const HvQuaternion upright = bodyRotation;
    const HvVector3 up = UpAxis();
    HvVector3 normal;
    bool found = false;

    HvVector3 pelvis;
    GetBoneWorldPosition(pelvis, 1);
    const HvVector3 d(currentState.bodyDirection.x, currentState.bodyDirection.y, 0.0f);
    const HvVector3 n(-d.y, d.x, 0.0f);
    const float probe = pelvis.z + 1.7f;
    HvVector3 points[3] = {pelvis, pelvis + d * 0.4f + n * 0.4f, pelvis + d * 0.4f - n * 0.4f};
    float h[3];
    bool all = true;
    for (int32_t i = 0; i < 3; ++i) all = all && FloorUnder(level, points[i], probe, h[i]);
    if (all) {
        int32_t odd = Outlier(h);
        if (odd >= 0) {
            points[odd] = points[odd] + d * 0.4f;
            all = FloorUnder(level, points[odd], probe, h[odd]) && Outlier(h) < 0;
        }
    }
    if (all) {
        for (int32_t i = 0; i < 3; ++i) points[i].z = h[i];
        const HvVector3 e1 = points[1] - points[0], e2 = points[2] - points[0];
        normal = HvVector3(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
        if (normal.x * up.x + normal.y * up.y + normal.z * up.z < 0.0f) normal = normal * -1.0f;
        found = true;
    } else if (level) {
        HvVector3 p = currentState.position;
        p.z += 1.2f;
        float height = 0.0f;
        const HvFloorTriangle* triangle = nullptr;
        if (level->GetFloorHeightAt(p, height, triangle) && triangle && triangle->polygon && triangle->polygon->plane) {
            const HvPlane& plane = *triangle->polygon->plane;
            normal = HvVector3(plane.a, plane.b, plane.c);
            if (normal.x * up.x + normal.y * up.y + normal.z * up.z < 0.0f) normal = normal * -1.0f;
            found = true;
        }
    }
    if (found) {
        HvQuaternion tilt;
        tilt.FromTwoVectors(up, normal);
        bodyRotation = tilt * upright;
    }
    MarkBoundsDirty();
}

int32_t SimHuman::GetWallClearance()
{
    HvVector3 neck;
    GetBoneWorldPosition(neck, 6);
    HvVector3 origin = currentState.position;
    origin.z = neck.z;
    int32_t result = 0;
    HvRayHit hit;
    if (room && room->RayCast(HvRay(origin, currentState.facing), &hit, 1.2f, this, 0, 0, 0)) {
        if (hit.distance > 0.96f) result = 1;
        else if (hit.distance > 0.72f) result = 2;
        else result = 3;
    }
    if (forcedClearance != 0) result = forcedClearance;
    if (IsLocallyOwned()) currentState.flagD = result != 0 ? 1 : 0;
    return result;
}
