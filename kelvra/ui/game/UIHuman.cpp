#include "ui/game/UIHuman.h"

#include <cstring>

#include "data/ActorFile.h"
#include "display/OrlDisplayMgr.h"
#include "effects/OrlEffectsMgr.h"
#include "foundation/HvFileName.h"
#include "foundation/HvLog.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"
#include "framework/IOrlDisplayMgr.h"
#include "scene/animation/HvMotion.h"
#include "scene/animation/OrlMotionMgr.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvSceneNode.h"
#include "sim/human/HumanMotion.h"
#include "ui/OrlUIDataMgr.h"
#include "ui/game/UIView3D.h"

namespace {

constexpr int kFirstHumanIdle = 3;

constexpr float kHumanTransition = 20.0f;
// The strongest lights each model takes, as many as a soldier of the game.
constexpr int32_t kHumanLights = 2;
const HvString kHumanHeadTexture("head.hvb");
const HvString kHumanRightHand("RHand");
const HvString kHumanChannel;

// The game's two reference directions. Their turn, taken twice, turns the
// soldier half round about the vertical: the model faces +x, the view's
// camera looks along +x at him, so he faces the camera.
const HvVector3 kHumanFacingFrom(1.0f, 0.0f, 0.0f);
const HvVector3 kHumanFacingTo(0.0f, 1.0f, 0.0f);

HvClock* HumanClock() { return HvClock::Existing(); }
float HumanNow() { return HumanClock() ? HumanClock()->gameTime : 0.0f; }
float HumanFrameTime() { return HumanClock() ? HumanClock()->frameTime : 0.0f; }

void HumanLog(const char* text, const HvString& subject)
{
    if (HvLog* log = HvLog::Get()) {
        *log << text << (subject.CStr() ? subject.CStr() : "") << '\n';
        log->Flush();
    }
}

void RemoveHeld(HvNode& node)
{
    while (node.GetChildCount() > 0) node.RemoveChild(node.children[0]);
}

} // namespace

const UIHuman::MenuMotion UIHuman::kMotions[kMotionCount] = {
    {"1034_tsm_id_bs", 0x201}, {"301_tcm_cyc_a", 0x202}, {"2512_tks_dmo", 0x401},
    {"305_tcm_idle3", 0x202},  {"305_tcm_idle4", 0x202}, {"305_tcm_idle5", 0x402},
    {"305_tcm_idle8", 0x402},  {"089_tsm_idle1", 0x201}, {"089_tsm_idle2", 0x201},
};

const char* const UIHuman::kGearBones[kGearCount] = {"Head", "LThigh", "RThigh", "SpineLow", "SpineMid", "Neck2"};

UIHuman::UIHuman() { nextIdleTime = g_HvRandom.RangeFloat(0.0f, 2.0f); }

UIHuman::~UIHuman() { Unload(); }

const char* UIHuman::StanceMotion(int32_t value)
{
    return value == 1 ? "301_tcm_cyc_a" : value == 0 ? "2512_tks_dmo" : "1034_tsm_id_bs";
}

bool UIHuman::IsIdleMotion(const HvString& motionName)
{
    const char* text = motionName.CStr();
    if (!text) return false;
    for (int i = kFirstHumanIdle; i < int(std::size(kMotions)); ++i)
        if (std::strcmp(text, kMotions[i].name) == 0) return true;
    return false;
}

const char* UIHuman::PickIdle(int32_t value, float r)
{
    switch (value) {
    case 0: return nullptr;
    case 1: return r < 0.25f ? "305_tcm_idle8" : r < 0.5f ? "305_tcm_idle3" : r < 0.75f ? "305_tcm_idle4" : "305_tcm_idle5";
    case 2: return r < 0.5f ? "089_tsm_idle2" : "089_tsm_idle1";
    default: return "089_tsm_idle2";
    }
}

bool UIHuman::SetCharacter(const ActorFile* actor)
{
    if (!actor) return false;
    const int32_t n = actor->models.Count();
    bool rebuild = !loaded || size_t(n) != characterParts.size();
    for (int32_t i = 0; !rebuild && i < n; ++i) rebuild = !(actor->models[i] == characterParts[size_t(i)]);
    rebuild = rebuild || !(faceNameA == actor->modelFace) || !(faceNameB == actor->blinkFaceName);
    if (rebuild) Unload();

    characterParts.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) characterParts[size_t(i)] = actor->models[i];
    faceNameA = actor->modelFace;
    faceNameB = actor->blinkFaceName;
    const HvString* files[kGearCount] = {&actor->headAttachment,     &actor->leftThighAttachment,
                                         &actor->rightThighAttachment, &actor->spineLowAttachment,
                                         &actor->spineMidAttachment, &actor->neckAttachment};
    for (int32_t i = 0; i < kGearCount; ++i) gearFiles[size_t(i)] = *files[i];

    if (!rebuild) {
        loaded = 1;
        return true;
    }
    if (!motion) motion.reset(OrlDisplayMgr::CreateMotionManager());
    if (!BuildModels()) {
        HumanLog("UIHuman: Could not initialize models for ", actor->actorName);
        return false;
    }
    HvQuaternion turn;
    turn.FromTwoVectors(kHumanFacingFrom, kHumanFacingTo);
    root->SetRotation(turn * turn);
    loaded = 1;
    return true;
}

bool UIHuman::BuildModels()
{
    root = new HvSceneNode();
    body = new HvNode();
    root->SetNode(body);
    root->SetName(name);
    for (Hand& hand : hands) {
        hand.node = new HvNode();
        body->AddChild(hand.node);
    }

    const int32_t n = int32_t(characterParts.size());
    motion->SetCharacterCount(n);
    for (int32_t i = 0; i < n; ++i) {
        HvFileName path;
        if (characterParts[size_t(i)].Length() > 0) path.SetFileNameAndResolve(characterParts[size_t(i)]);
        const bool found = path.Length() > 0 && path.IsFound();
        // The motion manager loads a character by folder and base name (its
        // skeleton and mesh caches beside the file).
        if (!found || !motion->LoadCharacter(path.GetDrive() + path.GetDirectory(), path.GetBaseName(), i, 1))
            HumanLog("UIHuman: Could not load character: ", found ? HvString(path) : characterParts[size_t(i)]);
    }
    motion->SetCurrentCharacter(0);
    character = motion->GetCurrentNode();
    SetUpMotions();

    if (character) {
        body->AddChild(character);
        if (IOrlDisplayMgr* display = IOrlDisplayMgr::Existing()) {
            faceA = display->MakeHeadTextureState(character, faceNameA);
            faceB = display->MakeHeadTextureState(character, faceNameB);
            display->ReplaceTexture(character, faceA, kHumanHeadTexture);
        }
        faceState = 0;
        nextFaceSwitch = HumanNow() + 5.0f;
    }

    for (int32_t i = 0; i < kGearCount; ++i) {
        gearShown[size_t(i)] = 0;
        if (gearFiles[size_t(i)].Length() == 0) continue;
        gearShown[size_t(i)] = 1;
        if (!gear[size_t(i)]) {
            gear[size_t(i)] = OrlDisplayMgr::CreateNode();
            if (!gear[size_t(i)]) {
                gearShown[size_t(i)] = 0;
                continue;
            }
            body->AddChild(gear[size_t(i)]);
        }
        if (!gear[size_t(i)]->LoadModel(gearFiles[size_t(i)], false)) gearShown[size_t(i)] = 0;
    }
    return character != nullptr;
}

void UIHuman::SetUpMotions()
{
    motion->SetMotionFolder(HumanMotion::MotionFolder());
    const uint8_t none[3] = {0, 0, 0};
    motion->SetRemoveDrift(none);
    motion->SetKeepStart(none);
    motion->SetStartOffset(HvVector3(0.0f, 0.0f, 0.0f));
    const HvString noAlias;
    for (const MenuMotion& row : kMotions) motion->LoadMotion(HvString(row.name), 0, 1, noAlias, 0, 1, 0, row.flags, 0);
}

void UIHuman::HoldItem(HvTransformNode* node, bool offset)
{
    for (size_t i = 0; i < hands.size(); ++i) {
        Hand& hand = hands[i];
        if (hand.node) RemoveHeld(*hand.node);
        if (i == 0) {
            hand.used = 1;
            hand.bone = kHumanRightHand;
            hand.offset = offset ? 1 : 0;
            if (node && hand.node) hand.node->AddChild(node);
        } else {
            hand.used = 0;
        }
    }
}

void UIHuman::PlayStanceMotion()
{
    const char* stanceMotion = StanceMotion(stance);
    // Played again while it is the newest it would restart from its first
    // frame every frame: the soldier would never move.
    if (HvMotion* last = motion->GetLastMotion(kHumanChannel))
        if (const char* playing = last->GetName().CStr(); playing && std::strcmp(playing, stanceMotion) == 0) return;
    motion->PlayMotion(HvString(stanceMotion), 1, kHumanTransition, kHumanChannel, 0.0f, 0.0f);
}

void UIHuman::PlaceOnBone(HvNode& node, const HvString& bone, bool offset)
{
    HvVector3 position;
    HvQuaternion rotation;
    if (!motion->GetBoneWorldTransform(bone, position, rotation)) return;
    if (offset) {
        HvVector3 turned;
        rotation.RotateVector(turned, HvVector3(kThrownOffset[0], kThrownOffset[1], kThrownOffset[2]));
        position = position + turned;
    }
    node.SetLocalPosition(position);
    node.SetLocalRotationFromQuaternion(rotation);
}

void UIHuman::Update()
{
    if (!root || !motion) return;
    OrlUIDataMgr* data = OrlUIDataMgr::Existing();
    UIView3D* view = data ? data->GetUIView() : nullptr;
    HvRoom* room = view ? view->startRoom : nullptr;
    if (root->GetRoom() != room) root->SetRoom(room);

    const float now = HumanNow();
    if (now > nextFaceSwitch) {
        IOrlDisplayMgr* display = IOrlDisplayMgr::Existing();
        if (faceState == 1) {
            if (display) display->ReplaceTextureByRecord(character, faceB, faceA);
            nextFaceSwitch = now + g_HvRandom.NextFloat() * 5.0f;
        } else {
            if (display) display->ReplaceTextureByRecord(character, faceA, faceB);
            nextFaceSwitch = now + g_HvRandom.NextFloat() * 0.3f;
        }
        faceState ^= 1;
    }

    const float dt = HumanFrameTime();
    idleTime += dt;
    if (!motion->GetActiveMotion(kHumanChannel)) PlayStanceMotion();
    if (idlePlaying) {
        HvMotion* current = motion->GetActiveMotion(kHumanChannel);
        HvMotion* queued = motion->GetLastMotion(kHumanChannel);
        if (current && IsIdleMotion(current->GetName()) &&
            (float(current->GetFrameCount() - 10) < motionPosition ||
             (queued && queued != current && IsIdleMotion(queued->GetName())))) {
            PlayStanceMotion();
            idlePlaying = 0;
        }
    }
    if (idleTime > nextIdleTime && !idlePlaying && stance != 0) {
        const char* idle = PickIdle(stance, g_HvRandom.NextFloat());
        motion->PlayMotion(HvString(idle), 0, kHumanTransition, kHumanChannel, 0.0f, 0.0f);
        nextIdleTime = g_HvRandom.RangeFloat(5.0f, 15.0f);
        idleTime = 0.0f;
        idlePlaying = 1;
    } else if (!idlePlaying) {
        PlayStanceMotion();
    }

    motion->Advance(dt);
    motion->ComputePose();
    motion->SkinCurrent();
    motionPosition = motion->GetActiveFrame(kHumanChannel);

    for (Hand& hand : hands)
        if (hand.used && hand.node) PlaceOnBone(*hand.node, hand.bone, hand.offset != 0);
    for (int32_t i = 0; i < kGearCount; ++i) {
        HvNode* node = gear[size_t(i)];
        if (!node) continue;
        if (gearShown[size_t(i)]) {
            static const HvString kBones[kGearCount] = {HvString(kGearBones[0]), HvString(kGearBones[1]),
                                                        HvString(kGearBones[2]), HvString(kGearBones[3]),
                                                        HvString(kGearBones[4]), HvString(kGearBones[5])};
            PlaceOnBone(*node, kBones[i], false);
            node->SetHidden(false);
        } else {
            node->SetHidden(true);
        }
    }
    root->UpdateNodeTransform();

    // The lights of his room onto each of his models, the hands and the gear,
    // taken 2 m above where he stands as the game's soldiers are. The menus'
    // model scenes answer no room by point: his context is the room he stands
    // in. They have no world to cast rays into either, so the sun is never
    // tested and always counts.
    if (OrlEffectsMgr* effects = OrlEffectsMgr::Existing()) {
        HvVector3 above = root->GetPosition();
        above.z += 2.0f;
        uint8_t sunBlocked = 0;
        for (HvTransformNode* part : body->children)
            effects->SelectLights(part, root->GetRoom(), above, kHumanLights, sunBlocked, OrlEffectsMgr::kHumanRayMask,
                                  false, effects->IsNightVisionOn());
    }
}

// Whatever a build took is given back, loaded or not: a build that failed
// half-way (no character geometry) still made the body and the motion manager.
void UIHuman::Unload()
{
    if (IOrlDisplayMgr* display = IOrlDisplayMgr::Existing()) {
        display->ReleaseTextureState(faceA);
        display->ReleaseTextureState(faceB);
    }
    faceA = faceB = nullptr;
    if (body) {
        // The held items are the screens', the character geometry the motion
        // manager's: neither goes with the body.
        for (Hand& hand : hands)
            if (hand.node) RemoveHeld(*hand.node);
        if (character) body->RemoveChild(character);
    }
    delete root; // leaves its room, deletes the body, the hands and the gear
    root = nullptr;
    body = nullptr;
    character = nullptr;
    gear.fill(nullptr);
    gearShown.fill(0);
    hands.fill(Hand{});
    motion.reset();
    characterParts.clear();
    faceNameA = HvString();
    faceNameB = HvString();
    idleTime = 0.0f;
    idlePlaying = 0;
    loaded = 0;
}
