// Placement: where a soldier starts (insertion zones, solo spawns, random
// floor points) and the pass that puts the setup's positions on the floors of
// the loaded map.
//
// Zones come from the mission's "ZoneList". Their fields stand for the
// placement's zone as follows (the one place this is settled):
//   shape = Type (0 box, else disc), point A = Pos0, point B = Pos1 (setup
//   points, see SetupCoordinates.h), level index = Lvl, heading = Facing,
//   primary flag = Insertion, secondary flag = Extraction (the solo spawns
//   keep clear of the extraction zone), spawn number = Point, team zone
//   number = Base.
// Which zone a company inserts at is the rules manager's and the game
// settings' choice (lobby insertion modes, game kinds); neither is built, so
// the single-player rule holds: the first zone with the primary flag. A
// respawn uses the same rule (the team zones of the multiplayer kinds wait
// for the game kind and the lobby's insertion mode).
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "data/MissionFile.h"
#include "data/OrlDataMgr.h"
#include "data/SetupFile.h"
#include "foundation/HvLog.h"
#include "foundation/HvRandom.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/SetupCoordinates.h"
#include "world/HvFloorTriangle.h"
#include "world/HvPolygonModel.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kLift = 0.01f;

SetupFile* MissionSetup()
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    MissionFile* mission = data ? data->GetCurrentMission() : nullptr;
    return mission && mission->loaded ? &mission->GetSetup() : nullptr;
}

} // namespace

bool OrlSimulationMgr::PlaceOnFloor(HvVector3& point, int32_t levelIndex)
{
    HvSimScene* scene = HvSimScene::Get();
    if (!scene) return false;
    if (scene->levelMapValues.Count() > 0) {
        // A level index outside the scene's values has no floor.
        if (levelIndex < 0 || levelIndex >= scene->levelMapValues.Count()) return false;
        return DropToLevelFloor(point, scene->levelMapValues[levelIndex]);
    }
    return DropToHighestFloor(point);
}

void OrlSimulationMgr::SnapSetupToFloors(SetupFile& setup)
{
    const auto snap = [this](float p[3], int32_t level) {
        HvVector3 w = SetupToWorld(p);
        if (PlaceOnFloor(w, level)) {
            w.z += kLift;
            WorldToSetup(w, p);
            return true;
        }
        return false;
    };
    for (SetupFileActorEntry& a : setup.actors)
        if (a.hasPosition) snap(a.position, a.level);
    for (SetupFileVehicleEntry& v : setup.vehicles) snap(v.position, v.level);
    for (SetupFileObjectEntry& o : setup.objects) {
        if (!o.grounded) continue;
        HvVector3 w = SetupToWorld(o.position);
        if (!PlaceOnFloor(w, o.level)) {
            w.z = 10000.0f;
            if (!DropToHighestFloor(w)) w.z = 0.0f;
        }
        w.z += o.height;
        WorldToSetup(w, o.position);
    }
    for (SetupFileZoneEntry& z : setup.zones) snap(z.corner0, z.level);
    // The typed points are the waypoints, their kind the waypoint's action:
    // kinds below 4 go onto the floor, and a kind-2 point (a place for a
    // demolition charge) is kept for FindNearbyPoint.
    for (SetupFileWaypointEntry& w : setup.waypoints) {
        if (w.action >= 4) continue;
        snap(w.position, w.level);
        if (w.action == 2) kind2Points_.Append(SetupToWorld(w.position));
    }
}

void OrlSimulationMgr::PlaceAtInsertion(HvVector3& position, float& heading, uint32_t)
{
    SetupFile* setup = MissionSetup();
    const SetupFileZoneEntry* zone = nullptr;
    if (setup) {
        for (const SetupFileZoneEntry& z : setup->zones) {
            if (z.insertion) {
                zone = &z;
                break;
            }
        }
    }
    if (!zone) {
        HvLog::Line("Not enough insertion zones!");
        PlaceRandomly(position, heading);
        return;
    }
    heading = zone->facing;
    if (!PlaceInZone(position, *zone)) {
        HvLog::Line("Insertion zone out of play area - placing randomly");
        PlaceRandomly(position, heading);
    }
}

void OrlSimulationMgr::PlaceAtRespawn(HvVector3& position, float& heading, uint32_t company)
{
    PlaceAtInsertion(position, heading, company);
}

bool OrlSimulationMgr::PlaceInZone(HvVector3& position, const SetupFileZoneEntry& zone)
{
    const HvVector3 a = SetupToWorld(zone.corner0);
    const HvVector3 b = SetupToWorld(zone.corner1);
    for (int attempt = 0; attempt < 10; ++attempt) {
        HvVector3 p;
        if (zone.type == 0) {
            p = HvVector3(g_HvRandom.RangeFloat(a.x, b.x), g_HvRandom.RangeFloat(a.y, b.y), std::max(a.z, b.z));
        } else {
            const float angle = g_HvRandom.RangeFloat(0.0f, kTwoPi);
            const float r = g_HvRandom.RangeFloat(0.0f, (b - a).Length());
            p = HvVector3(a.x + std::cos(angle) * r, a.y + std::sin(angle) * r, a.z);
        }
        if (PlaceOnFloor(p, zone.level)) {
            p.z += kLift;
            position = p;
            return true;
        }
    }
    return false;
}

void OrlSimulationMgr::PlaceAtSoloSpawn(HvVector3& position)
{
    // Numbered spawns and the exclusion test need the living humans, which
    // are not built: a candidate path point, else a random floor point.
    if (!spawnCandidates_) BuildSpawnCandidates();
    if (spawnCandidates_->Count() > 0) {
        const int32_t i = g_HvRandom.RangeInt(0, spawnCandidates_->Count() - 1);
        position = (*spawnCandidates_)[i];
        position.z += kLift;
        return;
    }
    RandomFloorPoint(position);
}

void OrlSimulationMgr::PlaceRandomly(HvVector3& position, float& heading)
{
    if (!spawnCandidates_) BuildSpawnCandidates();
    heading = g_HvRandom.RangeFloat(0.0f, kTwoPi);
    if (spawnCandidates_->Count() > 0) {
        const int32_t i = g_HvRandom.RangeInt(0, spawnCandidates_->Count() - 1);
        position = (*spawnCandidates_)[i];
        position.z += kLift;
        return;
    }
    RandomFloorPoint(position);
}

void OrlSimulationMgr::RandomFloorPoint(HvVector3& position)
{
    position = HvVector3();
    HvSimScene* scene = HvSimScene::Get();
    const int32_t rooms = scene ? scene->rooms.Count() : 0;
    if (rooms == 0) return;
    const int32_t start = g_HvRandom.RangeInt(0, rooms - 1);
    randomStartRoom_ = static_cast<uint32_t>(start);
    for (int32_t n = 0; n < rooms; ++n) {
        HvSimRoom* room = scene->rooms[(start + n) % rooms];
        for (HvSimLevel* level : room->levels) {
            if (level->floorIndices.Count() == 0) continue;
            const int32_t pick = g_HvRandom.RangeInt(0, level->floorIndices.Count() - 1);
            const HvFloorTriangle* t = level->FloorTriangle(level->floorIndices[pick]);
            if (!t || !t->polygon) continue;
            HvVector3 c;
            for (const HvVector3* v : t->polygon->vertex)
                if (v) c += *v;
            position = HvVector3(c.x * 0.33333334f, c.y * 0.33333334f, c.z * 0.33333334f + kLift);
            return;
        }
    }
}

void OrlSimulationMgr::BuildSpawnCandidates()
{
    if (!spawnCandidates_) spawnCandidates_ = new HvArray<HvVector3>(1000);
    spawnCandidates_->SetSize(0);
    HvSimScene* scene = HvSimScene::Get();
    if (!scene) return;
    for (HvSimRoom* room : scene->rooms)
        for (HvSimLevel* level : room->levels)
            for (int32_t i = 0; i < level->pathPoints.Count(); ++i) spawnCandidates_->Append(level->pathPoints[i].position);
}

void OrlSimulationMgr::FreeSpawnCandidates()
{
    delete spawnCandidates_;
    spawnCandidates_ = nullptr;
}
