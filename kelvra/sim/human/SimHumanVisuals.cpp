// The soldier's render side: its node in the render scene, its model object
// with the held-item model and the gear under it, the detail level, the
// per-frame placement and the held-item selection.
//
// Decided here:
// - Model objects are scene group nodes (HvNode) reached through their
//   model-object face (HvNodeInterface); named points are the markers of
//   their geometry, found through the published scene interface.
// - The scene node comes from the scene interface with placement 2 (the
//   node kind the soldier asks for): its position and rotation, the body's,
//   are pushed into the model object every frame. The scene owns the node and
//   the model object under it, so soldiers end before their scene.
// - The model object shows the character mesh and the hand model shows the
//   held item's model without owning them (the motion manager and the item
//   keep theirs); both are taken out again before a model object goes.
// - Visible: the scene node was reached by the current visibility pass and
//   its bounding sphere is not empty.
#include <cmath>
#include <vector>

#include "data/GunFile.h"
#include "data/InventoryItem.h"
#include "display/OrlDisplayMgr.h"
#include "framework/HvClock.h"
#include "framework/IOrlDisplayMgr.h"
#include "scene/HvSceneInterface.h"
#include "scene/animation/IOrlMotionMgr.h"
#include "scene/animation/OrlMotionMgr.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneNode.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/camera/SimCamera.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/IHumanEffects.h"
#include "sim/human/ISimHumanTeams.h"
#include "sim/human/SimHuman.h"
#include "world/HvFloorTriangle.h"
#include "world/HvPolygonModel.h"
#include "world/HvSimRoom.h"

const HvVector3 SimHuman::kThrownItemOffset(-0.06f, 0.12f, 0.02f);
const int32_t SimHuman::kAttachmentBones[6] = {7, 18, 14, 2, 3, 5};
SimHuman* SimHuman::firstPersonHuman = nullptr;
bool SimHuman::simpleShadowsOn = false;

namespace {

// The placement kind of the soldier's scene node: its transform is pushed
// into the model object.
constexpr uint32_t kNodeKind = 2;
// The display mode a loaded gear model is given: its geometry state value.
constexpr int32_t kGearDisplayMode = 3;
constexpr int32_t kRightHandBone = 10;
constexpr int32_t kLeftFootBone = 20;
constexpr int32_t kRightFootBone = 16;

float Now()
{
    HvClock* c = HvClock::Existing();
    return c ? c->gameTime : 0.0f;
}

bool Listed(const HvSceneNode* node)
{
    HvScene* scene = HvScene::Current();
    if (!scene || !node) return false;
    for (const HvSceneNode* n : scene->sceneNodes)
        if (n == node) return true;
    return false;
}

} // namespace

bool SimHuman::GetNamedPoint(HvNodeInterface* model, const HvString& name, HvVector3& position,
                             HvQuaternion& rotation)
{
    HvSceneInterface* scene = HvSceneInterface::Get();
    HvNodeInterface* owner = nullptr;
    return scene && model && scene->FindMarker(model, name, owner, position, rotation);
}

HvNodeInterface* SimHuman::GetModelObject() { return modelObject; }

void SimHuman::CreateVisuals()
{
    ReleaseVisuals();
    modelObject = new HvNode();
    if (HvSceneInterface* scene = HvSceneInterface::Get()) displayNode = scene->CreateSceneNode();
    if (displayNode) {
        displayNode->SetNodeFromModel(modelObject);
        displayNode->SetPlacementType(kNodeKind);
        displayNode->SetName(name);
        // A soldier made again in his room (read back from a stream) stands
        // in it at once.
        if (room && !parent && Listed(displayNode)) displayNode->SetRoom(room->RenderRoom());
    }
}

void SimHuman::SetRoom(HvSimRoom* newRoom)
{
    const bool changed = newRoom != room;
    OrlSimController::SetRoom(newRoom);
    // Only a node of the current render scene: one left over from a scene
    // that is gone keeps its room, whose scene went with it.
    if (changed && !parent && Listed(displayNode)) displayNode->SetRoom(newRoom ? newRoom->RenderRoom() : nullptr);
}

void SimHuman::ShowMesh(HvGeometryNode* mesh)
{
    if (!modelObject || !mesh || mesh == shownMesh) return;
    if (shownMesh) modelObject->RemoveChild(shownMesh);
    modelObject->AddChild(mesh);
    shownMesh = mesh;
}

void SimHuman::CreateGear()
{
    if (!modelObject) return;
    handModel = new HvNode();
    modelObject->AddChild(handModel);
    // The held weapon hangs under the hand model: its flash hangs there too.
    muzzleEffect = handModel;
    for (int32_t i = 0; i < 6; ++i) {
        attachmentShown[i] = 0;
        if (attachmentNames[i].Length() == 0) continue;
        attachmentShown[i] = 1;
        attachments[i] = new HvNode();
        modelObject->AddChild(attachments[i]);
        if (!attachments[i]->LoadModel(attachmentNames[i], false)) attachmentShown[i] = 0;
        else {
            attachments[i]->SetGeometryStateValue(kGearDisplayMode);
            if (OrlDisplayMgr::IsNightEnvironment()) OrlDisplayMgr::UseNightTexturesInTree(attachments[i]);
        }
    }
}

void SimHuman::EmptyHandModel()
{
    if (!handModel) return;
    // The weapon leaves the hand: its flash goes at once, before the parts
    // it hangs among are taken off.
    if (IHumanEffects* effects = IHumanEffects::Installed(); effects && muzzleEffect)
        effects->StopMuzzleEffect(muzzleEffect, 0);
    while (handModel->GetChildCount() > 0) handModel->RemoveChild(handModel->children[0]);
}

// ---- the first-person weapon model

void* SimHuman::FlashHandle() const
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    SimCamera* camera = sim ? sim->GetCamera() : nullptr;
    const bool seen = camera && camera->mode == SimCamera::kFirstPerson && camera->Target() == this;
    return seen && viewModel ? static_cast<void*>(viewModel) : muzzleEffect;
}

void SimHuman::ShowViewWeapon(HvSimRoom* eyeRoom, const HvVector3& eye, const HvVector3& look)
{
    const InventoryItem* item = GetInventoryItem(currentState.itemIndex);
    // Nothing before the eye of a dead soldier, nor with the weapon put away.
    HvGeometryNode* mesh = item && (item->IsFirearm() || item->IsThrownItem() || item->IsHandHeldItem()) &&
                                   !weaponStowed && !IsDisabled()
                               ? item->GetModel()
                               : nullptr;
    HvVector3 forward = look;
    const float length = std::sqrt(forward.LengthSquared());
    if (!mesh || !eyeRoom || !(length > 1e-6f)) {
        HideViewWeapon();
        return;
    }
    forward = forward * (1.0f / length);
    if (!viewModel) {
        HvSceneInterface* scene = HvSceneInterface::Get();
        viewNode = scene ? scene->CreateSceneNode() : nullptr;
        if (!viewNode) return;
        viewModel = new HvNode();
        viewNode->SetNodeFromModel(viewModel);
        viewNode->SetPlacementType(kNodeKind);
        viewNode->SetName(name);
    }
    if (mesh != viewMesh) {
        if (IHumanEffects* effects = IHumanEffects::Installed()) effects->StopMuzzleEffect(viewModel, 0);
        while (viewModel->GetChildCount() > 0) viewModel->RemoveChild(viewModel->children[0]);
        viewModel->AddChild(mesh);
        viewMesh = mesh;
    }
    // The eye's frame: up is the world's up made square to the line of
    // sight (straight up or down, the body's heading stands in for it).
    HvVector3 up(0.0f, 0.0f, 1.0f);
    up = up - forward * up.Dot(forward);
    if (!(up.LengthSquared() > 1e-8f)) up = currentState.bodyDirection * (forward.z > 0.0f ? -1.0f : 1.0f);
    up = up * (1.0f / std::sqrt(up.LengthSquared()));
    const HvVector3 right = forward.Cross(up);
    // The item models lie along the hand: the muzzle towards -z, the top
    // towards +x. Turn -z onto the line of sight, then +x about it onto up.
    HvQuaternion toForward, toUp;
    toForward.FromTwoVectors(HvVector3(0.0f, 0.0f, -1.0f), forward);
    HvVector3 top;
    toForward.RotateVector(top, HvVector3(1.0f, 0.0f, 0.0f));
    if (top.Dot(up) < -0.9999f) toUp = HvQuaternion(forward, 3.14159265f);
    else toUp.FromTwoVectors(top, up);
    const HvQuaternion rotation = toUp * toForward;
    viewNode->SetPosition(eye + forward * kViewWeaponForward + right * kViewWeaponRight + up * kViewWeaponUp);
    viewNode->SetRotation(rotation);
    HvRoom* renderRoom = eyeRoom->RenderRoom();
    if (Listed(viewNode) && viewNode->GetRoom() != renderRoom) viewNode->SetRoom(renderRoom);
    viewNode->UpdateNodeTransform();
    viewModel->SetHidden(false);
    viewShown = 1;
}

void SimHuman::HideViewWeapon()
{
    if (viewModel) viewModel->SetHidden(true);
    viewShown = 0;
}

void SimHuman::ReleaseViewWeapon()
{
    if (!viewModel) return;
    if (IHumanEffects* effects = IHumanEffects::Installed()) effects->StopMuzzleEffect(viewModel, 0);
    while (viewModel->GetChildCount() > 0) viewModel->RemoveChild(viewModel->children[0]);
    if (viewNode) {
        viewNode->SetNode(nullptr);
        if (HvSceneInterface* scene = HvSceneInterface::Get()) scene->DestroySceneNode(viewNode);
    }
    delete viewModel;
    viewNode = nullptr;
    viewModel = nullptr;
    viewMesh = nullptr;
    viewShown = 0;
}

void SimHuman::ReleaseAttachedEffect()
{
    // Only a node its scene still lists carries the effect: with the scene
    // gone the effect went with it.
    if (attachedEffectActive && Listed(displayNode))
        if (IHumanEffects* effects = IHumanEffects::Installed()) effects->RemoveAttachedEffect(displayNode, attachedEffect);
    attachedEffectActive = 0;
    attachedEffect = nullptr;
}

void SimHuman::ReleaseVisuals()
{
    // A node its scene no longer lists went with that scene, and the model
    // object under it: nothing of it is touched.
    if (!displayNode || Listed(displayNode)) {
        EmptyHandModel();
        ReleaseViewWeapon();
        if (modelObject && shownMesh) modelObject->RemoveChild(shownMesh);
        if (displayNode) {
            displayNode->SetNode(nullptr);
            if (HvSceneInterface* scene = HvSceneInterface::Get()) scene->DestroySceneNode(displayNode);
        }
        delete modelObject;
    }
    displayNode = nullptr;
    modelObject = nullptr;
    handModel = nullptr;
    muzzleEffect = nullptr;
    shownMesh = nullptr;
    viewNode = nullptr;
    viewModel = nullptr;
    viewMesh = nullptr;
    viewShown = 0;
    for (HvNode*& a : attachments) a = nullptr;
}

void SimHuman::ShowFace(HvRenderState* texture)
{
    IOrlDisplayMgr* display = IOrlDisplayMgr::Existing();
    if (!texture || !display || !motion || !motion->motionMgr) return;
    // Every detail level wears the face, so a change of level keeps it. The
    // models are read in place: selecting each in turn would mark the
    // current one changed and re-skin it.
    static const HvString kHeadTexture("head.hvb");
    const std::vector<HvGeometryNode*>& models = motion->motionMgr->nodes;
    // Once a face is on, the head part no longer shows "head.hvb": the next
    // face replaces the one it wears.
    for (size_t i = models.size(); i-- > 0;) {
        if (!models[i]) continue;
        if (shownFace) display->ReplaceTextureByRecord(models[i], texture, shownFace);
        else display->ReplaceTexture(models[i], texture, kHeadTexture);
    }
    shownFace = texture;
}

void SimHuman::ReleaseFaceTextures()
{
    if (IOrlDisplayMgr* display = IOrlDisplayMgr::Existing()) {
        if (faceTexture) display->ReleaseTextureState(faceTexture);
        if (blinkFaceTexture) display->ReleaseTextureState(blinkFaceTexture);
    }
    faceTexture = blinkFaceTexture = shownFace = nullptr;
}

void SimHuman::SetDetailLevel(int32_t level)
{
    if (!motion) return;
    IOrlMotionMgr& mgr = motion->Mgr();
    const int32_t n = mgr.GetCharacterCount();
    if (n < 1) return;
    mgr.SetCurrentCharacter(level < n - 1 ? (level < 0 ? 0 : level) : n - 1);
}

void SimHuman::SelectItem(int8_t slot)
{
    if (handModel) {
        if (handModel->GetChildCount() > 1)
            if (IHumanEffects* effects = IHumanEffects::Installed()) effects->ReleaseExtraParts(handModel);
        EmptyHandModel();
    }
    AimSteadiness& aim = movementBody;
    auto fillTable = [&aim](float v) {
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t c = 0; c < 3; ++c) aim.SetAccuracy(r, c, v);
    };
    for (ItemHandler& h : itemHandlers) h = &SimHuman::NoItemAction;
    if (slot < 0 || slot >= inventory.GetSlotCount()) {
        currentState.itemIndex = -1; // 255 as the byte: nothing selected
        fillTable(kDefaultAimingValue);
    } else {
        currentState.itemIndex = slot;
        InventoryItem* item = inventory.GetItem(slot);
        const bool shown = item && (item->IsFirearm() || item->IsThrownItem() || item->IsHandHeldItem());
        if (shown && handModel && item->GetModel()) handModel->AddChild(item->GetModel());
        const GunFile* gun = item && item->IsFirearm() ? static_cast<const FirearmItem*>(item)->GetGun() : nullptr;
        if (gun) {
            itemHandlers[kItemPress] = &SimHuman::TriggerPressed;
            itemHandlers[kItemHold] = &SimHuman::TriggerHeld;
            itemHandlers[kItemRelease] = &SimHuman::TriggerReleased;
            itemHandlers[kItemIdle] = &SimHuman::TriggerIdle;
            for (int32_t r = 0; r < 4; ++r)
                for (int32_t c = 0; c < 3; ++c) aim.SetAccuracy(r, c, gun->accuracy[r][c]);
            for (int32_t b = 0; b < 5; ++b) aim.SetTurnBand(b, gun->turnBandVelocities[b], gun->turnBandMultipliers[b]);
            aim.SetStabilizationTime(gun->stabilizationTime);
        } else {
            if (item && item->IsThrownItem()) {
                itemHandlers[kItemPress] = &SimHuman::ThrowPress;
                itemHandlers[kItemHold] = &SimHuman::ThrowHold;
                itemHandlers[kItemRelease] = &SimHuman::ThrowRelease;
            } else if (item && item->IsHandHeldItem()) {
                itemHandlers[kItemPress] = &SimHuman::HandHeldPress;
                itemHandlers[kItemRelease] = &SimHuman::HandHeldRelease;
            }
            fillTable(kDefaultAimingValue);
            for (int32_t b = 0; b < 5; ++b) aim.SetTurnBand(b, kDefaultAimingValue, kDefaultAimingValue);
        }
    }
    currentState.targetFieldOfView = SimHumanState::kDefaultFieldOfView;
}

void SimHuman::UpdatePlacement()
{
    const bool visible = displayNode && displayNode->IsVisited() && displayNode->boundingSphere.radius > 0.0f;
    const bool shadow = this != firstPersonHuman && simpleShadowsOn && visible && !IsDisabled();

    // The current mesh, and the pose again once it still has to settle.
    if (motion && modelObject) {
        ShowMesh(motion->Mgr().GetCurrentNode());
        if (poseResetPending && visible) motion->Mgr().SkinCurrent();
    }

    // The gear on its bones.
    for (int32_t i = 0; i < 6; ++i) {
        HvNode* gear = attachments[i];
        if (!gear) continue;
        if (!attachmentShown[i]) {
            gear->SetHidden(true);
            continue;
        }
        HvVector3 p;
        HvQuaternion r;
        BonePose(kAttachmentBones[i], p, r);
        gear->SetLocalPosition(p);
        gear->SetLocalRotationFromQuaternion(r);
        gear->SetHidden(false);
    }

    // The held item in the right hand.
    const InventoryItem* item = GetInventoryItem(currentState.itemIndex);
    if (item && handModel) {
        HvVector3 p;
        HvQuaternion r;
        BonePose(kRightHandBone, p, r);
        HvVector3 point;
        HvQuaternion unused;
        static const HvString kHandPoint("RightHandPoint");
        if (item->IsThrownItem() && GetNamedPoint(handModel, kHandPoint, point, unused)) {
            HvVector3 turned;
            r.RotateVector(turned, kThrownItemOffset);
            p = p + turned;
        }
        handModel->SetLocalPosition(p);
        handModel->SetLocalRotationFromQuaternion(r);
        handModel->SetHidden(weaponStowed != 0);
    }

    // The body into the scene node, then its per-frame update.
    if (displayNode) {
        displayNode->SetPosition(currentState.position);
        displayNode->SetRotation(bodyRotation);
        displayNode->UpdateNodeTransform();
    }

    // The light level: every frame while seen, once a second otherwise, and
    // at once when the soldier starts or stops firing.
    const float now = Now();
    HvVector3 p = *GetWorldPosition();
    p.z += collisionHeight * 0.5f;
    const float interval = visible ? 0.1f : 1.0f;
    bool refresh = false;
    if (now - lightUpdateTime >= interval) {
        lightUpdateTime = now;
        refresh = true;
    }
    const uint8_t firing = Firing() ? 1 : 0;
    const bool firingChanged = firing != placedFiring;
    placedFiring = firing;
    if (visible || refresh || firingChanged || now - lightFullUpdateTime >= 1.0f) {
        lightFullUpdateTime = now;
        if (IHumanEffects* effects = IHumanEffects::Installed())
            lightFactor = effects->QueryLight(bounds, handModel, visible, firing != 0, room, p, 2, refresh,
                                              &lightQueryState);
    }

    if (shadow) {
        HvVector3 floor = *GetWorldPosition();
        HvVector3 normal(0.0f, 0.0f, 1.0f);
        if (floorPolygon) {
            floor.z = floorPolygon->HeightAt(floor);
            if (floorPolygon->polygon && floorPolygon->polygon->plane) normal = floorPolygon->polygon->plane->Normal();
        }
        HvVector3 left, right;
        GetBoneWorldPosition(left, kLeftFootBone);
        GetBoneWorldPosition(right, kRightFootBone);
        if (IHumanEffects* effects = IHumanEffects::Installed())
            effects->DrawSimpleShadow(displayNode, floor, normal, left, right);
    }
}

bool SimHuman::IsInPlayerTeam()
{
    ISimHumanTeams* teams = ISimHumanTeams::Installed();
    bool notPlayerTeam = false;
    if (!teams || !teams->FindSoldier(companyIndex, platoonIndex, teamIndex, memberIndex, notPlayerTeam)) return false;
    return !notPlayerTeam;
}
