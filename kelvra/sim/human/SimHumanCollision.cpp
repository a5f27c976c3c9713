// SimHuman's collision: the step against the walls and floors of its levels,
// the airborne wall test, the cylinder from the model box and the contacts
// with other objects.
#include <cmath>

#include "foundation/HvGeometry.h"
#include "foundation/HvRandom.h"
#include "framework/HvGameRulesMgr.h"
#include "scene/animation/IOrlMotionMgr.h"
#include "sim/IOrlObjectMgr.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/HumanMotionShared.h"
#include "sim/human/IHumanSounds.h"
#include "scene/HvSimShape.h"
#include "sim/human/SimHuman.h"
#include "world/HvFloorTriangle.h"
#include "world/HvPartitionGroup.h"
#include "world/HvPolygonModel.h"
#include "world/HvQueryMarks.h"
#include "world/HvRayHit.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"

// Counts the work done here: sweepQueries rises for a wall sweep, an airborne test and an object
// pair, floorQueries for a floor lookup. A call turned away for lack of a level or room is not
// counted.
uint32_t SimHuman::sweepQueries = 0;
uint32_t SimHuman::floorQueries = 0;

namespace {

constexpr float kMoved = 1e-6f;
// A polygon is a wall to an airborne soldier while its normal's z lies
// strictly inside ±(pi/4 - 0.01).
constexpr float kSteepLimit = 0.7853982f - 0.01f;
constexpr uint8_t kServerGroup = 1;

// Compares axis by axis, so a shift of 1e-6 or less counts as standing still. From coordinate 16
// upward neighbouring floats lie further apart than that, and there the smallest change is
// movement.
bool Differs(const HvVector3& a, const HvVector3& b)
{
    return std::fabs(a.x - b.x) > kMoved || std::fabs(a.y - b.y) > kMoved || std::fabs(a.z - b.z) > kMoved;
}

float StandingHeight()
{
    const HvSceneSettings* s = HvSceneSettings::Get();
    return s ? s->bodyHeight : 1.8f;
}

float StepHeight()
{
    const HvSceneSettings* s = HvSceneSettings::Get();
    return s ? s->stepHeight : 0.61f;
}

// The level across a transition line from a to b, starting at from; from
// itself when no line is crossed (or the line's other side has no level).
HvSimLevel* Across(HvSimLevel* from, const HvVector3& a, const HvVector3& b)
{
    if (!from) return nullptr;
    HvSimLevel* l = from->LevelAcrossTransitionAt(a, b);
    return l ? l : from;
}

// The level's cylinder sweep from start toward to; to keeps the reachable
// point.
bool Sweep(const HvSimLevel* level, const HvVector3& start, HvVector3& to, float radius, float height,
           bool& foliage, bool& wallHit, const HvWall*& wall)
{
    // Both flags are cleared before the level is checked, so a missing level does not leave the
    // caller an earlier sweep's values. wall has no such reset; callers start it at null.
    foliage = wallHit = false;
    if (!level) return false;
    ++SimHuman::sweepQueries;
    return level->MoveCircle(start, to, radius, height, true, foliage, wallHit, wall, true, true, false);
}

bool FloorAt(const HvSimLevel* level, const HvVector3& p, float& height, const HvFloorTriangle*& triangle)
{
    if (!level) return false;
    ++SimHuman::floorQueries;
    return level->GetFloorHeightAt(p, height, triangle);
}

bool OnServer()
{
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return rules && rules->IsLocalPlayerOfGroup(kServerGroup);
}

} // namespace

void SimHuman::SetFloorPolygon(const HvFloorTriangle* polygon)
{
    // A null triangle keeps the last floor, so the landing damage and the spent-case sounds still
    // find its material.
    if (!polygon || polygon == floorPolygon || !polygon->polygon) return;
    if (const uint8_t* material = polygon->polygon->GetMaterial()) floorMaterial = const_cast<uint8_t*>(material);
    floorPolygon = polygon;
}

// newPoint comes in as the wanted feet point and leaves as the one reached. The step works on the
// feet and on the body centre, centreOffset beside them, and carries a correction of one over to
// the other. Walls come first, then objects, then the floor, which sets the height. The result
// tells whether a wall or object was in the way; a step undone for want of a floor does not set
// it.
bool SimHuman::MoveStep(HvVector3& newPoint, const HvVector3& oldPoint)
{
    const float h = StandingHeight();
    const float s = StepHeight();
    const bool peek = motion && motion->CurrentIsPeek();
    const bool death = motion && motion->CurrentIsDeath();

    // 1. A point left on the line of the level it leaves is nudged off it.
    HvSimLevel* cross = Across(level, oldPoint, newPoint);
    if (cross != level && level) {
        HvTransitionLine* line = nullptr;
        if (level->FindTransitionLineWithin(newPoint, 0.01f, line) && line) {
            // The shift runs against the normal when the level being left is the line's levelA:
            // with a normal of (1, 0), x 5.00 becomes 4.99.
            const float sign = line->levelA == level ? -0.01f : 0.01f;
            newPoint.x += line->normal.x * sign;
            newPoint.y += line->normal.y * sign;
        }
    }

    // 2, 3.
    HvVector3 cNew = newPoint + centreOffset;
    // The old centre uses the old offset, so a posture change that moves the offset is tested
    // against the walls even when the feet stay put.
    const HvVector3 cOld = oldPoint + previousCentreOffset;
    // A climbing soldier gets the wanted point without a wall, object or floor test, and settling
    // keeps its value.
    if (climbing) return false;

    // 4.
    HvSimLevel* cLevel = Across(centreLevel, cOld, cNew);

    // 5. The centre against the walls.
    bool blocked = false;
    bool foliage = false, wallHit = false;
    const HvWall* wall = nullptr;
    const bool centreMoved = Differs(cNew, cOld);
    if (centreMoved || airborne || settling || peek) {
        if (airborne) {
            blocked = MoveAirborne(cLevel ? cLevel->room : nullptr, cOld, cNew, collisionRadius + 0.1f,
                                   collisionHeight, true);
            // The sideways drift ends at the wall; otherwise the following steps would drive the
            // soldier into it again.
            if (blocked) fallVelocity.x = fallVelocity.y = 0.0f;
        } else {
            blocked = Sweep(centreLevel, cOld, cNew, collisionRadius, collisionHeight, foliage, wallHit, wall);
            // The level beyond the line is swept when the first sweep found the way free.
            if (!blocked && cLevel != centreLevel)
                blocked = Sweep(cLevel, cOld, cNew, collisionRadius, collisionHeight, foliage, wallHit, wall);
        }
        newPoint = cNew - centreOffset;
    }

    // 6. The feet against the walls.
    bool feetFoliage = false, feetWallHit = false;
    const HvWall* feetWall = nullptr;
    // The feet get half the radius and their own levels. This catches a wall that the centre
    // clears because the offset holds it to one side.
    if (Differs(newPoint, oldPoint) || settling || peek) {
        bool feetBlocked = Sweep(level, oldPoint, newPoint, collisionRadius * 0.5f, collisionHeight, feetFoliage,
                                 feetWallHit, feetWall);
        if (!feetBlocked && cross != level)
            feetBlocked = Sweep(cross, oldPoint, newPoint, collisionRadius * 0.5f, collisionHeight, feetFoliage,
                                feetWallHit, feetWall);
        if (feetBlocked) {
            blocked = true;
            cNew = newPoint + centreOffset;
        }
    }

    // 7. The objects.
    const bool objectBlocked = SweepObjects(cLevel ? cLevel->room : room, oldPoint, newPoint, true);
    // SweepObjects may have pushed the feet, and the floor is sought from the centre, so the
    // centre has to follow.
    cNew = newPoint + centreOffset;
    // The wall tests above have used the flag; the floor step sets it again when the soldier is
    // still above the floor.
    settling = 0;

    // 8. The deep-water voice check needs the water surface of the level,
    // which the world does not answer yet: it is left out.
    bool result = false;
    if (blocked || objectBlocked) {
        void* rustle = soundHandles[3];
        IHumanSounds* sounds = IHumanSounds::Installed();
        if (rustle && sounds) {
            if (nearListener && !sounds->IsPlaying(rustle) && feetFoliage) {
                static const char* const kRustles[3] = {"e_leaves.wav", "f_branch_rustle1.wav",
                                                        "f_branch_rustle2.wav"};
                const int32_t pick = g_HvRandom.RangeInt(0, 2);
                const int32_t frequency = g_HvRandom.RangeInt(16000, 24200);
                const float volume = g_HvRandom.RangeFloat(0.8f, 1.0f);
                sounds->Play(rustle, kRustles[pick < 0 || pick > 2 ? 0 : pick], frequency, volume, *GetAimPoint());
            }
            sounds->SetLooping(rustle, feetFoliage && nearListener);
        }
        result = true;
        // A push from a wall or object can carry the centre into another wall, so the corrected
        // path is swept once more. If that is blocked too, the step is given up and the feet and
        // offset go back. If it is free, the level is looked up again, because the corrected point
        // may lie across another line.
        if (centreMoved) {
            bool f2 = false, w2 = false;
            const HvWall* wall2 = nullptr;
            if (Sweep(cLevel, cOld, cNew, collisionRadius, collisionHeight, f2, w2, wall2)) {
                newPoint = oldPoint;
                cNew = oldPoint + centreOffset;
                centreOffset = previousCentreOffset;
            } else {
                cLevel = Across(centreLevel, cOld, cNew);
            }
        }
    } else if (soundHandles[3]) {
        if (IHumanSounds* sounds = IHumanSounds::Installed()) sounds->SetLooping(soundHandles[3], false);
    }

    // 9. The floor.
    HvVector3 probe = cNew;
    // In a death motion the floor is sought under the feet point instead of the centre, and the
    // level follows the probe there.
    if (death) {
        probe = cNew - centreOffset;
        cLevel = Across(cLevel, cNew, probe);
    }
    // centreOffset has no z, so cNew.z is the feet height. With feet at 2.0 and the fallback
    // height of 1.8 the probe sits at 3.8, above a floor the soldier could step onto.
    probe.z = cNew.z + h;
    float f = 0.0f;
    const HvFloorTriangle* triangle = nullptr;
    bool found = FloorAt(cLevel, probe, f, triangle);
    // anyFloor stays true for a floor that exists but is too high. The last branch then undoes the
    // step without searching the scene for a level.
    bool anyFloor = found;
    bool roomFloor = false;
    if (!found && cLevel && cLevel->room) {
        ++floorQueries;
        const HvFloorTriangle* t = nullptr;
        float g = 0.0f;
        HvSimLevel* below = cLevel->room->FindFloorBelow(probe, t, g);
        anyFloor = below != nullptr;
        // The limit counts from the old centre: from 2.0 with a step of 0.61 a floor at 2.5 is
        // taken. One at 2.7 is refused, which leaves found false and undoes the step.
        if (below && !(g > cOld.z + s)) {
            // The floor of another level of the room takes the soldier when
            // the way there stays on the level it left.
            if (Across(cLevel, cOld, probe) == cLevel) level = centreLevel = below;
            found = roomFloor = true;
            f = g;
            triangle = t;
        }
    }
    // climbingPrevious lifts the limit, so a soldier coming off a climb can reach a floor higher
    // than a step.
    if (found && !roomFloor && !climbingPrevious && f > cNew.z + s) {
        // Too high to step onto (a floor of the room was already held to the
        // step height above where the centre came from).
        newPoint = oldPoint;
        centreOffset = previousCentreOffset;
        fallSpeed = 0.0f;
        airborne = 0;
    } else if (found) {
        if (!airborne) {
            // fallSpeed counts downward: from 1.00, speed 2 and a frame of 0.05 give 0.90. A floor
            // at 0.95 is above that, so the height becomes 0.95 and the speed 0. If the soldier is
            // still above the floor, settling makes the next step test the walls even at rest, and
            // the remaining gap decides below between a fall and a snap to the floor.
            const float z = cNew.z - humanmotion::FrameTime() * fallSpeed;
            if (z > f) {
                cNew.z = newPoint.z = z;
                settling = 1;
            } else {
                cNew.z = newPoint.z = f;
                fallSpeed = 0.0f;
            }
        } else if (cNew.z < f) {
            cNew.z = newPoint.z = f;
        }
        if (airborne) {
            // Landing ends the flight without setting the height; the gap that is left is for the
            // next step to close.
            if (cNew.z - f <= kLandingHeight) {
                airborne = 0;
                if (IHumanSounds* sounds = IHumanSounds::Installed()) {
                    HvVector3 at = currentState.position;
                    at.z += 0.75f;
                    sounds->PlayAt(inWater ? "a_msplash.wav" : "e_body_fall.wav", at, GetRoomId());
                }
                // A shallow drop makes its sound but neither sets landed nor does damage. Damage
                // is dealt on the server peer alone.
                if (fallStartHeight - cNew.z > kFallDepth) {
                    landed = 1;
                    if (OnServer()) ApplyFallDamage(cNew.z);
                }
            }
        } else if (landed) {
            // While landed is set the soldier is held to the floor and no new fall can begin.
            cNew.z = newPoint.z = f;
            fallSpeed = 0.0f;
        } else if (cNew.z - f > kFallDepth) {
            // A fall begins with the horizontal velocity of this moment as its drift. The start
            // height is the one against which the landing measures its depth and FallImpact its
            // drop.
            airborne = 1;
            fallVelocity = currentState.velocity;
            fallVelocity.z = 0.0f;
            fallStartHeight = currentState.position.z;
        } else {
            cNew.z = newPoint.z = f;
            fallSpeed = 0.0f;
        }
    } else {
        // No floor to stand on: the step is undone and the soldier stays
        // where it stood, on the ground.
        newPoint = oldPoint;
        cNew = oldPoint + centreOffset;
        centreOffset = previousCentreOffset;
        HvSimScene* scene = HvSimScene::Get();
        if (!anyFloor && scene) {
            HvVector3 at = death ? cNew - centreOffset : cNew;
            at.z += h;
            if (HvSimLevel* l = scene->FindLevelAtPoint(at)) centreLevel = l;
        }
        fallSpeed = 0.0f;
        airborne = 0;
    }

    // 10.
    SetFloorPolygon(triangle);

    // 11. Standing still on a slope keeps the height.
    const HvVector3 body = motion ? motion->moveVelocity : HvVector3();
    // From an old height of 2.00, a new 1.95 is put back to 2.00, while 1.85 is a drop of more
    // than 0.1 and stands. Turning, a posture change, a landing or a disabled soldier lets the new
    // height through.
    if (!airborne && body.x == 0.0f && body.y == 0.0f && std::fabs(newPoint.x - oldPoint.x) <= kMoved &&
        std::fabs(newPoint.y - oldPoint.y) <= kMoved && oldPoint.z - newPoint.z < 0.1f &&
        !(motion && motion->postureChanging) && !turningInPlace && !landed && !IsDisabled() && firstFrame == 0)
        newPoint.z = oldPoint.z;
    return result;
}

// Tests two spheres, near the foot and the top of the cylinder, at the end point; the path from
// the start just widens the box of voxels searched. With pushOut false the first touch is reported
// and the point stays as it was.
bool SimHuman::MoveAirborne(HvSimRoom* targetRoom, const HvVector3& from, HvVector3& to, float radius,
                            float height, bool pushOut)
{
    if (!targetRoom || !targetRoom->partition) return false;
    HvAdvanceQueryMarks();
    // A polygon can lie in several voxels, and the mark lets it be tested once. Controllers use
    // slot 1 in SweepObjects, so the two searches do not disturb each other.
    const uint32_t mark = HvQueryMarks()[0];
    ++sweepQueries;
    HvVector3 lo(std::fmin(from.x, to.x) - radius, std::fmin(from.y, to.y) - radius, std::fmin(from.z, to.z) - radius);
    HvVector3 hi(std::fmax(from.x, to.x) + radius, std::fmax(from.y, to.y) + radius,
                 std::fmax(from.z, to.z) + height + radius);
    bool result = false;
    float best = radius;
    for (HvVoxelIterator it = targetRoom->partition->IterateBox(lo, hi); it.Current(); it.Step()) {
        for (HvModelPolygon* polygon : it.Current()->triangles) {
            if (!polygon || polygon->queryMark == mark) continue;
            polygon->queryMark = mark;
            if (!polygon->plane || !polygon->vertex[0] || !polygon->vertex[1] || !polygon->vertex[2]) continue;
            const HvPlane& plane = *polygon->plane;
            const HvVector3 n = plane.Normal();
            // The limit, about 0.775, is compared with the normal's z itself. A 45 degree slope
            // has 0.707 and counts as a wall; a 30 degree slope has 0.866 and is left to the floor
            // step.
            if (!(n.z > -kSteepLimit && n.z < kSteepLimit)) continue;
            const HvVector3 offsets[2] = {HvVector3(0.0f, 0.0f, radius), HvVector3(0.0f, 0.0f, height - radius)};
            for (const HvVector3& offset : offsets) {
                // The centre is taken from the current point, so a push on the lower sphere
                // already counts for the upper one.
                const HvVector3 centre = to + offset;
                // A polygon stops the soldier from its front side alone.
                if (!(n.Dot(centre) + plane.d > 0.0f)) continue;
                HvVector3 contact;
                float distance = 0.0f;
                if (!ClosestPointOnTriangle(*polygon->vertex[0], *polygon->vertex[1], *polygon->vertex[2], plane,
                                            centre, radius, contact, distance))
                    continue;
                if (!pushOut) return true;
                // A contact pushes when it is at least as close as the closest so far. With radius
                // 0.5, a wall at x 0 facing +x and a centre at 0.30, the centre goes to 0.58.
                if (!(distance > best)) {
                    best = distance;
                    // The sphere's centre goes out along the normal to r + 0.08
                    // from the contact; the cylinder's base follows it, so a hit
                    // on the upper sphere does not lift the soldier.
                    to = contact + n * (radius + 0.08f) - offset;
                }
                result = true;
            }
        }
    }
    return result;
}

// Finds the horizontal offset from the feet to the collision cylinder's axis in body space, then
// turns it into the world. Without a usable model box the offset is zero.
void SimHuman::UpdateCentreOffset()
{
    IOrlMotionMgr* mgr = motion && motion->motionMgr ? &motion->Mgr() : nullptr;
    const HvBoundingBox* box = mgr ? mgr->GetBoundingBox() : nullptr;
    if (!box || box->min.x > box->max.x) {
        centreOffset = HvVector3();
        return;
    }
    const HvVector3 c = (box->min + box->max) * 0.5f;
    float cx = c.x, cy = c.y;
    const bool peek = motion->CurrentIsPeek();
    // Unless the soldier moves backwards, the axis shifts towards the head until the head's sphere
    // fits in the cylinder. With collisionRadius 0.5, a head sphere of 0.1 and the head 0.6 from
    // the box centre, reach is 0.4, k is 1/3 and the shift 0.2.
    if (!(motion->moveVelocity.x < 0.0f) || peek) {
        HvVector3 head;
        HvQuaternion unused;
        float e = 0.0f;
        if (BonePose(7, head, unused)) {
            if (!mgr->GetSphereRadius(motion->boneMap->GetBoneName(7), e)) e = 0.0f;
            const float dx = head.x - c.x, dy = head.y - c.y;
            const float d2 = dx * dx + dy * dy;
            const float reach = collisionRadius - e;
            if (reach * reach < d2) {
                const float d = std::sqrt(d2);
                const float k = (d - reach) / d;
                cx = c.x + dx * k;
                cy = c.y + dy * k;
            }
        }
    } else if (box->min.x < c.x - collisionRadius) {
        // Moving backwards, the cylinder's rear edge is set on the back of the box: a box starting
        // at -0.7 with radius 0.5 puts the axis at -0.2.
        cx = box->min.x + collisionRadius;
    }
    // The sideways part is used for a death motion alone; a peek replaces the whole offset with
    // the eye's.
    HvVector3 offset(cx, 0.0f, 0.0f);
    if (motion->CurrentIsDeath()) offset = HvVector3(cx, cy, 0.0f);
    else if (peek) offset = HvVector3(motion->eyeOffset.x, motion->eyeOffset.y, 0.0f);

    // The turn about the vertical axis only. The soldier's body rotation is
    // the one its scene node carries (the shape's own, when it has one, is
    // set from it every frame).
    if (BoundsDirty()) UpdateWorldBounds();
    HvQuaternion q = bodyRotation;
    if (q.x != 0.0f || q.y != 0.0f) {
        // Dropping x and y leaves the turn about the vertical, which needs unit length again. If
        // nothing is left to scale, no turn is applied.
        q.x = q.y = 0.0f;
        const float norm = std::sqrt(q.z * q.z + q.w * q.w);
        if (norm > 0.0f) {
            q.z /= norm;
            q.w /= norm;
        } else {
            q.w = 1.0f;
        }
    }
    HvVector3 turned;
    q.RotateVector(turned, offset);
    // MoveStep compares the centre's z directly with floor heights, so the offset must not carry a
    // height.
    turned.z = 0.0f;
    centreOffset = turned;
}

void SimHuman::UpdateCollisionSize()
{
    // The offset is saved before it is recomputed, because MoveStep pairs the old offset with the
    // old feet point.
    previousCentreOffset = centreOffset;
    UpdateCentreOffset();
    IOrlMotionMgr* mgr = motion && motion->motionMgr ? &motion->Mgr() : nullptr;
    const HvBoundingBox* box = mgr ? mgr->GetBoundingBox() : nullptr;
    if (!box || box->min.x > box->max.x) return;
    float r2 = 0.0f;
    for (float x : {box->min.x, box->max.x})
        for (float y : {box->min.y, box->max.y}) r2 = std::fmax(r2, x * x + y * y);
    // The box corner furthest from the origin sets the radius, enlarged by 1.265: a corner at
    // (0.3, 0.4) gives 0.5 and then 0.6325.
    hitRadius = std::sqrt(r2) * 1.1f * 1.15f;
    collisionHeight = hitHeight = box->max.z * 1.15f;
}

// Places the soldier at the target for the length of the test, checks it against the controllers
// sharing its voxels and puts its position back. With block set, a solid contact may correct the
// point.
bool SimHuman::SweepObjects(HvSimRoom* targetRoom, const HvVector3& from, HvVector3& to, bool block)
{
    const HvVector3 keptPosition = bounds ? bounds->GetWorldPosition() : worldCentre;
    const uint8_t keptDirty = transformDirty;
    InvalidateWorldBounds();
    if (bounds) bounds->SetWorldPosition(to);
    else worldCentre = to;
    // The soldier sits in the voxels of its target in the target's room. It
    // is linked there directly: joining and leaving the room's object list
    // around the test would end where it began, at the cost of a list node.
    UnlinkFromVoxels();
    if (targetRoom && movementMode != kShapeNone) targetRoom->LinkController(this);

    HvAdvanceQueryMarks();
    const uint32_t mark = HvQueryMarks()[1];
    // Its own mark keeps the soldier from being tested against itself.
    queryMark = mark;
    bool result = false;
    for (HvVoxelControllerLink* v = voxelLinks.First(); v; v = voxelLinks.Next(v)) {
        if (!v->voxel) continue;
        HvVoxelLinkList& inVoxel = v->voxel->links;
        for (HvVoxelControllerLink* o = inVoxel.First(); o; o = inVoxel.Next(o)) {
            HvSimController* other = o->controller;
            if (!other || other->queryMark == mark) continue;
            other->queryMark = mark;
            if (other->collisionKind == kShapeNone) continue;
            OrlSimController* object = dynamic_cast<OrlSimController*>(other);
            SimHuman* human = dynamic_cast<SimHuman*>(other);
            bool soft = false;
            const float myRadius = collisionRadius;
            const float theirRadius = other->collisionRadius;
            if (human) {
                // Both soldiers must be solid to each other, or the contact is soft.
                soft = !(solidToHumans && human->solidToHumans);
                if (human->GetIndex() == GetIndex()) {
                    // Soldiers with equal GetIndex values may come closer: two radii of 0.4 become
                    // 0.2 for a player and 0.3 for others. Both are restored straight after the
                    // test, before a miss can skip ahead.
                    const float k = IsPlayerControlled() ? 0.5f : 0.75f;
                    collisionRadius *= k;
                    other->collisionRadius *= k;
                }
            }
            ++sweepQueries;
            // A soft contact is only noted: its test leaves the point alone.
            const bool hit = SweepTest(*other, to, from, block && !soft);
            collisionRadius = myRadius;
            other->collisionRadius = theirRadius;
            if (!hit) continue;
            if (!soft) result = true;
            // Soft contacts are listed too. Once four are held, a further object still blocks but
            // is not noted.
            if (object && (object->IsHuman() || object->IsDoor() || object->IsVehicle()) && contactCount < 4)
                contacts[contactCount++] = object->GetObjectId();
        }
    }

    InvalidateWorldBounds();
    transformDirty = keptDirty ? keptDirty : transformDirty;
    if (bounds) bounds->SetWorldPosition(keptPosition);
    else worldCentre = keptPosition;
    return result;
}

namespace {

// Contacts are kept as ids and looked up at each use, so an object the manager no longer returns
// gives null here and is passed over.
OrlSimController* Contact(int32_t id)
{
    IOrlObjectMgr* objects = IOrlObjectMgr::Existing();
    IOrlSimController* found = objects ? objects->GetSimController(id) : nullptr;
    return found ? found->GetOrlSimController() : nullptr;
}

} // namespace

OrlSimController* SimHuman::FindDoorInList()
{
    for (int32_t i = 0; i < contactCount && i < 4; ++i)
        if (OrlSimController* c = Contact(contacts[i]))
            if (c->IsDoor()) return c;
    return nullptr;
}

OrlSimController* SimHuman::FindVehicleInList()
{
    for (int32_t i = 0; i < contactCount && i < 4; ++i)
        if (OrlSimController* c = Contact(contacts[i]))
            if (c->IsVehicle()) return c;
    return nullptr;
}

bool SimHuman::HasHeadroom()
{
    // Keeps the answer, inverted, in lowCeiling for later readers.
    lowCeiling = TestHeadroom() ? 0 : 1;
    return lowCeiling == 0;
}

bool SimHuman::TestHeadroom()
{
    HvVector3 c = currentState.position + centreOffset;
    bool foliage = false, wallHit = false;
    const HvWall* wall = nullptr;
    HvVector3 at = c;
    // Start and end are the same point, so this asks whether a cylinder 1.7 high fits where the
    // soldier is. The end is a copy because the sweep writes to it.
    if (Sweep(level, c, at, collisionRadius, 1.7f, foliage, wallHit, wall)) return false;
    HvSimRoom* r = centreLevel ? centreLevel->room : nullptr;
    // Without a room there is nothing to cast a ray through, and the wall test decides alone.
    if (!r) return true;
    const HvSceneSettings* s = HvSceneSettings::Get();
    const HvVector3 up = s ? s->upAxis : HvVector3(0.0f, 0.0f, 1.0f);
    HvRay ray;
    ray.origin = HvVector3(c.x, c.y, c.z + 0.2f);
    ray.direction = up;
    HvRayHit hit;
    return !r->RayCast(ray, &hit, 1.7f, this, 0x838, 0, 0);
}

