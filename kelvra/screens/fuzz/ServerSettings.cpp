// Feeds arbitrary bytes to the server set-up and the multiplayer after-action
// page as what the server sends: a settings record (mode, indices, times,
// counts, companies, the next-map mode), game types, missions and kit
// restrictions, the soldiers' teams and outcome, then messages 302, 307, 137
// and 138 with parameters from the bytes, and the arrow and list clicks.
// Both fill their headless trees; every index stays within its table.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzInput.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlGameInfo.h"
#include "screens/MPPCAfterAction.h"
#include "screens/MPPCServerSetup.h"
#include "ui/components/HvComponentFactory.h"
#include "ui/components/HvContainer.h"
#include "ui/widgets/HvPager.h"

namespace {

using Bytes = FuzzBytes;

// Replaces the page's questions to the game with plain members that the input fills. Settings
// hands out a pointer to the record inside this object, while GatherCatalog copies, so the page
// can gather again and get the same catalog.
class FuzzSetup : public MPPCServerSetup {
public:
    const OrlGameInfo* Settings() const override { return &settings; }
    bool IsServer() const override { return true; }
    // Stays 0, since nothing here changes it. The messages below are sent by 0 or 1, so they come
    // both from the server's player and from another.
    int32_t ServerPlayer() const override { return server; }
    uint32_t NowMs() const override { return now; }
    uint32_t StateWord() const override { return 0x03020000u; }
    bool HasStartFlag(uint32_t) const override { return false; }
    std::string JoinPassword() const override { return "p"; }
    void GatherCatalog(SetupCatalog& out) const override { out = data; }
    OrlGameInfo settings;
    SetupCatalog data;
    int32_t server = 0;
    uint32_t now = 0;
};

// The same arrangement for the after-action page. TabFireTeams and TeamScore ignore their
// argument, so every tab sees the same fire teams and every team the same score.
class FuzzAfter : public MPPCAfterAction {
public:
    const OrlGameInfo* Settings() const override { return &settings; }
    bool IsServer() const override { return true; }
    bool BackAllowed() const override { return true; }
    void GatherFacts(MPAfterActionFacts& out) const override { out = given; }
    std::vector<std::vector<int32_t>> TabFireTeams(int32_t) const override { return teams; }
    int32_t TeamScore(int32_t) const override { return score; }
    OrlGameInfo settings;
    MPAfterActionFacts given;
    std::vector<std::vector<int32_t>> teams;
    int32_t score = 0;
};

// The cast is unchecked, so the type number 1 has to keep standing for a container in FuzzNamed.
HvContainer* Box(const std::string& name) { return static_cast<HvContainer*>(FuzzNamed(1, name)); }

// Added to each of the four views in turn, so a text is found whichever view the page looks in.
const char* const kSetupNames[] = {
    "MODETEXT",          "GAMETYPETEXT",      "DIFFICULTYTEXT",     "RESPAWNTEXT",       "RESPAWNNUMBERTEXT",
    "RESPAWNNUMBERLEFT", "RESPAWNNUMBERRIGHT", "TIMETEXT",          "KITTEXT",           "IFFTEXT",
    "AIBACKUP",          "ARCADEMODE",        "THREATINDICATOR",    "RANDOMTEAMS",       "ALLOWAUTOTARGET",
    "HEARTBEATON",       "RANDOMINSERTIONS",  "ALLOWOBSERVERS",     "MAXPLAYERSTEXT",    "PRETEXT",
    "POSTTEXT",          "NEXTMAPTEXT",       "MAPREPSTEXT",        "TIMELIMITTEXT",     "KITRESTRICTIONTEXT",
    "MAPTEXT",           "DIFFICULTYLEFT",    "DIFFICULTYRIGHT",    "KITRESTRICTIONLEFT", "KITRESTRICTIONRIGHT"};
// Serves twice: MakeSetup adds a button for each name, and the click loop picks from the same
// table by its computed length, so a new name needs no other change. A few names also occur among
// the view texts above.
const char* const kClicks[] = {
    "MODELEFT",     "MODERIGHT",    "GAMETYPELEFT", "GAMETYPERIGHT", "DIFFICULTYRIGHT", "RESPAWNLEFT",
    "RESPAWNRIGHT", "RESPAWNNUMBERLEFT", "RESPAWNNUMBERRIGHT", "TIMELEFT", "TIMERIGHT", "KITRESTRICTIONLEFT",
    "KITRESTRICTIONRIGHT", "IFFLEFT", "IFFRIGHT", "MAXPLAYERSLEFT", "MAXPLAYERSRIGHT", "PRELEFT", "PRERIGHT",
    "POSTLEFT", "POSTRIGHT", "NEXTMAPLEFT", "NEXTMAPRIGHT", "MAPREPSLEFT", "MAPREPSRIGHT", "AIBACKUP"};

// Builds the tree by hand, without a layout file. It takes a byte of the input for the pager, so
// it must run before ReadSettings for the later bytes to keep their places. The caller releases
// the result.
FuzzSetup* MakeSetup(Bytes& in)
{
    auto* setup = new FuzzSetup();
    setup->name = HvWString("MULTI_SERVER_SETUP");
    HvContainer* info = Box("INFOBOX");
    for (const char* view : {"GAMEPLAY_VIEW", "MAP_VIEW", "SERVER_VIEW", "SUMMARY_VIEW"}) {
        HvContainer* v = Box(view);
        for (const char* n : kSetupNames) v->AddChild(FuzzNamed(3, n));
        if (std::string(view) == "GAMEPLAY_VIEW") {
            for (int i = 0; i < 4; ++i) v->AddChild(FuzzNamed(3, "SQUARE" + std::to_string(i)));
            for (int i = 0; i < 4; ++i) v->AddChild(FuzzNamed(28, "TEAMBTN" + std::to_string(i), uint32_t(i)));
        }
        if (std::string(view) == "SERVER_VIEW") {
            v->AddChild(FuzzNamed(6, "PWRD"));
            v->AddChild(FuzzNamed(6, "SNAMETEXT"));
        }
        if (std::string(view) == "MAP_VIEW") {
            HvContainer* box = Box("MISSIONBOX");
            auto* pager = static_cast<HvContainer*>(FuzzNamed(9, "MISSION_LIST"));
            // Gives 1 to 10 rows and never 0: a byte of 23 gives 4. Only eight row buttons follow,
            // so 9 and 10 ask for more rows than the tree has.
            if (auto* p = dynamic_cast<HvPager*>(pager)) p->rowsPerPage = 1 + in.U8() % 10;
            for (int r = 0; r < 8; ++r) pager->AddChild(FuzzNamed(27, "MISSION_" + std::to_string(r)));
            box->AddChild(pager);
            box->AddChild(FuzzNamed(3, "SCRIPT_TXT"));
            box->AddChild(FuzzNamed(3, "SCRIPT_TXT2"));
            v->AddChild(box);
        }
        info->AddChild(v);
    }
    setup->AddChild(info);
    for (const char* n : {"SUB", "SUB2", "OK", "CANCEL", "SAVE", "LOAD", "PDA_CENTER"}) setup->AddChild(FuzzNamed(3, n));
    for (int i = 0; i < 4; ++i) setup->AddChild(FuzzNamed(28, "INFOTAB" + std::to_string(i), uint32_t(i)));
    for (const char* n : kClicks) setup->AddChild(FuzzNamed(28, n));
    return setup;
}

// Takes nothing from the input, so the tree is the same at every run. The caller releases it.
FuzzAfter* MakeAfter()
{
    auto* page = new FuzzAfter();
    page->name = HvWString("MPAFTER_ACTION");
    HvContainer* status = Box("STATUS_BOX");
    status->AddChild(FuzzNamed(3, "WINSTATUS"));
    status->AddChild(FuzzNamed(3, "ELAPSEDTIME"));
    page->AddChild(status);
    for (int i = 1; i <= 4; ++i) page->AddChild(FuzzNamed(28, "TAB" + std::to_string(i), uint32_t(i)));
    HvContainer* soldiers = Box("SOLDIER_BOX");
    for (const char* column : MPPCAfterAction::kColumnNames) {
        // Drops the last character of each column name and puts the row number in its place, so a
        // name ending in 0 yields one text ending in 0, one in 1 and so on up to kRows - 1. A
        // column name must therefore not be empty.
        const std::string base(column, std::strlen(column) - 1);
        for (int r = 0; r < MPPCAfterAction::kRows; ++r) soldiers->AddChild(FuzzNamed(3, base + std::to_string(r)));
    }
    for (int i = 0; i < MPPCAfterAction::kTotals; ++i) soldiers->AddChild(FuzzNamed(3, "TOTALS" + std::to_string(i)));
    soldiers->AddChild(FuzzNamed(3, "STATUS"));
    page->AddChild(soldiers);
    for (const char* n : {"CONTINUE", "SAVE", "BACK", "HITBY"}) page->AddChild(FuzzNamed(28, n));
    return page;
}

// The order of the reads is the input's format: moving, adding or removing one shifts what every
// later byte means, for saved inputs too. Values are stored without range checks, as the pages
// must cope with any. Both pages use it.
void ReadSettings(Bytes& in, OrlGameInfo& s)
{
    s.lobbyConfig = uint32_t(in.I32());
    // The cast keeps the low 16 bits, so -1 becomes 65535, far beyond the few game types and
    // missions made below.
    s.gameTypeIndex = uint16_t(in.I32());
    s.missionIndex = uint16_t(in.I32());
    for (uint32_t& c : s.platoonCompanies) c = uint32_t(in.I32());
    for (uint32_t& m : s.mapScriptMods) m = uint32_t(in.I32());
    s.autoStart = in.U8();
    s.setupTime = in.F32();
    s.remainingSetupTime = in.F32();
    s.afterActionTime = in.F32();
    s.gameTimeLimit = in.F32();
    s.mMaxPlayers = uint32_t(in.I32());
    s.respawnType = uint32_t(in.I32());
    s.respawnCount = uint32_t(in.I32());
    s.difficulty = uint32_t(in.I32());
    s.iff = in.I32();
    s.aiBackup = in.U8();
    s.randomTeams = in.U8();
    // Cut to one bit, whereas autoStart, aiBackup and randomTeams take the whole byte and may hold
    // values other than 0 and 1.
    s.mPlayerPasswordRequired = in.U8() & 1;
    // Passing c_str() ends the name at its first zero byte, so the stored text may be shorter than
    // what was read.
    s.kitRestrictionFile = HvString(in.Text().c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in{data, size};
    DetachedSetupScript script;
    FuzzSetup* setup = MakeSetup(in);
    // A borrowed pointer to a local, set before the page is activated; the page is released before
    // this function returns.
    setup->script = &script;
    ReadSettings(in, setup->settings);
    // Makes 0 to 4 game types, the count being read once. gameTypeIndex was read independently, so
    // it may point past the end or into an empty list.
    for (int i = in.U8() % 5; i > 0; --i) {
        SetupGameType t;
        t.name = HvWString(in.Text().c_str());
        t.lobbyConfig = in.I32();
        const uint8_t f = in.U8();
        // One byte holds five independent flags: 0x13 sets points, bases and ownContent.
        t.points = f & 1, t.bases = f & 2, t.centralArea = f & 4, t.recon = f & 8, t.ownContent = f & 16;
        setup->data.gameTypes.push_back(t);
    }
    // Up to 19 missions, more than the eight row buttons, so the list can run past one page. The
    // flags are independent, and a mission may support no mode at all.
    for (int i = in.U8() % 20; i > 0; --i) {
        SetupMission m;
        m.fileName = in.Text();
        m.missionName = HvWString(in.Text().c_str());
        m.mapName = HvWString(in.Text().c_str());
        const uint8_t f = in.U8();
        m.gameTypes = f & 1, m.coop = f & 2, m.solo = f & 4, m.team = f & 8;
        m.points = f & 16, m.bases = f & 32, m.centralArea = f & 64, m.recon = f & 128;
        setup->data.missions.push_back(m);
    }
    for (int i = in.U8() % 4; i > 0; --i) setup->data.kitRestrictions.push_back(in.Text());
    // The catalog and settings must be complete by now. The clock still reads 0 during activation
    // and jumps to a value from the input before Render, so the page meets sudden changes of time.
    setup->Activate();
    setup->SetVisible(true);
    setup->now = uint32_t(in.I32());
    setup->Render();
    // Up to 15 clicks, repeats allowed. The table has 26 names, so a byte of 30 picks index 4,
    // "DIFFICULTYRIGHT".
    for (int i = in.U8() % 16; i > 0; --i)
        setup->SendClick(setup->FindComponent(kClicks[in.U8() % (sizeof kClicks / sizeof *kClicks)]));
    // Each message has one to three parameters. When the bool is left out, the int moves up to
    // second place, so the handlers meet missing and wrongly typed parameters. Both handlers get
    // both ids.
    for (uint16_t id : {uint16_t(302), uint16_t(307)}) {
        HvGameMessage* m = HvGameMessage::Create(id);
        // Bytes of 128 and more turn negative, 255 becoming -1, so player numbers below zero are
        // covered.
        m->AddParam(HvChar::Create(int8_t(in.U8())));
        if (in.U8() & 1) m->AddParam(HvBool::Create(in.U8() & 1));
        if (in.U8() & 1) m->AddParam(HvInt::Create(in.I32()));
        m->SetSender(in.U8() % 2);
        setup->HandleTakeServerAccess(m);
        setup->HandleKickPlayer(m);
        m->Release();
    }
    setup->SendAllRequests();
    setup->ShowAssignedSettings();
    setup->Release();

    FuzzAfter* page = MakeAfter();
    ReadSettings(in, page->settings);
    // Refers to the page's own facts, which GatherFacts copies out, so they are filled before
    // Activate.
    MPAfterActionFacts& f = page->given;
    f.gameType = in.I32();
    f.elapsed = in.F32();
    f.result = in.I32();
    f.winner = in.I32();
    f.localInWinner = in.U8() & 1;
    f.observer = in.U8() & 1;
    // 0 to 39 teams, with a winner and first members that need not match any of them.
    for (int i = in.U8() % 40; i > 0; --i) {
        MPAfterActionTeam t;
        t.name = HvString(in.Text().c_str());
        t.score = in.I32();
        t.result = in.I32();
        t.hasFireTeam = in.U8() & 1;
        t.firstMember = in.I32();
        f.teams.push_back(t);
    }
    // 0 to 3 fire teams of 0 to 7 members, drawn apart from the teams above, so the two tables may
    // disagree in length and content.
    for (int i = in.U8() % 4; i > 0; --i) {
        std::vector<int32_t> team;
        for (int j = in.U8() % 8; j > 0; --j) team.push_back(in.I32());
        page->teams.push_back(team);
    }
    page->score = in.I32();
    page->Activate();
    // Set after Activate, so activation cannot replace it, and before the page is shown. It may
    // lie far outside the tabs 1 to 4.
    page->currentTab = in.I32();
    page->SetVisible(true);
    for (uint16_t id : {uint16_t(137), uint16_t(138)}) {
        HvGameMessage* m = HvGameMessage::Create(id);
        // The two reads stand in separate statements, which fixes the order in which they take
        // their bytes; as arguments of one call their order would be left open.
        m->AddParam(HvChar::Create(int8_t(in.U8())));
        m->AddParam(HvChar::Create(int8_t(in.U8())));
        page->OnMessage(m);
        m->Release();
    }
    // The time step comes straight from the input and need not be small or positive.
    page->RunTimer(in.F32());
    page->Release();
    return 0;
}
