/*
 * Runs the AI's console commands. Static command objects register the bodies, which read their
 * typed arguments and reach the simulation, scene and camera largely through a replaceable table
 * of function pointers, whose defaults sit in the unnamed namespace. Objects are copied into plain
 * records first, and the enemy and friend searches work on those copies. Shared state is that
 * table and the two position marks. A command that lacks a manager, a player or a needed argument
 * mostly returns without a message.
 */
#include "ai/manager/AIConsoleCommands.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AIFireTeamWorld.h"
#include "ai/controllers/AISoldierController.h"
#include "framework/HvClock.h"
#include "foundation/HvConsole.h"
#include "sim/OrlSimController.h"
#include "sim/ISimSessionRules.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/camera/SimCamera.h"
#include "sim/human/ISimHuman.h"
#include "world/HvCoverPoint.h"
#include "world/HvSimScene.h"

namespace aiconsole {
namespace {

// The simulation's human of a typed name, underscores read as blanks.
OrlSimController* FindHuman(const char* name)
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (!sim || !name) return nullptr;
    std::string text(name);
    for (char& c : text)
        if (c == '_') c = ' ';
    OrlSimController* object = sim->FindControllerByName(HvString(text.c_str()));
    return object && object->IsHuman() ? object : nullptr;
}

int32_t DefaultFindHumanId(const char* name)
{
    OrlSimController* object = FindHuman(name);
    return object ? object->GetObjectId() : -1;
}

// An id of -1 means no target. Without a simulation or a camera the call does nothing.
void DefaultSetCameraTarget(int32_t objectId)
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (SimCamera* camera = sim ? sim->GetCamera() : nullptr) camera->SetTargetId(objectId);
}

bool DefaultFindPlayerEye(HvVector3& eye, HvSimLevel*& level)
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlAIMgr* ai = OrlAIMgr::Existing();
    // The player is looked up only when both managers exist, so a non-null player also proves that
    // ai may be used on the next line.
    OrlSimController* player = sim && ai ? sim->GetSimControllerOf() : nullptr;
    AISoldierController* soldier = player ? ai->GetSoldierController(uint32_t(player->GetObjectId())) : nullptr;
    if (!soldier) return false;
    eye = soldier->eyePosition;
    level = soldier->level;
    return true;
}

// Only whether cover was found is passed on; the point and its level are dropped.
bool DefaultFindCover(const HvVector3& eye, HvSimLevel* level, const HvVector3& threat, float radius)
{
    HvSimScene* scene = HvSimScene::Get();
    HvSimLevel* outLevel = nullptr;
    const HvCoverPoint* cover = nullptr;
    return scene && HvSimScene::FindCoverExpanding(eye, level, &threat, scene, outLevel, cover, radius);
}

// The simulation's object as the friend and enemy searches read it. The
// living-body test is the human's: a dead soldier is no body to fight.
void Describe(IOrlSimController* object, ConsoleObject& out)
{
    // Reset first, so that a null object leaves id -1 and active false, which the searches skip.
    out = ConsoleObject{};
    OrlSimController* o = object ? object->GetOrlSimController() : nullptr;
    if (!o) return;
    out.id = o->GetObjectId();
    out.active = o->detached == 0;
    out.human = o->IsHuman();
    out.livingBody = out.human && !o->IsDestroyed();
    out.playerControlled = o->IsPlayerControlled();
    out.aiControlled = o->IsAIControlled();
    // Company and body position exist for humans only. Any other object gets company -1 and its
    // world position.
    ISimHuman* h = out.human ? o->GetSimHuman() : nullptr;
    out.company = h ? h->GetCompanyIndex() : -1;
    const HvVector3* at = h ? h->GetPosition() : o->GetWorldPosition();
    if (at) out.position = *at;
    out.aimTarget = out.human ? *o->GetEyePosition() : *o->GetAimPoint();
}

void PlayWave(const char* name)
{
    if (ISimSessionRules* rules = ISimSessionRules::Installed()) rules->PlayWave(name, kWaveVolume);
}

// The cover command's marker: the effects' request at the point, upward.
void DefaultShowCoverPoint(const HvCoverPoint& point)
{
    static constexpr float kValues[11] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 30000.0f, 1000.0f, 4000.0f, 0.0f, 0.0f, 0.0f};
    if (ISimSessionRules* rules = ISimSessionRules::Installed())
        rules->RequestEffect(point.position, HvVector3(0.0f, 0.0f, 1.0f), kValues);
}

// Declared early because SetMark needs the table, while the table's definition needs the default
// functions in between.
Links& CurrentLinks();

struct MarkRecord {
    bool set = false;
    HvVector3 position;
    HvSimLevel* level = nullptr;
};
MarkRecord g_marks[2];

// Takes 1 or 2 and does not check it, as Mark and Mark2 pass constants. If the player's eye can't
// be found, the earlier mark stays as it was.
void SetMark(int32_t which)
{
    HvVector3 eye;
    HvSimLevel* level = nullptr;
    if (!CurrentLinks().findPlayerEye(eye, level)) return;
    g_marks[which - 1] = MarkRecord{true, eye, level};
}

bool DefaultFindSoldierEye(const char* name, HvVector3& eye, HvSimLevel*& level)
{
    OrlAIMgr* ai = OrlAIMgr::Existing();
    OrlSimController* object = ai ? FindHuman(name) : nullptr;
    if (!object) return false;
    AISoldierController* soldier = ai->GetSoldierController(uint32_t(object->GetObjectId()));
    if (!soldier) return false;
    eye = soldier->eyePosition;
    level = soldier->level;
    return true;
}

// Passes no threat point, unlike DefaultFindCover, so the points are collected around the eye
// without regard to an enemy.
int32_t DefaultCollectCover(const HvVector3& eye, HvSimLevel* level, const HvCoverPoint** out, int32_t maxCount,
                            float radius)
{
    HvSimScene* scene = HvSimScene::Get();
    return scene ? HvSimScene::CollectCoverExpanding(eye, level, nullptr, scene, out, maxCount, radius) : 0;
}

Links& CurrentLinks()
{
    // The initialiser is positional and must follow the order of the members of Links. Being
    // local, the table is built on first use, so it is ready even for a call made before main.
    static Links links{DefaultFindSoldierEye, DefaultCollectCover,    DefaultShowCoverPoint, DefaultFindHumanId,
                       DefaultSetCameraTarget, DefaultFindPlayerEye,  DefaultFindCover,      FindSimulationPlayer,
                       ListSimulationObjects,  OrlAIMgr::RunPathSearch};
    return links;
}

// Both displays share one mode, so at most one is on: with mode 1 showing, "airoe" switches
// straight to 2, and a second "airoe" gives 0, which is off.
void Flip(int32_t mode)
{
    if (OrlAIMgr* ai = OrlAIMgr::GetInstance())
        ai->SetDebugDisplayMode(ai->GetDebugDisplayMode() == mode ? 0 : mode);
}

// The constructors of these objects do the registering. Two names share ToggleAI, so either one
// undoes the other.
HvConsoleCmd g_toggleAI("toggleAI", ToggleAI);
HvConsoleCmd g_splatterfield("splatterfield", ToggleAI);
HvConsoleCmd g_aiinfo("aiinfo", AIInfo);
HvConsoleCmd g_airoe("airoe", AIRoe);
HvConsoleCmd g_dist("dist", Dist);
HvConsoleCmd g_cover("cover", Cover);
HvConsoleCmd g_reticule("reticule", Reticule);
HvConsoleCmd g_report("report", Report);
HvConsoleCmd g_mark("mark", Mark);
HvConsoleCmd g_mark2("mark2", Mark2);
HvConsoleCmd g_findcover("findcover", FindCover);
HvConsoleCmd g_gogetem("gogetem", GoGetEm);
HvConsoleCmd g_testpath("testpath", TestPath);
HvConsoleCmd g_rock("rock", Rock);

} // namespace

bool FindSimulationPlayer(ConsoleObject& out)
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlSimController* player = sim ? sim->GetSimControllerOf() : nullptr;
    if (!player) return false;
    Describe(player, out);
    return true;
}

void ListSimulationObjects(std::vector<ConsoleObject>& out)
{
    out.clear();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (!sim) return;
    IOrlSimController* tail = sim->GetListTail();
    // The list's head and tail are markers, not objects: the walk starts after the head and stops
    // before the tail, or at a null link.
    for (IOrlSimController* c = sim->GetListHead()->GetNextObject(); c && c != tail; c = c->GetNextObject()) {
        out.emplace_back();
        Describe(c, out.back());
    }
}

// Replaces the whole table rather than merging into it. A null member brings back its default,
// even if an earlier call had set it, so SetLinks(Links{}) restores everything.
void SetLinks(const Links& links)
{
    Links& l = CurrentLinks();
    l.findSoldierEye = links.findSoldierEye ? links.findSoldierEye : DefaultFindSoldierEye;
    l.collectCover = links.collectCover ? links.collectCover : DefaultCollectCover;
    l.showCoverPoint = links.showCoverPoint ? links.showCoverPoint : DefaultShowCoverPoint;
    l.findHumanId = links.findHumanId ? links.findHumanId : DefaultFindHumanId;
    l.setCameraTarget = links.setCameraTarget ? links.setCameraTarget : DefaultSetCameraTarget;
    l.findPlayerEye = links.findPlayerEye ? links.findPlayerEye : DefaultFindPlayerEye;
    l.findCover = links.findCover ? links.findCover : DefaultFindCover;
    l.findPlayer = links.findPlayer ? links.findPlayer : FindSimulationPlayer;
    l.listObjects = links.listObjects ? links.listObjects : ListSimulationObjects;
    l.runPathSearch = links.runPathSearch ? links.runPathSearch : OrlAIMgr::RunPathSearch;
}

// The number is checked here because callers outside this file choose it. On false, position and
// level are left untouched.
bool GetMark(int32_t which, HvVector3& position, HvSimLevel*& level)
{
    if (which < 1 || which > 2 || !g_marks[which - 1].set) return false;
    position = g_marks[which - 1].position;
    level = g_marks[which - 1].level;
    return true;
}

void ClearMarks()
{
    g_marks[0] = MarkRecord{};
    g_marks[1] = MarkRecord{};
}

// Trailing text is ignored, so "12abc" reads as 12. Infinity and NaN, whether typed or from
// overflow as in "1e999", become 0 and never reach a distance or position.
float ParseFloat(const char* text)
{
    if (!text) return 0.0f;
    char* end = nullptr;
    const float v = std::strtof(text, &end);
    return end == text || !std::isfinite(v) ? 0.0f : v;
}

int32_t ParseInt(const char* text)
{
    if (!text) return 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text) return 0;
    // long may be wider than 32 bits, so the value is clamped before the cast: "3000000000" gives
    // 2147483647 instead of wrapping.
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

void ToggleAI(void*, int, char**)
{
    if (OrlAIMgr* ai = OrlAIMgr::GetInstance()) ai->SetAIEnabled(!ai->IsAIEnabled());
}

void AIInfo(void*, int, char**) { Flip(1); }
void AIRoe(void*, int, char**) { Flip(2); }
void Dist(void*, int, char**) {}

void Cover(void*, int argc, char** argv)
{
    if (argc < 2 || !argv[1]) return;
    const float radius = argc > 2 ? ParseFloat(argv[2]) : kDefaultCoverRadius;
    int32_t count = argc > 3 ? ParseInt(argv[3]) : kDefaultCoverCount;
    // Also catches a count that is no number, since that reads as 0.
    if (count < 1) return;
    // The count sizes the list the search fills: a typed count is capped.
    if (count > kMaxCoverShown) count = kMaxCoverShown;
    Links& links = CurrentLinks();
    HvVector3 eye;
    HvSimLevel* level = nullptr;
    if (!links.findSoldierEye(argv[1], eye, level)) return;
    const HvCoverPoint* found[kMaxCoverShown] = {};
    int32_t n = links.collectCover(eye, level, found, count, radius);
    // A replaced search may report more than it was asked for; the clamp keeps the loop inside the
    // array.
    if (n > count) n = count;
    for (int32_t i = 0; i < n; ++i)
        if (found[i] && links.showCoverPoint) links.showCoverPoint(*found[i]);
}

// Without a name, or with one that fits no human, the camera's target is cleared. Negative ids are
// all folded to -1.
void Reticule(void*, int argc, char** argv)
{
    Links& links = CurrentLinks();
    const int32_t id = argc > 1 && argv[1] ? links.findHumanId(argv[1]) : -1;
    links.setCameraTarget(id < 0 ? -1 : id);
}

// Every fire team, then each of its members, has each behaviour of its stack
// run its ForEachSub, company by company.
void Report(void*, int, char**)
{
    OrlAIMgr* ai = OrlAIMgr::Existing();
    if (!ai) return;
    for (int32_t c = 0; c < ai->GetCompanyCount(); ++c) {
        const AICompanyController* company = ai->GetCompany(c);
        if (!company) continue;
        for (AIPlatoonController* platoon : company->platoons) {
            if (!platoon) continue;
            for (AIFireTeamController* team : platoon->fireTeams) {
                if (!team) continue;
                // The team goes before its members, so its output comes ahead of theirs.
                team->ForEachBehaviourSub();
                for (AISoldierController* m : team->members)
                    if (m) m->ForEachBehaviourSub();
            }
        }
    }
}

void Mark(void*, int, char**) { SetMark(1); }
void Mark2(void*, int, char**) { SetMark(2); }

void FindCover(void*, int argc, char** argv)
{
    // All three coordinates are required, as in "findcover 10 20 0"; the radius is an optional
    // fourth argument.
    if (argc < 4) return;
    const HvVector3 threat(ParseFloat(argv[1]), ParseFloat(argv[2]), ParseFloat(argv[3]));
    const float radius = argc > 4 ? ParseFloat(argv[4]) : kDefaultFindCoverRadius;
    Links& links = CurrentLinks();
    HvVector3 eye;
    HvSimLevel* level = nullptr;
    if (!links.findPlayerEye(eye, level)) return;
    // The search runs for its own sake: the result is not shown.
    links.findCover(eye, level, threat, radius);
}

void TargetEnemies(bool go)
{
    OrlAIMgr* ai = OrlAIMgr::Existing();
    Links& links = CurrentLinks();
    ConsoleObject player;
    // The id is tested before the cast below, which would turn -1 into 4294967295.
    if (!ai || !links.findPlayer(player) || player.id < 0) return;
    AITeamWorld& w = AITeamWorld::Get();
    const uint32_t playerId = uint32_t(player.id);
    AIFireTeamController* team =
        ai->GetFireTeam(w.GetCompanyNumber(playerId), w.GetPlatoonNumber(playerId), w.GetTeamNumber(playerId));
    AISoldierController* self = ai->GetSoldierController(playerId);
    if (!team || !self) return;
    // Copied once, so that each path test starts from the same point.
    const HvVector3 start = self->eyePosition;
    HvSimLevel* startLevel = self->level;

    std::vector<ConsoleObject> objects;
    // Works on a copied list, so the orders given in the loop can't disturb the walk over the
    // simulation's own list.
    links.listObjects(objects);
    int32_t failures = 0;
    for (const ConsoleObject& o : objects) {
        if (!o.active || !o.human || !o.livingBody || o.playerControlled || o.company == player.company) continue;
        AISoldierController* enemy = o.id >= 0 ? ai->GetSoldierController(uint32_t(o.id)) : nullptr;
        if (!enemy) continue;
        const HvVector3 target = enemy->eyePosition + HvVector3(0.0f, 0.0f, 1.0f);
        if (go)
            team->MoveTo(target, true);
        else if (!links.runPathSearch(startLevel, start, target))
            ++failures;
    }
    // With no enemies at all the failure count is still 0, so the bark plays then too.
    if (!go) PlayWave(failures == 0 ? "qx_bark.wav" : "a_foghorn.wav");
}

void GoGetEm(void*, int, char**) { TargetEnemies(true); }
void TestPath(void*, int, char**) { TargetEnemies(false); }

void Rock(void*, int argc, char** argv)
{
    OrlAIMgr* ai = OrlAIMgr::Existing();
    Links& links = CurrentLinks();
    ConsoleObject player;
    if (!ai || !links.findPlayer(player)) return;
    // A typed duration that is no number reads as 0, which makes the suppression end at the
    // current game time.
    const float seconds = argc > 1 && argv[1] ? ParseFloat(argv[1]) : kDefaultRockSeconds;

    std::vector<ConsoleObject> objects;
    links.listObjects(objects);
    // Both point into objects, so that vector must not grow or shrink until the last use of enemy
    // below.
    const ConsoleObject* friendly = nullptr;
    const ConsoleObject* enemy = nullptr;
    float friendBest = FLT_MAX, enemyBest = FLT_MAX;
    for (const ConsoleObject& o : objects) {
        if (!o.active || !o.human || !o.livingBody) continue;
        // Squared distances rank the same as real ones and save the root: an offset of (3, 4, 0)
        // compares as 25. On a tie the object listed first wins.
        const float d2 = (o.position - player.position).LengthSquared();
        if (o.company == player.company) {
            if (o.aiControlled && d2 < friendBest) {
                friendBest = d2;
                friendly = &o;
            }
        } else if (d2 < enemyBest) {
            // Unlike TargetEnemies, this search doesn't exclude player-controlled humans of other
            // companies.
            enemyBest = d2;
            enemy = &o;
        }
    }
    // Everything that can be missing is checked before the stacks are cleared, so a failed command
    // leaves the current behaviours alone.
    if (!enemy || !friendly || friendly->id < 0) return;
    AISoldierController* soldier = ai->GetSoldierController(uint32_t(friendly->id));
    auto* team = soldier ? dynamic_cast<AIFireTeamController*>(soldier->team) : nullptr;
    if (!team) return;
    // Both stacks are emptied, the team's as well, so that the suppression pushed below is the
    // soldier's only behaviour and no earlier team behaviour remains beside it.
    team->behaviours->Clear();
    soldier->behaviours->Clear();
    auto* suppress = new SuppressBehavior();
    // The aim point is copied once, so the fire stays on that spot even if the enemy moves.
    suppress->targetPoint = enemy->aimTarget;
    suppress->mode = 1;
    const HvClock* clock = HvClock::Existing();
    // An absolute game time, not a duration: at 120 seconds with the default of 30 it is 150.
    // Without a clock, the time counts from 0.
    suppress->endTime = (clock ? clock->gameTime : 0.0f) + seconds;
    soldier->behaviours->PushFront(suppress);
    if (HvConsole* console = HvConsole::GetInstance()) console->Printf("%s", "LET'S ROCK!");
    PlayWave("tf1_objective_all2.wav");
}

// A call to this from elsewhere makes the linker take this object file out of a static library,
// and the command objects come with it.
bool Linked() { return true; }

} // namespace aiconsole
