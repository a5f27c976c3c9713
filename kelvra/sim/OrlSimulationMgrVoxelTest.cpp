// The voxel performance test: every room's partition rebuilt with a series
// of growing cell sizes, a batch of line checks timed three times in each,
// each room rebuilt with its fastest size, and a report written.
//
// The line checks reseed the global generator to test the same segments
// every time; the whole generator (its ring and place, not only its seed) is
// saved before the test and put back after it, so the game's random
// sequence goes on as if no test had run. The report goes to the per-user
// state folder, not the working folder.
//
// Doors and panes are linked with the polygons of their room's geometry
// within a quarter metre of their centre; the centre is a prop's reference
// point (its box centre in the world), any other object's world centre. A
// relink starts from no links, so the polygons an object touches never
// pile up over repeated passes.
//
// A room never timed (no increments, or no floor to cast from) keeps the
// start size of its kind as its best size, is rebuilt with it and reported
// with the largest float as its time.
#include <fstream>
#include <locale>

#include "core/UserFolders.h"
#include "foundation/HvGeometry.h"
#include "foundation/HvRandom.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/props/SimDynamic.h"
#include "world/HvPartitionGroup.h"
#include "world/HvPolygonModel.h"
#include "world/HvQueryMarks.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

constexpr float kLargest = 3.4028235e38f;

float RoomRayTiming(HvSimRoom& room, int32_t checks)
{
    float average = kLargest;
    room.BenchmarkRayCasts(checks, average);
    // The average is per ray: the batch is checks of them.
    return average == kLargest ? kLargest : average * float(checks);
}

OrlSimulationMgr::LineCheckTimer s_timer = &RoomRayTiming;

void RebuildPartition(HvSimRoom& room)
{
    if (room.IsOutdoor()) room.UseOutdoorPartition();
    else room.UseIndoorPartition();
    room.BuildPartition();
}

void ResetPartitions(HvSimScene& scene)
{
    for (int32_t r = 0; r < scene.rooms.Count(); ++r)
        if (HvSimRoom* room = scene.rooms[r]; room && room->partition) room->partition->Clear();
}

} // namespace

void OrlSimulationMgr::SetLineCheckTimer(LineCheckTimer timer) { s_timer = timer ? timer : &RoomRayTiming; }

HvString OrlSimulationMgr::VoxelReportPath()
{
    const std::string folder = core::UserStateFolder();
    core::EnsureUserFolder(folder);
    return HvString((folder + "/voxeltest.txt").c_str());
}

void OrlSimulationMgr::UnlinkAllFromVoxels()
{
    for (OrlSimController* c = listHead_.nextObject; c && c != &listTail_; c = c->nextObject) c->UnlinkFromVoxels();
}

void OrlSimulationMgr::RelinkDynamicObjects()
{
    for (OrlSimController* c = listHead_.nextObject; c && c != &listTail_; c = c->nextObject) {
        if (!c->IsDynamic()) continue;
        c->RelinkToVoxels();
        if (c->IsDoor() || c->IsGlass()) LinkObjectToPolygons(c);
    }
}

void OrlSimulationMgr::LinkObjectToPolygons(OrlSimController* object)
{
    if (!object) return;
    object->ClearPolygonLinks();
    HvSimRoom* room = object->room;
    if (!room || !room->model) return;
    HvAdvanceQueryMarks();
    const uint32_t mark = HvQueryMarks()[2];
    SimDynamic* prop = dynamic_cast<SimDynamic*>(object);
    const HvVector3 centre = prop ? prop->GetReferencePoint() : object->WorldCentre();
    constexpr float kReachSquared = 0.0625f; // a quarter metre
    for (HvVoxelControllerLink* link = object->voxelLinks.First(); link; link = object->voxelLinks.Next(link)) {
        if (!link->voxel) continue;
        for (HvModelPolygon* polygon : link->voxel->triangles) {
            // Only the room's own geometry, each polygon once a pass.
            if (!polygon || polygon->owner != room->model || polygon->queryMark == mark) continue;
            polygon->queryMark = mark;
            if (!polygon->vertex[0] || !polygon->vertex[1] || !polygon->vertex[2] || !polygon->plane) continue;
            HvVector3 nearest;
            float distance = 0.0f;
            if (ClosestPointOnTriangle(*polygon->vertex[0], *polygon->vertex[1], *polygon->vertex[2], *polygon->plane,
                                       centre, kLargest, nearest, distance) &&
                nearest.DistanceSquared(centre) <= kReachSquared)
                room->LinkPolygonObject(polygon, object);
        }
    }
}

bool OrlSimulationMgr::RunVoxelPerformanceTest(const HvString& reportFile)
{
    HvSimScene* scene = HvSimScene::Get();
    if (!scene) return false;
    const HvRandom savedRandom = g_HvRandom;
    const VoxelTestParameters& p = voxelTest_;
    const int32_t rooms = scene->rooms.Count();
    voxelResults_.SetSize(0);
    for (int32_t r = 0; r < rooms; ++r) {
        VoxelRoomResult result;
        const HvSimRoom* room = scene->rooms[r];
        result.bestSize = room && room->IsOutdoor() ? p.outdoorStart : p.indoorStart;
        voxelResults_.Append(result);
    }
    float indoor = p.indoorStart, outdoor = p.outdoorStart;
    for (int32_t i = 0; i < p.steps; ++i) {
        HvIndoorCellSize() = indoor;
        HvOutdoorCellSize() = outdoor;
        for (int32_t r = 0; r < rooms; ++r) {
            HvSimRoom* room = scene->rooms[r];
            if (!room) continue;
            ResetPartitions(*scene);
            UnlinkAllFromVoxels();
            RebuildPartition(*room);
            RelinkDynamicObjects();
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k) sum += s_timer(*room, p.lineChecks);
            const float average = sum * 0.33333334f;
            VoxelRoomResult& result = voxelResults_[r];
            if (average < result.bestTime) {
                result.bestTime = average;
                result.bestSize = room->IsOutdoor() ? outdoor : indoor;
            }
        }
        indoor += p.indoorStep;
        outdoor += p.outdoorStep;
    }
    ResetPartitions(*scene);

    const HvString path = reportFile.Length() > 0 ? reportFile : VoxelReportPath();
    std::ofstream out(path.CStr(), std::ios::out | std::ios::trunc);
    out.imbue(std::locale::classic());
    out << "Voxel Performance Test\n";
    out << "# Increments: " << float(p.steps) << ", # Line Checks: " << float(p.lineChecks) << "\n";
    out << "Starting indoor voxel size: " << p.indoorStart << ", increment: " << p.indoorStep << "\n";
    out << "Starting outdoor voxel size: " << p.outdoorStart << ", increment: " << p.outdoorStep << "\n";
    out << "\n";
    for (int32_t r = 0; r < rooms; ++r) {
        HvSimRoom* room = scene->rooms[r];
        if (!room) continue;
        UnlinkAllFromVoxels();
        const VoxelRoomResult& result = voxelResults_[r];
        if (room->IsOutdoor()) HvOutdoorCellSize() = result.bestSize;
        else HvIndoorCellSize() = result.bestSize;
        RebuildPartition(*room);
        RelinkDynamicObjects();
        out << "Room: " << room->GetName().CStr() << ", best voxel size: " << result.bestSize << " meters"
            << ", best time: " << result.bestTime << " milliseconds.\n";
    }
    const bool written = out.good();
    out.close();
    g_HvRandom = savedRandom;
    return written;
}
