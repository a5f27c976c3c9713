// The soldier controller's life: creation, attachment to its human, the tick,
// the control record and its input messages, and the stream form.
#include "ai/controllers/AISoldierController.h"

#include <cmath>
#include <cstdio>
#include <istream>
#include <ostream>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehavior.h"
#include "ai/behaviours/AIBehaviorFields.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AISoldierAwareness.h"
#include "ai/controllers/AISoldierMath.h"
#include "ai/controllers/AIWeaponSelector.h"
#include "ai/manager/AINames.h"
#include "data/EnvironmentFile.h"
#include "data/OrlDataMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/SimHumanState.h"
#include "world/HvSimLevel.h"

using namespace aisoldier;

namespace {
// The game's default field of view and the zoom tolerance.
constexpr float kDefaultFov = SimHumanState::kDefaultFieldOfView;
// Same unit as the field of view, which is in radians. A view within this much of the wanted one
// on either side gets no zoom message, so rounding cannot make the soldier step in and out in
// turn.
constexpr float kZoomTolerance = 0.05f;
// Yaw and pitch count as unchanged within this much: the record's angles are
// recomputed from the copied facing each tick, and a float's last bit must not
// send a turn message.
constexpr float kAngleEpsilon = 1e-5f;

// Takes over the caller's reference: with no router the message is released here, otherwise
// PostAndRelease consumes it. Callers must not touch the message afterwards.
void RouterPost(HvGameMessage* message)
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) {
        message->Release();
        return;
    }
    router->PostAndRelease(message);
}

// The reference is given up on both paths, so callers treat the message as gone just as they do
// with RouterPost.
void RouterPostGated(HvGameMessage* message, uint8_t group)
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (router) router->PostIfLocalRole(group, message, false);
    message->Release();
}

AISoldierController::Links WithRouter(AISoldierController::Links links)
{
    // The inventories' count speaks for the simulation's humans only.
    const AISoldierController::Links sim = AISoldierDefaultLinks();
    // A caller that replaces findHuman but leaves kitChanges at its default would pair its own
    // humans with the simulation's count, so the count is dropped. A caller that supplies its own
    // kitChanges keeps it.
    if (links.kitChanges == sim.kitChanges && links.findHuman != sim.findHuman) links.kitChanges = nullptr;
    // Filling in empty senders here lets PostInput and PostGated call them without a null test.
    // findHuman and isAlive get no such filler and are tested where they are used.
    if (!links.post) links.post = RouterPost;
    if (!links.postGated) links.postGated = RouterPostGated;
    return links;
}

AISoldierController::Links& CurrentLinks()
{
    // Built on first use and shared by all soldier controllers. SetLinks replaces the whole set,
    // so a member left empty does not keep its earlier value.
    static AISoldierController::Links links = WithRouter(AISoldierDefaultLinks());
    return links;
}
} // namespace

void AISoldierController::SetLinks(const Links& links) { CurrentLinks() = WithRouter(links); }

const AISoldierController::Links& AISoldierController::GetLinks() { return CurrentLinks(); }

AISoldierController::AISoldierController()
    : controls(std::make_unique<SimHumanState>()),
      awareness(std::make_unique<AISoldierAwareness>(this)),
      weaponSelector(std::make_unique<AIWeaponSelector>(this))
{
    idlePatience = Random(10.0f, 20.0f);
}

// Defaulted here rather than inline because unique_ptr needs the complete types of the control
// record, the awareness and the weapon selector to delete them.
AISoldierController::~AISoldierController() = default;

HvVector3 AISoldierController::GetTrailPoint(int32_t i) const
{
    // Outside the trail the result is a unit vector along x, not zero, and looks like a real
    // point. Check the index against the trail count, or test GetTrailLevel for null, before
    // relying on it.
    if (i < 0 || i >= trailCount) return HvVector3(1.0f, 0.0f, 0.0f);
    return trailPoints[i];
}

HvSimLevel* AISoldierController::GetTrailLevel(int32_t i) const
{
    if (i < 0 || i >= trailCount) return nullptr;
    return trailLevels[i];
}

void AISoldierController::ForEachBehaviourSub()
{
    for (AIBehavior* b = behaviours ? behaviours->Head() : nullptr; b; b = b->next) b->ForEachSub();
}

// The current behaviour: generic groups stand aside for their members.
AIBehavior* AISoldierController::CurrentBehaviour() const { return behaviours ? behaviours->GetAt(0) : nullptr; }

int32_t AISoldierController::CurrentType() const
{
    const AIBehavior* b = CurrentBehaviour();
    return b ? b->typeIndex : kNoBehaviour;
}

// ---- attachment

void AISoldierController::AttachHuman()
{
    // Update calls this on each tick until a human is found, so a failed lookup must leave things
    // fit for another try. Without a findHuman link no human is ever attached.
    human = CurrentLinks().findHuman ? CurrentLinks().findHuman(int32_t(humanId)) : nullptr;
    chatterTimer = -1000.0f;
    if (!human) return;
    wantedFacing = Unit(human->GetState() ? human->GetState()->facing : HvVector3(1, 0, 0), HvVector3(1, 0, 0));

    // The stream holds just the waypoint's number, so the pointer is resolved here, once the
    // human's company and platoon are known. A missing manager, company, platoon or number leaves
    // it null.
    if (!startWaypoint && startWaypointNumber >= 0) {
        OrlAIMgr* mgr = OrlAIMgr::Existing();
        AICompanyController* company = mgr ? mgr->GetCompany(human->GetCompanyNumber()) : nullptr;
        AIPlatoonController* platoon = company ? company->GetPlatoon(human->GetPlatoonNumber()) : nullptr;
        if (platoon)
            for (const AIPlatoonWaypoint& w : platoon->waypoints)
                if (w.number == startWaypointNumber) {
                    // Points at the platoon's own entry, not a copy, so it depends on that list
                    // staying in place.
                    startWaypoint = &w;
                    break;
                }
    }

    // Must come before the copies below, which start the eye position, level and position history
    // from the cached values.
    UpdatePositionCache();
    lastEyePosition = eyePosition;
    lastLevel = level;
    for (HvVector3& p : positionHistory) p = worldPosition;
    blockedTime = -1.0f;
    forward = human->GetBodyForward();
    travelDirection = Unit(Flat(forward), HvVector3(1.0f, 0.0f, 0.0f));
    // Catches a human facing almost straight up or down, whose flat direction is mostly rounding.
    // The limit is on the squared length: a flat length of 0.009 gives 0.000081, below 0.0001, so
    // the x axis is used instead.
    if (Flat(forward).LengthSquared() < 0.0001f) travelDirection = HvVector3(1.0f, 0.0f, 0.0f);
    SetWantedStance(human->GetStance(), -0.01f);

    // Code 0 means no ambient animation. Codes 14, 15 and 17 still request their motion but skip
    // the preparation and item selection. For the rest, code 3 prepares with 1 and code 16 with 3.
    if (const int32_t code = human->GetAmbientAnimationCode(); code != 0) {
        animationPending = true;
        int32_t motion = 0;
        const bool held = AmbientAnimationToMotion(code, motion);
        if (motion > 0) human->RequestMotion(motion, held);
        animationMotion = motion;
        if (code != 14 && code != 15 && code != 17) {
            human->PrepareAnimation(code >= 1 && code <= 4 ? 1 : 3);
            SendItemSelection();
        }
    }
    // The nearest free spot point is not reachable yet: the simulation offers
    // the AI no path-point search, so no spot is reserved at attachment.
    courage = Random(0.0f, 1.0f);
}

// ---- the tick

void AISoldierController::Update()
{
    OrlAIMgr* mgr = OrlAIMgr::Existing();
    const int32_t debugMode = mgr ? mgr->GetDebugDisplayMode() : 0;
    // Cleared ahead of the early returns, so a soldier whose AI is switched off or who has no team
    // does not keep showing an old label.
    if ((debugMode == 1 || debugMode == 2) && human) human->SetDebugText("");
    // A missing manager counts as AI enabled; a missing team stops the tick.
    if ((mgr && !mgr->IsAIEnabled()) || !team) return;
    if (!human) AttachHuman();
    if (!human || !human->IsActive()) return;
    // Starts each tick without a target. It is set again further down if the remembered target
    // still holds, so every return in between leaves the human with none.
    human->SetCurrentTarget(-1);
    if (human->IsDestroyed()) {
        if (spotPathPoint || spotReserved) ReleaseSpot();
        return;
    }

    UpdateStuck();
    UpdatePositionCache();
    // Must precede everything that writes to the control record this tick, from the completed turn
    // below to the behaviours, or their wishes would be wiped.
    ResetControls();
    nextWaypointSet = false;
    behaviourMark = false;
    turnGradually = true;

    // A finished quarter, half or three-quarter turn is applied to the body direction: 90 becomes
    // about 1.571 radians. Wanted facing, body and facing all get the same result, and
    // turnGradually is cleared so that the tick does not treat it as a turn still to be made.
    // Other values are ignored.
    if (const int32_t degrees = human->TakeCompletedTurn(); degrees == 90 || degrees == 180 || degrees == 270) {
        const SimHumanState* own = human->GetState();
        const HvVector3 body = own ? own->bodyDirection : forward;
        const HvVector3 turned = TurnFlat(body, float(degrees) * kHvPi / 180.0f);
        wantedFacing = turned;
        controls->bodyDirection = turned;
        controls->facing = turned;
        controls->ComputeHeadingFromDirection();
        controls->ComputeAnglesFromFacing();
        turnGradually = false;
    }

    UpdateIdleAnimation();
    if (!directedOnly) awareness->Update();
    // Forgetting an object that is no longer ahead also ends the waiting state that SendControls
    // derives from blockingObject.
    if (blockingObject >= 0 && !IsThreatAhead(blockingObject)) blockingObject = -1;
    avoiding = UpdateAvoidance();
    UpdateSuppression();

    // Awareness, avoidance and suppression have already run by now, so they stay current while the
    // human is controlled by something else, but no input is sent. Clearing aiControlSeen makes
    // the next takeover adopt the stance the human has then, instead of toggling back to an old
    // one.
    if (!human->IsAIControlled()) {
        aiControlSeen = false;
        return;
    }
    if (!aiControlSeen) {
        aiControlSeen = true;
        SetWantedStance(human->GetStance(), -0.01f);
    }
    if (!directedOnly) UpdateFlee();

    // Stance: one press a tick until the human stands as wanted.
    if (!human->HasMotionRequest() && !human->IsStanceChangeBlocked() && Now() > stanceToggleTime &&
        human->GetStance() != wantedStance)
        controls->actionFlags |= kToggleStance;

    // Surrender happens once per soldier, and only when its team is autonomous and the human has
    // no primary weapon. Later steps then skip the threat reactions and pick a surrendered
    // bearing.
    if (team->IsAutonomous() && !surrendered && !human->IsSurrendered() && !HasPrimaryWeapon()) {
        surrendered = true;
        human->RequestStateFlag(true);
        human->SetSurrendered();
    }

    if (!surrendered && !directedOnly) {
        if (targetId >= 0) {
            // Without an isAlive link the target counts as dead and is dropped. A living target is
            // also dropped once its last time is more than 30 seconds old.
            const bool alive = CurrentLinks().isAlive && CurrentLinks().isAlive(targetId);
            if (!alive || Now() - targetTime > 30.0f)
                targetId = -1;
            else
                human->SetCurrentTarget(targetId);
        }
        ReactToThreats();
    }

    CheckLineOfFire();
    weaponSelector->Update();

    // While avoiding, the behaviours, turning and looking around are suspended, but the pace,
    // bearing, view and SendControls below still run, so the avoidance movement reaches the human.
    if (!avoiding) {
        walking = false;
        // An empty stack leaves the last type in place; the debug label reports -1 in that case
        // instead.
        if (!behaviours->IsEmpty()) currentBehaviourType = CurrentType();
        if (debugMode == 1 || debugMode == 2) {
            char label[96] = "";
            AIDebugLabelInput in;
            in.mode = debugMode;
            in.ownType = behaviours->IsEmpty() ? -1 : currentBehaviourType;
            in.isLeader = team->GetActingLeader() == this;
            AIBehaviorStack* teamStack = team->GetTeamBehaviours();
            in.teamType = teamStack && !teamStack->IsEmpty() ? teamStack->GetAt(0)->typeIndex : -1;
            in.hasTeam = true;
            in.suppressionLevel = suppressionLevel;
            in.movementRule = team->GetMovementRule();
            AIAppendDebugLabel(label, int32_t(sizeof label), in);
            human->SetDebugText(label);
        }
        if (!behaviours->IsEmpty()) behaviours->UpdateSoldier(this);
        UpdateTurning();
        UpdateLookAround();
    }

    // The bits are cleared as well as set, so pace has the last word over anything a behaviour
    // wrote: 2 runs, 0 shuffles, and other values do neither.
    if (pace == 2) controls->actionFlags |= kRun; else controls->actionFlags &= uint16_t(~kRun);
    if (pace == 0) controls->actionFlags |= kShuffle; else controls->actionFlags &= uint16_t(~kShuffle);

    if (human->IsLowActorClass()) {
        // The level's "lighting object mode 1" is defined nowhere; the level
        // the sky lights (an outdoor one) takes the environment's night flag,
        // since the sky's light does not darken by night, and a level under a
        // roof its own light level.
        OrlDataMgr* data = OrlDataMgr::Existing();
        const EnvironmentFile* environment = data ? data->GetEnvironment() : nullptr;
        // An outdoor level follows the environment's night flag; otherwise a light level below 0.4
        // asks for night vision. Without a loaded environment, outdoor levels use the light level
        // too.
        if (level && level->IsOutdoor() && environment) wantNightVision = environment->night;
        else wantNightVision = human->GetLightLevel() < 0.4f;
    } else {
        const int32_t type = CurrentType();
        const AIBehavior* current = CurrentBehaviour();
        AIBehaviorStack* teamStack = team->GetTeamBehaviours();
        const AIBehavior* teamCurrent = teamStack ? teamStack->GetAt(0) : nullptr;
        const int32_t teamType = teamCurrent ? teamCurrent->typeIndex : kNoBehaviour;
        const AIBehavior* teamSub =
            teamCurrent && teamCurrent->subStack ? teamCurrent->subStack->GetAt(0) : nullptr;
        const int32_t alert = human->GetAlertLevel();
        // The first matching case wins, so the order is a priority. A surrendered soldier gets 3
        // or 2 whatever the team does, and a suppressing team gives 0 even at alert 3. At alert 3
        // a soldier running for cover keeps the default 4 unless an earlier case applies.
        uint32_t mode = 4;
        if ((current && type == HostageBehavior::kTypeIndex && surrendered) || type == CaptiveBehavior::kTypeIndex)
            mode = 3;
        else if (surrendered)
            mode = 2;
        else if (team->GetCombatRule() == IAISoldierTeam::kSuppress)
            mode = 0;
        else if ((teamType == TeamPatrolZoneBehavior::kTypeIndex || teamType == TeamPathBehavior::kTypeIndex) &&
                 team->GetThreatLevel() < 1 && alert < 3)
            mode = 1;
        else if (teamType == TeamEngagementBehavior::kTypeIndex && teamSub &&
                 teamSub->typeIndex == DefendZoneBehavior::kTypeIndex)
            mode = 5;
        else if (type != RunForCoverBehavior::kTypeIndex && alert == 3)
            mode = 5;
        controls->modeC = mode;
    }

    controls->targetFieldOfView = kDefaultFov;
    if (useScopeView && !holdFire) {
        const int32_t slot = human->GetHeldSlot();
        if (slot != IAISoldierHuman::kNoSlot) {
            const AISoldierItem item = human->GetItem(slot);
            // Step n - 1 of a one- or two-step scope, n - 2 of a longer one;
            // no steps, or a magnification that is not positive, keeps the
            // default view.
            const int32_t n = item.zoomSteps < AISoldierItem::kMaxZoomSteps ? item.zoomSteps
                                                                            : AISoldierItem::kMaxZoomSteps;
            // One step gives index 0, two give 1, three give 1 and four give 2, so longer scopes
            // stop one short of their strongest step.
            const int32_t step = n <= 0 ? -1 : n <= 2 ? n - 1 : n - 2;
            const float m = step >= 0 ? item.magnification[step] : 0.0f;
            // The magnification divides the tangent of half the view, not the angle itself: 1
            // gives back the default view, and 2 halves the tangent. The test also keeps zero,
            // negative and non-finite values out of the division.
            if (m > 0.0f && std::isfinite(m))
                controls->targetFieldOfView = 2.0f * std::atan(std::tan(kDefaultFov / 2.0f) / m);
        }
    }

    SendControls();
}

// ---- the control record

void AISoldierController::ResetControls()
{
    // The record then copies the human's present directions, item and bearing, because
    // SendControls sends differences: whatever the tick leaves alone produces no message. Without
    // a human state the item stays -1, which SendItemSelection ignores.
    controls->Reset();
    controls->modeC = 0;
    controls->targetFieldOfView = kDefaultFov;
    controls->itemIndex = -1;
    const SimHumanState* own = human ? human->GetState() : nullptr;
    if (!own) return;
    controls->bodyDirection = own->bodyDirection;
    controls->facing = own->facing;
    controls->itemIndex = own->itemIndex;
    // The further field copied through: the bearing mode, so that a soldier
    // whose bearing this tick does not set keeps the human's.
    controls->modeC = own->modeC;
}

// Takes ownership of value: it goes into the message, or is released if the message cannot be
// created. The human's id is the first parameter, so receivers find the value second.
void AISoldierController::PostInput(uint16_t messageId, HvObject* value)
{
    HvGameMessage* message = HvGameMessage::Create(messageId);
    if (!message) {
        if (value) value->Release();
        return;
    }
    message->AddParam(HvLong::Create(int32_t(humanId)));
    message->AddParam(value);
    message->SetRecipient(int8_t(HvGameMessage::LocalPlayer()));
    ++messagesSent;
    CurrentLinks().post(message);
}

void AISoldierController::PostGated(uint16_t messageId, HvObject* value, bool toGroup)
{
    HvGameMessage* message = HvGameMessage::Create(messageId);
    if (!message) {
        if (value) value->Release();
        return;
    }
    message->AddParam(HvLong::Create(int32_t(humanId)));
    if (value) message->AddParam(value);
    const int32_t company = human ? human->GetCompanyNumber() : 0;
    const uint8_t group = uint8_t(company < 0 ? 0 : company);
    // The company number picks the group, with a negative one treated as 0. The group form uses
    // relation 1; the other uses relation 0 and adds the server as a recipient.
    if (toGroup) {
        message->SetRecipientsRelation1(group);
    } else {
        message->SetRecipientsRelation0(group);
        message->AddServerRecipient();
    }
    ++messagesSent;
    CurrentLinks().postGated(message, group);
}

void AISoldierController::SendFlag(uint16_t messageId, bool wanted, bool current)
{
    // Sends the wanted state just when it differs from the human's, so a held key costs one
    // message at its start and one at its end.
    if (wanted != current) PostInput(messageId, HvBool::Create(wanted));
}

void AISoldierController::SendItemSelection()
{
    const SimHumanState* own = human ? human->GetState() : nullptr;
    const int32_t slot = controls->itemIndex;
    // Slots 0 to 4 map to messages 198 to 202, so slot 2 sends 200. A slot of -1 means no choice
    // was made.
    if (slot < 0 || slot > 4) return;
    if (own && own->itemIndex == slot) return;
    PostInput(uint16_t(198 + slot), HvBool::Create(true));
}

void AISoldierController::SendControls()
{
    const SimHumanState* own = human ? human->GetState() : nullptr;
    if (!own) return;
    // Behaviours write direction vectors, while the messages below compare angles, so the angles
    // must be derived first.
    controls->ComputeHeadingFromDirection();
    controls->ComputeAnglesFromFacing();

    const uint16_t want = controls->actionFlags;
    const uint16_t have = own->actionFlags;
    const auto key = [&](uint16_t bit, uint16_t id) { SendFlag(id, (want & bit) != 0, (have & bit) != 0); };
    key(kPeekLeft, 14);
    key(kPeekRight, 15);
    key(kForward, 1);
    key(kBackward, 2);
    key(kSidestepLeft, 3);
    key(kRun, 12);
    key(kShuffle, 13);
    key(kToggleStance, 20);
    key(kSidestepRight, 4);

    float dyaw = controls->yaw - own->yaw;
    // A difference of nearly a full circle is the same heading seen across the wrap, so it sends
    // nothing. Others are sent as a positive turn: from 6.2 to 0.1 the difference is -6.1, and
    // adding two pi gives about 0.183.
    if (std::fabs(dyaw) > kAngleEpsilon && std::fabs(std::fabs(dyaw) - kHvTwoPi) > kAngleEpsilon) {
        if (dyaw < 0.0f) dyaw += kHvTwoPi;
        if (dyaw > kHvTwoPi) dyaw -= kHvTwoPi;
        PostInput(7, HvFloat::Create(dyaw));
    }
    const float dpitch = controls->pitch - own->pitch;
    if (std::fabs(dpitch) > kAngleEpsilon) PostInput(8, HvFloat::Create(dpitch));

    const uint8_t wantA = controls->statusFlags;
    const uint8_t haveA = own->statusFlags;
    const auto action = [&](uint8_t bit, uint16_t id) { SendFlag(id, (wantA & bit) != 0, (haveA & bit) != 0); };
    action(kUseItem, 11);
    action(kChangeMagazine, 205);
    SendItemSelection();
    action(kNextSelective, 204);
    if (controls->modeC != own->modeC) PostInput(432, HvInt::Create(int32_t(controls->modeC)));
    action(kPerformAction, 18);

    // The value is true whichever way the two states differ, so the message asks for a switch and
    // does not carry the wanted state.
    if (human->IsNightVisionOn() != wantNightVision) PostGated(211, HvBool::Create(true), false);

    const float fov = human->GetFieldOfView();
    // At most one zoom message goes out per tick, and later ticks continue until the view is
    // inside the tolerance. For a target of 1.0, a view of 1.06 sends 206, 0.94 sends 207 and 1.04
    // sends neither.
    if (fov > controls->targetFieldOfView + kZoomTolerance)
        PostInput(206, HvBool::Create(true));
    else if (fov < controls->targetFieldOfView - kZoomTolerance)
        PostInput(207, HvBool::Create(true));

    if (human->GetHoldFire() != holdFire) human->SetHoldFire(holdFire);

    // A soldier counts as waiting after more than 3 seconds behind a blocking object. Message 456
    // is sent when the human's free-to-move state disagrees: true to free one that is not waiting,
    // false to stop one that is.
    const bool waiting = blockingObject >= 0 && Now() - blockedTime > 3.0f;
    const bool free = human->IsFreeToMove();
    if (!free && !waiting)
        PostGated(456, HvBool::Create(true), true);
    else if (free && waiting)
        PostGated(456, HvBool::Create(false), true);
}

// ---- stream form

namespace {
// Indices read from a save: a formation slot indexes the team's 6-entry
// tables and a suppression level the 4 level names.
constexpr uint32_t kFormationSlots = 6;
constexpr int32_t kSuppressionLevels = 4;
} // namespace

// The fields after the base part, up to the trail, in stream order.
template <class S, class V> void HeadFields(S& s, V& v)
{
    // Write and Read both go through this list, which keeps their order the same. Adding, removing
    // or moving a field changes the stream form for both.
    v(s.humanId); v(s.teamNumber); v(s.aiControlSeen); v(s.stuckTime); v(s.formationSlot); v(s.detourActive);
    v(s.detourPoint); v(s.detourTime); v(s.wantedFacing); v(s.turnRate); v(s.lookInterval); v(s.nextLookTime);
    v(s.lookSpread); v(s.lookDirection); v(s.lookActive); v(s.lookFixed); v(s.glanceMotionPlaying);
    v(s.keptVector); v(s.keptFlag); v(s.spotReserved); v(s.spotPosition); v(s.spotFlag); v(s.spotPathPoint);
    v(s.goalPoint); v(s.nearMissCount); v(s.lastNearMissTime); v(s.surrendered); v(s.noAlertChange);
    v(s.stanceLocked); v(s.paceLocked); v(s.keptFlag2); v(s.directedOnly); v(s.keptFlag3); v(s.useScopeView);
    v(s.avoiding); v(s.idlePatience); v(s.animationPending); v(s.animationMotion); v(s.lastGlanceTime);
    v(s.targetTime); v(s.targetId); v(s.targetPosition); v(s.suppressionLevel); v(s.suppression); v(s.courage);
    v(s.avoidPriority); v(s.startWaypointNumber); v(s.travelDirection);
}

void AISoldierController::Write(std::ostream& out) const
{
    AIController::Write(out);
    AIFieldWriter w(out);
    HeadFields(*this, w);
    // The points' levels are not written; Read finds them again from the positions.
    w(trailCount);
    for (int32_t i = 0; i < trailCount; ++i) w(trailPoints[i]);
    w(lastEyePosition);
    awareness->Write(out);
    weaponSelector->Write(out);
}

bool AISoldierController::Read(std::istream& in, AIBehaviorReadLimits& limits)
{
    if (!AIController::Read(in, limits)) return false;
    AIFieldReader r(in);
    HeadFields(*this, r);
    int32_t count = 0;
    // Read into a local so that trailCount does not hold an unchecked number. On failure the trail
    // is emptied and the stream marked failed, but fields already read keep their new values.
    r(count);
    const auto fail = [&] {
        in.setstate(std::ios::failbit);
        trailCount = 0;
        return false;
    };
    if (!r.Ok()) return fail();
    // The count must be checked before the loop below, which fills a fixed array of kTrailSize
    // points.
    if (formationSlot >= kFormationSlots || suppressionLevel < 0 || suppressionLevel >= kSuppressionLevels ||
        count < 0 || count > kTrailSize)
        return fail();
    HvVector3 points[kTrailSize];
    for (int32_t i = 0; i < count; ++i) r(points[i]);
    r(lastEyePosition);
    if (!r.Ok()) return fail();
    // Trail points whose level is gone are dropped.
    trailCount = 0;
    // All points were read first, so dropping one does not shift the stream. The rest close up: if
    // the third of five has no level, the fourth moves to index 2 and trailCount ends at 4.
    for (int32_t i = 0; i < count; ++i) {
        HvSimLevel* at = AIFindLevelForLocation(points[i], 1.0f);
        if (!at) continue;
        trailPoints[trailCount] = points[i];
        trailLevels[trailCount] = at;
        ++trailCount;
    }
    lastLevel = AIFindLevelForLocation(lastEyePosition, 1.0f);
    // The held path point is not found again (the simulation offers the AI
    // no path-point search), so the spot is kept without it.
    spotPathPoint = false;
    // Makes the next Update attach afresh, using the id just read.
    human = nullptr;
    // Same order as in Write; a failed awareness read skips the weapon selector.
    if (!awareness->Read(in) || !weaponSelector->Read(in)) return fail();
    return true;
}
