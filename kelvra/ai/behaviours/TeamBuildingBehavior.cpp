// The fire-team behaviours of buildings: clearing the room beyond a doorway,
// getting a doorway's door opened, attacking a building room by room and
// holding the building the team stands in.
#include <cmath>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AITeamBehaviors.h"
#include "ai/behaviours/TeamBehaviorOrders.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AIFireTeamWorld.h"
#include "ai/controllers/AISoldierController.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"
#include "world/HvRoomGroup.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvTransitionLine.h"

namespace {

// Game time, or 0 while no clock exists; DefendStructureBehavior measures its waits with it.
float Now()
{
    const HvClock* c = HvClock::Existing();
    return c ? c->gameTime : 0.0f;
}

// A man is found again among the team's own members: only they are ever
// sent, so the manager's search over every company would find the same one.
AISoldierController* MemberOfHuman(AIFireTeamController* team, int32_t humanId)
{
    // A negative id means nobody was recorded, so the search ends before the cast could compare it
    // with a real humanId.
    if (humanId < 0) return nullptr;
    for (AISoldierController* m : team->members)
        if (m && int32_t(m->humanId) == humanId) return m;
    return nullptr;
}

HvVector3 LineCentre(const HvTransitionLine& line)
{
    HvVector3 c;
    line.GetMidpoint(c);
    return c;
}

// Looks the doorway up by name when the pointer is null and stores the result through the
// reference, so later updates skip the search. Null comes back when there is no name or the lookup
// finds nothing, and the callers then end their order.
HvTransitionLine* FindLine(HvTransitionLine*& line, const HvString& name)
{
    if (!line && name.Length() > 0) line = AITeamWorld::Get().FindTransitionLine(name);
    return line;
}

// Puts a run to the point on the man's cleared stack, standing up.
void SendRunning(AISoldierController* man, const HvVector3& point, HvSimLevel* level)
{
    // The walk is allocated before the man is touched: if the pool gives nothing, he keeps his
    // present orders, pace and stance.
    LocationBehavior* walk = OrlAIMgr::GetInstance()->AllocLocationBehavior();
    if (!walk) return;
    walk->SetTarget(point, level);
    // A locked pace is left alone, so such a man goes to the point at the pace he already has.
    if (!man->paceLocked) man->pace = ClearRoomBehavior::kRunPace;
    man->SetWantedStance(0, -0.01f);
    man->behaviours->Clear();
    man->behaviours->PushFront(walk);
}

// The height difference is part of the sum. RoomSidePoint gives both its candidates the same z, so
// there the height adds equally to both sides and the comparison depends on x and y alone.
float HorizontalDistance2(const HvVector3& a, const HvVector3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

// ---- clear room

void ClearRoomBehavior::SetTransitionLine(HvTransitionLine* doorway)
{
    line = doorway;
    lineName = doorway ? doorway->name : HvString();
}

// Steps half the doorway's normal to either side of endA and returns the point farther from the
// viewer, which is the far side of the doorway. With endA (4, 0), normal (0, 1) and a viewer at
// (4, -6) on the same height, the squared distances are 42.25 and 30.25, so (4, 0.5) is returned.
// A tie gives the point against the normal.
HvVector3 ClearRoomBehavior::RoomSidePoint(const HvTransitionLine& doorway, const HvVector3& centre,
                                           const HvVector3& from)
{
    const HvVector2 a = doorway.endA;
    const HvVector2 n = doorway.normal;
    const HvVector3 p1(a.x + n.x / 2.0f, a.y + n.y / 2.0f, centre.z);
    const HvVector3 p2(a.x - n.x / 2.0f, a.y - n.y / 2.0f, centre.z);
    return HorizontalDistance2(p1, from) > HorizontalDistance2(p2, from) ? p1 : p2;
}

// Picks two path points that lie apart: the entry point has the largest x offset from the doorway
// centre, the second the largest y offset among the rest. With the centre at (0, 0) and points (3,
// 1), (1, 4) and (-2, 0) all in range, entry is (3, 1) and second is (1, 4).
bool ClearRoomBehavior::ChoosePoints(const HvSimLevel* level, const HvVector3& centre, HvVector3& entry,
                                     HvVector3& second)
{
    if (!level) return false;
    int32_t entryIndex = -1;
    float best = 0.0f;
    for (int32_t i = 0; i < level->pathPoints.Count(); ++i) {
        const HvVector3& p = level->pathPoints[i].position;
        if (!(p.DistanceSquared(centre) < kSearchRadius2)) continue;
        const float off = std::fabs(p.x - centre.x);
        // The comparison is strict and starts from 0, so a point with exactly the centre's x can't
        // become the entry point, and of two equal offsets the earlier point stays.
        if (off > best) {
            best = off;
            entryIndex = i;
        }
    }
    if (entryIndex < 0) return false;
    entry = level->pathPoints[entryIndex].position;
    int32_t secondIndex = -1;
    best = 0.0f;
    for (int32_t i = 0; i < level->pathPoints.Count(); ++i) {
        if (i == entryIndex) continue;
        const HvVector3& p = level->pathPoints[i].position;
        if (!(p.DistanceSquared(centre) < kSearchRadius2)) continue;
        const float off = std::fabs(p.y - centre.y);
        if (off > best) {
            best = off;
            secondIndex = i;
        }
    }
    // With no other usable point both men get the same destination, so second is filled whenever
    // the function returns true.
    second = secondIndex < 0 ? entry : level->pathPoints[secondIndex].position;
    return true;
}

// Chooses the two men and their points and sends them running. Each early exit sets done and
// returns the same true; false means that at least the entry man is on his way. UpdateTeam calls
// it for the first order and again whenever started has dropped.
bool ClearRoomBehavior::Replan(AIFireTeamController* team, bool& done)
{
    AITeamWorld& world = AITeamWorld::Get();
    started = true;
    // The head count is taken anew with each plan, so one loss causes one replan: four men at the
    // start and three now clears started, and the new plan then compares against three.
    activeCountAtStart = team->CountActiveMembers();
    doorwayCentre = LineCentre(*line);
    AISoldierController* leader = team->actingLeader;
    const HvVector3 from = leader && leader->human ? leader->human->GetWorldPosition() : HvVector3();
    const float r2 = from.DistanceSquared(doorwayCentre);

    if (doorId != -1) {
        const uint32_t id = uint32_t(doorId);
        if (!world.Exists(id)) {
            doorId = -1;
        } else if (world.IsDoor(id)) {
            // A locked door ends the order, while a door that belongs to another doorway is merely
            // forgotten and the plan goes on without it.
            if (world.IsDoorLocked(id)) return done = true;
            if (!world.IsDoorOfLine(id, line)) doorId = -1;
        } else {
            // Something other than a door stands nearer than the doorway: the
            // way through is not this doorway.
            if (world.GetPosition(id).DistanceSquared(from) < r2) return done = true;
            doorId = -1;
        }
    }

    entryMan = team->FindFirstAIMember();
    if (!entryMan) return done = true;
    entryManId = int32_t(entryMan->humanId);

    // The level is looked up on the far side of the doorway, because its path points are the ones
    // the men are sent to.
    const HvVector3 e = RoomSidePoint(*line, doorwayCentre, from);
    HvSimLevel* level = world.FindLevelAt(e);
    if (!level) return done = true;
    HvVector3 entryPoint, secondPoint;
    if (!ChoosePoints(level, doorwayCentre, entryPoint, secondPoint)) return done = true;

    SendRunning(entryMan, entryPoint, level);
    team->SayVoice(kVoiceSent, -1, g_HvRandom.RangeFloat(0.0f, 0.5f));

    // The second man is taken from the end of the active count. In a small team that may be the
    // entry man or the leader; then the entry man goes alone, and both the pointer and the id are
    // reset so that UpdateTeam doesn't find an earlier second man again.
    AISoldierController* second = team->GetMember(team->CountActiveMembers() - 1);
    if (!second || second == entryMan || second == leader || !second->IsAvailable()) {
        secondMan = nullptr;
        secondManId = -1;
        return false;
    }
    secondMan = second;
    secondManId = int32_t(second->humanId);
    SendRunning(second, secondPoint, level);
    return false;
}

// Watches the two men by the type of their current behaviour: a walk means still running, a cover
// area means arrived, and another type means busy, so the order waits. A loss, idle members or an
// unavailable man clears started, and unless one of the checks returns first, control falls
// through to Replan.
void ClearRoomBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& /*pushed*/)
{
    if (team->CountActiveMembers() < activeCountAtStart) started = false;
    done = false;
    if (team->AreMembersIdle()) started = false;
    if (!FindLine(line, lineName)) {
        done = true;
        return;
    }
    // The ids outlast the pointers: a null pointer is filled again from the members, and stays
    // null if the man is no longer among them.
    if (!entryMan) entryMan = MemberOfHuman(team, entryManId);
    if (!secondMan) secondMan = MemberOfHuman(team, secondManId);

    if (started) {
        bool finish = false;
        if (entryMan) {
            if (!entryMan->IsAvailable()) started = false;
            if (!entryMan->behaviours->IsEmpty()) {
                const int32_t type = entryMan->CurrentType();
                if (type == CoverAreaBehavior::kTypeIndex) {
                    entryMan->behaviours->Clear();
                    finish = true;
                } else if (type != LocationBehavior::kTypeIndex) {
                    return;
                }
            } else if (!secondMan || secondMan->behaviours->IsEmpty()) {
                finish = true;
            }
        }
        if (finish) {
            // entryMan can't be null here, since finish is set only inside the branch that tested
            // him.
            team->SayVoice(kVoiceCleared, int32_t(entryMan->humanId), g_HvRandom.RangeFloat(0.0f, 0.5f));
            done = true;
            return;
        }
        if (started && secondMan) {
            if (!secondMan->IsAvailable()) started = false;
            if (!secondMan->behaviours->IsEmpty()) {
                const int32_t type = secondMan->CurrentType();
                if (type == CoverAreaBehavior::kTypeIndex) {
                    // The second man's arrival doesn't end the order. His watch is cleared, and a
                    // later update can then find his stack empty in the entry man's test.
                    secondMan->behaviours->Clear();
                    return;
                }
                if (type != LocationBehavior::kTypeIndex) return;
            }
        }
        if (started) return;
    }
    Replan(team, done);
}

// ---- team door opening

void TeamHandleOpeningDoorBehavior::SetTransitionLine(HvTransitionLine* doorway)
{
    line = doorway;
    lineName = doorway ? doorway->name : HvString();
}

// Ends at once when the door or doorway is gone, the door is locked, or it belongs to another
// doorway. Otherwise one member is told to open it and watched until the door is open or his stack
// is empty. These tests run on every update, so a door that gets locked midway also ends the
// order.
void TeamHandleOpeningDoorBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& /*pushed*/)
{
    AITeamWorld& world = AITeamWorld::Get();
    if (team->CountActiveMembers() < activeCountAtStart) started = false;
    done = false;
    if (doorId < 0 || !FindLine(line, lineName)) {
        done = true;
        return;
    }
    const uint32_t id = uint32_t(doorId);
    if (!world.Exists(id) || !world.IsDoor(id)) {
        done = true;
        return;
    }
    if (world.IsDoorLocked(id)) {
        world.PostLockedDoorNotice();
        done = true;
        return;
    }
    if (!world.IsDoorOfLine(id, line)) {
        done = true;
        return;
    }
    if (team->AreMembersIdle()) started = false;
    if (!opener) opener = MemberOfHuman(team, openerId);

    if (started && opener) {
        if (!opener->IsAvailable()) started = false;
        // The opener has nothing left to do, so the order is over whether or not the door stands
        // open.
        if (opener->behaviours->IsEmpty()) {
            done = true;
            return;
        }
        if (opener->CurrentType() == OpenSpecifiedDoorBehavior::kTypeIndex) {
            // The door behaviour's own test of an open door is the door's.
            if (world.IsDoorOpen(id)) {
                opener->behaviours->Clear();
                done = true;
                return;
            }
        } else {
            // The opener is busy with something else, so his stack is left alone; the order ends
            // if the door has been opened meanwhile.
            if (!world.Exists(id) || world.IsDoorOpen(id)) done = true;
            return;
        }
    }
    if (started) return;

    started = true;
    activeCountAtStart = team->CountActiveMembers();
    opener = team->FindFirstAIMember();
    if (!opener) {
        done = true;
        return;
    }
    openerId = int32_t(opener->humanId);
    // Tested before anything is pushed: with the door already open the opener keeps whatever he
    // was doing.
    if (world.IsDoorOpen(id)) {
        done = true;
        return;
    }
    auto* open = new OpenSpecifiedDoorBehavior();
    open->doorId = doorId;
    open->lineName = line->name;
    open->doorCentre = LineCentre(*line);
    open->creatorValue = orderKind;
    opener->behaviours->Clear();
    opener->behaviours->PushFront(open);
    if (orderKind == 1) team->SayVoice(kVoiceOpening, -1, g_HvRandom.RangeFloat(0.0f, 1.0f));
}

// ---- attack structure

int32_t AttackStructureBehavior::RoomIndex(const HvSimRoom* room) const
{
    if (!group || !room) return -1;
    const int32_t i = group->IndexOfRoom(room->id);
    // A damaged save may hold fewer marks than the building has rooms.
    return i >= 0 && i < int32_t(rooms.size()) ? i : -1;
}

bool AttackStructureBehavior::ReadFields(std::istream& in)
{
    if (!AIBehaviorOf::ReadFields(in)) return false;
    // The index stays as read even when no building has it (a save read
    // before the map is loaded writes back the same bytes).
    group = AITeamWorld::Get().GetBuilding(groupIndex);
    return true;
}

// Needs the leader outdoors and a contact indoors; the contact's building becomes the objective.
// Sets up one blank mark per room and pushes the first team move, straight to the contact. On
// false nothing is pushed and UpdateTeam ends the order.
bool AttackStructureBehavior::Start(AIFireTeamController* team)
{
    AITeamWorld& world = AITeamWorld::Get();
    AISoldierController* leader = team->actingLeader;
    if (!leader || !world.IsOutdoor(leader->level)) return false;
    // The newest indoor contact; on equal times the later record.
    const AIContact* c = nullptr;
    for (const AIContact& k : team->contacts)
        if (k.level && !world.IsOutdoor(k.level) && (!c || k.reportTime >= c->reportTime)) c = &k;
    if (!c) return false;
    group = world.FindBuildingOfRoom(c->level->room);
    if (!group) return false;
    groupIndex = world.IndexOfBuilding(group);
    roomsLeft = group->members.Count();
    if (roomsLeft < 1) return false;
    rooms.assign(size_t(roomsLeft), AIRoomMark{});
    auto* move = new TeamLocationBehavior();
    move->target = c->position;
    subStack->PushFront(move);
    return true;
}

// Depth-first search through neighbouring rooms of the building for one not yet cleared. Direct
// neighbours are tested before going deeper, so a near room wins. In a row A, B, C with A and B
// cleared, a search from A finds B cleared, descends into it, skips A and returns C.
HvSimRoom* AttackStructureBehavior::FindUnclearedRoom(HvSimRoom* room)
{
    if (!room) return nullptr;
    // Marking the room on entry stops the recursion from circling through connected rooms. Since a
    // mark counts only when it equals searchNumber, raising that number in NextRoom makes the old
    // marks stale without wiping them.
    if (const int32_t i = RoomIndex(room); i >= 0) rooms[size_t(i)].searchMark = searchNumber;
    for (int32_t k = 0; k < room->neighbours.Count(); ++k) {
        const int32_t i = RoomIndex(room->neighbours[k]);
        if (i >= 0 && !rooms[size_t(i)].cleared) return room->neighbours[k];
    }
    for (int32_t k = 0; k < room->neighbours.Count(); ++k) {
        HvSimRoom* n = room->neighbours[k];
        const int32_t i = RoomIndex(n);
        if (i >= 0 && rooms[size_t(i)].searchMark != searchNumber)
            if (HvSimRoom* found = FindUnclearedRoom(n)) return found;
    }
    return nullptr;
}

// Sends the team to a random path point on a random level of the next uncleared room, searching
// outward from the leader's room. False means no rooms are left, none can be reached, or the
// chosen level has no path points; UpdateTeam then ends the order.
bool AttackStructureBehavior::NextRoom(AIFireTeamController* team)
{
    if (roomsLeft < 1) return false;
    ++searchNumber;
    AISoldierController* leader = team->actingLeader;
    HvSimRoom* r = FindUnclearedRoom(leader && leader->level ? leader->level->room : nullptr);
    if (!r || r->levels.Count() < 1) return false;
    HvSimLevel* level = r->GetLevel(g_HvRandom.RangeInt(0, r->levels.Count() - 1));
    if (!level || level->pathPoints.Count() < 1) return false;
    const int32_t p = g_HvRandom.RangeInt(0, level->pathPoints.Count() - 1);
    if (p < 0 || p >= level->pathPoints.Count()) return false;
    auto* move = new TeamLocationBehavior();
    move->target = level->pathPoints[p].position;
    subStack->PushFront(move);
    return true;
}

// Alternates between running the current team move and choosing the next. Start, NextRoom and the
// move each take an update of their own. When a move ends, the room it aimed at counts as cleared;
// once roomsLeft is 0, NextRoom fails on the following update and the order is done.
void AttackStructureBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& /*pushed*/)
{
    done = false;
    if (!started) {
        if (!Start(team)) done = true;
        started = true;
        return;
    }
    if (subStack->IsEmpty()) {
        if (!NextRoom(team)) done = true;
        return;
    }
    // The target's room is read before the sub-stack runs, because the move may be gone from the
    // stack afterwards and its target with it.
    HvSimRoom* room = nullptr;
    if (AIBehavior* cur = subStack->GetAt(0); cur && cur->typeIndex == TeamLocationBehavior::kTypeIndex)
        if (HvSimLevel* level = AITeamWorld::Get().FindLevelAt(static_cast<TeamLocationBehavior*>(cur)->target))
            room = level->room;
    subStack->UpdateTeam(team);
    if (!subStack->IsEmpty()) return;
    const int32_t i = RoomIndex(room);
    if (i >= 0 && AITeamWorld::Get().FindBuildingOfRoom(room) == group) {
        // Counted down only on the first clearing, so reaching the same room twice doesn't lower
        // roomsLeft twice.
        if (!rooms[size_t(i)].cleared) --roomsLeft;
        rooms[size_t(i)].cleared = 1;
        return;
    }
    // The finished move led to a point outside the building, so there is no room to mark and the
    // attack stops.
    done = true;
}

// ---- defend structure

bool DefendStructureBehavior::ReadFields(std::istream& in)
{
    if (!AIBehaviorOf::ReadFields(in)) return false;
    // The index stays as read even when no building has it (a save read
    // before the map is loaded writes back the same bytes).
    group = AITeamWorld::Get().GetBuilding(groupIndex);
    return true;
}

// Gives the point a soldier should watch: his nearest contact or, when that contact is on another
// level, the first doorway on the way to it. If no such doorway is found the contact's own
// position stands. With no contact it returns false and leaves out untouched, so callers supply
// their own point.
bool DefendStructureBehavior::ThreatPoint(AIFireTeamController* team, AISoldierController* soldier, HvVector3& out)
{
    const AIContact* c = team->FindNearestContact(soldier->eyePosition, false);
    if (!c) return false;
    out = c->position;
    if (c->level != soldier->level && soldier->level && c->level)
        if (HvTransitionLine* first = AITeamWorld::Get().FirstDoorwayOnRoute(soldier->level->room, c->level->room))
            out = LineCentre(*first);
    return true;
}

// Tells whether a contact's room belongs to the held building. UpdateTeam compares the answer with
// phase to decide on a new deployment.
bool DefendStructureBehavior::ContactInside(AIFireTeamController* team) const
{
    if (!group) return false;
    for (const AIContact& c : team->contacts)
        if (c.level && c.level->room && group->IndexOfRoom(c.level->room->id) >= 0) return true;
    return false;
}

// Clears the available members and posts them anew. Those with a start waypoint walk there and
// watch along its facing; the others run for cover from their threat point and then watch it.
// Without a leader nobody is moved.
void DefendStructureBehavior::Deploy(AIFireTeamController* team, bool inside)
{
    AISoldierController* leader = team->actingLeader;
    if (!leader) return;
    AIPlatoonController* platoon = nullptr;
    if (leader->human)
        platoon = OrlAIMgr::GetInstance()->GetPlatoon(leader->human->GetCompanyNumber(),
                                                       leader->human->GetPlatoonNumber());
    HvVector3 p;
    // The doorway nearest the threat needs the room's doorway search, which
    // the AI does not reach yet: without a contact the leader looks ahead.
    if (!ThreatPoint(team, leader, p)) p = leader->eyePosition + leader->forward * 10.0f;
    // Called before the loop, which reads each member's startWaypoint to choose his post.
    if (platoon) platoon->AssignWaypoints(inside, p);
    for (AISoldierController* m : team->members) {
        if (!m || !m->IsAvailable()) continue;
        m->behaviours->Clear();
        if (const AIPlatoonWaypoint* w = m->startWaypoint) {
            // Pushed before the walk, so it lies beneath it and takes over when the walk is
            // finished. The watch point is three units along the facing: a waypoint at (10, 4)
            // facing (0, 1) watches (10, 7).
            if (auto* cover = AINewCoverArea(w->position + w->facing * 3.0f, HvVector3(1.0f, 0.0f, 0.0f), w->halfAngle))
                m->behaviours->PushFront(cover);
            bool ok = false;
            if (LocationBehavior* walk = AINewLocation(w->position, ok)) {
                walk->overridePace = true;
                walk->pace = 2;
                m->behaviours->PushFront(walk);
            }
            continue;
        }
        HvVector3 q;
        if (!ThreatPoint(team, m, q)) q = m->eyePosition + m->forward * 3.0f;
        // Same order as above: the watch goes in first and the run for cover on top, both using
        // the same point q.
        if (auto* cover = AINewCoverArea(q, HvVector3(1.0f, 0.0f, 0.0f), kMemberArc)) m->behaviours->PushFront(cover);
        auto* run = new RunForCoverBehavior();
        run->threatPoint = q;
        run->searchRadius = kRunForCoverRadius;
        m->behaviours->PushFront(run);
    }
}

// Turns the standing watches toward the present threat without a new deployment. Members with a
// waypoint keep its direction, and members whose current behaviour isn't a cover area are still
// moving or busy and are left alone.
void DefendStructureBehavior::TurnWatches(AIFireTeamController* team)
{
    for (AISoldierController* m : team->members) {
        if (!m || !m->IsAvailable() || m->startWaypoint) continue;
        AIBehavior* cur = m->CurrentBehaviour();
        if (!cur || cur->typeIndex != CoverAreaBehavior::kTypeIndex) continue;
        HvVector3 threat;
        if (!ThreatPoint(team, m, threat)) continue;
        // Height is dropped so that the watch direction stays level. An offset of (3, 4) has a
        // squared length of 25 and becomes (0.6, 0.8).
        HvVector3 d(threat.x - m->eyePosition.x, threat.y - m->eyePosition.y, 0.0f);
        const float len2 = d.LengthSquared();
        // A threat within a tenth of a unit horizontally gives no usable direction, and dividing
        // by its length could blow up, so the old direction stays.
        if (!(len2 > 0.01f)) continue;
        static_cast<CoverAreaBehavior*>(cur)->watchDirection = d * (1.0f / std::sqrt(len2));
    }
}

// Takes the building the leader stands in, which must be indoors, and makes the first deployment.
// phase becomes 2 with a contact inside and 1 without; on failure it stays 0.
bool DefendStructureBehavior::Start(AIFireTeamController* team)
{
    AITeamWorld& world = AITeamWorld::Get();
    AISoldierController* leader = team->actingLeader;
    if (!leader || !leader->level || world.IsOutdoor(leader->level)) return false;
    group = world.FindBuildingOfRoom(leader->level->room);
    if (!group) return false;
    groupIndex = world.IndexOfBuilding(group);
    const bool inside = ContactInside(team);
    Deploy(team, inside);
    phase = inside ? 2 : 1;
    return true;
}

// Deploys once, then looks again at random intervals. Members are posted anew only when contacts
// have entered or left the building; on the other checks just the watches turn, so nobody is
// pulled off his post for nothing.
void DefendStructureBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& /*pushed*/)
{
    const float now = Now();
    done = false;
    if (phase == 0) {
        if (!Start(team)) {
            done = true;
            return;
        }
        // The first check comes 1 to 2 units of game time after the deployment, later ones 3 to 4
        // apart. Started at 10, the first falls between 11 and 12, and the present update goes no
        // further.
        nextTime = now + g_HvRandom.RangeFloat(1.0f, 2.0f);
    }
    if (now < nextTime) return;
    nextTime = now + g_HvRandom.RangeFloat(3.0f, 4.0f);
    const bool inside = ContactInside(team);
    if (phase == 2 && !inside) {
        phase = 1;
        Deploy(team, false);
    } else if (phase == 1 && inside) {
        phase = 2;
        Deploy(team, true);
    } else {
        TurnWatches(team);
    }
}

// ---- grenade order

void TeamDirectOrderToFragBehavior::SetTransitionLine(HvTransitionLine* doorway)
{
    line = doorway;
    lineName = doorway ? doorway->name : HvString();
}

namespace {

// Returns the first available member, in team order, who passes the test. The acting leader is
// passed over, so he is never picked as thrower or door man.
template <class Test>
AISoldierController* FirstMember(AIFireTeamController* team, Test test)
{
    for (AISoldierController* m : team->members)
        if (m && m != team->actingLeader && m->IsAvailable() && test(m)) return m;
    return nullptr;
}

OpenSpecifiedDoorBehavior* NewDoorOpening(HvTransitionLine* line, int32_t doorId)
{
    auto* open = new OpenSpecifiedDoorBehavior();
    open->doorId = doorId;
    open->lineName = line->name;
    open->doorCentre = LineCentre(*line);
    open->creatorValue = 1;
    return open;
}

} // namespace

AISoldierController* TeamDirectOrderToFragBehavior::FindGrenadeCarrier(AIFireTeamController* team)
{
    return FirstMember(team, [](AISoldierController* m) { return m->CountAmmo() > 0; });
}

AISoldierController* TeamDirectOrderToFragBehavior::FindFlashbangCarrier(AIFireTeamController* team)
{
    return FirstMember(team, [](AISoldierController* m) { return m->CountGrenadeItems() > 0; });
}

AISoldierController* TeamDirectOrderToFragBehavior::FindOtherMember(AIFireTeamController* team,
                                                                    const AISoldierController* excluded)
{
    return FirstMember(team, [excluded](AISoldierController* m) { return m != excluded; });
}

// Picks the thrower by orderKind, gives him the grenade behaviour and, if there is a door and
// another free member, has that member open it. Without a carrier the team says so and the order
// ends, leaving all stacks as they were.
void TeamDirectOrderToFragBehavior::HandOut(AIFireTeamController* team, bool& done)
{
    started = true;
    activeCountAtStart = team->CountActiveMembers();
    thrower = orderKind == kFrag ? FindGrenadeCarrier(team) : FindFlashbangCarrier(team);
    if (!thrower) {
        team->SayVoice(19, -1, g_HvRandom.RangeFloat(0.0f, 1.0f));
        done = true;
        return;
    }
    throwerId = int32_t(thrower->humanId);
    AIBehavior* grenade = nullptr;
    const HvVector3 centre = LineCentre(*line);
    if (orderKind == kFrag) {
        auto* g = new FragRoomBehavior();
        g->lineName = line->name;
        g->doorwayCentre = centre;
        g->doorId = doorId;
        grenade = g;
    } else {
        auto* g = new FlashbangRoomBehavior();
        g->lineName = line->name;
        g->doorwayCentre = centre;
        g->doorId = doorId;
        grenade = g;
    }
    const int32_t call = orderKind == kFrag ? 15 : 16;
    doorMan = FindOtherMember(team, thrower);
    thrower->behaviours->Clear();
    thrower->behaviours->PushFront(grenade);
    if (!doorMan) {
        team->SayVoice(call, -1, g_HvRandom.RangeFloat(0.1f, 0.5f));
        // The thrower opens the door itself before it throws.
        thrower->behaviours->PushFront(NewDoorOpening(line, doorId));
        return;
    }
    if (doorId != -1) {
        doorManId = int32_t(doorMan->humanId);
        doorMan->behaviours->Clear();
        doorMan->behaviours->PushFront(NewDoorOpening(line, doorId));
    }
    team->SayVoice(call, -1, g_HvRandom.RangeFloat(0.1f, 0.5f));
}

// Checks the doorway and door on every update, then follows the thrower's current behaviour.
// HandOut runs at the start and again after a loss, when members are idle or when the thrower is
// unavailable, unless a check returns first.
void TeamDirectOrderToFragBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& /*pushed*/)
{
    AITeamWorld& world = AITeamWorld::Get();
    if (team->CountActiveMembers() < activeCountAtStart) started = false;
    done = false;
    if (team->AreMembersIdle()) started = false;
    if (!FindLine(line, lineName)) {
        done = true;
        return;
    }
    AISoldierController* leader = team->actingLeader;
    const HvVector3 from = leader && leader->human ? leader->human->GetWorldPosition() : HvVector3();
    const HvVector3 centre = LineCentre(*line);
    if (doorId != -1) {
        const uint32_t id = uint32_t(doorId);
        if (!world.Exists(id)) {
            doorId = -1;
        } else if (!world.IsDoor(id)) {
            // Something that isn't a door but stands nearer to the leader than the doorway ends
            // the order; farther away it is just forgotten.
            if (world.GetPosition(id).DistanceSquared(from) < from.DistanceSquared(centre)) {
                done = true;
                return;
            }
            doorId = -1;
        } else if (world.IsDoorLocked(id)) {
            world.PostLockedDoorNotice();
            done = true;
            return;
        } else if (!world.IsDoorOfLine(id, line)) {
            doorId = -1;
        }
    }
    if (!thrower) thrower = MemberOfHuman(team, throwerId);
    if (!doorMan) doorMan = MemberOfHuman(team, doorManId);
    if (orderKind != kFrag && orderKind != kFlashbang) return;

    if (started && thrower) {
        if (!thrower->IsAvailable()) started = false;
        if (thrower->behaviours->IsEmpty()) {
            const HvVector3 facing = thrower->human ? thrower->human->GetBodyForward() : HvVector3(1, 0, 0);
            // The thrower has finished, so he is left watching the doorway instead of standing
            // with an empty stack.
            if (auto* cover = AINewCoverArea(centre, facing, kWatchArc)) thrower->behaviours->PushFront(cover);
            done = true;
            return;
        }
        const int32_t type = thrower->CurrentType();
        if (orderKind == kFrag) {
            if (type == CoverAreaBehavior::kTypeIndex) {
                done = true;
                return;
            }
            // For a frag, a type other than the throw or the door opening counts as an
            // interruption, and the order waits for it to pass. For a flashbang only being stuck
            // is waited out; another type ends the order.
            if (type != FragRoomBehavior::kTypeIndex && type != OpenSpecifiedDoorBehavior::kTypeIndex) return;
        } else {
            if (type == StuckBehavior::kTypeIndex) return;
            if (type != FlashbangRoomBehavior::kTypeIndex && type != OpenSpecifiedDoorBehavior::kTypeIndex) {
                done = true;
                return;
            }
        }
    }
    if (started) return;
    HandOut(team, done);
}
