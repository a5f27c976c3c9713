// A golden trace of two fire teams on the sample map for 10 s of game time:
// every message and every soldier's position, tick by tick, as text.
//
// The humans are puppets that take the soldiers' input messages and walk by
// them (2 units a second along their facing while forward is held, twice that
// running). The leader of team A walks to a point of the map with a
// scripted behaviour and its followers walk to their formation slots. Team A
// (AI, speaking in the alternate set) is shot at after a second, which opens
// its engagement and stops the walk; team B carries the local player, who
// orders Hold after two seconds.
//
// Set CORVANE_UPDATE_GOLDEN=1 to write the golden file anew.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "AISampleMap.h"
#include "AISoldierTestSupport.h"
#include "CorvaneBuildPaths.h"
#include "MapFileTestSupport.h"
#include "ai/tests/AIFireTeamTestSupport.h"
#include "ai/tests/AITeamGolden.h"
#include "ai/tests/AITeamSkirmish.h"
#include "foundation/HvRandom.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

using aiskirmish::Fmt;
using aiskirmish::Puppet;
using aiskirmish::Settings;

const std::string kData = CORVANE_SAMPLE_DATA_DIR;
const std::string kGolden = CORVANE_AI_GOLDEN_DIR;

// Walks the soldier to a point, then is done.
class GoTo : public AIBehavior {
public:
    explicit GoTo(const HvVector3& p) : target(p) { typeIndex = 1; }
    void UpdateSoldier(AISoldierController* s, bool& done, AIBehavior*&) override
    {
        HvVector3 d = target - s->worldPosition;
        d.z = 0.0f;
        if (d.LengthSquared() < 1.0f) done = true;
        else s->MoveTo(target, false);
    }
    HvVector3 target;
};

// Keeps the soldier at its formation slot.
class Follow : public AIBehavior {
public:
    Follow() { typeIndex = 3; }
    void UpdateSoldier(AISoldierController* s, bool&, AIBehavior*&) override
    {
        auto* team = static_cast<AIFireTeamController*>(s->team);
        if (s->formationSlot >= uint32_t(AIFireTeamController::kMaxMembers)) return;
        HvVector3 slot = team->slotPositions[s->formationSlot];
        HvVector3 d = slot - s->eyePosition;
        d.z = 0.0f;
        if (d.LengthSquared() > 1.0f) s->MoveTo(slot, false);
    }
};

std::string Trace()
{
    Settings settings;
    mapfiletest::LoaderRig rig;
    OrlMAPLoader loader;
    HvSimScene* scene = aitest::LoadTrainingMap(loader, kData);
    if (!scene) return "map not loaded";
    HvSimLevel* first = aitest::FirstLevel(scene, "0");
    if (!first || first->pathPoints.Count() < 2) return "no path points";
    const HvVector3 start = first->pathPoints[0].position;
    const HvVector3 goal = first->pathPoints[first->pathPoints.Count() - 1].position;

    g_HvRandom.Seed(5401);
    HvClock* clock = HvClock::GetInstance();
    clock->gameTime = 100.0f;
    aisoldiertest::World links;
    aiteam::World world;
    aiteam::Router router;
    OrlAIMgr* mgr = OrlAIMgr::GetInstance();
    mgr->ClearCompanies();
    mgr->SetAIEnabled(true);
    AICompanyController* company = mgr->CreateCompany(0, "Blue");
    AIPlatoonController* platoon = company->CreatePlatoon(0, 0, "Blue 1");
    std::vector<Puppet*> puppets;
    const int32_t sizes[2] = {3, 2};
    const HvVector3 bases[2] = {start, start + HvVector3(40.0f, 0.0f, 0.0f)};
    for (int32_t k = 0; k < 2; ++k) {
        platoon->CreateFireTeam(0, k, k == 0 ? "Alpha" : "Bravo");
        for (int32_t m = 0; m < sizes[k]; ++m) {
            const int32_t id = 100 * (k + 1) + m;
            auto* p = new Puppet(id, k);
            p->position = bases[k] + HvVector3(-1.5f * float(m), 0.0f, 0.0f);
            aiteam::Object& o = world.Add(uint32_t(id));
            o.team = k;
            o.member = m;
            AISoldierController* s =
                platoon->CreateSoldier(k, m, std::string("S").append(std::to_string(m)).c_str(), uint32_t(id));
            links.Add(s, p);
            puppets.push_back(p);
        }
    }
    AIFireTeamController* alpha = platoon->GetFireTeam(0);
    AIFireTeamController* bravo = platoon->GetFireTeam(1);
    world.objects[100].alternate = true;
    bravo->autonomous = false;
    world.objects[200].aiControlled = false;
    world.objects[200].owner = 0;
    links.humans[200]->aiControlled = false;
    aiteam::Object& enemy = world.Add(900);
    enemy.company = 1;
    enemy.position = start + HvVector3(0.0f, 30.0f, 0.0f);

    std::ostringstream out;
    out << "start " << Fmt("%.2f %.2f", start.x, start.y) << " goal " << Fmt("%.2f %.2f", goal.x, goal.y) << "\n";
    const float dt = 0.1f;
    for (int tick = 0; tick < 100; ++tick) {
        if (tick == 1) {
            // The soldiers have their humans: the leader walks, the others follow.
            alpha->GetMember(0)->behaviours->PushFront(new GoTo(goal));
            for (int32_t m = 1; m < alpha->GetMemberCount(); ++m)
                alpha->GetMember(m)->behaviours->PushFront(new Follow());
        }
        if (tick == 10) alpha->OnMemberShotAt(alpha->GetMember(1), 900, false);
        if (tick == 20) {
            HvGameMessage* hold = HvGameMessage::Create(OrlAIMgr::kMsgMovementRule);
            for (uint32_t v : {0u, 0u, 1u}) hold->AddParam(HvULong::Create(v));
            hold->AddParam(HvInt::Create(0));
            mgr->HandleMovementRule(hold);
            hold->Release();
        }
        for (Puppet* p : puppets) world.objects[uint32_t(p->id)].position = p->position;
        mgr->Update();
        for (Puppet* p : puppets) p->Walk(dt);
        out << "tick " << tick << "\n";
        for (const aisoldiertest::Sent& s : links.Take()) {
            char buf[96];
            std::snprintf(buf, sizeof buf, " in %u %d %d %.3f %d\n", unsigned(s.id), s.object, int(s.flag),
                          double(s.value), s.number);
            out << buf;
        }
        for (const aiteam::Posted& p : router.seen) out << " msg " << p.Text() << "\n";
        router.seen.clear();
        for (Puppet* p : puppets) out << " pos " << p->id << " " << Fmt("%.2f %.2f", p->position.x, p->position.y) << "\n";
        out << " team threat " << alpha->threatLevel << " " << bravo->threatLevel << " contacts "
            << alpha->contacts.size() << " " << bravo->contacts.size() << " rules " << bravo->movementROE << " "
            << bravo->orderedMovementROE << " behaviour " << (bravo->Current() ? bravo->Current()->typeIndex : -1)
            << "\n";
        aisoldiertest::Step(dt);
    }
    mgr->ClearCompanies();
    for (Puppet* p : puppets) delete p;
    clock->gameTime = 0.0f;
    return out.str();
}

TEST(AIFireTeamTrace, TwoTeamsOnTheSampleMapForTenSeconds)
{
    const std::string actual = Trace();
    aiskirmish::ExpectGolden(actual, kGolden + "/fireteam_trace.txt", "fireteam_trace.actual.txt");
}

} // namespace
