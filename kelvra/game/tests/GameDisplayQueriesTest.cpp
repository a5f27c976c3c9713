// The display's questions answered by the managers above it: the options'
// IFF word and colour as the name level and the player-name colour, the host
// game's IFF limit, the rules' fire-team records and player masks; and, in
// the running yard mission, the humans of the simulation's list, the
// subject's look target and look surface behind the frame's name labels,
// target label and material display, the team and target notices from the
// rules' records and the subject's aimed object, with the simulation camera
// attached to the display's world camera.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "data/OrlDataMgr.h"
#include "display/OrlDisplayMgr.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "game/GameDisplayQueries.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlOptions.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "render/device/HvTextOutput.h"
#include "screens/DedServerScript.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/SimMiniMap.h"
#include "sim/camera/SimCamera.h"
#include "sim/human/SimHuman.h"
#include "ui/hud/HudElements.h"
#include "ui/hud/HudItem.h"
#include "ui/hud/HudReticle.h"

namespace {

// The screens' script document lives in the display; its files go to the
// state manager's script folder.
TEST(GameDisplayQueries, TheDisplayKeepsTheScriptInTheScriptFolder)
{
    TheGame();
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    ASSERT_NE(display, nullptr);
    auto* script = dynamic_cast<DedServerScript*>(display->GetDedServerScript());
    ASSERT_NE(script, nullptr);
    const std::string folder = GameDisplayQueries::Instance().GetScriptFolder().CStr();
    EXPECT_NE(folder.find("\\data\\save\\script"), std::string::npos) << folder;

    OrlDataMgr* data = OrlDataMgr::Existing();
    ASSERT_NE(data, nullptr);
    ASSERT_GT(data->GetMissionCount(), 0);
    HvArray<uint16_t> missions;
    missions.Append(0);
    display->BuildScript(0, 1, missions, 0);
    display->SetScriptFlag(true);
    // The installed game has the folder; the test's copy of the sample data
    // gets it here.
    std::filesystem::create_directories("data/save/script");
    ASSERT_TRUE(display->SaveDedServerScript(HvFileName("game-test.ass")));
    script->Reset();
    ASSERT_TRUE(display->LoadDedServerScript(HvFileName("game-test.ass")));
    EXPECT_TRUE(display->GetScriptFlag());
    EXPECT_TRUE(script->IsValid());
    EXPECT_NE(std::string(script->name.CStr()).find("script\\game-test.ass"), std::string::npos)
        << script->name.CStr();
    script->Reset();
}

// The mini-map draws the plan as the player's "UseDefaultPlan" option says;
// a script id that names no objective of the mission is pending (0).
TEST(GameDisplayQueries, TheMiniMapsPlanFollowsTheDefaultPlanOption)
{
    TheGame();
    const SimMiniMap::Hooks& hooks = SimMiniMap::GetHooks();
    ASSERT_NE(hooks.planShownOnMap, nullptr);
    ASSERT_NE(hooks.scriptValue, nullptr);
    ASSERT_NE(hooks.scriptText, nullptr);
    OrlOptions* options = OrlStateMgr::Existing()->GetOptions();
    ASSERT_NE(options, nullptr);
    const uint8_t saved = options->useDefaultPlan;
    options->useDefaultPlan = 0;
    EXPECT_FALSE(hooks.planShownOnMap());
    options->useDefaultPlan = 1;
    EXPECT_TRUE(hooks.planShownOnMap());
    options->useDefaultPlan = saved;
    EXPECT_EQ(hooks.scriptValue(987654), 0);
    EXPECT_EQ(hooks.scriptText(987654).Length(), 0);
}

TEST(GameDisplayQueries, TheGameInstallsThemAndTheyTakeOptionsAndRules)
{
    TheGame();
    ASSERT_EQ(IOrlDisplayQueries::Installed(), &GameDisplayQueries::Instance());
    IOrlDisplayQueries& q = GameDisplayQueries::Instance();
    OrlOptions* options = OrlStateMgr::Existing()->GetOptions();
    ASSERT_NE(options, nullptr);
    const OrlOptions saved = *options;

    // The name level is the IFF word: 0 off, 1 reticle, 2 names.
    for (int32_t level : {0, 1, 2}) {
        options->iffType = level;
        EXPECT_EQ(q.GetOptionsNameLevel(), level);
    }
    options->reticleIFFColor[0] = 12;
    options->reticleIFFColor[1] = 300; // out of a byte's range
    options->reticleIFFColor[2] = 99;
    uint8_t rgb[3] = {0, 0, 0};
    q.GetPlayerNameColour(rgb);
    EXPECT_EQ(rgb[0], 12);
    EXPECT_EQ(rgb[1], 255);
    EXPECT_EQ(rgb[2], 99);
    *options = saved;

    // The host game's IFF setting is the server's limit; the game out of a
    // mission is not a network one.
    OrlGameInfo* info = OrlStateMgr::Existing()->GetGameInfo();
    ASSERT_NE(info, nullptr);
    const int32_t iff = info->iff;
    info->iff = 0;
    EXPECT_EQ(q.GetServerNameLevelLimit(), 0);
    info->iff = iff;
    // The single-player menu, whatever state an earlier test left.
    EnterState(0x03010000);
    EXPECT_FALSE(q.IsMultiplayer());

    // The rules' three local fire-team records, valid or not, in order.
    OrlRulesMgr* rules = OrlRulesMgr::Existing();
    rules->SetFireTeamEntry(0, {1, 2, 3, 4});
    rules->SetFireTeamEntry(1, {0, 0, 0, 0});
    rules->SetFireTeamEntry(2, {1, 5, 6, 7});
    IOrlDisplayQueries::FireTeamRecord records[3];
    q.GetLocalFireTeamRecords(records);
    EXPECT_TRUE(records[0].valid);
    EXPECT_EQ(records[0].indices[0], 2u);
    EXPECT_EQ(records[0].indices[2], 4u);
    EXPECT_FALSE(records[1].valid);
    EXPECT_TRUE(records[2].valid);
    EXPECT_EQ(records[2].indices[1], 6u);
    for (int32_t i = 0; i < 3; ++i) rules->SetFireTeamEntry(i, {});

    // The player masks are the rules' (group, relation) masks.
    rules->AddToMask(7, 3, 1);
    EXPECT_EQ(q.GetPlayerMask(3, 1), rules->GetPlayerMask(3, 1));
    EXPECT_NE(q.GetPlayerMask(3, 1) & (uint64_t(1) << 7), 0u);
    rules->RemoveFromMask(7, 3, 1);

    // Without a mission: no subject, so no controller, target, sight or
    // qualifying player; the view target is none.
    IOrlDisplayQueries::Target target;
    IOrlDisplayQueries::SightHit hit;
    EXPECT_FALSE(q.HasLocalPlayerController());
    EXPECT_EQ(q.GetLocalTeamIndex(), -1);
    EXPECT_FALSE(q.GetReticleTarget(target));
    EXPECT_FALSE(q.GetSightHit(hit));
    EXPECT_FALSE(q.LocalPlayerQualifies());
    EXPECT_EQ(q.GetViewTargetId(10.0f), -1);
}

// Keeps each text the frame draws.
class Texts : public HvTextOutput {
public:
    void DrawTextAtPixel(float, float, const HvColor&, const std::u16string& text, float, float) override
    {
        drawn.emplace_back(text.begin(), text.end());
    }
    float TextWidth(const std::u16string& text, float scaleX) const override { return float(text.size()) * 6 * scaleX; }
    float FontHeight(float scaleY) const override { return 8 * scaleY; }
    bool Has(const std::string& text) const
    {
        for (const std::string& d : drawn)
            if (d == text) return true;
        return false;
    }
    std::vector<std::string> drawn;
};

// The name label the frame gives a human: its name, and its file name in
// brackets when it has one.
std::string LabelOf(const IOrlDisplayQueries::Human& h)
{
    std::string label = h.name.CStr() ? h.name.CStr() : "";
    if (h.fileName.CStr() && *h.fileName.CStr()) label += std::string("(") + h.fileName.CStr() + ")";
    return label;
}

struct Frame {
    int32_t loaded = 0, subjectByItself = 0, humans = 0, humansLabelled = 0, otherLabelled = 0;
    int32_t ownerIsCamera = 0, ownerValue = -1, ownerValueThirdPerson = -1, sightNamesBone = 0;
    int32_t firstPerson = 0, target = 0, targetIsOther = 0, sameSide = -1;
    int32_t targetLabel = 0, distanceLabel = 0;
    int32_t sightFlagsText = 0, materialText = 0, sightDistanceText = 0;
    int32_t teamMateNames = 0, withoutQueriesTexts = -1;
    int32_t qualifies = 0, validRecords = 0, teamNotices = 0, teamNoticeIndexOk = 0;
    int32_t targetNotices = 0, targetNoticeNamesOther = 0;
    // The reticle's IFF state: looking at the other soldier, and away.
    int32_t targetAFriend = -1, iffFacing = -1, iffAway = -1, iffWithoutQueries = -1;
    int32_t reticleKind = -1, reticleIffColour = -1, reticleOwnColourAway = -1;
    char texts[512] = {};
};

SimHuman* SoldierAfter(SimHuman* after)
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    IOrlSimController* tail = sim->GetListTail();
    bool passed = after == nullptr;
    for (IOrlSimController* c = sim->GetListHead()->GetNextObject(); c && c != tail; c = c->GetNextObject()) {
        auto* h = dynamic_cast<SimHuman*>(c);
        if (!h) continue;
        if (passed) return h;
        passed = h == after;
    }
    return nullptr;
}

void DrawOneFrame()
{
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    display->BeginFrame();
    OrlSimulationMgr::Existing()->Render();
    display->EndFrame();
}

Frame PlayYard()
{
    Frame out;
    TheGame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    UseFixedStepClock();
    g_HvRandom.Seed(5);
    LoadMissionWithOrganisation("mission\\yard.mis");
    HvGameMessage* replicate = HvGameMessage::Create(97);
    replicate->AddParam(HvInt::Create(1));
    replicate->AddParam(HvULong::Create(OrlSimulationMgr::kStateReplicate));
    replicate->AddParam(HvInt64::Create(0));
    HvGameMessageMgr::Existing()->PostAndRelease(replicate);
    FlushMessages();
    for (int32_t t = 0; t < 10; ++t) PlayFrame();
    out.loaded = sim->IsMapLoaded();
    SimHuman* a = SoldierAfter(nullptr);
    SimHuman* b = a ? SoldierAfter(a) : nullptr;
    if (!out.loaded || !a || !b) return out;
    out.subjectByItself = sim->GetSubjectInterface() != nullptr;
    if (!out.subjectByItself) {
        // The local player takes the first soldier (the state manager's
        // tracked object).
        HvGameMessage* m = HvGameMessage::Create(23);
        m->AddParam(HvInt::Create(a->GetObjectId()));
        HvGameMessageMgr::Existing()->PostAndRelease(m);
        FlushMessages();
    }
    auto* subject = dynamic_cast<SimHuman*>(sim->GetSubjectInterface());
    if (!subject) return out;
    SimHuman* other = subject == a ? b : a;

    SimCamera* camera = sim->GetCamera();
    out.ownerIsCamera = display->GetCameraOwner() == camera;
    camera->SetTargetId(subject->GetObjectId());
    camera->SetMode(SimCamera::kThirdPerson);
    out.ownerValueThirdPerson = int32_t(display->GetCameraOwnerValue());
    camera->SetMode(SimCamera::kFirstPerson);
    out.ownerValue = int32_t(display->GetCameraOwnerValue());
    // The subject looks at the other soldier's chest (0.9 above his place,
    // which is at his feet); the camera takes his eye and that direction.
    HvVector3 d = *other->GetWorldPosition() + HvVector3(0.0f, 0.0f, 0.9f) - *subject->GetHeadPoint();
    d = d * (1.0f / std::sqrt(d.LengthSquared()));
    subject->currentState.facing = d;
    camera->Update();
    out.firstPerson = sim->IsFirstPersonView();

    IOrlDisplayQueries& q = GameDisplayQueries::Instance();
    IOrlDisplayQueries::Target target;
    out.target = q.GetReticleTarget(target);
    out.targetIsOther = out.target && target.name == *other->GetName();
    out.sameSide = out.target ? int32_t(target.localTeam) : -1;
    HvArray<IOrlDisplayQueries::Human> humans;
    q.CollectHumans(humans);
    out.humans = humans.Count();

    // The team notices: an order (222) goes out once per valid local fire
    // team record, and the target notice (507) names the soldier in front of
    // the subject. The training organisation names no "_Alpha", "_Bravo" or
    // "_Charlie" team, so the first and last records are set by hand to the
    // subject's own fire team.
    OrlRulesMgr* rules = OrlRulesMgr::Existing();
    const OrlRulesMgr::FireTeamEntry own{1, subject->GetCompanyIndex(), subject->GetPlatoon(), subject->GetFireTeam()};
    rules->SetFireTeamEntry(0, own);
    rules->SetFireTeamEntry(1, {});
    rules->SetFireTeamEntry(2, own);
    for (int32_t i = 0; i < 3; ++i) out.validRecords += rules->GetFireTeamEntry(i).valid != 0;
    out.qualifies = q.LocalPlayerQualifies();
    MessageRecorder recorder;
    recorder.Listen({OrlDisplayMgr::kMsgTeamNoticeA, OrlDisplayMgr::kMsgTargetNotice});
    HvGameMessageMgr::Existing()->PostAndRelease(HvGameMessage::Create(222));
    HvGameMessageMgr::Existing()->PostAndRelease(HvGameMessage::Create(OrlDisplayMgr::kMsgNoticeTarget));
    FlushMessages();
    recorder.Stop();
    out.teamNoticeIndexOk = 1;
    for (const RecordedMessage& m : recorder.seen) {
        if (m.id == OrlDisplayMgr::kMsgTeamNoticeA) {
            ++out.teamNotices;
            if (m.longs.size() != 4 || m.longs[3] != 1) out.teamNoticeIndexOk = 0;
        } else if (m.id == OrlDisplayMgr::kMsgTargetNotice) {
            ++out.targetNotices;
            if (m.longs.size() == 5 && m.longs[3] == other->GetObjectId() && m.longs[4] == 3)
                ++out.targetNoticeNamesOther;
        }
    }

    Texts texts;
    HvTextOutput* before = HvTextOutput::Installed();
    HvTextOutput::Install(&texts);
    OrlDisplayMgr::Switches().names = true;
    OrlDisplayMgr::Switches().range = true;
    OrlDisplayMgr::Switches().materials = true;
    DrawOneFrame();
    // The IFF word at its default (the reticle): a living soldier of the
    // subject's side under the reticle turns it to the IFF colour.
    const HudReticle* reticle = HudElements::Game() ? HudElements::Game()->GetReticle() : nullptr;
    const HvColor iffColour = HudItem::GetIffColour(HvColor{0, 0, 0, 0});
    out.targetAFriend = out.target && target.localTeam && target.human && !target.dead;
    out.iffFacing = display->GetIffState();
    if (reticle) {
        out.reticleKind = reticle->GetKind();
        out.reticleIffColour = reticle->GetColour() == iffColour;
    }
    for (const IOrlDisplayQueries::Human& h : humans) {
        if (!texts.Has(LabelOf(h))) continue;
        ++out.humansLabelled;
        if (h.name == *other->GetName()) out.otherLabelled = 1;
    }
    if (out.target) {
        const std::string name = target.localTeam ? std::string(target.playerName.begin(), target.playerName.end())
                                                  : std::string(target.name.CStr());
        out.targetLabel = texts.Has(name);
        char distance[32];
        std::snprintf(distance, sizeof distance, "%3.1f M", double(target.distance));
        out.distanceLabel = texts.Has(distance);
    }
    IOrlDisplayQueries::SightHit hit;
    if (q.GetSightHit(hit)) {
        out.sightFlagsText = texts.Has(hit.flags == 0 ? "SOLID" : (hit.flags & 1) ? "GUNSHOT" : (hit.flags & 2) ? "GRENADE" : "LOS");
        out.materialText = hit.material < 27 && texts.Has(OrlDisplayMgr::kMaterialNames[hit.material]);
        char distance[32];
        std::snprintf(distance, sizeof distance, "%3.1f", double(hit.distance));
        out.sightDistanceText = texts.Has(distance);
        // The line of sight meets the soldier: the surface row names his bone.
        out.sightNamesBone = hit.textureName.Length() > 0 && texts.Has(hit.textureName.CStr());
    }
    std::string all;
    for (const std::string& t : texts.drawn) all += t + "|";
    std::strncpy(out.texts, all.c_str(), sizeof out.texts - 1);

    // Names over team-mates at name level 2 (the names display off): the
    // other soldier's displayed name when he is of the subject's side.
    texts.drawn.clear();
    OrlDisplayMgr::Switches().names = false;
    OrlStateMgr::Existing()->GetOptions()->iffType = 2;
    DrawOneFrame();
    if (other->GetIndex() == subject->GetIndex()) {
        const HvWString* shown = other->GetDisplayName();
        const char16_t* buffer = shown ? shown->GetBuffer() : nullptr;
        const std::u16string wide = buffer ? buffer : u"";
        out.teamMateNames = !wide.empty() && texts.Has(std::string(wide.begin(), wide.end()));
    } else {
        out.teamMateNames = -2; // not of one side: nothing to show
    }

    // Turned away from him (straight up, at the open sky) no friend is under
    // the reticle: its own colour again at the next draw.
    subject->currentState.facing = HvVector3(0.0f, 0.0f, 1.0f);
    camera->Update();
    DrawOneFrame();
    out.iffAway = display->GetIffState();
    if (reticle) out.reticleOwnColourAway = reticle->GetColour() == HudItem::GetReticleColour();
    subject->currentState.facing = d;
    camera->Update();

    // Without the game's queries the same frame labels nobody.
    texts.drawn.clear();
    OrlDisplayMgr::Switches().names = true;
    GameDisplayQueries::Uninstall();
    DrawOneFrame();
    out.withoutQueriesTexts = 0;
    for (const IOrlDisplayQueries::Human& h : humans)
        if (texts.Has(LabelOf(h))) ++out.withoutQueriesTexts;
    out.iffWithoutQueries = display->GetIffState();
    GameDisplayQueries::Install();
    HvTextOutput::Install(before);
    return out;
}

TEST(GameDisplayQueriesInTheGame, TheYardFrameLabelsItsSoldiersTheTargetAndTheSurface)
{
    TheGame();
    Frame f;
    ASSERT_TRUE(RunInChild([] { return PlayYard(); }, f));
    ASSERT_EQ(f.loaded, 1);
    EXPECT_EQ(f.ownerIsCamera, 1) << "the simulation camera is the world camera's owner";
    EXPECT_EQ(f.ownerValue, int32_t(SimCamera::kFirstPerson)) << "the owner's value is the camera's mode";
    EXPECT_EQ(f.ownerValueThirdPerson, int32_t(SimCamera::kThirdPerson));
    EXPECT_EQ(f.firstPerson, 1);
    EXPECT_GE(f.humans, 2);
    // The soldier looked at stands in front of the eye, within the names
    // range: he is labelled with his name.
    EXPECT_EQ(f.otherLabelled, 1) << f.texts;
    EXPECT_GE(f.humansLabelled, 1);
    ASSERT_EQ(f.target, 1) << "the subject looks at the other soldier";
    EXPECT_EQ(f.targetIsOther, 1);
    EXPECT_EQ(f.targetLabel, 1) << f.texts;
    EXPECT_EQ(f.distanceLabel, 1) << f.texts;
    EXPECT_EQ(f.sightFlagsText, 1) << f.texts;
    EXPECT_EQ(f.materialText, 1) << f.texts;
    EXPECT_EQ(f.sightDistanceText, 1) << f.texts;
    EXPECT_EQ(f.sightNamesBone, 1) << f.texts;
    if (f.teamMateNames != -2) {
        EXPECT_EQ(f.teamMateNames, 1);
    }
    EXPECT_EQ(f.withoutQueriesTexts, 0);
    EXPECT_EQ(f.iffWithoutQueries, 0);
    // The reticle's IFF state is the display's each frame: a friend under
    // the reticle gives the IFF colour, none the reticle's own.
    ASSERT_NE(f.reticleKind, -1) << "the simulation camera made the reticle";
    EXPECT_EQ(f.reticleKind, 1) << "the soldier's rifle";
    EXPECT_EQ(f.targetAFriend, 1) << "the yard's two soldiers are of one side";
    EXPECT_EQ(f.iffFacing, f.targetAFriend);
    EXPECT_EQ(f.reticleIffColour, f.targetAFriend);
    EXPECT_EQ(f.iffAway, 0);
    EXPECT_EQ(f.reticleOwnColourAway, 1);
    // The subject's fire teams are the training organisation's.
    EXPECT_EQ(f.qualifies, 1);
    EXPECT_EQ(f.validRecords, 2);
    EXPECT_EQ(f.teamNotices, f.validRecords);
    EXPECT_EQ(f.teamNoticeIndexOk, 1) << "message 222 is index 1";
    EXPECT_EQ(f.targetNotices, f.validRecords);
    EXPECT_EQ(f.targetNoticeNamesOther, f.validRecords);
}

} // namespace
