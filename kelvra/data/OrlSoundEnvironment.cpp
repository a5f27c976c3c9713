/*
 * Turns the sound, room and zone entries of a mission setup into flat lists ready for reading.
 * Build empties the lists, then fills them in three independent passes, each keeping the setup's
 * order. Sounds are all taken, while rooms and zones must first pass IsEnvironment.
 */
#include "data/OrlSoundEnvironment.h"

#include "data/SetupFile.h"
#include "foundation/HvLog.h"

namespace {

// Swaps the last two components, so a setup point (3, 10, 7) becomes (3, 7, 10).
HvVector3 World(const float p[3]) { return HvVector3(p[0], p[2], p[1]); }

} // namespace

void OrlSoundEnvironment::Clear()
{
    ambients.clear();
    rooms.clear();
    zones.clear();
}

void OrlSoundEnvironment::Build(const SetupFile& setup)
{
    // Without this a second Build would append to the previous mission's records.
    Clear();
    for (const SetupFileSoundEntry& s : setup.sounds) {
        OrlAmbientRecord r;
        r.name = s.file.GetFileName();
        r.volume = s.volume;
        r.minPeriod = s.minPeriod;
        r.maxPeriod = s.maxPeriod;
        r.positional = s.is3D;
        r.kind = s.type;
        HvList<SetupPoint> points = s.points; // the list walks only mutable
        for (const SetupPoint& p : points) r.points.PushBack(World(p.position));
        ambients.push_back(std::move(r));
    }
    for (const SetupFileRoomEntry& e : setup.rooms) {
        // 47 passes, 48 and -1 do not. A refused room leaves no gap, so positions in rooms need
        // not match those in setup.rooms.
        if (!IsEnvironment(e.environmentTag)) {
            HvLog::Line("OrlSoundEnvironment: room ", e.room, " has environment ", e.environmentTag,
                        " outside 0 to 47; left out");
            continue;
        }
        rooms.push_back(OrlRoomSoundRecord{e.room, e.environmentTag});
    }
    for (const SetupFileZoneEntry& e : setup.zones) {
        // The check ignores the zone's sound flag, so a disabled zone is refused too.
        if (!IsEnvironment(e.environmentTag)) {
            HvLog::Line("OrlSoundEnvironment: zone ", e.name.CStr(), " has environment ", e.environmentTag,
                        " outside 0 to 47; left out");
            continue;
        }
        OrlZoneSoundRecord z;
        z.shape = e.type;
        z.first = World(e.corner0);
        z.second = World(e.corner1);
        z.enabled = e.sound;
        z.environment = e.environmentTag;
        zones.push_back(z);
    }
}
