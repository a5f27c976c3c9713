// The soldiers' combat notices reaching the AI: the AI manager's answer to
// the simulation's ISimHumanTeams (installed by Initialize, taken back when
// the manager goes), and what each notice does to the soldier controller and
// its fire team.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/OrlAIMgr.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AISoldierTeam.h"
#include "ai/tests/AIFireTeamTestSupport.h"
#include "framework/HvClassUtils.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/OrlMessageMgr.h"
#include "sim/human/ISimHumanTeams.h"

using namespace aiteam;

namespace {

void InitializeManager(OrlAIMgr* mgr)
{
    if (mgr->IsInitialized()) return;
    HvClassUtils::GetInstance()->Initialize();
    // The router the manager's hooks go to: a test's own recording router
    // when it has one, else the game's.
    if (!HvGameMessageMgr::Existing()) OrlMessageMgr::GetInstance();
    ASSERT_EQ(mgr->Initialize(), 0);
}

TEST(AISoldierNotices, TheInitializedManagerAnswersTheSoldiersQuestions)
{
    Fixture fx;
    InitializeManager(fx.mgr);
    ISimHumanTeams* teams = ISimHumanTeams::Installed();
    ASSERT_NE(teams, nullptr);
    fx.AddTeam(2, HvVector3(), true);        // team 0 runs on its own
    fx.AddTeam(1, HvVector3(10, 0, 0), false); // team 1 is the player's
    AISoldierController* teamless = fx.mgr->GetSoldierAt(0, 0, 1, 0);
    struct Row {
        int32_t company, platoon, team, member;
        bool found, notPlayerTeam;
    } rows[] = {
        {0, 0, 0, 0, true, true},   {0, 0, 0, 1, true, true},  {0, 0, 1, 0, true, false},
        {0, 0, 0, 2, false, false}, {0, 0, 2, 0, false, false}, {0, 1, 0, 0, false, false},
        {1, 0, 0, 0, false, false}, {-1, 0, 0, 0, false, false}, {0, 0, 0, -1, false, false},
    };
    for (const Row& r : rows) {
        bool notPlayerTeam = false;
        EXPECT_EQ(teams->FindSoldier(r.company, r.platoon, r.team, r.member, notPlayerTeam), r.found)
            << r.company << "/" << r.platoon << "/" << r.team << "/" << r.member;
        EXPECT_EQ(notPlayerTeam, r.notPlayerTeam) << r.company << "/" << r.platoon << "/" << r.team << "/" << r.member;
    }
    // A controller without a fire team is none of a team's: not marked.
    IAISoldierTeam* keep = teamless->team;
    teamless->team = nullptr;
    bool notPlayerTeam = true;
    EXPECT_TRUE(teams->FindSoldier(0, 0, 1, 0, notPlayerTeam));
    EXPECT_FALSE(notPlayerTeam);
    teamless->team = keep;
    // Notices for numbers where nobody stands are dropped.
    teams->NotifyHit(0, 0, 5, 0, false);
    teams->NotifyKilled(3, 0, 0, 0, false, 7);
    teams->NotifyKill(0, 0, 0, 9, 7);
    teams->NotifyVehicleDestroyed(0, 9, 0, 0, 7);
}

TEST(AISoldierNotices, TheManagerTakesItsAnswerBackWhenItGoes)
{
    OrlAIMgr* mgr = OrlAIMgr::GetInstance();
    InitializeManager(mgr);
    ASSERT_NE(ISimHumanTeams::Installed(), nullptr);
    // In a child: the manager must outlive this program's other AI objects.
    EXPECT_EXIT(
        {
            delete OrlAIMgr::Existing();
            std::_Exit(ISimHumanTeams::Installed() == nullptr && !OrlAIMgr::Existing() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Another answer installed over the manager's is not taken away.
    EXPECT_EXIT(
        {
            struct Other : ISimHumanTeams {
                bool FindSoldier(int32_t, int32_t, int32_t, int32_t, bool&) override { return false; }
            } other;
            ISimHumanTeams::Install(&other);
            delete OrlAIMgr::Existing();
            std::_Exit(ISimHumanTeams::Installed() == &other ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A team that writes down what its member tells it.
class NoteTeam : public IAISoldierTeam {
public:
    void OnMemberReport(AISoldierController*, Report what) override
    {
        static const char* const names[] = {"hit", "wounded", "mate-hit", "mate-killed", "vehicle-hit"};
        notes.push_back(names[int32_t(what)]);
    }
    void OnKillerReported(AISoldierController*, int32_t objectId) override
    {
        notes.push_back("contact " + std::to_string(objectId));
    }
    void OnMemberKill(AISoldierController*, int32_t victimId) override
    {
        notes.push_back("kill " + std::to_string(victimId));
    }
    void OnMemberDestroyedVehicle(AISoldierController*, int32_t vehicleId) override
    {
        notes.push_back("vehicle " + std::to_string(vehicleId));
    }
    std::string Notes() const
    {
        std::string s;
        for (const std::string& n : notes) s += (s.empty() ? "" : ", ") + n;
        return s;
    }
    std::vector<std::string> notes;
};

enum class Notice { kHit, kKilled, kKill, kVehicle };

struct NoticeRow {
    const char* name;
    Notice notice;
    bool byFriend;
    int32_t objectId; // killer, victim or vehicle
    float suppressionBefore;
    float suppressionAfter;
    const char* teamNotes;
};

const NoticeRow kNoticeRows[] = {
    {"hit by an enemy", Notice::kHit, false, -1, 0.0f, 1.0f, "mate-hit"},
    {"hit by a friend", Notice::kHit, true, -1, 0.0f, 1.0f, "mate-hit"},
    {"hit, already suppressed", Notice::kHit, false, -1, 0.6f, 1.0f, "mate-hit"},
    {"killed by an enemy", Notice::kKilled, false, 812, 0.25f, 0.25f, "mate-killed, contact 812"},
    {"killed by a friend", Notice::kKilled, true, 812, 0.25f, 0.25f, "mate-killed"},
    {"killed by nobody known", Notice::kKilled, false, -1, 0.25f, 0.25f, "mate-killed"},
    {"killed someone", Notice::kKill, false, 640, 0.25f, 0.25f, "kill 640"},
    {"destroyed a vehicle", Notice::kVehicle, false, 77, 0.25f, 0.25f, "vehicle 77"},
};

class NoticeEffects : public ::testing::TestWithParam<NoticeRow> {};

TEST_P(NoticeEffects, OnTheControllerAndWhatItsTeamHears)
{
    const NoticeRow& r = GetParam();
    NoteTeam team;
    AISoldierController soldier;
    soldier.team = &team;
    soldier.suppression = r.suppressionBefore;
    switch (r.notice) {
    case Notice::kHit: soldier.NotifyHit(r.byFriend); break;
    case Notice::kKilled: soldier.NotifyKilled(r.byFriend, r.objectId); break;
    case Notice::kKill: soldier.NotifyKill(r.objectId); break;
    case Notice::kVehicle: soldier.NotifyVehicleDestroyed(r.objectId); break;
    }
    EXPECT_FLOAT_EQ(soldier.suppression, r.suppressionAfter);
    EXPECT_EQ(team.Notes(), r.teamNotes);

    // Without a team the controller takes the notice alone.
    AISoldierController alone;
    alone.suppression = r.suppressionBefore;
    if (r.notice == Notice::kHit) alone.NotifyHit(r.byFriend);
    if (r.notice == Notice::kKilled) alone.NotifyKilled(r.byFriend, r.objectId);
    EXPECT_FLOAT_EQ(alone.suppression, r.suppressionAfter);
}

INSTANTIATE_TEST_SUITE_P(AISoldierNotices, NoticeEffects, ::testing::ValuesIn(kNoticeRows),
                         [](const ::testing::TestParamInfo<NoticeRow>& info) {
                             std::string s;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) s += *c;
                             return s;
                         });

// A human of a low actor class: its team speaks of every hit and death.
class LowClassHuman : public FakeHuman {
public:
    using FakeHuman::FakeHuman;
    bool IsLowActorClass() override { return true; }
};

// The notices through the installed answer into a real fire team: the radio
// line and the team report of a member's hit or death, the killer a contact.
TEST(AISoldierNotices, ThroughTheManagerIntoTheFireTeam)
{
    Fixture fx;
    InitializeManager(fx.mgr);
    ISimHumanTeams* teams = ISimHumanTeams::Installed();
    ASSERT_NE(teams, nullptr);
    AIFireTeamController* team = fx.AddTeam(3, HvVector3(), false);
    team->aliveCount = 3; // the radio needs listeners
    AISoldierController* hit = team->members[1];
    delete Humans()[int32_t(hit->humanId)];
    auto* low = new LowClassHuman(&fx.world.objects[hit->humanId]);
    Humans()[int32_t(hit->humanId)] = low;
    hit->human = low;
    Object& killer = fx.world.Add(900);
    killer.company = 1;

    struct Step {
        const char* what;
        int32_t voice, report; // -1: none sent
        bool killerContact;
    } steps[] = {{"hit", 37, 14, false}, {"killed by a friend", 38, 15, false}, {"killed", 38, 15, true}};
    for (const Step& s : steps) {
        fx.router.seen.clear();
        fx.Advance(3.0f); // past the radio's 2 s
        const std::string what = s.what;
        if (what == "hit") teams->NotifyHit(0, 0, 0, 1, false);
        else teams->NotifyKilled(0, 0, 0, 1, what != "killed", 900);
        const std::vector<Posted> voices = fx.router.Of(431), reports = fx.router.Of(504);
        ASSERT_EQ(voices.size(), 1u) << s.what;
        EXPECT_EQ(voices[0].params[1], std::to_string(s.voice)) << s.what;
        ASSERT_EQ(reports.size(), 1u) << s.what;
        EXPECT_EQ(reports[0].params[3], std::to_string(s.report)) << s.what;
        EXPECT_EQ(team->FindContact(900) != nullptr, s.killerContact) << s.what;
    }
    EXPECT_FLOAT_EQ(hit->suppression, 1.0f);
    // A kill and a destroyed vehicle are heard without a word.
    fx.router.seen.clear();
    fx.Advance(3.0f);
    teams->NotifyKill(0, 0, 0, 0, 900);
    teams->NotifyVehicleDestroyed(0, 0, 0, 0, 901);
    EXPECT_TRUE(fx.router.seen.empty());
}

} // namespace
