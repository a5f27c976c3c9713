/*
 * Maps behaviour class ids to creators. One constant table pairs each class's id, type index and
 * name with two creators, heap or pooled, and an index built from it on the first lookup answers
 * ids by position. Callers either walk the whole table or ask for one id.
 */
#include "ai/manager/AIBehaviorRegistry.h"

#include <new>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviors.h"

namespace {
template <class T>
AIBehavior* Heap()
{
    // Running out of memory gives null instead of std::bad_alloc, so a caller must test the
    // result.
    return new (std::nothrow) T();
}

// Not a cast of Heap's pointer: a function may only be called through its own type, and the return
// here does the conversion to the base class.
template <class T>
HvObject* HeapObject()
{
    return Heap<T>();
}

AIBehavior* PooledLocation() { return OrlAIMgr::GetInstance()->AllocLocationBehavior(); }
AIBehavior* PooledMoveInFormation() { return OrlAIMgr::GetInstance()->AllocMoveInFormationBehavior(); }
AIBehavior* PooledCoverArea() { return OrlAIMgr::GetInstance()->AllocCoverAreaBehavior(); }
AIBehavior* PooledEngageThreat() { return OrlAIMgr::GetInstance()->AllocEngageThreatBehavior(); }
HvObject* PooledLocationObject() { return PooledLocation(); }
HvObject* PooledMoveInFormationObject() { return PooledMoveInFormation(); }
HvObject* PooledCoverAreaObject() { return PooledCoverArea(); }
HvObject* PooledEngageThreatObject() { return PooledEngageThreat(); }

#define HEAP(Name)                                                                                  \
    {Name##Behavior::kClassId, Name##Behavior::kTypeIndex, #Name "Behavior", false, &Heap<Name##Behavior>, \
     &HeapObject<Name##Behavior>}
#define POOL(Name)                                                                                    \
    {Name##Behavior::kClassId, Name##Behavior::kTypeIndex, #Name "Behavior", true, &Pooled##Name,      \
     &Pooled##Name##Object}

// An entry more than the header's count does not compile, but one too few does, leaving a zeroed
// entry whose id 0 would index slot -105. Change both together.
const AIBehaviorClass kClasses[kAIBehaviorClassCount] = {
    {AIBehavior::kClassId, AIBehavior::kTypeIndex, "AIBehavior", false, &Heap<AIBehavior>, &HeapObject<AIBehavior>},
    POOL(Location), POOL(EngageThreat), HEAP(RunForCover), HEAP(VehicleEngageThreat), HEAP(Stuck),
    HEAP(EscortVehicle), HEAP(TeamLocation), HEAP(Delay), POOL(MoveInFormation), POOL(CoverArea),
    HEAP(TeamEngagement), HEAP(TeamInvestigation), HEAP(TeamPatrolZone), HEAP(TeamCover), HEAP(VehicleLocation),
    HEAP(Probe), HEAP(TeamPath), HEAP(TeamAnimation), HEAP(TeamVoice), HEAP(Flee), HEAP(Hostage), HEAP(Captive),
    HEAP(TeamStateChange), HEAP(TeamRestartPlan), HEAP(TeamWingman), HEAP(TeamHold), HEAP(VehicleStateChange),
    HEAP(Suppress), HEAP(FragRoom), HEAP(FlashbangRoom), HEAP(FragLocation), HEAP(PlaceDemoCharge),
    HEAP(TeamDoAction), HEAP(AttackStructure), HEAP(DefendStructure), HEAP(OpenFight), HEAP(Scatter), HEAP(Ride),
    HEAP(TeamSuppress), HEAP(DefendZone), HEAP(DefendVehicle), HEAP(VehicleRestartPlan), HEAP(DestroyTarget),
    HEAP(HumanDestroyTarget), HEAP(VehicleDestroyTarget), HEAP(TeamDefendZone), HEAP(ClearRoom),
    HEAP(OpenSpecifiedDoor), HEAP(TeamHandleOpeningDoor), HEAP(TeamDirectOrderToFrag)};

#undef HEAP
#undef POOL

// Class ids run from 105 to 179: a direct index, built once.
struct Index {
    static constexpr int kFirst = 105, kLast = 179;
    const AIBehaviorClass* byId[kLast - kFirst + 1] = {};
    Index()
    {
        // A class id outside kFirst to kLast would write outside the array, so widen the bounds
        // before adding one.
        for (const AIBehaviorClass& c : kClasses) byId[c.classId - kFirst] = &c;
    }
};
const Index& TheIndex()
{
    static const Index index;
    return index;
}
} // namespace

const AIBehaviorClass* AIBehaviorClasses()
{
    return kClasses;
}

const AIBehaviorClass* AIFindBehaviorClass(uint16_t classId)
{
    // Tested before the subtraction: 104 would give slot -1, while 105 gives 0 and 179 gives 74.
    // An id in range without a class finds its slot still null.
    if (classId < Index::kFirst || classId > Index::kLast) return nullptr;
    return TheIndex().byId[classId - Index::kFirst];
}
