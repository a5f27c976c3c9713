/*
 * Runs a searchlight through four modes held in the state record's flags: sweeping, tracking, lost
 * and returning. Run either plays the sweep and lets the owner Scan, or turns the beam with AimAt,
 * and ends by copying the record so that its next call can tell a new mode from an old one. Scan
 * itself changes no mode: it posts a message, and OnTrackRequest starts the tracking. CanSee
 * decides both who is found and who is kept.
 */
#include "sim/props/SimSpotlight.h"

#include <charconv>
#include <cmath>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/HvStreamIO.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "framework/IOrlSimulationMgr.h"
#include "scene/nodes/HvNode.h"
#include "sim/HvGameObjectMessageHandler.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/ISimSessionRules.h"
#include "sim/PropertyText.h"
#include "sim/human/SimHuman.h"
#include "sim/props/ISimPropServices.h"
#include "sim/props/SimGunKit.h"
#include "sim/state/StateRecordIO.h"
#include "world/HvPartitionGroup.h"
#include "world/HvQueryMarks.h"
#include "world/HvRayHit.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"

namespace {

// These axes and the signs in AnglesOf must agree: +90 degrees of yaw takes (1, 0, 0) to (0, 1,
// 0), +90 of pitch takes it to (0, 0, 1), and AnglesOf reads both back as +90.
const HvVector3 kBeamAxis(1.0f, 0.0f, 0.0f);
const HvVector3 kYawAxis(0.0f, 0.0f, 1.0f);
const HvVector3 kPitchAxis(0.0f, -1.0f, 0.0f);
// The line-of-sight ray: the flags and mode of the world's sight tests.
constexpr uint32_t kSightFlags = 0x410;
constexpr uint32_t kSightMode = 4;

bool Finite(const HvVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

HvVector3 Turn(const HvQuaternion& q, const HvVector3& v)
{
    HvVector3 out;
    q.RotateVector(out, v);
    return out;
}

HvQuaternion Inverse(const HvQuaternion& q) { return HvQuaternion(-q.x, -q.y, -q.z, q.w); }

// The value held in [lo, hi], without the standard clamp's demand that lo
// is not above hi (limits come from the level designers' text).
float Hold(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool Near(const HvVector3& a, const HvVector3& b)
{
    return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f && std::fabs(a.z - b.z) <= 1e-6f;
}

// A decimal number as the C library reads one: leading blanks skipped, what
// does not begin a number reads as 0.
float DecimalNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // std::from_chars takes a minus sign but no plus, so a plus is stepped over. Text after the
    // number is ignored: "+45 deg" gives 45.
    if (i < text.size() && text[i] == '+') ++i;
    float v = 0.0f;
    const auto r = std::from_chars(text.data() + i, text.data() + text.size(), v);
    return r.ec == std::errc() ? v : 0.0f;
}

} // namespace

HvObject* SimSpotlight::Create() { return new SimSpotlight(); }

SimSpotlight::SimSpotlight(const HvString& objectName) : SimDynamic(objectName) {}

// ---------------------------------------------------------------- set-up

void SimSpotlight::InitFromMessage(HvGameMessage* message)
{
    SimDynamic::InitFromMessage(message);
    if (!current_) return;
    ReadTrackingSetup();
}

// Runs at creation and again in TakeTail, as neither the node nor the limits are in the stream. A
// limit without an angle in the line keeps its value. Example: (60) (-30) (20) gives yawLimit
// 1.047, pitchMin -0.524 and pitchMax 0.349 radians.
void SimSpotlight::ReadTrackingSetup()
{
    trackingNode = nullptr;
    if (model_) trackingNode = model_->FindGroupContaining(HvString("<tracking>"));
    if (!trackingNode) trackingNode = model_;
    if (!trackingNode) return;
    HvString line;
    if (!FindPropertyLine(HvString("basedirection"), trackingNode->propertyText, line, 0)) return;
    const std::string text(line.CStr() ? line.CStr() : "");
    float* limits[3] = {&yawLimit, &pitchMin, &pitchMax};
    size_t open = text.find('('), close = text.find(')');
    for (float* limit : limits) {
        if (open == std::string::npos || close == std::string::npos) break;
        // A closing parenthesis ahead of its opening one uses up this limit's turn: the limit
        // keeps its value and the next pair goes to the next limit.
        if (close > open) {
            const float degrees = DecimalNumber(text.substr(open + 1, close - open - 1));
            if (std::isfinite(degrees)) *limit = degrees * (kPi / 180.0f);
        }
        open = text.find('(', open + 1);
        close = text.find(')', close + 1);
    }
}

void SimSpotlight::PlayPendingSounds()
{
    SimDynamic::PlayPendingSounds();
    float spread = 0.0f, range = 0.0f;
    ISimPropServices* services = ISimPropServices::Installed();
    // Both values are taken or neither is, so a failed lookup leaves the earlier beam whole. The
    // spread is the full width: 4.0 gives a half-width of 2.0.
    if (services && trackingNode && services->GetLightProjection(trackingNode, spread, range) &&
        std::isfinite(spread) && std::isfinite(range)) {
        beamHalfWidth = spread * 0.5f;
        beamRange = range;
        return;
    }
    gun::Log("SimSpotlight: Coundn't find effect projection on tracking node to get light info.\n");
}

void SimSpotlight::Reset()
{
    SimDynamic::Reset();
    // Both are cleared together, as Run looks the target up again while targetId is not -1.
    target = nullptr;
    targetId = -1;
}

void SimSpotlight::Destroy(uint8_t flags, const HvVector3& point, const HvVector3& second, const HvVector3& third)
{
    SimDynamic::Destroy(flags, point, second, third);
    HvNode* special = SpecialEffectModel();
    HvNode* dead = special ? special->FindGroupContaining(HvString("<tracking>")) : nullptr;
    if (!dead || !trackingNode) return;
    // The wreck points where the light pointed.
    dead->localPosition = trackingNode->localPosition;
    dead->localRotation = trackingNode->localRotation;
    dead->localScale = trackingNode->localScale;
    // The copied values are relative to the parent node, so the world transforms must be worked
    // out again.
    special->UpdateWorld();
}

// ---------------------------------------------------------------- the beam

HvVector3 SimSpotlight::BeamOrigin() const { return trackingNode ? trackingNode->worldPosition : HvVector3(); }

HvVector3 SimSpotlight::BeamDirection() const
{
    if (!trackingNode) return kBeamAxis;
    HvQuaternion q;
    trackingNode->GetWorldOrientation(q);
    return Turn(q, kBeamAxis);
}

// Yaw is measured around the vertical, pitch up from the horizontal plane: (0, -1, 1) gives yaw
// -90 and pitch 45 degrees. A direction that is zero or not finite leaves both outputs untouched,
// so callers must pass in values fit to keep.
void SimSpotlight::AnglesOf(const HvVector3& direction, float& outYaw, float& outPitch) const
{
    HvVector3 d = direction;
    // A child node's angles are relative to the model, so the direction is first turned into the
    // model's frame. When the whole model turns, the world direction is used as it is.
    if (trackingNode && trackingNode != model_ && model_) {
        HvQuaternion q;
        model_->GetWorldOrientation(q);
        d = Turn(Inverse(q), d);
    }
    const float length = d.Length();
    if (!(length > 0.0f) || !Finite(d)) return;
    d = d * (1.0f / length);
    const float horizontal = std::sqrt(d.x * d.x + d.y * d.y);
    // Straight up or down has no yaw, so the caller's value stays.
    if (horizontal > 1e-6f) {
        // Rounding can push the quotient just past 1, where acos gives NaN.
        const float c = Hold(d.x / horizontal, -1.0f, 1.0f);
        outYaw = d.y < 0.0f ? -std::acos(c) : std::acos(c);
    }
    outPitch = std::atan2(d.z, horizontal);
}

void SimSpotlight::ApplyAngles()
{
    if (!trackingNode) return;
    trackingNode->SetLocalRotationFromQuaternion(HvQuaternion(kYawAxis, yaw) * HvQuaternion(kPitchAxis, pitch));
    if (model_) model_->UpdateWorld();
    if (trackingNode == model_) PlaceFromModel();
    InvalidateWorldBounds();
}

bool SimSpotlight::AimAt(const HvVector3& point, bool& withinLimits)
{
    const float oldYaw = yaw, oldPitch = pitch;
    // Starting from the present angles makes a point at the beam's origin ask for no turn, which
    // counts as reached.
    float wantYaw = yaw, wantPitch = pitch;
    AnglesOf(point - BeamOrigin(), wantYaw, wantPitch);
    // A frame of 0.1 s allows 2.5 degrees on each axis, so a point 10 degrees off takes four
    // frames.
    const float step = gun::FrameTime() * kTurnRate;
    auto approach = [step](float from, float to) {
        if (std::fabs(to - from) <= step) return to;
        return to > from ? from + step : from - step;
    };
    yaw = approach(yaw, wantYaw);
    pitch = approach(pitch, wantPitch);
    withinLimits = true;
    // The limits are tested on the stepped angle, not the wanted one, so a point outside them
    // counts as within until the beam gets to the edge. With a yaw limit of 45 and a step of 2.5
    // degrees, a beam at 30 moves to 32.5 and is within; one at 44 would pass to 46.5, is held at
    // 45 and is not.
    const float heldYaw = Hold(yaw, -yawLimit, yawLimit), heldPitch = Hold(pitch, pitchMin, pitchMax);
    if (heldYaw != yaw || heldPitch != pitch) withinLimits = false;
    yaw = heldYaw;
    pitch = heldPitch;
    ApplyAngles();
    return std::fabs(yaw - oldYaw) <= 1e-6f && std::fabs(pitch - oldPitch) <= 1e-6f;
}

bool SimSpotlight::CanSee(OrlSimController* human, float halfWidth)
{
    auto* h = dynamic_cast<SimHuman*>(human);
    // A null pointer or an object of another class fails the cast and is not seen; Run relies on
    // this while its target is unresolved.
    if (!h || h->IsDestroyed() || !room) return false;
    HvVector3 q;
    h->GetBoneWorldPosition(q, kSpineMid);
    const HvVector3 p0 = BeamOrigin();
    const HvVector3 s = BeamDirection() * beamRange;
    const float s2 = s.LengthSquared();
    if (!(s2 > 0.0f) || !Finite(q)) return false;
    // The fraction of the beam nearest to the bone. With a beam 20 long and a bone 10 along it and
    // 1.5 to the side, t is 0.5 and the distance 1.5, inside a half-width of 2.
    const float t = Hold((q - p0).Dot(s) / s2, 0.0f, 1.0f);
    const HvVector3 nearest = p0 + s * t;
    if ((q - nearest).LengthSquared() > halfWidth * halfWidth) return false;
    // A bone behind the light or past the beam's end has t held at 0 or 1. Without this test the
    // beam would gain a rounded cap at each end.
    if (Near(nearest, p0) || Near(nearest, p0 + s)) return false;
    const HvVector3 toBone = q - p0;
    const float length = toBone.Length();
    if (!(length > 0.0f)) return true;
    HvRayHit hit;
    if (!room->RayCast(HvRay(p0, toBone * (1.0f / length)), &hit, length, this, kSightFlags, kSightMode, 0))
        return true;
    // The ray ends inside the human: its own body is no wall in front of it.
    return hit.object == human;
}

void SimSpotlight::Scan()
{
    const float now = Now();
    if (now - lastScanTime < kScanInterval) return;
    // Stamped before the early returns, so a light without a room also waits out the interval. Run
    // times its sight checks from it too.
    lastScanTime = now;
    if (!room || !trackingNode) return;

    // Outside network games, and in a game of game type 2, only the player
    // soldier's side is looked for.
    ISimSessionRules* rules = ISimSessionRules::Installed();
    const bool filter = !(rules && rules->IsNetworkGame()) || (rules && rules->GetGameTypeIndex() == kSidedGameType);
    IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
    IOrlSimController* player = filter && sim ? sim->GetSubjectInterface() : nullptr;
    const bool sideFilter = player != nullptr;
    const int32_t side = player ? player->GetIndex() : -1;

    // The box over the beam, widened by its half-width: a little more than
    // the beam's own, CanSee decides.
    const HvVector3 p0 = BeamOrigin(), p1 = p0 + BeamDirection() * beamRange;
    const float w = beamHalfWidth;
    const HvVector3 lo(std::fmin(p0.x, p1.x) - w, std::fmin(p0.y, p1.y) - w, std::fmin(p0.z, p1.z) - w);
    const HvVector3 hi(std::fmax(p0.x, p1.x) + w, std::fmax(p0.y, p1.y) + w, std::fmax(p0.z, p1.z) + w);
    if (!Finite(lo) || !Finite(hi)) return;

    // The beam can pass through portals, and each room keeps its own voxels. Only portals of the
    // light's own room are followed, so a room two portals away is not searched.
    std::vector<HvSimRoom*> rooms{room};
    if (room->partition)
        for (HvVoxelIterator it = room->partition->IterateBox(lo, hi); it.Current(); it.Step())
            for (uint16_t i : it.Current()->portals) {
                if (i >= room->portals.Count() || !room->portals[i]) continue;
                HvSimRoom* beyond = room->portals[i]->OtherRoom(room);
                bool listed = !beyond;
                for (HvSimRoom* r : rooms) listed = listed || r == beyond;
                if (!listed) rooms.push_back(beyond);
            }

    // The humans first, each once; the sight rays come after, as they stamp
    // the objects with queries of their own.
    HvAdvanceQueryMarks();
    // An object may be linked into several voxels of the box; the mark lets it through once. The
    // light stamps itself as well and so skips itself.
    const uint32_t mark = HvQueryMarks()[1];
    queryMark = mark;
    std::vector<OrlSimController*> humans;
    for (HvSimRoom* r : rooms) {
        if (!r->partition) continue;
        for (HvVoxelIterator it = r->partition->IterateBox(lo, hi); it.Current(); it.Step()) {
            const HvVoxelLinkList& links = it.Current()->links;
            for (HvVoxelControllerLink* l = links.First(); l; l = links.Next(l)) {
                HvSimController* o = l->controller;
                if (!o || o->queryMark == mark) continue;
                o->queryMark = mark;
                auto* c = dynamic_cast<OrlSimController*>(o);
                if (c && c->IsHuman() && (!sideFilter || c->GetIndex() == side)) humans.push_back(c);
            }
        }
    }
    OrlSimController* best = nullptr;
    float bestDistance = 0.0f;
    for (OrlSimController* c : humans) {
        if (!CanSee(c, beamHalfWidth)) continue;
        const float d = (*c->GetWorldPosition() - p0).LengthSquared();
        if (!best || d <= bestDistance) { // the later one on equal distances
            best = c;
            bestDistance = d;
        }
    }
    if (!best) return;
    HvGameMessage* m = HvGameMessage::Create(kMsgTrack);
    if (!m) return;
    m->AddParam(HvLong::Create(objectId));
    m->AddParam(HvLong::Create(best->GetObjectId()));
    Post(m, 1, true);
}

// ---------------------------------------------------------------- modes

void SimSpotlight::SetMode(uint8_t mode)
{
    // The old mode is cleared first, so no two modes are on together, and the other flags stay:
    // 0x03 with kLost becomes 0x05. Callers must have checked current_.
    current_->flags = uint8_t((current_->flags & ~kModeBits) | mode);
}

void SimSpotlight::ResolveTarget()
{
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    // A failed lookup leaves target null but keeps targetId, so Run tries again on its next call.
    target = objects && targetId != -1 ? dynamic_cast<OrlSimController*>(objects->GetGameObject(targetId)) : nullptr;
}

bool SimSpotlight::TargetPoint(HvVector3& out)
{
    auto* h = dynamic_cast<SimHuman*>(target);
    if (!h) return false;
    h->GetBoneWorldPosition(out, kSpineMid);
    return Finite(out);
}

void SimSpotlight::OnTrackRequest(int32_t humanId)
{
    if (destroyed || !current_) return;
    targetId = humanId;
    SetMode(kTracking);
    lostTime = 0.0f;
    ResolveTarget();
    const HvVector3 f = BeamDirection();
    // Must be noted before AimAt turns the beam, as Run steers back to this point when returning.
    returnPoint = BeamOrigin() + f * beamRange;
    // The sweep moves the node without touching yaw and pitch. Taking them from the beam's actual
    // direction lets the first turn start there; old angles would make the beam jump.
    AnglesOf(f, yaw, pitch);
    yaw = Hold(yaw, -yawLimit, yawLimit);
    pitch = Hold(pitch, pitchMin, pitchMax);
}

void SimSpotlight::HandleGameMessage(HvGameMessage* message)
{
    if (message && message->GetId() == kMsgTrack) {
        if (message->GetParamCount() >= 2 && message->GetParam(1)) OnTrackRequest(message->GetParam(1)->AsLong());
        return;
    }
    SimDynamic::HandleGameMessage(message);
}

int32_t SimSpotlight::RegisterHandlers()
{
    SimDynamic::RegisterHandlers();
    if (HvGameObjectMgr* objects = HvGameObjectMgr::Existing())
        objects->RegisterGameObjectMessageHandler(
            kMsgTrack, objectId, new HvGameObjectMessageHandler<SimSpotlight>(this, &SimSpotlight::HandleGameMessage),
            true);
    return 0;
}

void SimSpotlight::UnregisterHandlers()
{
    if (HvGameObjectMgr* objects = HvGameObjectMgr::Existing())
        objects->UnregisterGameObjectMessageHandler(kMsgTrack, objectId);
    SimDynamic::UnregisterHandlers();
}

void SimSpotlight::Run()
{
    if (destroyed || !current_) return;
    if (pendingStart) PlayPendingSounds();
    const float now = Now();
    const bool owner = IsLocallyOwned();
    if (targetId != -1 && !target) ResolveTarget();
    // previous_ holds the record as the last full Run left it, so a mode missing here has just
    // begun.
    const uint8_t before = uint8_t(previous_->flags & kModeBits);

    if (Mode() & kTracking) {
        if (before & kTracking) lastTrackTime = now;
        bool within = true;
        HvVector3 aim;
        // A target that no longer resolves to a human is lost at once.
        const bool known = TargetPoint(aim);
        if (known) AimAt(aim, within);
        // Only the owner gives up over a limit. The beam counts as 0.2 wider than in Scan, so a
        // human at its edge is not lost and found in turn: with a half-width of 2.0, one at 2.1 is
        // kept though Scan would not pick it. Only Scan moves lastScanTime here, so the 0.1 s is a
        // pause after the last scan, and from then on sight is checked on every Run.
        if (!known || (owner && !within) ||
            (now - lastScanTime >= kRecheckInterval && !CanSee(target, beamHalfWidth + kTrackWidening))) {
            SetMode(kLost);
            lostTime = now;
            ResetUpdateTime();
        }
    } else if (Mode() & kLost) {
        // Covers a lost mode set from outside Run; when Run itself loses the target it has already
        // noted the time.
        if (!(before & kLost)) lostTime = now;
        if (owner) {
            // Sight is tried before the wait, so a human seen again at the tenth second is still
            // followed. returnPoint is kept, so the light still goes back to where it left the
            // sweep.
            if (now - lastScanTime >= kRecheckInterval && CanSee(target, beamHalfWidth + kTrackWidening)) {
                SetMode(kTracking);
                ResetUpdateTime();
            } else if (now - lostTime >= kLostWait) {
                SetMode(kReturning);
                ResetUpdateTime();
            }
        }
    } else if (Mode() & kReturning) {
        bool within = true;
        const bool reached = AimAt(returnPoint, within);
        // A return point past a limit cannot be reached, so a held angle ends the return too.
        if (owner && (reached || !within)) {
            SetMode(0);
            ResetUpdateTime();
            startTime += now - lastTrackTime;
            target = nullptr;
            targetId = -1;
        }
    } else {
        if (before & kReturning) { // a peer that follows the owner's record
            startTime += now - lastTrackTime;
            target = nullptr;
            targetId = -1;
        }
        SetAnimationTime(now - pausedTime);
        if (owner) Scan();
    }
    previous_->CopyFrom(*current_);
}

// ---------------------------------------------------------------- stream

void SimSpotlight::WriteTail(std::ostream& out) const
{
    // Order and widths must match ReadTail. The limits and the target pointer are left out:
    // TakeTail reads the limits from the model, and Run finds the target by its id.
    WriteLE(out, yaw);
    WriteLE(out, pitch);
    WriteVector(out, returnPoint);
    WriteLE(out, lastTrackTime);
    WriteLE(out, lostTime);
    WriteLE(out, targetId);
    WriteLE(out, beamHalfWidth);
    WriteLE(out, beamRange);
}

bool SimSpotlight::ReadTail(std::istream& in)
{
    // Filled as a local, so a short or refused stream leaves read_ as it was.
    Tail t;
    if (!ReadLE(in, t.yaw) || !ReadLE(in, t.pitch) || !ReadVector(in, t.returnPoint) || !ReadLE(in, t.lastTrackTime) ||
        !ReadLE(in, t.lostTime) || !ReadLE(in, t.targetId) || !ReadLE(in, t.halfWidth) || !ReadLE(in, t.range))
        return false;
    // A NaN angle would pass through Hold and stay in every later turn. targetId needs no check,
    // since an unknown id just resolves to no target.
    if (!std::isfinite(t.yaw) || !std::isfinite(t.pitch) || !Finite(t.returnPoint) ||
        !std::isfinite(t.lastTrackTime) || !std::isfinite(t.lostTime) || !std::isfinite(t.halfWidth) ||
        !std::isfinite(t.range))
        return false;
    read_ = t;
    return true;
}

void SimSpotlight::TakeTail()
{
    ReadTrackingSetup();
    yaw = read_.yaw;
    pitch = read_.pitch;
    returnPoint = read_.returnPoint;
    lastTrackTime = read_.lastTrackTime;
    lostTime = read_.lostTime;
    targetId = read_.targetId;
    beamHalfWidth = read_.halfWidth;
    beamRange = read_.range;
    target = nullptr; // found again from targetId by Run
}
