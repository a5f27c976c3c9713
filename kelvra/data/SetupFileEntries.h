// The placed-object setup entries of a mission that are neither units nor
// plans: zones, waypoints, sounds, rooms, doors, objects, effects, stations,
// notes, default plans, and the vehicles of a company. Each kind is one list of
// the SetupFile; their XML and byte forms are the SetupFile's.
//
// Rules:
// - Constructors give the defaults of the kind; Clone copies every member into
//   new storage (null when memory runs out).
// - A waypoint holds at most kMaxLinks links; a link's path is empty until the
//   SetupFile builds the paths.
// - A new sound holds one point at the origin, level 0.
// - An object without "ObjectKind" has kind 0.
#pragma once

#include <cstdint>
#include <new>

#include "data/SetupFilePlanAction.h"
#include "data/SetupObjectEntry.h"
#include "foundation/HvFileName.h"
#include "foundation/HvList.h"
#include "foundation/HvString.h"
#include "framework/OrlPath.h"

template <class D>
class SetupEntryOf : public SetupObjectEntry {
public:
    SetupObjectEntry* Clone() const override
    {
        try {
            return new D(static_cast<const D&>(*this));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
};

class SetupFileZoneEntry final : public SetupEntryOf<SetupFileZoneEntry> {
public:
    int32_t type = 0;
    float corner0[3] = {0.0f, 0.0f, 0.0f};
    float corner1[3] = {0.0f, 0.0f, 0.0f};
    int32_t level = 0;
    float facing = 0.0f;
    uint8_t insertion = 0;
    uint8_t extraction = 0;
    int32_t pointNumber = -1;
    int32_t baseNumber = -1;
    uint8_t centralArea = 0;
    uint8_t reconIn = 0;
    uint8_t reconOut = 0;
    uint8_t sound = 0;
    int32_t environmentTag = 19;
};

struct SetupWaypointLink {
    int32_t waypointId = 0;
    OrlPath path;
};

class SetupFileWaypointEntry final : public SetupEntryOf<SetupFileWaypointEntry> {
public:
    static constexpr int32_t kMaxLinks = 8;

    float position[3] = {0.0f, 0.0f, 0.0f};
    int32_t level = 0;
    int32_t linkCount = 0;
    int32_t action = 0;
    HvString text;
    int32_t textId = -1;
    SetupWaypointLink links[kMaxLinks];
    uint8_t hasPlan = 0;
    int32_t plan = 0;
};

class SetupFileSoundEntry final : public SetupEntryOf<SetupFileSoundEntry> {
public:
    SetupFileSoundEntry() { points.PushBack(SetupPoint{}); }

    HvFileName file;
    float volume = 1.0f;
    float minPeriod = 0.0f;
    float maxPeriod = 0.0f;
    float height = 0.01f;
    float speed = 1.0f;
    int32_t maxPlays = -1;
    uint8_t disableProp = 0;
    uint8_t is3D = 1;
    uint8_t grounded = 0;
    int32_t type = 0;
    HvList<SetupPoint> points;
};

class SetupFileRoomEntry final : public SetupEntryOf<SetupFileRoomEntry> {
public:
    int32_t room = 0;
    int32_t environmentTag = 19;
    uint8_t cold = 0;
};

class SetupFileDoorEntry final : public SetupEntryOf<SetupFileDoorEntry> {
public:
    HvString door;
    uint8_t locked = 0;
    uint8_t barred = 0;
};

class SetupFileObjectEntry final : public SetupEntryOf<SetupFileObjectEntry> {
public:
    HvFileName file;
    HvFileName secondaryFile;
    float position[3] = {0.0f, 0.0f, 0.0f};
    int32_t level = 0;
    float facing = 0.0f;
    float height = 0.01f;
    float time = 0.0f;
    HvFileName motion;
    uint8_t removable = 0;
    uint8_t grounded = 1;
    int32_t objectKind = 0;
};

class SetupFileEffectEntry final : public SetupEntryOf<SetupFileEffectEntry> {
public:
    HvString type;
    float position[3] = {0.0f, 0.0f, 0.0f};
    int32_t level = 0;
    float facing = 0.0f;
    float height = 0.01f;
    int32_t room = 0;
    uint8_t startup = 0;
    uint8_t grounded = 0;
};

class SetupFileStationEntry final : public SetupEntryOf<SetupFileStationEntry> {
public:
    float corner0[3] = {0.0f, 0.0f, 0.0f};
    float corner1[3] = {0.0f, 0.0f, 0.0f};
    int32_t level = 0;
    uint8_t interior = 0;
    int32_t priority = 1;
    int32_t platoon = 0;
};

class SetupFileNoteEntry final : public SetupEntryOf<SetupFileNoteEntry> {
public:
    HvString text;
    // Reading "Pos" sets the position but not this flag, so a read note writes
    // no position.
    uint8_t hasPosition = 0;
    float position[3] = {0.0f, 0.0f, 0.0f};
    int32_t level = 0;
};

class SetupFileVehicleEntry final : public SetupEntryOf<SetupFileVehicleEntry> {
public:
    HvFileName file;
    uint8_t hasPosition = 0;
    float position[3] = {0.0f, 0.0f, 0.0f};
    int32_t level = 0;
    float facing = 0.0f;
    uint8_t easy = 1;
    uint8_t normal = 1;
    uint8_t hard = 1;
    uint8_t hidden = 0;
    uint8_t hasPlan = 0;
    int32_t plan = 0;
};

struct SetupDefaultPlanPoint {
    float position[3] = {0.0f, 0.0f, 0.0f};
    int32_t level = 0;
    HvString associatedObjective;
    int32_t scriptId = -1;
};

class SetupFileDefaultPlanEntry final : public SetupEntryOf<SetupFileDefaultPlanEntry> {
public:
    HvList<SetupDefaultPlanPoint> points;
};
