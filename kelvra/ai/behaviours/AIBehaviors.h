// The behaviour classes: their fields in stream order with their constructor
// values, and their class ids, type indices and activities. The classes whose
// own updates are not written yet keep the default update of every level (run
// the sub-stack, done when it is empty); their data and stream forms are
// complete so that saves round-trip.
#pragma once

#include <cfloat>
#include <cstdint>
#include <vector>

#include "ai/behaviours/AIBehaviorFields.h"
#include "foundation/HvFileName.h"

class HvSimLevel;

// ---- shared shapes

struct AIZoneCircle {
    // Streams as 16 bytes, the centre's three floats and then the radius. ZoneData passes that
    // size for its list check, so a field added here must be added there.
    HvVector3 centre;
    float radius = 0.0f;
    template <class V> void Fields(V& v) { v(centre); v(radius); }
};

// Streams as two vectors of 12 bytes each, 24 in all, the item size ZoneData passes for its boxes.
struct AIZoneBox {
    HvVector3 minimum;
    HvVector3 maximum;
    template <class V> void Fields(V& v) { v(minimum); v(maximum); }
};

// Streams as 12 bytes, the item size TeamPathData passes.
struct AIWaypoint {
    HvVector3 point;
    template <class V> void Fields(V& v) { v(point); }
};

// Streams as 5 bytes, one for cleared and four for searchMark. As a uint8_t, cleared keeps its
// exact value through a save; a bool would turn a stored 2 into 1.
struct AIRoomMark {
    uint8_t cleared = 0;
    int32_t searchMark = 0;
    template <class V> void Fields(V& v) { v(cleared); v(searchMark); }
};

// Lists in a save hold at most this many items each; a larger count is damage.
inline constexpr int32_t kAIMaxListItems = 65536;

// ---- data of each class

struct LocationData {
    HvVector3 target;
    // Borrowed from the scene and not owned here: Reset simply sets it back to null. Only its
    // presence is saved, so it can also be null after a read when no level is found at the target.
    HvSimLevel* targetLevel = nullptr;
    HvVector2 approachDirection{1.0f, 0.0f};
    bool usePathSearch = false;
    float arrivalRadius = 1.65f;
    bool overridePace = false;
    int32_t savedPace = -1;
    int32_t pace = 0;
    float burstEndTime = 0.0f;
    bool firing = false;
    bool started = false;
    float fireDelay = 0.0f;
    float maxPathLength = 100000000.0f;
    int32_t manner = 0;
    template <class V> void Fields(V& v)
    {
        // The target must come before its level, because the reader looks the level up at the
        // target it has just read, raised by 1: a target at z 4 is sought at z 5.
        // approachDirection is streamed last, unlike its place above. usePathSearch, fireDelay and
        // manner are not streamed, so a read leaves them as the record had them.
        v(target); v(AILevelAt{targetLevel, target, 1.0f}); v(arrivalRadius); v(overridePace); v(savedPace);
        v(pace); v(burstEndTime); v(firing); v(started); v(maxPathLength); v(approachDirection);
    }
};

// Names its target by id, so reading needs no lookup in the scene. The aim offsets, times and
// phase are streamed and an engagement resumes with them, while chosenBodyPart and
// bodyPartChosenAt are not and stay at 5 and -1 in a new record.
struct EngageThreatData {
    uint32_t targetId = 0;
    float phaseStartTime = FLT_MAX;
    int32_t phase = 0;
    float lateralAimOffset = 0.0f;
    float verticalAimOffset = 0.0f;
    float lateralDriftRate = 0.0f;
    float burstDuration = 1.0f;
    float initialLateralOffset = 0.0f;
    float aimTime = 0.0f;
    bool firstShotPending = false;
    float engagementStartTime = -1.0f;
    float engagedTime = 0.0f;
    int32_t chosenBodyPart = 5;
    float bodyPartChosenAt = -1.0f;
    template <class V> void Fields(V& v)
    {
        v(targetId); v(phaseStartTime); v(phase); v(lateralAimOffset); v(verticalAimOffset); v(lateralDriftRate);
        v(burstDuration); v(initialLateralOffset); v(aimTime); v(firstShotPending); v(engagementStartTime);
        v(engagedTime);
    }
};

struct RunForCoverData {
    bool walkStarted = false;
    HvVector3 threatPoint;
    HvSimLevel* threatLevel = nullptr;
    HvVector3 coverPosition;
    HvSimLevel* coverLevel = nullptr;
    bool coverFound = false;
    bool crouchAtCover = false;
    // How far from the soldier a spot may be (not saved).
    float searchRadius = 50.0f;
    template <class V> void Fields(V& v)
    {
        // Each point precedes the level found from it, and the two use different heights: a threat
        // at z 5 is looked up at 5.2, a cover position at z 5 at 6. With the points after the
        // levels, the lookups would use the record's previous positions.
        v(walkStarted); v(threatPoint); v(AILevelAt{threatLevel, threatPoint, 0.2f}); v(coverPosition);
        v(AILevelAt{coverLevel, coverPosition, 1.0f}); v(coverFound); v(crouchAtCover);
    }
};

// The reserved and spare values take part in the stream like the rest, 36 bytes in all. Dropping
// one would shift everything read after it, including the next behaviour's data.
struct VehicleEngageThreatData {
    int32_t reserved = 0;
    float phaseStartTime = 0.0f;
    int32_t state = 0;
    HvVector3 aimPoint;
    float spread = 0.0f;
    float spare1 = 0.0f;
    float spare2 = 0.0f;
    template <class V> void Fields(V& v) { v(reserved); v(phaseStartTime); v(state); v(aimPoint); v(spread); v(spare1); v(spare2); }
};

// Streams as 20 bytes: the point, the manoeuvre number and its time.
struct StuckData {
    HvVector3 stuckPoint;
    int32_t manoeuvre = 0;
    float manoeuvreTime = 0.0f;
    template <class V> void Fields(V& v) { v(stuckPoint); v(manoeuvre); v(manoeuvreTime); }
};

// The vehicle is kept by name rather than by pointer, so a read does not need the vehicle to exist
// yet. The name has its own string form, so the offsets of spacing and ordersGiven depend on it.
struct EscortVehicleData {
    HvString vehicleName;
    float spacing = 1.0f;
    bool ordersGiven = false;
    template <class V> void Fields(V& v) { v(vehicleName); v(spacing); v(ordersGiven); }
};

// Streamed in declaration order. The flags are single bytes and the three ordered values four
// bytes each, so changing a flag to an int32_t would change the stream form.
struct TeamLocationData {
    HvVector3 target;
    bool planned = false;
    bool boundStarted = false;
    int32_t orderedMovementRule = 0;
    int32_t orderedCombatRule = 0;
    int32_t orderedThreatLevel = 0;
    bool reportWhenDone = false;
    bool pairMode = false;
    bool bounding = false;
    template <class V> void Fields(V& v)
    {
        v(target); v(planned); v(boundStarted); v(orderedMovementRule); v(orderedCombatRule); v(orderedThreatLevel);
        v(reportWhenDone); v(pairMode); v(bounding);
    }
};

// The two values DelayBehavior::Tick works on. A negative startTime means not begun; because it is
// streamed, a delay saved halfway keeps its original start instead of stamping a new one.
struct DelayData {
    float duration = 20.0f;
    float startTime = -1.0f;
    template <class V> void Fields(V& v) { v(duration); v(startTime); }
};

// Only leaderId and blockedTime are streamed, 8 bytes. After a read into a new record, spacing is
// 1.65 and both flags are false, whatever they were when saved.
struct MoveInFormationData {
    uint32_t leaderId = 0;
    float spacing = 1.65f;
    float blockedTime = 0.0f;
    bool atPlace = false;
    bool followTrail = false;
    template <class V> void Fields(V& v) { v(leaderId); v(blockedTime); }
};

// started is an int32_t here and takes four bytes, where the other classes' started flags take
// one.
struct CoverAreaData {
    int32_t started = 0;
    HvVector3 watchPoint;
    HvVector3 watchDirection;
    float arc = 0.0f;
    float firstTimer = 0.0f;
    float secondTimer = 0.0f;
    float endTime = -1.0f;
    bool automaticStance = true;
    float suppressTimer = 0.0f;
    int32_t gunToMan = -1;
    float scopeToggleTime = FLT_MAX;
    bool fixedView = false;
    float nextGunCheckTime = -1.0f;
    template <class V> void Fields(V& v)
    {
        // suppressTimer is streamed before automaticStance, the reverse of their declaration, so
        // the declarations cannot serve as a guide to the stream. gunToMan and nextGunCheckTime
        // are left out and stay at -1 in a new record.
        v(started); v(watchPoint); v(watchDirection); v(arc); v(firstTimer); v(secondTimer); v(endTime);
        v(suppressTimer); v(automaticStance); v(scopeToggleTime); v(fixedView);
    }
};

struct TeamEngagementData {
    bool started = false;
    template <class V> void Fields(V& v) { v(started); }
};

// Streams as 14 bytes, the target and two flag bytes.
struct TeamInvestigationData {
    HvVector3 target;
    bool started = false;
    bool leaderThrowsFirst = false;
    template <class V> void Fields(V& v) { v(target); v(started); v(leaderThrowsFirst); }
};

// The patrol and the defence of a zone share their data and stream form.
struct ZoneData {
    // The record owns both lists by value, so Reset empties them and copying the record copies
    // them.
    std::vector<AIZoneCircle> circles;
    std::vector<AIZoneBox> boxes;
    float nextTime = -1.0f;
    template <class V> void Fields(V& v)
    {
        // The item sizes are bytes in the stream, not sizeof, and are checked against what is left
        // before the list is resized. Two circles and one box give 4 + 32 + 4 + 24 bytes, then 4
        // for nextTime, 68 in all; two empty lists still write their zero counts.
        v(AIList<AIZoneCircle>{circles, 16, kAIMaxListItems});
        v(AIList<AIZoneBox>{boxes, 24, kAIMaxListItems});
        v(nextTime);
    }
};

// positionGiven tells a chosen position from an unset one, as the vector itself is streamed either
// way and has no value reserved for none.
struct TeamCoverData {
    HvVector3 position;
    bool positionGiven = false;
    HvVector3 direction;
    float spread = 0.2617994f; // pi/12
    float duration = 0.0f;
    float startTime = 0.0f;
    bool ordersGiven = false;
    bool fixedView = false;
    template <class V> void Fields(V& v)
    {
        v(position); v(positionGiven); v(direction); v(spread); v(duration); v(startTime); v(ordersGiven); v(fixedView);
    }
};

struct VehicleLocationData {
    HvVector3 target;
    HvSimLevel* targetLevel = nullptr;
    // The target is read first, since the level is then sought 1 above it. A stored presence byte
    // of 0 gives null without any search.
    template <class V> void Fields(V& v) { v(target); v(AILevelAt{targetLevel, target, 1.0f}); }
};

// All of it is streamed, progress and settings alike, so distanceWalked is restored together with
// the probeDistance in force when it was saved.
struct ProbeData {
    bool started = false;
    HvVector3 target;
    int32_t stance = 0;
    float nextWatchTime = 0.0f;
    HvVector3 lastWatchPosition;
    bool watching = false;
    float distanceWalked = 0.0f;
    float probeDistance = 15.0f;
    bool breakOffOnContact = true;
    template <class V> void Fields(V& v)
    {
        v(started); v(target); v(stance); v(nextWatchTime); v(lastWatchPosition); v(watching); v(distanceWalked);
        v(probeDistance); v(breakOffOnContact);
    }
};

// nextHaltTime is not streamed and is 10 again in a new record. index and step are, so the place
// and direction along the path survive a save.
struct TeamPathData {
    std::vector<AIWaypoint> waypoints;
    bool backAndForth = false;
    bool loop = false;
    int32_t index = -1;
    int32_t step = 1;
    float nextHaltTime = 10.0f;
    template <class V> void Fields(V& v)
    {
        // Each waypoint takes 12 stream bytes, so three need 36 left after the count. A negative
        // count, or one above kAIMaxListItems, fails the read before the list is touched.
        v(AIList<AIWaypoint>{waypoints, 12, kAIMaxListItems}); v(backAndForth); v(loop); v(index); v(step);
    }
};

// Holds the motion as an index, so a save depends on the order of the motion-name table: inserting
// a name before an entry would make stored indices point at other motions.
struct TeamAnimationData {
    static constexpr int32_t kDefaultMotion = 378; // "150_tue_gre_thr_ovr"
    int32_t motion = kDefaultMotion;
    bool started = false;
    template <class V> void Fields(V& v) { v(motion); v(started); }
};

// Starts with the same pair as DelayData because TeamVoiceBehavior passes both to
// DelayBehavior::Tick.
struct TeamVoiceData {
    float duration = 20.0f;
    float startTime = -1.0f;
    HvFileName soundFile;
    // The cast selects the plain string form, so the file name is read and written through its
    // HvString base.
    template <class V> void Fields(V& v) { v(duration); v(startTime); v(static_cast<HvString&>(soundFile)); }
};

// The spares are streamed between state and flag, so they must stay for flag to be read from the
// right byte.
struct FleeData {
    int32_t state = 0;
    int32_t spare1 = 0;
    int32_t spare2 = 0;
    int32_t spare3 = 0;
    bool flag = false;
    template <class V> void Fields(V& v) { v(state); v(spare1); v(spare2); v(spare3); v(flag); }
};

// The id starts with all bits set, the same four stream bytes as a signed -1, so 0 remains usable
// as an id.
struct HostageData {
    int32_t state = 0;
    uint32_t rescuerId = 0xFFFFFFFFu;
    template <class V> void Fields(V& v) { v(state); v(rescuerId); }
};

// voiceTime is not streamed; a new record starts it at -1000, well before a game time counted from
// 0.
struct CaptiveData {
    int32_t state = 0;
    uint32_t captorId = 0xFFFFFFFFu;
    float voiceTime = -1000.0f;
    template <class V> void Fields(V& v) { v(state); v(captorId); }
};

// Differs from VehicleStateChangeData in the type of value, an int32_t here and a float there.
// Both take four bytes, so mixing them up would not fail the read but give wrong numbers: an
// integer 1 read as a float is about 1.4e-45.
struct TeamStateChangeData {
    int32_t kind = 0;
    int32_t value = 0;
    bool lock = false;
    HvString text;
    template <class V> void Fields(V& v) { v(kind); v(value); v(lock); v(text); }
};

// The team and the vehicle plan restarts share their data and stream code.
struct RestartPlanData {
    int32_t planNumber = -1;
    template <class V> void Fields(V& v) { v(planNumber); }
};

// lastPlayerLevel and the two cover times are not streamed. A new record has no level after a
// read, even though lastPlayerPosition is restored, so code using the level must allow for null.
struct TeamWingmanData {
    HvVector3 lastPlayerPosition;
    HvSimLevel* lastPlayerLevel = nullptr;
    float stillTime = 0.0f;
    int32_t phase = 0;
    int32_t playerId = -1;
    float lastAimCoverTime = -100.0f;
    float lastShotCoverTime = -100.0f;
    template <class V> void Fields(V& v) { v(lastPlayerPosition); v(stillTime); v(phase); v(playerId); }
};

struct TeamHoldData {
    bool started = false;
    bool takeCover = false;
    template <class V> void Fields(V& v) { v(started); v(takeCover); }
};

struct VehicleStateChangeData {
    int32_t kind = 0;
    float value = 0.0f;
    template <class V> void Fields(V& v) { v(kind); v(value); }
};

// Streamed in declaration order: ten values of four bytes and two vectors, 64 bytes. direction and
// targetPoint are stored separately, and nothing here derives one from the other.
struct SuppressData {
    float sweepStartTime = 0.0f;
    int32_t phase = 0;
    int32_t mode = 0;
    float lateralOffset = 0.0f;
    float verticalOffset = 0.0f;
    float lateralDriftRate = 0.0f;
    float verticalDriftRate = 0.0f;
    float sweepDuration = 0.0f;
    float initialLateralOffset = 0.0f;
    float endTime = 0.0f;
    HvVector3 direction;
    HvVector3 targetPoint;
    template <class V> void Fields(V& v)
    {
        v(sweepStartTime); v(phase); v(mode); v(lateralOffset); v(verticalOffset); v(lateralDriftRate);
        v(verticalDriftRate); v(sweepDuration); v(initialLateralOffset); v(endTime); v(direction); v(targetPoint);
    }
};

// The fragmentation and flashbang room throws share their data and stream form.
struct GrenadeRoomData {
    // phase and timer are saved with the points of the throw, so a throw under way can continue
    // from the same step. The door is held by number, with -1 as the starting value.
    int32_t phase = 0;
    HvVector3 throwStart;
    HvVector3 throwEnd;
    float timer = 0.0f;
    int32_t doorId = -1;
    HvString lineName;
    HvVector3 target;
    HvVector3 doorwayCentre;
    template <class V> void Fields(V& v)
    {
        v(phase); v(throwStart); v(throwEnd); v(timer); v(doorId); v(lineName); v(target); v(doorwayCentre);
    }
};

// level is neither streamed nor found again by the read, unlike the AILevelAt fields, so it is
// null in a new record although target is restored.
struct FragLocationData {
    int32_t phase = 0;
    HvVector3 target;
    float timer = 0.0f;
    bool launcher = false;
    HvSimLevel* level = nullptr;
    template <class V> void Fields(V& v) { v(phase); v(target); v(timer); v(launcher); }
};

struct PlaceDemoChargeData {
    int32_t phase = 0;
    HvVector3 location;
    template <class V> void Fields(V& v) { v(phase); v(location); }
};

// The actor is held by number, starting at -1, so the stream needs no pointer.
struct TeamDoActionData {
    HvVector3 target;
    bool started = false;
    int32_t actorId = -1;
    template <class V> void Fields(V& v) { v(target); v(started); v(actorId); }
};

struct AttackStructureData {
    bool started = false;
    int32_t groupIndex = -1;
    std::vector<AIRoomMark> rooms;
    int32_t searchNumber = 0;
    int32_t roomsLeft = 0;
    template <class V> void Fields(V& v)
    {
        // An item is 5 bytes in the stream, though the struct usually takes 8 in memory through
        // padding. Passing sizeof could refuse a good list near the end: ten rooms and the two
        // values after them are 58 bytes, less than the 80 it would ask for.
        v(started); v(groupIndex); v(AIList<AIRoomMark>{rooms, 5, kAIMaxListItems}); v(searchNumber); v(roomsLeft);
    }
};

struct DefendStructureData {
    int32_t phase = 0;
    int32_t groupIndex = -1;
    float nextTime = 0.0f;
    template <class V> void Fields(V& v) { v(phase); v(groupIndex); v(nextTime); }
};

struct OpenFightData {
    int32_t phase = 0;
    float nextTime = 0.0f;
    HvVector3 startPoint;
    template <class V> void Fields(V& v) { v(phase); v(nextTime); v(startPoint); }
};

// Both points are streamed before the time and the flag, 29 bytes in all.
struct ScatterData {
    HvVector3 dangerPoint;
    HvVector3 watchPoint;
    float endTime = 0.0f;
    bool started = false;
    template <class V> void Fields(V& v) { v(dangerPoint); v(watchPoint); v(endTime); v(started); }
};

// asDriver is not streamed and is false in a new record after a read; phase and vehicleName are
// restored.
struct RideData {
    int32_t phase = 0;
    HvString vehicleName;
    bool asDriver = false;
    template <class V> void Fields(V& v) { v(phase); v(vehicleName); }
};

struct TeamSuppressData {
    int32_t phase = 0;
    template <class V> void Fields(V& v) { v(phase); }
};

// The zone and the vehicle defence share their stream code.
struct DefendData {
    bool started = false;
    float nextTime = 0.0f;
    template <class V> void Fields(V& v) { v(started); v(nextTime); }
};

// ordersGiven is not streamed, so a new record has it false after a read even when state is
// already beyond its starting value.
struct DestroyTargetData {
    uint32_t targetId = 0;
    float lastFireTime = FLT_MAX;
    HvString targetName;
    int32_t state = 0;
    int32_t spare1 = 0;
    int32_t spare2 = 0;
    bool ordersGiven = false;
    template <class V> void Fields(V& v) { v(targetId); v(lastFireTime); v(targetName); v(state); v(spare1); v(spare2); }
};

struct HumanDestroyTargetData {
    int32_t targetId = 0;
    float phaseTime = FLT_MAX;
    HvString targetName;
    int32_t phase = 0;
    HvVector3 targetPoint;
    // Ends with two reserved floats: the writer puts out 8 zero bytes and the reader skips 8,
    // whatever they hold. Without them the next data in the stream would be read 8 bytes too
    // early.
    template <class V> void Fields(V& v) { v(targetId); v(phaseTime); v(targetName); v(phase); v(targetPoint); v(AIReserved{2}); }
};

// Begins with the same four streamed fields as DestroyTargetData but differs after state, so the
// two forms are not interchangeable. spare1 is a float and the other spares are integers, each
// four bytes.
struct VehicleDestroyTargetData {
    uint32_t targetId = 0;
    float lastFireTime = FLT_MAX;
    HvString targetName;
    int32_t state = 0;
    HvVector3 aimPoint;
    HvVector3 targetPosition;
    float spare1 = 0.0f;
    int32_t spare2 = 0;
    int32_t spare3 = 0;
    template <class V> void Fields(V& v)
    {
        v(targetId); v(lastFireTime); v(targetName); v(state); v(aimPoint); v(targetPosition); v(spare1); v(spare2);
        v(spare3);
    }
};

// The men and the door are kept by number, with -1 as the starting value, so reading them does not
// depend on the men or the door being loaded first.
struct ClearRoomData {
    bool started = false;
    int32_t entryManId = -1;
    int32_t secondManId = -1;
    int32_t activeCountAtStart = 6;
    HvString lineName;
    int32_t doorId = -1;
    template <class V> void Fields(V& v) { v(started); v(entryManId); v(secondManId); v(activeCountAtStart); v(lineName); v(doorId); }
};

// walkToStandPointPending is not streamed and is true again in a new record, even when phase and
// opened are restored to a later point.
struct OpenSpecifiedDoorData {
    int32_t phase = 0;
    bool opened = false;
    int32_t doorId = -1;
    int32_t creatorValue = -1;
    HvVector3 doorCentre;
    HvVector3 doorwayCentre;
    HvString lineName;
    HvVector3 approachPoint;
    bool walkToStandPointPending = true;
    template <class V> void Fields(V& v)
    {
        v(phase); v(opened); v(doorId); v(creatorValue); v(doorCentre); v(doorwayCentre); v(lineName); v(approachPoint);
    }
};

struct TeamHandleOpeningDoorData {
    bool started = false;
    int32_t doorId = -1;
    int32_t orderKind = -1;
    int32_t openerId = -1;
    int32_t activeCountAtStart = 6;
    HvString lineName;
    template <class V> void Fields(V& v) { v(started); v(doorId); v(orderKind); v(openerId); v(activeCountAtStart); v(lineName); }
};

// Close to TeamHandleOpeningDoorData, but with two man numbers between orderKind and
// activeCountAtStart where that one has a single openerId. The four extra bytes mean neither can
// read the other's stream.
struct TeamDirectOrderToFragData {
    bool started = false;
    int32_t doorId = -1;
    int32_t orderKind = -1;
    int32_t throwerId = -1;
    int32_t doorManId = -1;
    int32_t activeCountAtStart = 6;
    HvString lineName;
    template <class V> void Fields(V& v)
    {
        v(started); v(doorId); v(orderKind); v(throwerId); v(doorManId); v(activeCountAtStart); v(lineName);
    }
};

// ---- the classes

#define AI_BEHAVIOR(Name, DataType, Id, Type, Act)                                    \
    class Name##Behavior : public AIBehaviorOf<Name##Behavior, DataType, Id, Type, Act> { \
    };

// The four pooled classes go back to their pools instead of being deleted.
#define AI_POOLED_BEHAVIOR(Name, DataType, Id, Type, Act)                             \
    class Name##Behavior : public AIBehaviorOf<Name##Behavior, DataType, Id, Type, Act> { \
    public:                                                                           \
        void Release() override;                                                      \
    };

#undef AI_BEHAVIOR
#undef AI_POOLED_BEHAVIOR

// The moving and fighting behaviours of a single soldier.
#include "ai/behaviours/AISoldierBehaviors.h"
// The moving, holding and fighting behaviours of a fire team.
#include "ai/behaviours/AITeamBehaviors.h"
// Driving a vehicle and fighting from it.
#include "ai/behaviours/AIVehicleBehaviors.h"
// Named targets, escorts, rides, plan steps and the fights for what is guarded.
#include "ai/behaviours/AIMissionBehaviors.h"

// Waits `duration` seconds from its first update; the same body serves the
// fire-team, vehicle and soldier levels.
class DelayBehavior : public AIBehaviorOf<DelayBehavior, DelayData, 118, 18> {
public:
    // The three levels share the record's one startTime, so whichever updates first starts the
    // wait for all. Nothing is ever pushed, and the sub-stack is not run.
    void UpdateTeam(AIFireTeamController*, bool& done, AIBehavior*&) override { Tick(duration, startTime, done); }
    void UpdateVehicle(AIVehicleController*, bool& done, AIBehavior*&) override { Tick(duration, startTime, done); }
    void UpdateSoldier(AISoldierController*, bool& done, AIBehavior*&) override { Tick(duration, startTime, done); }
    // The first call stamps the start; later calls are done once strictly more
    // than `duration` seconds of game time have passed since.
    static void Tick(float duration, float& startTime, bool& done);
};

// Carries a sound file for the scripts and waits like a delay; plays nothing.
class TeamVoiceBehavior : public AIBehaviorOf<TeamVoiceBehavior, TeamVoiceData, 131, 47> {
public:
    void UpdateTeam(AIFireTeamController*, bool& done, AIBehavior*&) override
    {
        // Only the team level waits; the other levels keep the inherited update.
        DelayBehavior::Tick(duration, startTime, done);
    }
};

// Works in two steps told apart by started, which is saved with the motion. A record read back
// with started set does not request the motion again; it only waits for the leader to be free and
// then finishes.
class TeamAnimationBehavior : public AIBehaviorOf<TeamAnimationBehavior, TeamAnimationData, 130, 46> {
public:
    // The index of the name in the motion-name table; unknown names change nothing.
    void SetMotionByName(const char* name);
    // Every available member plays the motion and holds still (a delay of a
    // hundred years) until the acting leader's motion has been played.
    void UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed) override;
};
