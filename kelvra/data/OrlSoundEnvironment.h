// OrlSoundEnvironment: a mission's sound surroundings as the game sound
// manager reads them: the ambient records (the mission's "SoundList"), the
// default reverb environment of rooms by room number ("RoomList") and the
// zones that choose a reverb environment or a wind level ("ZoneList").
//
// The data manager builds one from the current mission's setup when the
// mission loads (OrlDataMgr::BuildSoundEnvironment) and keeps it until the
// next build; the sound manager only reads it.
//
// Rules:
// - Points are world coordinates: the setup's (x, height, y) become
//   (x, y, height).
// - Environment indices are 0 to 47 (kEnvironments). A room or zone whose
//   "EnvTag" lies outside is refused with a log line: the device would refuse
//   the index anyway, and a wind level read from it would index past the
//   wind table.
// - A sound's "3D" is the positional flag and "Type" the kind (1 line,
//   2 multi-point, anything else a point); no setup field gives the
//   occlusion flag, so it is off.
// - A zone's "Type" 1 is a circle (centre Pos0, Pos1 on its rim), anything
//   else a rectangle with corners Pos0 and Pos1; "Sound" enables it.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/HvList.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"

class SetupFile;

struct OrlAmbientRecord {
    static constexpr int32_t kLine = 1;
    static constexpr int32_t kMultiPoint = 2;

    HvString name;
    float volume = 1.0f;
    float minPeriod = 0.0f; // seconds between plays, shortest and longest
    float maxPeriod = 0.0f;
    uint8_t occlusion = 0;
    uint8_t positional = 1;
    int32_t kind = 0;
    HvList<HvVector3> points;
};

struct OrlRoomSoundRecord {
    int32_t room = 0;         // the number a room's name spells
    int32_t environment = 19;
};

struct OrlZoneSoundRecord {
    static constexpr int32_t kCircle = 1;

    int32_t shape = 0;
    HvVector3 first{0.0f, 0.0f, 0.0f};
    HvVector3 second{0.0f, 0.0f, 0.0f};
    uint8_t enabled = 0;
    int32_t environment = 19;
};

class OrlSoundEnvironment {
public:
    static constexpr int32_t kEnvironments = 48;
    static constexpr int32_t kDefaultEnvironment = 19;
    static bool IsEnvironment(int32_t index) { return index >= 0 && index < kEnvironments; }

    // Empties the lists, then takes the setup's sounds, rooms and zones.
    void Build(const SetupFile& setup);
    void Clear();

    std::vector<OrlAmbientRecord> ambients;
    std::vector<OrlRoomSoundRecord> rooms;
    std::vector<OrlZoneSoundRecord> zones;
};
