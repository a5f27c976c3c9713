// The path search on the sample map, with the world's own straight-path test:
// a route inside one room and routes from the first room to every other.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

#include "../../sim/tests/SimTestEnv.h"
#include "AISampleMap.h"
#include "AITestSupport.h"
#include "MapFileTestSupport.h"
#include "ai/controllers/AIFireTeamWorld.h"
#include "ai/path/AIPathSearch.h"
#include "sim/OrlSimController.h"
#include "sim/human/SimHuman.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"
#include "CorvaneBuildPaths.h"

using namespace aitest;
using namespace mapfiletest;

namespace {

const std::string kData = CORVANE_SAMPLE_DATA_DIR;

struct Settings {
    Settings() { HvSceneSettings::Create(); }
    ~Settings() { HvSceneSettings::Destroy(); }
};

std::vector<LocationBehavior*> Legs(AIBehaviorStack* s)
{
    std::vector<LocationBehavior*> r;
    for (AIBehavior* b = s ? s->Head() : nullptr; b; b = b->next) r.push_back(static_cast<LocationBehavior*>(b));
    return r;
}

TEST(AIPathSearchSample, RoutesFromTheFirstRoom)
{
    Settings settings;
    LoaderRig rig;
    OrlMAPLoader loader;
    HvSimScene* scene = aitest::LoadTrainingMap(loader, kData);
    ASSERT_NE(scene, nullptr);

    HvSimLevel* first = aitest::FirstLevel(scene, "0");
    ASSERT_NE(first, nullptr);
    ASSERT_GT(first->pathPoints.Count(), 0);
    const HvVector3 start = first->pathPoints[0].position;
    int searched = 0;
    for (HvSimRoom* room : scene->rooms)
        for (HvSimLevel* level : room->levels) {
            if (level->pathPoints.Count() == 0) continue;
            SCOPED_TRACE(room->GetName().CStr());
            const HvVector3 goal = level->pathPoints[level->pathPoints.Count() - 1].position;
            AIPathSearch search;
            search.Reset();
            HvSimLevel* goalLevel = level;
            ASSERT_TRUE(search.Start(start, goal, first, goalLevel));
            bool done = false;
            int ticks = 0;
            while (!done && ticks < 1000 && search.Step(50, done)) ++ticks;
            ASSERT_TRUE(done);
            EXPECT_LE(ticks, 3);
            // The walk starts at the start and ends at the goal, each leg in
            // sight on its own level.
            std::vector<LocationBehavior*> all;
            for (int s = 0; s < 3; ++s)
                for (LocationBehavior* b : Legs(search.GetStack(s))) all.push_back(b);
            ASSERT_GE(all.size(), 2u);
            EXPECT_EQ(all.front()->target.x, start.x);
            EXPECT_EQ(all.back()->target.x, goal.x);
            EXPECT_EQ(all.back()->targetLevel, level);
            for (size_t k = 1; k < all.size(); ++k) {
                if (all[k]->targetLevel != all[k - 1]->targetLevel) continue;
                EXPECT_TRUE(AIPathSearch::WorldSight(all[k]->targetLevel, all[k - 1]->target, all[k]->target)) << k;
            }
            EXPECT_GT(search.GetPathLength(), 0.0f);
            search.Reset();
            ++searched;
        }
    EXPECT_GE(searched, 3);
    // Searches leave no records behind.
    for (const HvSimRoom* r : scene->rooms)
        for (const HvSimLevel* l : r->levels)
            for (const HvPathPoint& p : l->pathPoints) EXPECT_EQ(p.records.Count(), 0);
}

// One search run to its end with the game's budget: its legs (target and
// level, stacks 0 to 2), length, steps and expansions, and every point's
// record of it on the start and goal levels before Reset (closed 2: none).
struct Found {
    bool done = false;
    int steps = 0;
    int expansions = 0;
    float length = 0.0f;
    std::vector<std::pair<HvVector3, HvSimLevel*>> legs;
    std::vector<PathFindingData> records;
};

Found SearchToTheEnd(const HvVector3& start, HvSimLevel* from, const HvVector3& goal, HvSimLevel* to, bool literal)
{
    Found f;
    AIPathSearch search;
    search.SetLiteralScan(literal);
    search.Reset();
    HvSimLevel* goalLevel = to;
    if (!search.Start(start, goal, from, goalLevel)) return f;
    bool done = false;
    while (!done && f.steps < 1000 && search.Step(50, done)) ++f.steps;
    f.done = done;
    f.expansions = search.GetExpansions();
    f.length = search.GetPathLength();
    for (int s = 0; s < 3; ++s)
        for (LocationBehavior* b : Legs(search.GetStack(s))) f.legs.emplace_back(b->target, b->targetLevel);
    const uint32_t key = uint32_t(search.GetSearchId());
    for (HvSimLevel* level : {from, to})
        for (const HvPathPoint& p : level->pathPoints) {
            PathFindingData mine;
            mine.closed = 2;
            for (const PathFindingData* r : p.records)
                if (r->key == key) mine = *r;
            f.records.push_back(mine);
        }
    search.Reset();
    return f;
}

// The heap's searches on the sample map (the one whose levels hold path
// points) against the literal scan of every point, from every path point to
// every path point: the same legs, length, steps and expansions, and the same
// records, bit for bit.
TEST(AIPathSearchSample, TheHeapFindsTheLiteralScansRoutes)
{
    Settings settings;
    LoaderRig rig;
    OrlMAPLoader loader;
    HvSimScene* scene = aitest::LoadTrainingMap(loader, kData);
    ASSERT_NE(scene, nullptr);
    std::vector<HvSimLevel*> levels;
    for (HvSimRoom* room : scene->rooms)
        for (HvSimLevel* level : room->levels)
            if (level->pathPoints.Count() > 0) levels.push_back(level);
    ASSERT_GE(levels.size(), 3u);
    const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    int routes = 0;
    int expanding = 0; // searches that expanded more than one point
    for (HvSimLevel* from : levels)
        for (HvSimLevel* to : levels)
            for (int32_t i = 0; i < from->pathPoints.Count(); ++i)
                for (int32_t j = 0; j < to->pathPoints.Count(); ++j) {
                    SCOPED_TRACE(from->name.CStr() + std::string(" ") + std::to_string(i) + " to " +
                                 to->name.CStr() + " " + std::to_string(j));
                    const HvVector3 start = from->pathPoints[i].position;
                    const HvVector3 goal = to->pathPoints[j].position;
                    const Found heap = SearchToTheEnd(start, from, goal, to, false);
                    const Found scan = SearchToTheEnd(start, from, goal, to, true);
                    ASSERT_EQ(heap.done, scan.done);
                    EXPECT_EQ(heap.steps, scan.steps);
                    EXPECT_EQ(heap.expansions, scan.expansions);
                    EXPECT_EQ(bits(heap.length), bits(scan.length));
                    ASSERT_EQ(heap.legs.size(), scan.legs.size());
                    for (size_t k = 0; k < heap.legs.size(); ++k) {
                        EXPECT_EQ(bits(heap.legs[k].first.x), bits(scan.legs[k].first.x)) << k;
                        EXPECT_EQ(bits(heap.legs[k].first.y), bits(scan.legs[k].first.y)) << k;
                        EXPECT_EQ(bits(heap.legs[k].first.z), bits(scan.legs[k].first.z)) << k;
                        EXPECT_EQ(heap.legs[k].second, scan.legs[k].second) << k;
                    }
                    ASSERT_EQ(heap.records.size(), scan.records.size());
                    for (size_t r = 0; r < heap.records.size(); ++r) {
                        EXPECT_EQ(heap.records[r].closed, scan.records[r].closed) << r;
                        EXPECT_EQ(heap.records[r].previous, scan.records[r].previous) << r;
                        EXPECT_EQ(bits(heap.records[r].cost), bits(scan.records[r].cost)) << r;
                        EXPECT_EQ(bits(heap.records[r].estimate), bits(scan.records[r].estimate)) << r;
                    }
                    routes += heap.done;
                    expanding += heap.expansions > 1;
                }
    EXPECT_GE(routes, 3);
    EXPECT_GE(expanding, 3);
}

} // namespace

// The doorway along an aim, on the training map's openings: from 1.5 before
// each opening, on either side, a ray at it finds the door by its name, a
// window ends the walk with none, a plain opening is passed through, and a
// ray that stops short finds nothing.
TEST(AIPathSearchSample, TheDoorwayAlongARayComesFromThePortalsDoorAndWindowFlags)
{
    Settings settings;
    LoaderRig rig;
    OrlMAPLoader loader;
    HvSimScene* scene = aitest::LoadTrainingMap(loader, kData);
    ASSERT_NE(scene, nullptr);
    int doors = 0, windows = 0;
    for (HvSimPortal* portal : scene->portals) {
        HvVector3 centre;
        for (const HvVector3& c : portal->corners) centre = centre + c * 0.25f;
        HvVector3 n(portal->plane.a, portal->plane.b, 0.0f);
        if (!(n.LengthSquared() > 0.0f)) continue;
        n = n * (1.0f / std::sqrt(n.LengthSquared()));
        for (const float side : {1.0f, -1.0f}) {
            const HvVector3 from = centre + n * (1.5f * side);
            HvSimRoom* room = scene->FindRoomAtPoint(from);
            if (room != portal->roomA && room != portal->roomB) continue;
            SCOPED_TRACE(std::string(portal->name.CStr()) + (side > 0 ? " +" : " -"));
            const HvVector3 towards = n * -side;
            HvString name("unchanged");
            const bool found = AITeamWorld::FindDoorwayAlongRay(room, from, towards, 10.0f, name);
            if (portal->flagW) {
                ++windows;
                EXPECT_FALSE(found);
                EXPECT_STREQ(name.CStr(), "unchanged");
            } else if (portal->flagD) {
                ++doors;
                EXPECT_TRUE(found);
                EXPECT_STREQ(name.CStr(), portal->name.CStr());
                HvString shortName("unchanged");
                EXPECT_FALSE(AITeamWorld::FindDoorwayAlongRay(room, from, towards, 1.0f, shortName));
            } else if (found) {
                // A plain opening is no doorway: a door beyond it may be.
                EXPECT_STRNE(name.CStr(), portal->name.CStr());
            }
        }
    }
    EXPECT_GT(doors, 0);
    EXPECT_GT(windows, 0);
    HvString none;
    EXPECT_FALSE(AITeamWorld::FindDoorwayAlongRay(nullptr, HvVector3(), HvVector3(1, 0, 0), 10.0f, none));
}

// The simulation's answer for a player's soldier: the ray leaves his
// muzzle point along his facing; facing the training map's door he finds
// it, turned away he finds none.
TEST(AIPathSearchSample, ASoldierAimingAtTheDoorFindsItsDoorway)
{
    Settings settings;
    SimTestEnv env;
    env.classes->Register(SimHuman::kClassId, &SimHuman::Create);
    LoaderRig rig;
    OrlMAPLoader loader;
    HvSimScene* scene = aitest::LoadTrainingMap(loader, kData);
    ASSERT_NE(scene, nullptr);
    HvSimPortal* door = nullptr;
    for (HvSimPortal* p : scene->portals)
        if (p->flagD && !p->flagW) door = p;
    ASSERT_NE(door, nullptr);
    HvVector3 centre;
    for (const HvVector3& c : door->corners) centre = centre + c * 0.25f;
    HvVector3 n(door->plane.a, door->plane.b, 0.0f);
    n = n * (1.0f / std::sqrt(n.LengthSquared()));
    HvVector3 from = centre + n * 1.5f;
    if (!scene->FindRoomAtPoint(from)) {
        n = n * -1.0f;
        from = centre + n * 1.5f;
    }
    HvSimRoom* room = scene->FindRoomAtPoint(from);
    ASSERT_NE(room, nullptr);

    SimTestEnv::Create(SimHuman::kClassId, 40);
    auto* h = dynamic_cast<SimHuman*>(env.objects->GetGameObject(40));
    ASSERT_NE(h, nullptr);
    h->SetAIControlled(0);
    h->SetRoom(room);
    h->headPoint = from;
    struct Case {
        HvVector3 facing;
        bool found;
    } cases[] = {{n * -1.0f, true}, {n * -3.0f, true}, {n, false}, {HvVector3(), false}};
    for (const Case& c : cases) {
        h->currentState.bodyDirection = c.facing;
        HvString name("unchanged");
        EXPECT_EQ(AITeamWorld::Simulation().FindDoorwayAlongAim(40, 10.0f, name), c.found);
        EXPECT_STREQ(name.CStr(), c.found ? door->name.CStr() : "unchanged");
    }
    HvString none;
    EXPECT_FALSE(AITeamWorld::Simulation().FindDoorwayAlongAim(41, 10.0f, none)) << "no such soldier";
    h->SetRoom(nullptr);
}

namespace {

// A door as the AI world sees one: a simulated object that says it is a
// door, placed by hand.
class StandInDoor : public OrlSimController {
public:
    static constexpr uint16_t kClassId = 210;
    static HvObject* Make() { return new StandInDoor; }
    bool IsDoor() override { return true; }
};

} // namespace

// A door stands in a line of the training map's door when its centre lies
// within its radius of the line; never in a window's line, never when it
// stands away, and no object that is missing.
TEST(AIPathSearchSample, ADoorStandsInTheLinesOfItsDoorwayOnly)
{
    Settings settings;
    SimTestEnv env;
    env.classes->Register(StandInDoor::kClassId, &StandInDoor::Make);
    LoaderRig rig;
    OrlMAPLoader loader;
    HvSimScene* scene = aitest::LoadTrainingMap(loader, kData);
    ASSERT_NE(scene, nullptr);
    const HvSimPortal* doorPortal = nullptr;
    const HvSimPortal* windowPortal = nullptr;
    for (const HvSimPortal* p : scene->portals) {
        if (p->flagD && !p->flagW) doorPortal = p;
        if (p->flagW) windowPortal = p;
    }
    ASSERT_NE(doorPortal, nullptr);
    ASSERT_NE(windowPortal, nullptr);
    const auto lineOf = [&](const HvSimPortal* p) -> HvTransitionLine* {
        for (HvTransitionLine* l : scene->transitionLines)
            if (l && l->name == p->name) return l;
        return nullptr;
    };
    HvTransitionLine* doorLine = lineOf(doorPortal);
    ASSERT_NE(doorLine, nullptr);
    HvTransitionLine windowLine = *doorLine; // the same place, a window's name
    windowLine.name = windowPortal->name;

    SimTestEnv::Create(StandInDoor::kClassId, 50);
    auto* door = dynamic_cast<StandInDoor*>(env.objects->GetGameObject(50));
    ASSERT_NE(door, nullptr);
    HvVector3 mid;
    doorLine->GetMidpoint(mid);
    const HvVector3 across(doorLine->normal.x, doorLine->normal.y, 0.0f);
    struct Case {
        float off;
        const HvTransitionLine* line;
        bool stands;
    } cases[] = {{0.0f, doorLine, true},     {0.8f, doorLine, true},     {-0.8f, doorLine, true},
                 {3.0f, doorLine, false},    {0.0f, &windowLine, false}, {0.0f, nullptr, false}};
    for (const Case& c : cases) {
        door->worldCentre = mid + across * c.off;
        door->worldRadius = 1.0f;
        door->positionDirty = door->transformDirty = 0;
        EXPECT_EQ(AITeamWorld::Simulation().IsDoorOfLine(50, c.line), c.stands) << c.off;
    }
    door->worldCentre = mid;
    EXPECT_FALSE(AITeamWorld::Simulation().IsDoorOfLine(51, doorLine)) << "no such object";
}
