// The sample mission in the running game, headless, at a fixed step and seed:
// the game's own managers load the yard mission with its organisation file,
// and the game's frame runs a fixed number of ticks on a timer that advances
// one step per frame. Each run is made in a child process from the one
// assembled game, so the two runs start from the same state and the other
// tests of this program keep theirs.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "core/PathMapper.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "scene/rooms/HvPortal.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "ai/controllers/AISoldierController.h"
#include "game/GameSessionRules.h"
#include "sim/ISimCombatServices.h"
#include "sim/OrlSimController.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/awareness/AwarenessMgr.h"
#include "sim/human/BoneNameMap.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/ISimHuman.h"
#include "sim/human/SimHuman.h"

namespace {

constexpr int32_t kTicks = 600; // about 20 s of game time
constexpr int32_t kSightTicks = 30; // the sightings are counted after about 1 s

// The sample yard with an opposing fire team of two riflemen 15 m north of
// the start zone, facing it, where the training organisation's four soldiers insert,
// and a spotting distance of 100 (the mission's weather value; the reader's
// default of 0.5 lets no one see past half a metre).
constexpr const char* kFightActors =
    R"(						<Actor VaskId="204" Name="Guard 1" File="rifleman.atr" Kit="rifleman.kit" Pos="7.00;0.00;20.00;" Facing="-1.5"/>
						<Actor VaskId="205" Name="Guard 2" File="rifleman.atr" Kit="rifleman.kit" Pos="9.00;0.00;20.00;" Facing="-1.5"/>
)";

struct Outcome {
    int32_t loaded = 0;
    int32_t humans = 0;
    int32_t sides = 0;
    int32_t opposingContacts = 0; // contacts of one soldier for a soldier of another company
    int32_t opposingSighted = 0;  // of them, in direct sight (both after about 1 s)
    int32_t sightedBySide[2] = {}; // in direct sight, by the observer's side
    int32_t fired = 0;            // 414
    int32_t shotsNoted = 0;       // 386
    int32_t resolved = 0;         // 405
    int32_t hits = 0;             // 408 and 421
    int32_t missed = 0;           // 409
    int32_t wounds = 0;           // 411
    uint32_t gameTimeMs = 0;
    int32_t servicesInstalled = 0;
    int32_t sessionInstalled = 0;
    // The AI's link to a soldier: ray down into the floor, ray along the
    // open yard, straight walk across the yard, straight walk off the map.
    int32_t rayDown = -1, rayOpen = -1, walkOpen = -1, walkOff = -1;
    int32_t shotCategory = -1, blastCategory = -1, quietBlastCategory = -1; // of the newest transient contact
    // The map as the game loaded it through the scene interface: the render
    // scene's rooms and portals, the simulation rooms that know theirs (and
    // are known by it), the transition lines that have their render portal.
    int32_t renderRooms = -1, renderPortals = -1, linkedRooms = 0, linkedPortals = 0;
    uint64_t stateHash = 0;       // positions of every human, bit for bit
    int32_t replicating = 0;      // objects replicate at the end
    // Every soldier's skeleton names the canonical head and torso bones: the
    // shot starts at the head and the AI aims at the torso, so only then can a
    // bullet reach a body (a skeleton without them puts both at the feet).
    int32_t bodiesMapped = 0;
};

uint64_t Mix(uint64_t h, uint32_t v) { return (h ^ v) * 1099511628211ull; }

// The sightings of one soldier by a soldier of the other side, before the
// fight moves anyone.
void CountSightings(OrlSimulationMgr& sim, Outcome& out)
{
    AwarenessMgr* awareness = sim.GetAwareness();
    IOrlSimController* tail = sim.GetListTail();
    for (IOrlSimController* a = sim.GetListHead()->GetNextObject(); awareness && a && a != tail; a = a->GetNextObject()) {
        if (!a->GetSimHuman()) continue;
        auto* observer = static_cast<OrlSimController*>(a);
        const int32_t ca = observer->index;
        for (IOrlSimController* b = sim.GetListHead()->GetNextObject(); b && b != tail; b = b->GetNextObject()) {
            if (!b->GetSimHuman() || static_cast<OrlSimController*>(b)->index == ca) continue;
            if (const AwarenessContact* c = awareness->FindContact(observer, static_cast<OrlSimController*>(b)->GetObjectId())) {
                ++out.opposingContacts;
                if (c->State() == AwarenessContact::kInSight) {
                    ++out.opposingSighted;
                    if (ca == 0 || ca == 1) ++out.sightedBySide[ca];
                }
            }
        }
    }
}

Outcome PlayOnce(uint32_t seed)
{
    Outcome out;
    TheGame();
    // In the game folder, where the finder looks for a name it has not met.
    WriteYardMission("fight.mis", kFightActors);
    MessageRecorder rec;
    rec.Listen({414, 386, 405, 408, 409, 411, 421});
    HvClock* clock = HvClock::Existing();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (!clock || !sim) return out;
    UseFixedStepClock();
    g_HvRandom.Seed(seed);
    LoadMissionWithOrganisation("mission\\fight.mis");
    // The load ends with the start synch, whose outcome the network manager
    // posts at its next update: the soldiers start to run by themselves.
    for (int32_t t = 0; t < kSightTicks; ++t) PlayFrame();
    CountSightings(*sim, out);
    for (int32_t t = kSightTicks; t < kTicks; ++t) PlayFrame();
    out.loaded = sim->IsMapLoaded() ? 1 : 0;
    out.replicating = sim->IsReplicationEnabled() ? 1 : 0;
    if (const HvScene* scene = HvScene::Current()) {
        out.renderRooms = scene->rooms.Count();
        out.renderPortals = scene->portals.Count();
    }
    if (const HvSimScene* world = HvSimScene::Get()) {
        for (const HvSimRoom* room : world->rooms)
            if (const HvRoom* render = room ? room->RenderRoom() : nullptr) out.linkedRooms += render->simRoom == room;
        for (const HvSimPortal* line : world->portals)
            out.linkedPortals += line && line->renderPortal && line->renderPortal->name == line->name;
    }
    out.gameTimeMs = clock->gameTimeMs;
    AwarenessMgr* awareness = sim->GetAwareness();
    IOrlSimController* tail = sim->GetListTail();
    uint32_t sideSeen = 0;
    for (IOrlSimController* a = sim->GetListHead()->GetNextObject(); a && a != tail; a = a->GetNextObject()) {
        ISimHuman* ha = a->GetSimHuman();
        if (!ha) continue;
        ++out.humans;
        if (auto* h = dynamic_cast<SimHuman*>(a); h && h->motion && h->motion->boneMap &&
                                                   h->motion->boneMap->GetBoneIndex(7) >= 0 &&
                                                   h->motion->boneMap->GetBoneIndex(3) >= 0)
            ++out.bodiesMapped;
        // Sides are the controllers' side index (the awareness manager's
        // teammate test); the company index counts within a side.
        const int32_t ca = static_cast<OrlSimController*>(a)->index;
        if (ca >= 0 && ca < 32) sideSeen |= 1u << ca;
        const HvVector3* p = a->GetWorldPosition();
        uint32_t bits[3] = {};
        if (p) std::memcpy(bits, &p->x, sizeof bits);
        for (uint32_t b : bits) out.stateHash = Mix(out.stateHash, b);
    }
    for (uint32_t m = sideSeen; m; m &= m - 1) ++out.sides;
    // The simulation's combat questions reach the awareness manager through
    // the services the game installed: a shot passing the first soldier, a
    // blast alert with a value and one without.
    // The soldiers follow the map's own objects (its door and pane) in the list.
    auto* first = static_cast<OrlSimController*>(sim->GetListHead()->GetNextObject());
    while (first && first != tail && !dynamic_cast<SimHuman*>(first))
        first = static_cast<OrlSimController*>(first->GetNextObject());
    auto* last = first ? static_cast<OrlSimController*>(first->GetNextObject()) : nullptr;
    if (first && first != tail) {
        const AISoldierController::Links links = AISoldierDefaultLinks();
        IAISoldierHuman* link = links.findHuman ? links.findHuman(first->GetObjectId()) : nullptr;
        if (link) {
            const HvVector3 p = *first->GetWorldPosition();
            const HvVector3 up = p + HvVector3(0.0f, 0.0f, 1.0f);
            out.rayDown = link->RayHits(up, p - HvVector3(0.0f, 0.0f, 1.0f));
            out.rayOpen = link->RayHits(up, up + HvVector3(0.0f, -3.0f, 0.0f));
            out.walkOpen = link->IsStraightPathBlocked(p, p + HvVector3(0.0f, -3.0f, 0.0f));
            out.walkOff = link->IsStraightPathBlocked(p, HvVector3(-500.0f, -500.0f, p.z));
        }
    }
    ISimCombatServices* services = ISimCombatServices::Installed();
    out.servicesInstalled = services != nullptr;
    out.sessionInstalled = ISimSessionRules::Installed() == &GameSessionRules::Instance();
    if (services && awareness && first && last && first != tail && last != tail) {
        const HvVector3 at(1.0f, 2.0f, 0.0f);
        auto newest = [&]() -> int32_t {
            const AwarenessContactList* list = awareness->GetList(first);
            const AwarenessContact* r = list ? list->transientTail : nullptr;
            return r && r->sourceId == last->GetObjectId() ? int32_t(r->Category()) : -1;
        };
        services->AddShotContact(first, last, at);
        out.shotCategory = newest();
        services->UpdateContact(first, last, at, 1);
        out.blastCategory = newest();
        services->UpdateContact(first, last, at, 0);
        out.quietBlastCategory = newest();
    }
    for (const RecordedMessage& m : rec.seen) {
        switch (m.id) {
        case 414: ++out.fired; break;
        case 386: ++out.shotsNoted; break;
        case 405: ++out.resolved; break;
        case 408: case 421: ++out.hits; break;
        case 409: ++out.missed; break;
        case 411: ++out.wounds; break;
        default: break;
        }
        out.stateHash = Mix(out.stateHash, m.id);
    }
    rec.Stop();
    return out;
}

// One run in a child process; its outcome comes back through a pipe.
bool PlayInChild(uint32_t seed, Outcome& out)
{
    return RunInChild([&] { return PlayOnce(seed); }, out);
}

void Print(const char* name, const Outcome& o)
{
    std::printf("%s: loaded %d, humans %d, sides %d, opposing contacts %d (in sight %d), fired %d, noted %d, "
                "resolved %d, hits %d, missed %d, wounds %d, bodies mapped %d, game time %u ms, hash %016llx\n",
                name, o.loaded, o.humans, o.sides, o.opposingContacts, o.opposingSighted, o.fired, o.shotsNoted,
                o.resolved, o.hits, o.missed, o.wounds, o.bodiesMapped, o.gameTimeMs,
                static_cast<unsigned long long>(o.stateHash));
}

TEST(MissionFight, SoldiersSeeTheOpposingTeamFireAndTheSameSeedPlaysTheSameTwice)
{
    TheGame();
    Outcome first, second;
    ASSERT_TRUE(PlayInChild(7, first));
    ASSERT_TRUE(PlayInChild(7, second));
    Print("first", first);
    Print("second", second);
    ASSERT_EQ(first.loaded, 1);
    EXPECT_EQ(first.replicating, 1) << "the start reached the replicating state by itself";
    EXPECT_GE(first.sides, 2);
    EXPECT_EQ(first.renderRooms, 4) << "the game loads the map through the scene interface";
    EXPECT_EQ(first.renderPortals, 4); // three doorways and room "3"'s window
    EXPECT_EQ(first.linkedRooms, 4);
    EXPECT_EQ(first.linkedPortals, 4);
    // The four soldiers and the two guards 15 m apart in the open see each
    // other, each from his head.
    EXPECT_EQ(first.sightedBySide[1], 4 * 2) << "the four soldiers see the two guards";
    EXPECT_EQ(first.sightedBySide[0], 2 * 4) << "the two guards see the four soldiers";
    EXPECT_EQ(first.opposingContacts, first.opposingSighted);
    EXPECT_EQ(first.servicesInstalled, 1);
    EXPECT_EQ(first.sessionInstalled, 1);
    EXPECT_EQ(first.rayDown, 1) << "the floor stops the soldier's ray";
    EXPECT_EQ(first.rayOpen, 0);
    EXPECT_EQ(first.walkOpen, 0);
    EXPECT_EQ(first.walkOff, 1) << "a walk that leaves the map is blocked";
    EXPECT_EQ(first.shotCategory, 7) << "a shot that passed is the marked event report";
    EXPECT_EQ(first.blastCategory, 9) << "a blast alert with a value is the flagged event report";
    EXPECT_EQ(first.quietBlastCategory, 3);
    // They fight: the soldiers wake (their alert state starts at 1), report
    // the guards, engage, press the trigger, and every round is resolved by
    // the simulation and noted to the shooter.
    EXPECT_GT(first.fired, 0) << "the AI pressed the trigger and the soldier fired";
    EXPECT_GE(first.resolved, first.fired) << "every press fires at least one round";
    EXPECT_EQ(first.shotsNoted, first.resolved);
    if (first.bodiesMapped == first.humans) {
        EXPECT_GT(first.hits, 0) << "aimed rounds at 15 m strike the guards";
        EXPECT_GT(first.wounds, 0);
    } else {
        // The sample skeleton lacks the canonical bones: rounds leave from the
        // feet along the floor and no body can be struck.
        std::printf("note: %d of %d soldiers have the canonical head and torso bones; hits not checked\n",
                    first.bodiesMapped, first.humans);
    }
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0) << "the same seed gave another outcome";
}

} // namespace

