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
//   number = Base. A mission marks numbered spawns with its "Points" flag.
// A rescue zone (where hostages are brought out) is a zone with the
// Extraction flag; it holds a point whose x and y lie in its box, or within
// |B - A| of A for a disc, at any height (zones are drawn on the ground and
// the point asked about is a soldier's eye).
// The insertion rules ask the layers above through ISimSessionRules:
// - the rules manager's lobby configuration is its selected game type, whose
//   insertion setting is the insertion mode;
// - "the state manager's first game-state flag" is its single-player state
//   (so a single-player mission inserts at its first primary zone, with or
//   without session rules installed);
// - the game kind is the game settings' lobby configuration (2, 3, 4);
// - the player's team slot is GetPlayerTeamSlot (1 to 4; a soldier nobody
//   owns, or a player without a team, has none and gets no team zone).
// Checked before use (decided here): a spawn-table or team-table index out of
// its table gives no zone; a spawn number that no zone carries is passed
// over by the numbered spawns; a solo-spawn exclusion zone of a shape other
// than box or disc excludes nothing.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

#include "data/MissionFile.h"
#include "data/OrlDataMgr.h"
#include "data/SetupFile.h"
#include "foundation/HvLog.h"
#include "foundation/HvRandom.h"
#include "sim/ISimSessionRules.h"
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

float OrlSimulationMgr::Distance2D(const HvVector3& a, const HvVector3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

namespace {

const SetupFileZoneEntry* FirstZone(const SetupFile& setup, bool primary)
{
    for (const SetupFileZoneEntry& z : setup.zones)
        if (primary ? z.insertion != 0 : z.extraction != 0) return &z;
    return nullptr;
}

const SetupFileZoneEntry* ZoneBySpawnNumber(const SetupFile& setup, int32_t number)
{
    for (const SetupFileZoneEntry& z : setup.zones)
        if (z.pointNumber == number) return &z;
    return nullptr;
}

const SetupFileZoneEntry* ZoneByTeamNumber(const SetupFile& setup, int32_t number)
{
    for (const SetupFileZoneEntry& z : setup.zones)
        if (z.baseNumber == number) return &z;
    return nullptr;
}

} // namespace

const SetupFileZoneEntry* OrlSimulationMgr::FindTeamZone(const SetupFile& setup, int32_t team, int32_t slot)
{
    return ZoneByTeamNumber(setup, 4 + 3 * team + slot);
}

namespace {

bool HasEveryTeamZone(const SetupFile& setup)
{
    for (int32_t team = 0; team < 4; ++team)
        for (int32_t slot = 0; slot < 3; ++slot)
            if (!OrlSimulationMgr::FindTeamZone(setup, team, slot)) return false;
    return true;
}

} // namespace

uint32_t OrlSimulationMgr::CountFlaggedCompaniesBelow(uint32_t company) const
{
    uint32_t n = 0;
    for (uint32_t c = 0; c < company && c < uint32_t(forceCounts_.companyFlags.Count()); ++c)
        if (forceCounts_.companyFlags[int32_t(c)]) ++n;
    return n;
}

OrlSimulationMgr::ZoneChoice OrlSimulationMgr::ChooseZone(const SetupFile& setup, uint32_t company, uint8_t player,
                                                          bool respawn)
{
    ZoneChoice choice;
    ISimSessionRules* session = ISimSessionRules::Installed();
    // The spawn table by company (mode 0, kind 3); on respawn these place at random.
    const auto bySpawnTable = [&] {
        if (respawn) {
            choice.random = true;
            return;
        }
        const uint32_t n = CountFlaggedCompaniesBelow(company);
        if (n < 36) choice.zone = ZoneBySpawnNumber(setup, int32_t(spawnZones_[n]));
    };
    // A team zone by team-table index; on respawn one of the team's three,
    // and only while every team has all three.
    const auto byTeamTable = [&](int64_t index) {
        if (respawn && !HasEveryTeamZone(setup)) return;
        if (index < 0 || index >= 4) return;
        const int32_t entry = int32_t(teamZones_[index]);
        choice.zone = respawn ? ZoneByTeamNumber(setup, 3 * entry + 4 + g_HvRandom.RangeInt(0, 2))
                              : ZoneByTeamNumber(setup, entry);
    };
    int32_t mode = 0;
    if (session && session->GetLobbyInsertionMode(mode)) {
        switch (mode) {
        case 0: bySpawnTable(); break;
        case 1: byTeamTable(int64_t(session->GetPlayerTeamSlot(static_cast<int8_t>(player))) - 1); break;
        case 2: choice.zone = FirstZone(setup, false); break;
        default: break;
        }
        return choice;
    }
    if (!session || session->IsSinglePlayerState()) {
        choice.zone = FirstZone(setup, true);
        return choice;
    }
    switch (session->GetLobbyConfiguration()) {
    case 2: choice.zone = FirstZone(setup, true); break;
    case 3: bySpawnTable(); break;
    case 4: byTeamTable(CountFlaggedCompaniesBelow(company)); break;
    default: break;
    }
    return choice;
}

void OrlSimulationMgr::PlaceAtChosenZone(HvVector3& position, float& heading, const ZoneChoice& choice)
{
    if (choice.random) {
        PlaceRandomly(position, heading);
        return;
    }
    if (!choice.zone) {
        HvLog::Line("Not enough insertion zones!");
        PlaceRandomly(position, heading);
        return;
    }
    heading = choice.zone->facing;
    if (!PlaceInZone(position, *choice.zone)) {
        HvLog::Line("Insertion zone out of play area - placing randomly");
        PlaceRandomly(position, heading);
    }
}

void OrlSimulationMgr::PlaceAtInsertion(HvVector3& position, float& heading, uint32_t company, uint8_t player)
{
    SetupFile* setup = MissionSetup();
    PlaceAtChosenZone(position, heading, setup ? ChooseZone(*setup, company, player, false) : ZoneChoice{});
}

void OrlSimulationMgr::PlaceAtRespawn(HvVector3& position, float& heading, uint32_t company, uint8_t player)
{
    SetupFile* setup = MissionSetup();
    PlaceAtChosenZone(position, heading, setup ? ChooseZone(*setup, company, player, true) : ZoneChoice{});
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

bool OrlSimulationMgr::FindRescueZonePoint(const HvVector3& point, HvVector3& out)
{
    SetupFile* setup = MissionSetup();
    if (!setup) return false;
    const SetupFileZoneEntry* zone = nullptr;
    HvVector3 a, b;
    for (const SetupFileZoneEntry& z : setup->zones) {
        if (!z.extraction) continue;
        a = SetupToWorld(z.corner0), b = SetupToWorld(z.corner1);
        const bool holds = z.type == 0 ? point.x >= std::min(a.x, b.x) && point.x <= std::max(a.x, b.x) &&
                                             point.y >= std::min(a.y, b.y) && point.y <= std::max(a.y, b.y)
                                       : Distance2D(point, a) <= (b - a).Length();
        if (holds) {
            zone = &z;
            break;
        }
    }
    if (!zone) return false;
    for (int attempt = 0; attempt < 20; ++attempt) {
        HvVector3 p;
        if (zone->type == 0) {
            p = HvVector3(g_HvRandom.RangeFloat(a.x, b.x), g_HvRandom.RangeFloat(a.y, b.y), point.z);
        } else {
            const float angle = g_HvRandom.RangeFloat(0.0f, kTwoPi);
            const float r = g_HvRandom.RangeFloat(0.0f, (b - a).Length());
            p = HvVector3(a.x + std::cos(angle) * r, a.y + std::sin(angle) * r, point.z);
        }
        if (PlaceOnFloor(p, zone->level)) {
            p.z += kLift;
            out = p;
            return true;
        }
    }
    return false;
}

bool OrlSimulationMgr::IsLivingHumanNear(const HvVector3& point, float radius)
{
    const float r2 = radius * radius;
    for (OrlSimController* c = listHead_.nextObject; c && c != &listTail_; c = c->nextObject) {
        if (!c->IsHuman() || c->IsDestroyed()) continue;
        const HvVector3* at = c->GetWorldPosition();
        if (at && (*at - point).LengthSquared() < r2) return true;
    }
    return false;
}

namespace {

// Numbered spawns are marked by the mission.
bool NumberedSpawns()
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    MissionFile* mission = data ? data->GetCurrentMission() : nullptr;
    return mission && mission->loaded && mission->points != 0;
}

// A numbered spawn's point: A for a disc, the box's centre for a box.
HvVector3 SpawnPoint(const SetupFileZoneEntry& zone)
{
    const HvVector3 a = SetupToWorld(zone.corner0);
    if (zone.type != 0) return a;
    const HvVector3 b = SetupToWorld(zone.corner1);
    return HvVector3((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
}

} // namespace

bool OrlSimulationMgr::TakeNumberedSpawn(HvVector3& position, float* heading,
                                         const std::function<bool(const HvVector3&)>& clear)
{
    SetupFile* setup = MissionSetup();
    if (!setup) return false;
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t start = g_HvRandom.RangeInt(0, 35);
        for (int32_t k = 0; k < 36; ++k) {
            const SetupFileZoneEntry* zone = ZoneBySpawnNumber(*setup, (start + k) % 36);
            if (!zone) continue; // a number no zone carries
            if (heading) *heading = zone->facing;
            HvVector3 p = SpawnPoint(*zone);
            if (!PlaceOnFloor(p, zone->level)) continue;
            p.z += kLift;
            if (pass == 1 || clear(p)) {
                position = p;
                return true;
            }
        }
    }
    return false;
}

void OrlSimulationMgr::PlaceAtSoloSpawn(HvVector3& position)
{
    // The exclusion sphere: the first zone with the secondary flag, 3.0 wider.
    SetupFile* setup = MissionSetup();
    const SetupFileZoneEntry* exclusion = setup ? FirstZone(*setup, false) : nullptr;
    HvVector3 centre;
    float exclusionRadius = -1.0f;
    if (exclusion && (exclusion->type == 0 || exclusion->type == 1)) {
        const HvVector3 a = SetupToWorld(exclusion->corner0);
        const HvVector3 b = SetupToWorld(exclusion->corner1);
        if (exclusion->type == 1) {
            centre = a;
            exclusionRadius = Distance2D(a, b) + 3.0f;
        } else {
            centre = HvVector3((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
            exclusionRadius = (centre - a).Length() + 3.0f;
        }
    }
    const auto clear = [&](const HvVector3& p) {
        if (exclusionRadius >= 0.0f && (p - centre).LengthSquared() < exclusionRadius * exclusionRadius) return false;
        return !IsLivingHumanNear(p, 1.0f);
    };
    if (NumberedSpawns() && TakeNumberedSpawn(position, nullptr, clear)) return;
    if (!spawnCandidates_) BuildSpawnCandidates();
    if (spawnCandidates_->Count() > 0) {
        for (int draw = 0; draw < 16; ++draw) {
            HvVector3 p = (*spawnCandidates_)[g_HvRandom.RangeInt(0, spawnCandidates_->Count() - 1)];
            p.z += kLift;
            if (clear(p)) {
                position = p;
                return;
            }
        }
    }
    RandomFloorPoint(position);
}

void OrlSimulationMgr::PlaceRandomly(HvVector3& position, float& heading)
{
    if (NumberedSpawns() &&
        TakeNumberedSpawn(position, &heading, [this](const HvVector3& p) { return !IsLivingHumanNear(p, 20.0f); }))
        return;
    heading = g_HvRandom.RangeFloat(0.0f, kTwoPi);
    if (!spawnCandidates_) BuildSpawnCandidates();
    if (spawnCandidates_->Count() > 0) {
        for (int draw = 0; draw < 16; ++draw) {
            HvVector3 p = (*spawnCandidates_)[g_HvRandom.RangeInt(0, spawnCandidates_->Count() - 1)];
            p.z += kLift;
            if (!IsLivingHumanNear(p, 10.0f)) {
                position = p;
                return;
            }
        }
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
