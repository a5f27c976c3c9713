/*
 * Runs a bird that rests at its home position, flies by animation when startled and drops under
 * gravity when destroyed in flight. On the server, ProximityTest and CheckShot notice a close
 * human, vehicle or shot and post a take-off message, whose handler calls TakeOff. The flags
 * flying and falling choose what Run does each tick, and Destroy turns the first into the second.
 * During the fall FallStep moves the model itself, follows it from room to room and relinks it
 * into the voxels until the trace hits something.
 */
#include "sim/props/SimBird.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <string>

#include "foundation/HvRandom.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "scene/nodes/HvNode.h"
#include "sim/HvGameObjectMessageHandler.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/props/ISimPropServices.h"
#include "sim/props/SimGunKit.h"
#include "sim/state/StateRecordIO.h"
#include "world/HvPartitionGroup.h"
#include "world/HvRayHit.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"

namespace {

// Keeps NaN and infinity from a division or a save stream out of the bird's position and velocity.
bool Finite(const HvVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The trace of the falling body: the flags and mask the world's falling
// objects use.
constexpr uint32_t kFallTraceFlags = 48;
constexpr uint32_t kFallTraceMode = 2;

} // namespace

HvObject* SimBird::Create() { return new SimBird(); }

SimBird::SimBird(const HvString& objectName) : SimDynamic(objectName) {}

// Follows the chain of single children down to the first animated group. A node with no child or
// several ends the search with null, and the callers then do without a body node.
HvNode* SimBird::FindBodyNode(HvNode* node)
{
    // Each step goes one level down; a tree deeper than the node reader
    // allows cannot be met, but the walk is bounded all the same.
    for (int32_t depth = 0; node && depth <= HvNode::kMaxDepth; ++depth) {
        if (node->children.Count() != 1) return nullptr;
        HvNode* child = HvNode::AsGroup(node->children[0]);
        if (!child) return nullptr;
        if (child->IsAnimated()) return child;
        node = child;
    }
    return nullptr;
}

bool SimBird::AnimationStem(HvString& stem) const
{
    if (!specialAnimationFlag) return false;
    const std::string name(specialAnimation.CStr() ? specialAnimation.CStr() : "");
    const size_t dot = name.find('.');
    // Cuts at the first dot, so "crow.anm" gives "crow" and the flight animation becomes
    // "crow_fly.anm". A name without a dot has no stem, and PlayStemAnimation then plays nothing.
    if (dot == std::string::npos) return false;
    stem = HvString(name.substr(0, dot).c_str());
    return true;
}

void SimBird::PlayStemAnimation(const char* suffix)
{
    HvString stem;
    if (AnimationStem(stem)) PlayAnimationFile(HvString((std::string(stem.CStr()) + suffix).c_str()));
}

// ---------------------------------------------------------------- creation

void SimBird::InitFromMessage(HvGameMessage* message)
{
    SimDynamic::InitFromMessage(message);
    if (!current_ || !model_) return;
    homePosition = WorldCentre();
    bodyNode = FindBodyNode(model_);
    if (specialAnimationFlag) PlayAnimationFile(specialAnimation);
    // Puts the start a random time into the past, so birds created together are at different
    // points of their idle animation.
    startTime = lastShownTime = Now() - g_HvRandom.RangeFloat(0.0f, kIdlePhase);
    const std::string nodeName(model_->name.CStr() ? model_->name.CStr() : "");
    idleReset = nodeName.find("<idlereset>") != std::string::npos;
    // Copied last, so that previous_ starts out equal to the current state as this function leaves
    // it.
    previous_->CopyFrom(*current_);
}

void SimBird::Reset()
{
    // Home first: the prop's reset links the bird into the voxels where its
    // model stands, and a bird that fell out of the world would ask to be
    // removed from there.
    if (initialModel) {
        initialModel->SetLocalPosition(homePosition);
        initialModel->UpdateWorld();
    }
    SimDynamic::Reset();
    flying = falling = false;
    fallStartTime = 0.0f;
    fallVelocity = HvVector3();
    removalSent_ = false;
    MoveTo(homePosition);
    if (room && movementMode != kShapeNone) RelinkToVoxels();
}

void SimBird::MoveTo(const HvVector3& position)
{
    MarkBoundsDirty();
    if (model_) {
        model_->SetLocalPosition(position);
        // The world transform must be brought up to date before PlaceFromModel, or the bird would
        // be placed from the model's old position.
        model_->UpdateWorld();
    }
    PlaceFromModel();
    InvalidateWorldBounds();
}

// ---------------------------------------------------------------- take-off

void SimBird::HandleGameMessage(HvGameMessage* message)
{
    // The take-off message ends here and is not passed on to the base class.
    if (message && message->GetId() == kMsgTakeOff) {
        TakeOff();
        return;
    }
    SimDynamic::HandleGameMessage(message);
}

int32_t SimBird::RegisterHandlers()
{
    SimDynamic::RegisterHandlers();
    if (HvGameObjectMgr* objects = HvGameObjectMgr::Existing())
        objects->RegisterGameObjectMessageHandler(
            kMsgTakeOff, objectId, new HvGameObjectMessageHandler<SimBird>(this, &SimBird::HandleGameMessage), true);
    return 0;
}

void SimBird::UnregisterHandlers()
{
    // Undone in the reverse order of RegisterHandlers.
    if (HvGameObjectMgr* objects = HvGameObjectMgr::Existing())
        objects->UnregisterGameObjectMessageHandler(kMsgTakeOff, objectId);
    SimDynamic::UnregisterHandlers();
}

void SimBird::TakeOff()
{
    // A dead bird does not rise, and one in the air already does not start
    // its flight again (two reports of one startle, or a late one).
    if (destroyed || flying || falling) return;
    // With a special-effect model the bird is swapped for it; otherwise the animation named after
    // the stem is played. A bird with neither stays where it is and does not count as flying.
    if (SpecialEffectModel()) {
        flying = true;
        SetAnimating(false, true);
        SwapToSpecialEffectModel();
        ISimPropServices* services = ISimPropServices::Installed();
        animationLength = services ? services->GetAnimationLength(model_) : 0.0f;
        // An unusable length becomes 0, which leaves the animation stopped below.
        if (!std::isfinite(animationLength) || animationLength < 0.0f) animationLength = 0.0f;
        if (animationLength > 0.0f) SetAnimating(true, false);
    } else if (specialAnimationFlag) {
        flying = true;
        PlayStemAnimation("_fly.anm");
    }
}

// Only posts the message; flying changes when it is handled. Until then a second report can be
// posted, and TakeOff ignores it.
void SimBird::SendTakeOff()
{
    HvGameMessage* m = HvGameMessage::Create(kMsgTakeOff);
    if (!m) return;
    m->AddParam(HvLong::Create(objectId));
    Post(m, 1, true);
}

void SimBird::CheckShot(const HvVector3& origin, const HvVector3& direction, float range)
{
    if (!gun::IsServer() || destroyed || flying) return;
    const HvVector3 d = origin - WorldCentre();
    const float d2 = d.LengthSquared();
    // The range is measured to the bird's centre, and the negated comparison also turns away a NaN
    // distance.
    if (!(d2 < range * range)) return;
    const float c = d2 - kStartleRangeSquared;
    const float b = 2.0f * d.Dot(direction);
    // Intersects the shot's line with a sphere of startle radius R around the bird. Either the
    // shot starts inside it (c not above 0), or it heads towards the bird (b below 0) and the
    // quadratic has a real root. From 10 units away, a unit direction passing at distance p gives
    // b * b / 4 = 100 - p * p against c = 100 - R * R, so the bird starts when p is at most R.
    if (c <= 0.0f || (b < 0.0f && 4.0f * direction.LengthSquared() * c <= b * b)) SendTakeOff();
}

void SimBird::ProximityTest()
{
    if (!room || !room->partition) return;
    const HvVector3 at = WorldCentre();
    for (HvVoxelIterator it = room->partition->IterateSphere(at, std::sqrt(kStartleRangeSquared)); it.Current();
         it.Step()) {
        const HvVoxelLinkList& links = it.Current()->links;
        for (HvVoxelControllerLink* l = links.First(); l; l = links.Next(l)) {
            auto* o = dynamic_cast<OrlSimController*>(l->controller);
            if (!o || o == this || !(o->IsHuman() || o->IsVehicle())) continue;
            // The exact distance is tested again because a voxel touched by the sphere can hold
            // objects outside it. The first one close enough ends the search, so one tick sends
            // one message.
            if ((*o->GetWorldPosition() - at).LengthSquared() <= kStartleRangeSquared) {
                SendTakeOff();
                return;
            }
        }
    }
}

// ---------------------------------------------------------------- frame

void SimBird::Run()
{
    if (!room || !current_) return;
    if (flying) {
        // When the flight animation has ended, such a bird goes back to its idle animation and can
        // be startled again. Without the mark in its node name it stays flying, and TakeOff
        // refuses it.
        if (idleReset && !current_->IsAnimating()) {
            PlayAnimationFile(specialAnimation);
            flying = false;
        }
    } else if (falling) {
        FallStep();
    } else if (!destroyed && gun::IsServer()) {
        ProximityTest();
    }
    SimDynamic::Run();
}

void SimBird::Destroy(uint8_t, const HvVector3&, const HvVector3&, const HvVector3&)
{
    if (destroyed) return;
    destroyed = true;
    const float now = Now();
    if (flying) {
        flying = false;
        falling = true;
        fallStartTime = now;
        // Brings the nodes up to date before the body's world position is read as the start of the
        // fall.
        if (model_) model_->UpdateWorld();
        fallPosition = bodyNode ? bodyNode->worldPosition : WorldCentre();
        // The flight of the last second: e seconds since the take-off, of
        // which the window covers e - e1. On the take-off tick itself e is 0
        // and the bird has not moved: it drops from rest.
        const float e = now - startTime;
        // Limits the window to the flight so far: with a window of 1 second, e = 3 gives a span of
        // 1, and e = 0.4 gives a span of 0.4. A body that moved 2 units in those 0.4 seconds falls
        // on at 5 units per second.
        const float e1 = std::fmax(e - kFlightWindow, 0.0f);
        // Poses the bird as it was one window earlier to read where the body was then; the nodes
        // need another update before that second reading.
        SetAnimationTime(now - kFlightWindow);
        if (model_) model_->UpdateWorld();
        const HvVector3 earlier = bodyNode ? bodyNode->worldPosition : fallPosition;
        const HvVector3 moved = fallPosition - earlier;
        const float span = e - e1;
        // Too small a movement or span gives zero velocity, which avoids dividing by almost
        // nothing. Without a body node both positions are the same, so the bird drops from rest.
        fallVelocity = moved.Length() >= 1e-6f && span > 1e-6f && std::isfinite(span) ? moved * (1.0f / span)
                                                                                       : HvVector3();
        if (!Finite(fallVelocity)) fallVelocity = HvVector3();
        SetAnimating(false, true);
        // The flight was read from the body node, so the model itself is moved there; the fall
        // then carries on from the place where the bird was seen.
        MoveTo(fallPosition);
        PlayStemAnimation("_falling.anm");
    } else {
        SetAnimating(false, true);
        PlayStemAnimation("_dying.anm");
        // A bird killed at rest does not fall. Without a shape, RelinkToVoxels leaves it alone
        // from now on.
        collisionKind = movementMode = kShapeNone;
    }
}

void SimBird::FallStep()
{
    const float dt = gun::FrameTime();
    // Velocity is advanced before position, so the first step from rest already moves the bird by
    // kGravity * dt * dt.
    fallVelocity = fallVelocity + HvVector3(0.0f, 0.0f, kGravity * dt);
    HvVector3 target = WorldCentre() + fallVelocity * dt;
    HvTraceHit hit;
    const bool found = room->TraceSegment(fallPosition, target, kFallRadius, &hit, this, kFallTraceFlags,
                                          kFallTraceMode, 0);
    if (found) {
        PlayStemAnimation("_dying.anm");
        // The body stops at the point of impact. With the shape cleared, the RelinkToVoxels call
        // below returns at once.
        target = hit.point;
        collisionKind = movementMode = kShapeNone;
        falling = false;
    }
    if (hit.room && hit.room != room) {
        // If the trace names no portal, the first portal of the current room that leads to the new
        // room is used.
        const HvSimPortal* crossed = hit.firstPortal;
        if (!crossed)
            for (HvSimPortal* p : room->portals)
                if (p && p->OtherRoom(room) == hit.room) {
                    crossed = p;
                    break;
                }
        // Signed distances of opposite sign mean that the step really went through the portal's
        // plane; a point exactly on the plane gives 0 and does not count.
        if (crossed && crossed->plane.SignedDistance(fallPosition) * crossed->plane.SignedDistance(target) < 0.0f) {
            // The room must change before RelinkToVoxels, which links the bird through its current
            // room.
            SetRoom(hit.room);
            viewRoom = cameraRoom = hit.room;
        }
    }
    MoveTo(target);
    // The next trace starts where this one ended, so the path has no gaps.
    fallPosition = target;
    RelinkToVoxels();
}

void SimBird::RelinkToVoxels()
{
    if (!room || movementMode == kShapeNone) return;
    // The old links are removed first, so an empty list after linking can only mean that the new
    // position lies in no voxel.
    UnlinkFromVoxels();
    room->LinkController(this);
    if (!voxelLinks.IsEmpty()) {
        removalSent_ = false;
        return;
    }
    // Out of the world: asked once, however many ticks pass before the
    // simulation manager acts on it.
    if (removalSent_) return;
    removalSent_ = true;
    PostIdMessage(kMsgRemoveDestroyed);
}

// ---------------------------------------------------------------- stream

void SimBird::Write(std::ostream& out) const
{
    // The bird's own values come before those of the base class, and Read takes them in the same
    // order.
    WriteLE(out, uint8_t(flying));
    WriteLE(out, uint8_t(falling));
    WriteLE(out, fallStartTime);
    WriteVector(out, fallVelocity);
    WriteVector(out, fallPosition);
    HvVector3 at = worldCentre;
    if (model_) at = model_->worldPosition;
    WriteVector(out, at);
    SimDynamic::Write(out);
}

void SimBird::Read(std::istream& in)
{
    // Read into locals first, so a short or invalid stream is refused before it changes any of the
    // bird's own state.
    uint8_t wasFlying = 0, wasFalling = 0;
    float fallStart = 0.0f;
    HvVector3 velocity, position, at;
    if (!ReadLE(in, wasFlying) || !ReadLE(in, wasFalling) || !ReadLE(in, fallStart) || !ReadVector(in, velocity) ||
        !ReadVector(in, position) || !ReadVector(in, at)) {
        gun::Log(std::string("SimBird: ") + name.CStr() + ": short save stream\n");
        in.setstate(std::ios::failbit);
        return;
    }
    if (!std::isfinite(fallStart) || !Finite(velocity) || !Finite(position) || !Finite(at)) {
        gun::Log(std::string("SimBird: ") + name.CStr() + ": value out of range\n");
        in.setstate(std::ios::failbit);
        return;
    }
    SimDynamic::Read(in);
    if (!in) return;
    flying = wasFlying != 0;
    falling = wasFalling != 0;
    fallStartTime = fallStart;
    fallVelocity = velocity;
    fallPosition = position;
    // Done after the base class has read its part, so the saved position is the one that stands.
    MoveTo(at);
    if (room && !destroyed) RelinkToVoxels();
    // Searched again from model_ as it stands after loading, because the node found at creation
    // need not belong to it.
    bodyNode = FindBodyNode(model_);
}
