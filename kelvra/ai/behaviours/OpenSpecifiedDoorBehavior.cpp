// The open-door behaviour: walk beside the doorway, then in front of the
// door if still too far, open it and aim into the opening. A locked door
// tells the local player and ends the behaviour.
#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/behaviours/AIDoorWorld.h"
#include "ai/controllers/AISoldierController.h"
#include "world/HvTransitionLine.h"

namespace {

// Steps through a phase counter: phase 0 works out the points and queues the first walk, phase 1
// runs the walks on subStack and tests the distance, phase 2 asks the soldier to open the door,
// and phase 3 aims at the stored door centre and ends. Ahead of the phases, an update looks the
// door up afresh, so a door that has vanished, opened or become locked ends the behaviour whatever
// the phase.
HvVector3 LineCentre(const HvTransitionLine& line)
{
    HvVector3 c;
    return line.GetMidpoint(c);
}

// Appends a walk to the point; a point the location behaviour refuses is
// logged there and the walk still runs (it ends at once).
void AppendWalk(AIBehaviorStack* stack, const HvVector3& point)
{
    OrlAIMgr* mgr = OrlAIMgr::GetInstance();
    LocationBehavior* walk = mgr ? mgr->AllocLocationBehavior() : nullptr;
    if (!walk) return;
    walk->SetTargetPosition(point);
    stack->Append(walk);
}

} // namespace

void OpenSpecifiedDoorBehavior::Reset()
{
    AIBehaviorOf::Reset();
    doorPosition = standPoint = HvVector3();
    transitionLine = nullptr;
}

void OpenSpecifiedDoorBehavior::SetTransitionLine(HvTransitionLine* line)
{
    transitionLine = line;
    lineName = line ? line->name : HvString();
}

bool OpenSpecifiedDoorBehavior::IsDoorOpen() const
{
    if (doorId == -1) return false;
    AIDoorWorld& world = AIDoorWorld::Get();
    // A door id that no longer exists counts as open, while an id of -1, no door set, counts as
    // closed.
    if (!world.Exists(doorId)) return true;
    AIDoorView door;
    if (world.Look(doorId, door) && door.open) return true;
    return opened;
}

void OpenSpecifiedDoorBehavior::UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*&)
{
    if (!transitionLine) {
        // SetTransitionLine keeps the name beside the pointer, so a null pointer can be looked up
        // again here. An empty name or a failed lookup ends the behaviour.
        if (lineName.Length() == 0 || !(transitionLine = AIFindTransitionLine(lineName))) {
            done = true;
            return;
        }
    }
    AIDoorWorld& world = AIDoorWorld::Get();
    AIDoorView door;
    if (doorId == -1 || !world.Look(doorId, door)) {
        done = true;
        return;
    }
    // Without a body the behaviour waits instead of ending; done stays as it was.
    if (!soldier || !soldier->human) return;
    if (door.open) {
        done = true;
        return;
    }
    if (door.locked) {
        world.NotifyLocked();
        done = true;
        return;
    }
    switch (phase) {
    case 0: {
        const HvTransitionLine& line = *transitionLine;
        doorwayCentre = LineCentre(line);
        doorCentre = door.boxCentre;
        doorPosition = door.position;
        const HvVector2 d(doorPosition.x, doorPosition.y);
        const float da = (line.endA - d).LengthSquared();
        const float db = (line.endB - d).LengthSquared();
        // Takes the line's end farther from the door's position. With ends at (0,0) and (2,0) and
        // the door at (0,0), da is 0 and db is 4, so endB is used; a tie also gives endB.
        const HvVector2 r = da > db ? line.endA : line.endB;
        const HvVector3 s(kSideOffset * line.normal.x, kSideOffset * line.normal.y, 0.0f);
        const HvVector3 base(r.x, r.y, doorwayCentre.z);
        const HvVector3 plus = base + s, minus = base - s;
        const HvVector3 at = soldier->human->GetWorldPosition();
        // The two candidates lie on opposite sides of the line, and the one nearer the soldier
        // wins, so the walk need not cross the doorway. standPoint reuses the same side.
        const bool plusSide = plus.DistanceSquared(at) < minus.DistanceSquared(at);
        approachPoint = plusSide ? plus : minus;
        standPoint = HvVector3(doorCentre.x, doorCentre.y, doorwayCentre.z) + (plusSide ? s : s * -1.0f);
        subStack->Clear();
        AppendWalk(subStack, approachPoint);
        phase = 1;
        break;
    }
    case 1:
        // The distance test waits for an update that begins with an empty stack, whether the walk
        // arrived or failed.
        if (!subStack->IsEmpty()) {
            subStack->UpdateSoldier(soldier);
            return;
        }
        if (soldier->human->GetWorldPosition().DistanceSquared(doorCentre) < kNearSquared) {
            phase = 2;
            soldier->AimAt(door.boxCentre, true);
        } else if (walkToStandPointPending) {
            // A single second walk is allowed. The flag drops here, so a soldier still too far
            // away afterwards gives up instead of walking for ever.
            AppendWalk(subStack, standPoint);
            walkToStandPointPending = false;
        } else {
            done = true;
        }
        break;
    case 2:
        // Asked again on later updates until OpenDoor accepts.
        if (soldier->OpenDoor(doorId)) phase = 3;
        break;
    case 3:
        soldier->AimAt(doorCentre, true);
        done = true;
        break;
    default:
        break;
    }
}
