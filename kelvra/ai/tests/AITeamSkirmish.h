// Fire teams fighting on the sample map, for the traces and the benchmark:
// the humans are puppets that take the soldiers' input messages and walk by
// them (2 units a second along their facing while forward is held, twice that
// running). There is no awareness manager below the AI yet, so the rig is
// the teams' eyes: a team that has an enemy within sight range gets it as a
// confirmed contact and a threat level of 1. Nobody is hurt (no combat model
// either), so the fight goes on as long as the rig runs.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "AISampleMap.h"
#include "AISoldierTestSupport.h"
#include "MapFileTestSupport.h"
#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AITeamBehaviors.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/tests/AIFireTeamTestSupport.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"
#include "world/HvRoomGroup.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimRoom.h"
#include "world/HvSimLevel.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimScene.h"

namespace aiskirmish {

// A human that walks by the keys it is given.
class Puppet : public aisoldiertest::FakeHuman {
public:
    Puppet(int32_t id_, int32_t team_) : FakeHuman(id_), team(team_) {}
    int32_t GetFireTeamNumber() override { return team; }
    int32_t team;
    void Walk(float dt)
    {
        const uint16_t keys = state.actionFlags;
        HvVector3 f(state.facing.x, state.facing.y, 0.0f);
        const float len = std::sqrt(f.LengthSquared());
        if (len > 0.0f) f = f * (1.0f / len);
        const HvVector3 left(-f.y, f.x, 0.0f);
        HvVector3 v;
        if (keys & AISoldierController::kForward) v += f;
        if (keys & AISoldierController::kBackward) v -= f;
        if (keys & AISoldierController::kSidestepLeft) v += left;
        if (keys & AISoldierController::kSidestepRight) v -= left;
        const float speed = (keys & AISoldierController::kRun) ? 4.0f : 2.0f;
        state.velocity = v * speed;
        position += state.velocity * dt;
        state.bodyDirection = len > 0.0f ? f : state.bodyDirection;
    }
};

struct Settings {
    Settings() { HvSceneSettings::Create(); }
    ~Settings() { HvSceneSettings::Destroy(); }
};

inline std::string Fmt(const char* f, double a, double b)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

// Where the two sides meet: in the yard, or at the building north of it.
enum class Ground { kYard, kBuilding };

// Two companies (0 and 1) of `teams` fire teams of four each, one platoon a
// side, on the sample map. In the yard side 0 starts in the south-west, side
// 1 in the north-east, and each team is ordered to the other side's start.
// At the building side 0 stands in its room "0" and is given no order, and
// side 1 starts in the yard south of it and is ordered in through its door.
class Skirmish {
public:
    static constexpr float kSightRange2 = 40.0f * 40.0f;

    Skirmish(const std::string& dataDir, int32_t teams, uint32_t seed, Ground ground_ = Ground::kYard)
        : ground(ground_)
    {
        scene = aitest::LoadTrainingMap(loader, dataDir);
        if (!scene) return;
        // The team world answers buildings and doorways from the scene's.
        // The sample map's rooms carry no level-map entries, so its scene
        // groups no rooms: the rig groups the building's rooms "0", "2" and
        // "3" itself.
        for (HvRoomGroup* g : scene->roomGroups) world.buildings.push_back(g);
        if (world.buildings.empty()) {
            for (const char* name : {"0", "2", "3"})
                if (HvSimRoom* r = scene->FindRoomByName(HvString(name))) building.members.Append(r);
            world.buildings.push_back(&building);
        }
        for (HvTransitionLine* l : scene->transitionLines) world.lines.push_back(l);
        g_HvRandom.Seed(seed);
        HvClock* clock = HvClock::GetInstance();
        clock->gameTime = 100.0f;
        clock->frameTime = 0.1f;
        mgr = OrlAIMgr::GetInstance();
        mgr->ClearCompanies();
        mgr->SetAIEnabled(true);
        for (int32_t side = 0; side < 2; ++side) {
            AICompanyController* c = mgr->CreateCompany(side, side == 0 ? "Blue" : "Red");
            AIPlatoonController* p = c->CreatePlatoon(side, 0, side == 0 ? "Blue 1" : "Red 1");
            for (int32_t k = 0; k < teams; ++k) {
                AIFireTeamController* t = p->CreateFireTeam(0, k, ((side ? "Red " : "Blue ") + std::to_string(k)).c_str());
                const HvVector3 base = Start(side, k);
                const float step = ground == Ground::kBuilding ? 1.5f : (side ? -1.5f : 1.5f);
                for (int32_t m = 0; m < 4; ++m) {
                    const int32_t id = 1000 * (side + 1) + 10 * k + m;
                    auto* h = new Puppet(id, k);
                    h->company = side;
                    h->position = base + HvVector3(step * float(m), 0.0f, 0.0f);
                    aiteam::Object& o = world.Add(uint32_t(id));
                    o.company = side;
                    o.team = k;
                    o.member = m;
                    AISoldierController* s =
                        p->CreateSoldier(k, m, std::string("S").append(std::to_string(m)).c_str(), uint32_t(id));
                    links.Add(s, h);
                    puppets.push_back(h);
                }
                teamsOf[side].push_back(t);
            }
        }
        Place();
        ok = true;
    }
    ~Skirmish()
    {
        if (mgr) mgr->ClearCompanies();
        for (Puppet* p : puppets) delete p;
        HvClock::GetInstance()->gameTime = 0.0f;
    }

    HvVector3 Start(int32_t side, int32_t k) const
    {
        const float lane = 6.0f * float(k);
        if (ground == Ground::kBuilding)
            return side == 0 ? HvVector3(2.5f, 103.0f + 2.0f * float(k), 0.0f) : HvVector3(3.0f, 58.0f - lane, 0.0f);
        return side == 0 ? HvVector3(8.0f + lane * 0.5f, 28.0f + lane, 0.0f)
                         : HvVector3(88.0f - lane * 0.5f, 92.0f - lane, 0.0f);
    }

    // Levels and world positions of the puppets after they walked.
    void Place()
    {
        for (Puppet* p : puppets) {
            world.objects[uint32_t(p->id)].position = p->position;
            if (HvSimLevel* l = scene->FindLevelAtPoint(p->position + HvVector3(0.0f, 0.0f, 1.0f))) p->level = l;
        }
    }

    // The rig's eyes: every enemy within sight of a member of a team.
    void Sight()
    {
        for (int32_t side = 0; side < 2; ++side)
            for (AIFireTeamController* t : teamsOf[side])
                for (Puppet* enemy : puppets) {
                    if (enemy->company == side) continue;
                    bool seen = false;
                    for (AISoldierController* m : t->members)
                        if (m->human && m->eyePosition.DistanceSquared(enemy->position) < kSightRange2) seen = true;
                    if (!seen) continue;
                    if (AIContact* c = t->AddContact(uint32_t(enemy->id), true)) c->level = enemy->level;
                    if (t->threatLevel < 1) t->SetThreatLevel(1, true);
                }
    }

    void Tick(float dt)
    {
        // The soldiers attach on the first tick and the teams take their
        // leaders on the second: the orders come on the third.
        if (tick == 2 && ground == Ground::kBuilding)
            for (AIFireTeamController* t : teamsOf[1]) t->MoveTo(kBuildingDoor, false);
        else if (tick == 2)
            for (int32_t side = 0; side < 2; ++side)
                for (size_t k = 0; k < teamsOf[side].size(); ++k)
                    teamsOf[side][k]->MoveTo(Start(1 - side, int32_t(k)), false);
        Sight();
        mgr->Update();
        for (Puppet* p : puppets) p->Walk(dt);
        Place();
        aisoldiertest::Step(dt);
        ++tick;
    }

    // Puppets that take part in a fight: the current team behaviour of every
    // team is an engagement.
    int32_t TeamsEngaged() const
    {
        int32_t n = 0;
        for (const auto& side : teamsOf)
            for (AIFireTeamController* t : side)
                if (t->CurrentIs(TeamEngagementBehavior::kTypeIndex)) ++n;
        return n;
    }

    // Just inside the building's door from the yard, in its room "0".
    static inline const HvVector3 kBuildingDoor{5.0f, 103.0f, 0.0f};

    Ground ground;
    HvRoomGroup building;
    Settings settings;
    mapfiletest::LoaderRig rig;
    OrlMAPLoader loader;
    HvSimScene* scene = nullptr;
    aisoldiertest::World links;
    aiteam::World world;
    aiteam::Router router;
    OrlAIMgr* mgr = nullptr;
    std::vector<Puppet*> puppets;
    std::vector<AIFireTeamController*> teamsOf[2];
    int32_t tick = 0;
    bool ok = false;
};

} // namespace aiskirmish
