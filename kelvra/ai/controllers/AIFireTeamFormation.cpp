// The fire team's formation: slot numbers, slot positions around the acting
// leader, and the members' cover sectors.
#include <cmath>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvRandom.h"

namespace {

constexpr float kPi = 3.14159265f;
const HvVector3 kUp(0.0f, 0.0f, 1.0f);

// Turns v about the vertical axis by an angle in radians, so the height of v is unchanged and
// horizontal directions stay horizontal.
HvVector3 Rotate(const HvVector3& v, float angle)
{
    HvQuaternion q;
    q.FromAxisAngle(kUp, angle);
    HvVector3 out;
    q.RotateVector(out, v);
    return out;
}

// The offsets of the table, in the leader's frame (first axis ahead, second
// to its left). The factors are the table's four-decimal values.
constexpr HvVector3 kLine[5] = {{0, 2, 0}, {0, -2, 0}, {0, 4, 0}, {0, -4, 0}, {0, 6, 0}};
// Slot 1 stands diagonally back and to the left, slot 2 back and to the right: 3 * 0.7071 puts
// them about 2.12 behind the leader and 2.12 to the side.
constexpr HvVector3 kWedge[2] = {{3 * -0.7071f, 3 * 0.7071f, 0}, {3 * -0.7071f, 3 * -0.7071f, 0}};
// A narrower pair than the wedge: slot 1 is about 1.48 behind and 0.61 to the left, slot 2 about
// 2.31 behind and 0.96 to the right.
constexpr HvVector3 kStaggered[2] = {{1.6f * -0.9239f, 1.6f * 0.3827f, 0}, {2.5f * -0.9239f, 2.5f * -0.3827f, 0}};

} // namespace

void AIFireTeamController::SetFormation(int32_t type)
{
    // Setting the type already in force changes nothing, so a repeated call does not retake the
    // stored positions of formation 3.
    if (formationType == type) return;
    formationType = type;
    if (type != 3) return;
    // Formation 3 works from stored positions instead of a fixed pattern, so it starts with the
    // members where they stand now. LayOutFormation then corrects these positions.
    for (AISoldierController* m : members)
        if (m->formationSlot < uint32_t(kMaxMembers)) slotPositions[m->formationSlot] = m->eyePosition;
}

// Turns the formation rule back into a formation type. ApplyOrderedCombatRule calls it so that a
// team leaving the line of the suppress rule returns to type 4 or 2. With another rule value the
// type stays as it is.
void AIFireTeamController::ApplyFormationRule()
{
    if (formationROE == kFormationROEClosed) SetFormation(4);
    else if (formationROE == kFormationROESpread) SetFormation(2);
}

// The new leader trades slots with the old one. If the soldier held slot 2, the old leader moves
// to slot 2 and the soldier to slot 0. Null or the present leader changes nothing.
void AIFireTeamController::SetLeader(AISoldierController* soldier)
{
    if (!soldier || soldier == actingLeader) return;
    // Has to come before the soldier's slot is set to 0, or the old leader would receive 0 as
    // well.
    if (actingLeader) actingLeader->formationSlot = soldier->formationSlot;
    soldier->formationSlot = 0;
    actingLeader = soldier;
    actingLeaderId = soldier->humanId;
    if (formationType == 3) slotPositions[0] = soldier->eyePosition;
}

// Recomputes the slot positions from the leader's eye position and heading. Without an acting
// leader the earlier positions stay.
void AIFireTeamController::LayOutFormation()
{
    if (!actingLeader) return;
    AISoldierController* leader = actingLeader;
    slotPositions[0] = leader->eyePosition;
    // A leader without a human leaves the last known heading in use.
    if (leader->human) heading = leader->travelDirection;
    // With heading (0, 1) the yaw is a quarter turn, so the first line offset (0, 2), two to the
    // left, ends up at (-2, 0) from the leader.
    const float yaw = std::atan2(heading.y, heading.x);
    HvQuaternion q;
    q.FromAxisAngle(kUp, yaw);
    auto place = [&](const HvVector3& offset) {
        HvVector3 r;
        q.RotateVector(r, offset);
        return slotPositions[0] + r;
    };
    // The file rule: a member follows the leader's trail point of its slot,
    // or stays where it is when the trail is shorter.
    auto file = [&](AISoldierController* m) {
        // The signed copy lets one test reject both the leader's slot 0 and huge unsigned values,
        // which turn negative. The upper bound protects the array.
        const int32_t s = int32_t(m->formationSlot);
        if (s <= 0 || s >= kMaxMembers) return;
        slotPositions[s] = s < leader->GetTrailCount() ? leader->GetTrailPoint(s) : m->eyePosition;
    };
    switch (formationType) {
    case 0:
        // The leader keeps the anchor set above, and the slot of an unavailable member keeps its
        // former position.
        for (AISoldierController* m : members)
            if (m->formationSlot != 0 && m->IsAvailable()) file(m);
        break;
    case 1:
        // The slots alternate sides: 2 left, 2 right, 4 left, 4 right, 6 left. The table has five
        // rows, so kMaxMembers must not grow beyond six without more rows.
        for (int32_t s = 1; s < kMaxMembers; ++s) slotPositions[s] = place(kLine[s - 1]);
        break;
    case 2:
    case 4: {
        const HvVector3* rows = formationType == 2 ? kWedge : kStaggered;
        slotPositions[1] = place(rows[0]);
        slotPositions[2] = place(rows[1]);
        // Later slots stand three units behind the slot three lower: 3 behind the leader, 4 behind
        // 1, 5 behind 2. The distance holds as long as heading has unit length.
        for (int32_t s = 3; s < kMaxMembers; ++s) slotPositions[s] = slotPositions[s - 3] - 3.0f * heading;
        break;
    }
    case 3: {
        for (AISoldierController* m : members) {
            const uint32_t s = m->formationSlot;
            if (s == 0 || s >= uint32_t(kMaxMembers)) continue;
            // 81 is 9 squared. A slot 10 units from the leader (100) is replaced by a random point
            // 3 units around the leader, while one 8 units away (64) stays.
            if (slotPositions[s].DistanceSquared(slotPositions[0]) > 81.0f)
                slotPositions[s] = slotPositions[0] + 3.0f * Rotate(HvVector3(1.0f, 0.0f, 0.0f),
                                                                    g_HvRandom.RangeFloat(0.0f, 2.0f * kPi));
        }
        if (GetMemberCount() < 2) break;
        bool crowded = false;
        // Compares each pair of members once. 2.25 is 1.5 squared, and two members sharing a slot
        // have distance zero, so they count as crowded too.
        for (size_t i = 1; i < members.size() && !crowded; ++i)
            for (size_t j = 0; j < i && !crowded; ++j) {
                const uint32_t a = members[i]->formationSlot, b = members[j]->formationSlot;
                if (a < uint32_t(kMaxMembers) && b < uint32_t(kMaxMembers) &&
                    slotPositions[a].DistanceSquared(slotPositions[b]) < 2.25f)
                    crowded = true;
            }
        // One crowded pair sends the whole team into file, including members who are not
        // available, unlike formation 0.
        if (crowded)
            for (AISoldierController* m : members)
                if (m->formationSlot != 0) file(m);
        break;
    }
    // Other types update just slot 0 and the heading.
    default: break;
    }
}

// Gives the available members other than the leader their slots by where they stand relative to
// the line from origin to target, so that they cross each other's paths less.
void AIFireTeamController::AssignFormationSlots(const HvVector3& origin, const HvVector3& target)
{
    if (GetMemberCount() < 2) return;
    // Six working entries at most: a larger team has no slots to give.
    AISoldierController* list[kMaxMembers] = {};
    int32_t n = 0;
    for (AISoldierController* m : members) {
        if (!m || !m->IsAvailable() || m == actingLeader) continue;
        // Gives up before a slot has been written, so the old numbering stays whole.
        if (n == kMaxMembers) return;
        list[n++] = m;
    }
    if (n == 0) return;
    if (n == 1) {
        list[0]->formationSlot = 1;
    } else if (n <= 5) {
        HvVector3 d = target - origin;
        d.z = 0.0f;
        const float len = std::sqrt(d.x * d.x + d.y * d.y);
        // If origin and target coincide on the ground, d stays zero. The sort keys below are then
        // all zero and the members keep their list order.
        if (len > 0.0f) d = d * (1.0f / len);
        // For a direction (1, 0, 0) this gives (0, 1, 0), the left side as in the offset tables.
        const HvVector3 left = kUp.Cross(d);
        // The member nearest the target (the first of equals) takes slot 3
        // from three members on.
        int32_t nearest = 0;
        for (int32_t i = 1; i < n; ++i)
            if (list[i]->eyePosition.DistanceSquared(target) < list[nearest]->eyePosition.DistanceSquared(target))
                nearest = i;
        AISoldierController* rest[kMaxMembers] = {};
        int32_t r = 0;
        // With two members nobody takes slot 3, so both are sorted. With more, the nearest is left
        // out because its slot is already decided.
        for (int32_t i = 0; i < n; ++i)
            if (n == 2 || i != nearest) rest[r++] = list[i];
        // Leftmost first; equal keys keep their order (a stable insertion sort).
        for (int32_t i = 1; i < r; ++i) {
            AISoldierController* m = rest[i];
            // The key measures from the world origin, not from the team. That shifts all keys by
            // the same amount and leaves their order alone.
            const float key = m->eyePosition.Dot(left);
            int32_t j = i - 1;
            while (j >= 0 && rest[j]->eyePosition.Dot(left) < key) {
                rest[j + 1] = rest[j];
                --j;
            }
            rest[j + 1] = m;
        }
        // Of a pair, the one nearer the target takes the front slot; on a tie
        // the later one.
        auto pair = [&](AISoldierController* a, AISoldierController* b, uint32_t front, uint32_t back) {
            const bool aNearer = a->eyePosition.DistanceSquared(target) < b->eyePosition.DistanceSquared(target);
            (aNearer ? a : b)->formationSlot = front;
            (aNearer ? b : a)->formationSlot = back;
        };
        // The left member gets slot 1 and the right one slot 2, matching the sides these slots
        // have in the line, wedge and staggered layouts.
        if (n == 2) {
            rest[0]->formationSlot = 1;
            rest[1]->formationSlot = 2;
        } else {
            list[nearest]->formationSlot = 3;
            if (n == 3) {
                rest[0]->formationSlot = 1;
                rest[1]->formationSlot = 2;
            } else if (n == 4) {
                // With four members the rightmost stands alone in slot 2, and the two further left
                // share slots 1 and 4, one behind the other.
                rest[2]->formationSlot = 2;
                pair(rest[0], rest[1], 1, 4);
            } else {
                // With five members the left two share slots 1 and 4 and the right two 2 and 5,
                // which are the front and back places of each side.
                pair(rest[0], rest[1], 1, 4);
                pair(rest[2], rest[3], 2, 5);
            }
        }
    }
    // The slots have changed hands, so the stored positions of formation 3 are taken again to
    // leave each member at its own place.
    if (formationType == 3)
        for (AISoldierController* m : members)
            if (m->formationSlot < uint32_t(kMaxMembers)) slotPositions[m->formationSlot] = m->eyePosition;
}

void AIFireTeamController::AssignCoverSectors(bool)
{
    const int32_t count = GetMemberCount() < kMaxMembers ? GetMemberCount() : kMaxMembers;
    // Odd slots look a quarter turn to one side and even slots a quarter turn to the other.
    for (int32_t i = 0; i < count; ++i) sectorAngles[i] = i % 2 == 0 ? -kPi / 2.0f : kPi / 2.0f;
    const int32_t active = CountActiveMembers();
    // The last active place covers the rear. With four active members, slots 1 and 2 watch the
    // sides and slot 3 gets -kPi.
    if (active >= 1 && active <= kMaxMembers) sectorAngles[active - 1] = -kPi;
    OrlAIMgr* mgr = OrlAIMgr::GetInstance();
    for (AISoldierController* m : members) {
        if (m->formationSlot >= uint32_t(kMaxMembers)) continue;
        // The leader's slot looks along the heading and ignores its entry in the table.
        const HvVector3 dir = m->formationSlot == 0 ? heading : Rotate(heading, sectorAngles[m->formationSlot]);
        if (!m->IsAvailable()) continue;
        CoverAreaBehavior* c = mgr->AllocCoverAreaBehavior();
        // If no behaviour can be allocated, the member keeps what it was doing, since the list is
        // cleared further down.
        if (!c) continue;
        c->watchPoint = m->eyePosition + 10.0f * dir;
        c->watchDirection = dir;
        c->arc = kPi / 12.0f;
        c->automaticStance = false;
        m->behaviours->Clear();
        m->behaviours->PushFront(c);
    }
}

// Points the team along the leader's forward vector rather than its heading, with the other
// members fanned out at random by up to 30 degrees.
void AIFireTeamController::AssignForwardCover()
{
    if (!actingLeader) return;
    const HvVector3 base = actingLeader->forward;
    OrlAIMgr* mgr = OrlAIMgr::GetInstance();
    for (AISoldierController* m : members) {
        HvVector3 dir = base;
        if (m->formationSlot != 0) {
            float a = g_HvRandom.RangeFloat(0.0f, kPi / 6.0f);
            // Even slots turn to the opposite side from odd ones, so the team spreads over both
            // sides of the leader's view.
            if (m->formationSlot % 2 == 0) a = -a;
            dir = Rotate(base, a);
        }
        if (!m->IsAvailable()) continue;
        CoverAreaBehavior* c = mgr->AllocCoverAreaBehavior();
        if (!c) continue;
        c->watchPoint = m->eyePosition + 10.0f * dir;
        c->watchDirection = dir;
        c->arc = kPi / 6.0f;
        c->automaticStance = false;
        c->fixedView = true;
        m->behaviours->Clear();
        m->behaviours->PushFront(c);
    }
}
