// Data synchronisation: what the server sends a joined client, and what the
// client files of it, through a stand-in transport that rebuilds bulk data as
// the network does (a message of the inner id holding fresh records read from
// the senders' stream form, sender 0, routed).
#include "data/OrlDataMgr.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "DataGameFolder.h"
#include "data/ActorFile.h"
#include "data/GunFile.h"
#include "framework/IOrlSoundMgr.h"
#include "data/IOrlUIMgr.h"
#include "data/ShooterData.h"
#include "foundation/HvWString.h"
#include "framework/HvClassUtils.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvNetworkMgr.h"
#include "framework/HvTypedValue.h"
#include "framework/IHvUserConnection.h"

namespace {

// Game rules that note what the data manager tells them. gameTypeFile starts as "unset" so that a
// call with an empty name can be told from no call at all.
class Rules : public HvGameRulesMgr {
public:
    uint16_t GetTypeId() const override { return 25; }
    void SetGameTypeFile(const HvString& name) override { gameTypeFile = name.CStr(); }
    void ClearMissionObjectives() override { ++objectivesCleared; }
    std::string gameTypeFile = "unset";
    int objectivesCleared = 0;
};

// The sound and UI managers as the data manager sees them: each call noted.
class Listeners : public OrlSilentSoundMgr, public IOrlUIMgr {
public:
    // Both interfaces are published for this object's lifetime only. The destructor withdraws
    // them, or the published pointers would outlast the listener.
    Listeners()
    {
        IOrlSoundMgr::Publish(this);
        IOrlUIMgr::Publish(this);
    }
    ~Listeners()
    {
        IOrlSoundMgr::Publish(nullptr);
        IOrlUIMgr::Publish(nullptr);
    }
    // The argument becomes part of the noted text, so a test can check order and arguments with
    // one vector.
    void StopMusic(bool fade) override { calls.push_back(fade ? "StopMusic(true)" : "StopMusic(false)"); }
    void Startup(bool full) override { calls.push_back(full ? "Startup(true)" : "Startup(false)"); }
    void ResizeWaveCache() override { calls.push_back("ResizeWaveCache"); }
    void PlayMenuMusic() override { calls.push_back("PlayMenuMusic"); }
    void ReloadKeyTexts() override { calls.push_back("ReloadKeyTexts"); }
    void ReloadUIData() override { calls.push_back("ReloadUIData"); }
    std::vector<std::string> calls;
};

// A connection that is only there: the network manager has started one.
class Started : public IHvUserConnection {
public:
    void Start() override {}
    void Update() override {}
    void Shutdown() override {}
    bool IsStopping() const override { return false; }
    void SetTransport(uint32_t) override {}
    // Gives the same answer whatever player is asked for: connected, with nothing starting or
    // ending.
    bool IsConnected(int32_t) const override { return true; }
    bool IsConnecting(int32_t) const override { return false; }
    bool IsDisconnecting(int32_t) const override { return false; }
    float GetStateTime(int32_t) const override { return 0; }
    int16_t GetState(int32_t) const override { return 5; }
    void SetState(int32_t, int16_t, HvObject*) override {}
    void Disconnect(int32_t, int16_t) override {}
    void SendCarrier(HvObject*, uint64_t, bool) override {}
    void Flush() override {}
};

// Keeps what the router sends to other players.
class Net : public HvNetworkMgr {
public:
    uint16_t GetTypeId() const override { return 31; }
    void SendGameMessage(HvGameMessage* m, bool) override
    {
        // The poster releases its message right after Post, so the net needs a reference of its
        // own to keep it readable until Drop.
        m->AddRef();
        sent.push_back(m);
    }
    ~Net() override { Drop(); }
    // Gives back the reference taken for each message, then forgets the pointers. Tests also call
    // it between steps, so that the next check sees new messages only.
    void Drop()
    {
        for (HvGameMessage* m : sent) m->Release();
        sent.clear();
    }
    std::vector<HvGameMessage*> sent;
};

// The token identifies the gun in checks and also sets the size of its record: the chunk test
// passes 60 letters. The one SelectiveOption gives the gun a fire mode, without which the client
// would refuse it.
std::string Gun(const std::string& token)
{
    return "<GunFile><NameToken>" + token + "</NameToken><Selective><SelectiveOption RateOfFire=\"1\"/></Selective></GunFile>";
}

// One data manager that plays both ends of a transfer. A test lets it send as the server, collects
// the messages through Arrived, switches it with BeClient and feeds them back through Deliver. The
// game files must be in the folder before this is built, because the constructor loads them.
struct Peers {
    explicit Peers(DataGameFolder& g) : data(g.Start())
    {
        HvClassUtils* classes = HvClassUtils::GetInstance();
        data.CreatePools();
        (void)classes;
        EXPECT_EQ(data.Initialize(), 0) << DataGameFolder::LogText();
        data.PostInitialize();
        rules = new Rules;
        // No local player is set, which leaves this peer the server, with player 1 as the only
        // other player.
        rules->ResetPlayers();
        rules->AddToMask(1, 1, HvGameRulesMgr::kRelationOthers);
        rules->AddToMask(1, 1, HvGameRulesMgr::kRelationMembers);
        HvGameRulesMgr::Publish(rules);
        net = new Net;
        HvNetworkMgr::Publish(net);
    }
    // The kept messages go first. Then each manager is withdrawn before its reference is released,
    // so no published pointer is left on a freed object.
    ~Peers()
    {
        net->Drop();
        HvNetworkMgr::Publish(nullptr);
        net->Release();
        HvGameRulesMgr::Publish(nullptr);
        rules->Release();
    }
    void BeServer()
    {
        rules->ResetPlayers();
        rules->AddToMask(1, 1, HvGameRulesMgr::kRelationOthers);
        rules->AddToMask(1, 1, HvGameRulesMgr::kRelationMembers);
    }
    void BeClient()
    {
        // The peer becomes player 1 and player 0 is the other side; 0 is also the sender that
        // arriving messages carry.
        rules->ResetPlayers();
        rules->SetLocalPlayer(1);
        rules->AddToMask(0, 0, 1);
    }
    // The server's answer to a joined player 1.
    void Request()
    {
        // 101 sets off the server's answer and carries the joined player's number as a char. The
        // work is done inside Post, so net->sent can be read as soon as Request returns.
        HvGameMessage* m = HvGameMessage::Create(101);
        m->AddParam(HvChar::Create(int8_t{1}));
        HvGameMessageMgr::Existing()->Post(m, false);
        m->Release();
    }
    // What the client would receive: bulk data rebuilt with fresh records.
    std::vector<HvGameMessage*> Arrived()
    {
        // The caller owns the messages collected here and passes them to Deliver, which releases
        // them. net->sent is empty afterwards.
        std::vector<HvGameMessage*> out;
        for (HvGameMessage* m : net->sent) {
            HvGameMessage* r = nullptr;
            // 362 wraps bulk data: parameter 0 is the inner message id, parameter 1 the type id of
            // the records, and the records start at 2. A 362 with 360 inside becomes a plain 360
            // whose parameters are the guns alone.
            if (m->GetId() == 362) {
                r = HvGameMessage::Create(m->GetParam(0)->AsUShort());
                for (int32_t i = 2; i < m->GetParamCount(); ++i) {
                    // Each record goes through its own Write and Read, so whatever the stream form
                    // leaves out is missing on the client as well.
                    std::stringstream s;
                    m->GetParam(i)->Write(s);
                    HvObject* copy = HvClassUtils::Existing()->Create(m->GetParam(1)->AsUShort());
                    copy->Read(s);
                    r->AddParam(copy);
                }
            } else {
                r = HvGameMessage::Create(m->GetId());
                r->AppendParams(*m);
            }
            // These marks set a network message apart from a local one. A 361 without them starts
            // no transfer, as a later test shows.
            r->SetSender(0);
            r->SetRouted(true);
            out.push_back(r);
        }
        net->Drop();
        return out;
    }
    static void Deliver(std::vector<HvGameMessage*>& arrived)
    {
        // Messages are handled in list order, so a 361 at the front takes effect before the
        // records behind it. The reference ends here; a test that needs a message afterwards must
        // add its own beforehand.
        for (HvGameMessage* m : arrived) {
            HvGameMessageMgr::Existing()->Dispatch(m, false);
            m->Release();
        }
        arrived.clear();
    }
    // Makes a message as if it had come from the server. It serves for single steps and for
    // content that the manager's own send methods are not used to produce, such as records of the
    // wrong type.
    static HvGameMessage* Arrival(uint16_t id, std::initializer_list<HvObject*> params)
    {
        HvGameMessage* m = HvGameMessage::Create(id);
        for (HvObject* p : params) m->AddParam(p);
        m->SetRouted(true);
        m->SetSender(0);
        return m;
    }
    static void DeliverOne(HvGameMessage* m)
    {
        std::vector<HvGameMessage*> one{m};
        Deliver(one);
    }

    // Refers to the manager that the DataGameFolder started, so the folder must be declared before
    // the Peers and outlive it.
    OrlDataMgr& data;
    Rules* rules = nullptr;
    Net* net = nullptr;
};

// Writes two guns, a projectile, a multiplayer actor, a game type, two missions and a combat
// model. Of the missions only m02.mis has a note and a table number in its Editor section, which
// the selection test uses to see how far the file was read.
void WriteGame(DataGameFolder& g)
{
    g.Write("data/equip/Alpha.gun", Gun("alpha"));
    g.Write("data/equip/bravo.gun", Gun("bravo"));
    g.Write("data/equip/frag.prj", "<ProjectileFile><Type>1</Type></ProjectileFile>");
    g.Write("data/actor/MP Actor Files/Platoon 2/mp_plt2_medic.atr",
            "<ActorFile><ActorName>Medic</ActorName></ActorFile>");
    g.Write("data/mission/hunt.gtf", "<GameTypeFile><Name>Hunt</Name></GameTypeFile>");
    g.Write("data/mission/m01.mis", "<MissionFile><VersionNumber>2.0</VersionNumber><Engine/></MissionFile>");
    g.Write("data/mission/m02.mis",
            "<MissionFile><VersionNumber>2.0</VersionNumber><Shell><MapName>Yard</MapName></Shell><Engine/><Editor>"
            "<NoteList><Note VaskId=\"9\" Text=\"north door\" Pos=\"1;0;2;\"/></NoteList>"
            "<Table>4</Table></Editor></MissionFile>");
    g.Write("data/equip/CmbtModl.xml", "<CombatModelFile><BallisticHeadFactor>3</BallisticHeadFactor></CombatModelFile>");
}

} // namespace

TEST(OrlDataMgrSynch, TheClientTakesTheServersChangedRecords)
{
    DataGameFolder g;
    WriteGame(g);
    Peers peers(g);
    OrlDataMgr& d = peers.data;
    ASSERT_EQ(d.GetGunCount(), 2);
    ASSERT_TRUE(d.ReloadMultiplayerActors());
    // Counted after the multiplayer actors are in, since the client must end up with the same
    // number.
    const int32_t actorCount = d.GetActorCount();

    peers.Request();
    std::vector<uint16_t> ids;
    for (HvGameMessage* m : peers.net->sent) {
        // A wrapped message is listed under its inner id, so the expected order reads the same
        // however a kind is sent.
        ids.push_back(m->GetId() == 362 ? m->GetParam(0)->AsUShort() : m->GetId());
        // Bit 1 alone is set: the answer goes to player 1 and to nobody else.
        EXPECT_EQ(m->GetRecipients(), uint64_t{1} << 1) << m->GetId();
    }
    // 361 opens the transfer and 363 closes it, and the rest has to lie between them because
    // records outside an open transfer are ignored. 360 carries the guns and 370 the current
    // mission.
    const std::vector<uint16_t> want = {361, 360, 365, 366, 368, 373, 374, 370, 382, 363};
    EXPECT_EQ(ids, want);
    std::vector<HvGameMessage*> arrived = peers.Arrived();

    // The client had its own, changed, tables.
    peers.BeClient();
    // Sender and receiver share these tables, so the client's values are spoiled by hand. The
    // later checks for "alpha" and 3 then pass only if the records that arrived replaced them.
    // Arrived has already copied the records by now, so the change does not reach the messages.
    d.GetGun(HvString("Alpha.gun"))->nameToken = "the client's own";
    d.GetCombatModel()->ballisticHeadFactor = 9.0f;
    Peers::Deliver(arrived);

    EXPECT_FALSE(d.IsAcceptingSynchData());
    EXPECT_TRUE(d.WasSynchDataReceived());
    ASSERT_EQ(d.GetGunCount(), 2);
    EXPECT_EQ(d.GetGun(HvString("Alpha.gun"))->nameToken, "alpha");
    EXPECT_EQ(d.GetGun(HvString("bravo.gun"))->nameToken, "bravo");
    EXPECT_EQ(d.GetProjectileCount(), 1);
    EXPECT_EQ(d.GetGameTypeCount(), 1);
    EXPECT_EQ(d.GetMissionCount(), 2);
    EXPECT_EQ(d.GetActorCount(), actorCount);
    EXPECT_FLOAT_EQ(d.GetCombatModel()->ballisticHeadFactor, 3.0f);
    EXPECT_TRUE(d.GetCombatModel()->loaded);
    // The platoon actor lands in platoon 2 again.
    ASSERT_EQ(d.GetPlatoonActorCount(2), 1);
    // The platoon list holds actor indices, so the name is found by way of the actor table; this
    // also shows that the index fits the rebuilt table.
    EXPECT_EQ(d.GetActor((*d.GetPlatoonActors(2))[0])->name, "mp_plt2_medic.atr");
    EXPECT_EQ(d.GetPlatoonActorCount(1), 0);

    // After the end, data is ignored; a second begin starts from empty tables.
    Peers::DeliverOne(Peers::Arrival(360, {}));
    auto* late = static_cast<GunFile*>(GunFile::Create());
    late->name.SetPath(HvString("late.gun"));
    // With one fire mode and a plain name the gun would be taken in an open transfer, so only the
    // closed transfer keeps it out.
    late->fireModes.SetSize(1);
    Peers::DeliverOne(Peers::Arrival(360, {late}));
    EXPECT_EQ(d.GetGunCount(), 2);
    Peers::DeliverOne(Peers::Arrival(361, {}));
    EXPECT_EQ(d.GetGunCount(), 0);
    EXPECT_TRUE(d.IsAcceptingSynchData());
}

TEST(OrlDataMgrSynch, RefusedRequestsAndRecords)
{
    DataGameFolder g;
    WriteGame(g);
    Peers peers(g);
    OrlDataMgr& d = peers.data;

    // A request on a client: logged, nothing sent.
    peers.BeClient();
    // Cleared so that the search below cannot find an earlier message.
    DataGameFolder::LogText().clear();
    peers.Request();
    EXPECT_TRUE(peers.net->sent.empty());
    EXPECT_NE(DataGameFolder::LogText().find("OrlDataMgr::HandleSynchData - Possible cheat detected"), std::string::npos);

    // A begin posted on this peer, not from the network: no transfer.
    HvGameMessage* local = HvGameMessage::Create(361);
    // Posted without the routed mark or a sender, unlike what Arrival makes, so it counts as this
    // peer's own.
    HvGameMessageMgr::Existing()->Post(local, false);
    local->Release();
    EXPECT_FALSE(d.IsAcceptingSynchData());
    EXPECT_EQ(d.GetGunCount(), 2);

    // While a mission holds the records nothing is freed.
    d.BeginMissionUse();
    Peers::DeliverOne(Peers::Arrival(361, {}));
    EXPECT_FALSE(d.IsAcceptingSynchData());
    // Opening a transfer empties the tables, so the count of 2 shows that the refusal came before
    // any record was freed.
    EXPECT_EQ(d.GetGunCount(), 2);
    d.EndMissionUse();

    // The same message as before; with the mission use ended it now opens the transfer.
    Peers::DeliverOne(Peers::Arrival(361, {}));
    ASSERT_TRUE(d.IsAcceptingSynchData());
    // Makes a bare gun with the given name and number of fire modes, the two things that decide
    // here whether a gun is kept.
    auto gun = [](const char* name, int32_t modes) {
        auto* r = static_cast<GunFile*>(GunFile::Create());
        r->name.SetPath(HvString(name));
        r->fireModes.SetSize(modes);
        return r;
    };
    auto* actor = static_cast<ActorFile*>(ActorFile::Create());
    actor->name.SetPath(HvString("soldier.atr"));
    // Kept: the one whole gun. Refused: a gun without fire modes, names that
    // are paths or empty, and an actor in the guns' message.
    Peers::DeliverOne(Peers::Arrival(
        360, {gun("ok.gun", 1), gun("nomodes.gun", 0), gun("..\\..\\x.gun", 1), gun("a/b.gun", 1), gun("", 1),
              gun("..", 1), actor, HvInt::Create(3)}));
    ASSERT_EQ(d.GetGunCount(), 1);
    EXPECT_NE(d.GetGun(HvString("ok.gun")), nullptr);
    // The actor has a plain name, but the guns' message takes guns only and does not pass other
    // records on to their own tables.
    EXPECT_EQ(d.GetActorCount(), 0);
    // Character file names are plain names too.
    Peers::DeliverOne(Peers::Arrival(372, {HvStr::Create("rifleman.chr"), HvStr::Create("..\\secret.chr"),
                                           HvInt::Create(4)}));
    // Parameters are judged one by one: the path and the number behind rifleman.chr are passed
    // over and do not cost it its place.
    ASSERT_EQ(d.GetCharacterFileCount(), 1);
    EXPECT_EQ(*d.GetCharacterFileName(0), "rifleman.chr");
    // A mod the client lacks: kept in the list, and the end posts 81.
    Peers::DeliverOne(Peers::Arrival(375, {HvStr::Create("\\mods\\absent"), HvInt::Create(1), HvStr::Create("Absent"),
                                           HvStr::Create("Someone"), HvStr::Create("absent.example")}));
    ASSERT_EQ(d.GetMissingModCount(), 1);
    EXPECT_EQ(d.GetMissingModEntry(0), "Absent");
    EXPECT_EQ(d.GetMissingModAuthor(0), "Someone");
    EXPECT_EQ(d.GetMissingModSupport(0), "absent.example");
    // Index 1 lies past the only entry and gives an empty text, not a failure.
    EXPECT_EQ(d.GetMissingModSupport(1).Length(), 0u);
}

TEST(OrlDataMgrSynch, GunsTravelInChunksWithinTheBudget)
{
    DataGameFolder g;
    WriteGame(g);
    // 40 more guns beside the two of WriteGame, each with a 60-letter token, so that the records
    // need more than two messages.
    for (int32_t i = 0; i < 40; ++i) g.Write("data/equip/g" + std::to_string(i) + ".gun", Gun(std::string(60, 'x')));
    Peers peers(g);
    OrlDataMgr& d = peers.data;
    ASSERT_EQ(d.GetGunCount(), 42);
    d.SendGuns(1);
    int32_t records = 0;
    ASSERT_GT(peers.net->sent.size(), 2u);
    for (size_t k = 0; k < peers.net->sent.size(); ++k) {
        HvGameMessage* m = peers.net->sent[k];
        ASSERT_EQ(m->GetId(), 362);
        EXPECT_EQ(m->GetParam(0)->AsUShort(), 360);
        EXPECT_EQ(m->GetParam(1)->AsUShort(), GunFile::kTypeId);
        // Adds up the record bytes only; the inner id and the type id in the first two parameters
        // are not counted against the budget.
        uint32_t size = 0;
        for (int32_t i = 2; i < m->GetParamCount(); ++i)
            size += static_cast<const GunFile*>(m->GetParam(i))->GetStreamSize();
        EXPECT_LE(size, OrlDataMgr::kSynchMessageBudget);
        // Full: the next message's first record would not have fitted.
        if (k + 1 < peers.net->sent.size()) {
            // A message may close only when the next gun would push it over the budget. Without
            // this check, sending one gun per message would pass as well.
            EXPECT_GT(size + static_cast<const GunFile*>(peers.net->sent[k + 1]->GetParam(2))->GetStreamSize(),
                      OrlDataMgr::kSynchMessageBudget);
        }
        // Two parameters are the header, so a message with ten of them holds eight guns. The sum
        // has to reach all 42.
        records += m->GetParamCount() - 2;
    }
    EXPECT_EQ(records, 42);
}

TEST(OrlDataMgrSynch, TheEndOfATransferReloadsTextsAndSoundsInTheirOrder)
{
    DataGameFolder g;
    WriteGame(g);
    Peers peers(g);
    // Made after Peers, so calls during start-up are not noted, and destroyed before it.
    Listeners listeners;
    peers.Request();
    std::vector<HvGameMessage*> arrived = peers.Arrived();
    peers.BeClient();
    Peers::Deliver(arrived);
    const std::vector<std::string> want = {"ReloadKeyTexts", "StopMusic(false)", "Startup(true)",
                                           "ResizeWaveCache", "PlayMenuMusic"};
    // The whole list is compared, so a swapped pair or an extra call such as ReloadUIData fails
    // the test too.
    EXPECT_EQ(listeners.calls, want);

    // With a mod missing the player's own mods come back and nothing reloads.
    listeners.calls.clear();
    Peers::DeliverOne(Peers::Arrival(361, {}));
    Peers::DeliverOne(Peers::Arrival(375, {HvStr::Create("\\mods\\absent"), HvInt::Create(1), HvStr::Create("Absent"),
                                           HvStr::Create(""), HvStr::Create("")}));
    // The same end message as in the first transfer; the missing mod noted by the 375 before it is
    // what keeps the reloads from running.
    Peers::DeliverOne(Peers::Arrival(363, {}));
    EXPECT_TRUE(listeners.calls.empty());
}

TEST(OrlDataMgrSynch, ANewCurrentMissionEmptiesTheObjectivesTheRulesBuilt)
{
    DataGameFolder g;
    WriteGame(g);
    Peers peers(g);
    // Only the name is set and no file is read, since the name is what the checks below follow.
    peers.data.GetCurrentMission()->name = HvFileName(HvString("mission\\m01.mis"));
    peers.data.SendCurrentMission(1);
    std::vector<HvGameMessage*> arrived = peers.Arrived();
    ASSERT_EQ(arrived.size(), 1u);
    peers.BeClient();
    Peers::Deliver(arrived);
    EXPECT_EQ(peers.rules->objectivesCleared, 1);
    EXPECT_EQ(peers.data.GetCurrentMission()->name, "mission\\m01.mis");
    // A refused record changes nothing, so nothing is stale.
    auto* outside = static_cast<MissionFile*>(MissionFile::Create());
    outside->name = HvFileName(HvString("..\\m01.mis"));
    // First a number where the mission belongs, then a mission whose name climbs out of its
    // folder. The counter staying at 1 shows that neither reached the rules.
    Peers::DeliverOne(Peers::Arrival(370, {HvInt::Create(1)}));
    Peers::DeliverOne(Peers::Arrival(370, {outside}));
    EXPECT_EQ(peers.rules->objectivesCleared, 1);
    EXPECT_EQ(peers.data.GetCurrentMission()->name, "mission\\m01.mis");
    // The server's before it chose one has no name: taken.
    Peers::DeliverOne(Peers::Arrival(370, {MissionFile::Create()}));
    EXPECT_EQ(peers.rules->objectivesCleared, 2);
    EXPECT_EQ(peers.data.GetCurrentMission()->name.Length(), 0u);
}

TEST(OrlDataMgrSynch, SelectingAMissionReadsItsSetupAndTellsEveryPeer)
{
    DataGameFolder g;
    WriteGame(g);
    Peers peers(g);
    OrlDataMgr& d = peers.data;
    // Posts a 383 as this peer itself: the mission name, a flag, and the game type only if one is
    // given. With a null type the message has just two parameters.
    auto select = [](const char* mission, bool withType, const char* type) {
        HvGameMessage* m = HvGameMessage::Create(383);
        m->AddParam(HvStr::Create(mission));
        m->AddParam(HvBool::Create(withType));
        if (type) m->AddParam(HvStr::Create(type));
        HvGameMessageMgr::Existing()->Post(m, false);
        m->Release();
    };
    auto sentIds = [&] {
        std::vector<uint16_t> ids;
        for (HvGameMessage* m : peers.net->sent) ids.push_back(m->GetId() == 362 ? m->GetParam(0)->AsUShort() : m->GetId());
        return ids;
    };

    select("mission\\m02.mis", false, nullptr);
    EXPECT_EQ(d.GetCurrentMission()->name, "mission\\m02.mis");
    // The note and the table number stand in the Editor section, so finding them means that the
    // read went beyond Engine.
    ASSERT_EQ(d.GetCurrentMission()->GetSetup().notes.Count(), 1) << DataGameFolder::LogText();
    EXPECT_EQ(d.GetCurrentMission()->GetSetup().notes[0].text, "north door");
    EXPECT_EQ(d.GetCurrentMission()->GetScriptBlock().table, 4);
    // Empty and not "unset": the rules were told that no game type is chosen.
    EXPECT_EQ(peers.rules->gameTypeFile, "");
    EXPECT_EQ(d.GetCurrentGameTypeIndex(), OrlDataMgr::kNoIndex);
    // The mission to every other peer, then the change to every member.
    EXPECT_EQ(sentIds(), (std::vector<uint16_t>{370, 382}));
    // Bit 0 is player 0, the server itself, which must not be among the recipients of its own
    // message.
    for (HvGameMessage* m : peers.net->sent) EXPECT_EQ(m->GetRecipients() & 1, 0u) << m->GetId();
    peers.net->Drop();

    // With a game type: it is chosen and the mission's own forces go.
    select("mission\\m02.mis", true, "hunt.gtf");
    EXPECT_EQ(peers.rules->gameTypeFile, "hunt.gtf");
    EXPECT_EQ(d.GetCurrentGameTypeIndex(), d.FindGameTypeIndex(HvString("hunt.gtf")));
    EXPECT_NE(d.GetCurrentGameType(), nullptr);
    // The same mission had one note when it was selected without a game type, so choosing the type
    // is what emptied the setup.
    EXPECT_EQ(d.GetCurrentMission()->GetSetup().notes.Count(), 0);
    peers.net->Drop();

    // A name outside the data folders is refused; nothing is read or sent.
    DataGameFolder::LogText().clear();
    // Covers climbing from the start, climbing from inside a folder, both kinds of leading slash,
    // a drive letter and an empty name. After each of them m02.mis must still be current.
    for (const char* bad : {"..\\..\\secret.mis", "mission\\..\\..\\x.mis", "\\abs.mis", "/abs.mis", "c:x.mis", ""}) {
        select(bad, false, nullptr);
        EXPECT_EQ(d.GetCurrentMission()->name, "mission\\m02.mis") << bad;
    }
    EXPECT_TRUE(peers.net->sent.empty());
    EXPECT_NE(DataGameFolder::LogText().find("OrlDataMgr::SelectMission: refused mission name"), std::string::npos);

    // While a mission holds the records a selection from the network is
    // refused; this peer's own (a saved game loading) goes on.
    d.BeginMissionUse();
    // Arrival marks the message as routed, and that alone sets it apart from the post by select
    // further down, which names the same mission and succeeds.
    HvGameMessage* routed = Peers::Arrival(383, {HvStr::Create("mission\\m01.mis"), HvBool::Create(false)});
    Peers::DeliverOne(routed);
    EXPECT_EQ(d.GetCurrentMission()->name, "mission\\m02.mis");
    select("mission\\m01.mis", false, nullptr);
    EXPECT_EQ(d.GetCurrentMission()->name, "mission\\m01.mis");
    d.EndMissionUse();
    // Makes m02.mis current again; what these selections sent is then dropped, so the client check
    // starts from an empty list.
    select("mission\\m02.mis", false, nullptr);
    peers.net->Drop();

    // On a client the mission is read, but only the server tells the others.
    peers.BeClient();
    select("mission\\m02.mis", false, nullptr);
    EXPECT_EQ(d.GetCurrentMission()->GetSetup().notes.Count(), 1);
    EXPECT_TRUE(peers.net->sent.empty());
}

TEST(OrlDataMgrSynch, TheShooterTableTravelsWhole)
{
    DataGameFolder g;
    WriteGame(g);
    Peers peers(g);
    OrlDataMgr& d = peers.data;
    ShooterRecord a;
    a.gunfire.shots = 10;
    a.gunfire.hits = 4;
    a.explosives.kills = 2;
    a.name = HvWString(u"Red 1");
    ShooterRecord b;
    b.gunfire.friendlyKills = 1;
    b.name = HvWString(u"Blue 1");
    // 7 goes in before 3, so the order seen in the message must come from the ids and not from the
    // insertion.
    d.GetShooterTable().Insert(7, a);
    d.GetShooterTable().Insert(3, b);

    d.SendShooterTable();
    ASSERT_EQ(peers.net->sent.size(), 1u);
    HvGameMessage* sent = peers.net->sent[0];
    EXPECT_EQ(sent->GetId(), 369);
    // One type id, then four parameters for each shooter: the id, two ShooterData and the name.
    // Two shooters make 1 + 2 * 4 = 9, with the ids at 1 and 5.
    ASSERT_EQ(sent->GetParamCount(), 9);
    EXPECT_EQ(sent->GetParam(0)->AsUShort(), ShooterData::kTypeId);
    EXPECT_EQ(sent->GetParam(1)->AsInt(), 3); // id order
    EXPECT_EQ(sent->GetParam(5)->AsInt(), 7);
    EXPECT_EQ(sent->GetRecipients() & 1, 0u);
    std::vector<HvGameMessage*> arrived = peers.Arrived();

    // A client outside a transfer and without a started connection ignores it.
    peers.BeClient();
    d.GetShooterTable().Clear();
    // Arrived leaves one reference and Deliver releases one each time. The reference added here
    // and the one added before the second delivery carry the message through both, and the Release
    // at the end of the test gives up the last.
    HvGameMessage* again = arrived[0];
    again->AddRef();
    Peers::Deliver(arrived);
    EXPECT_EQ(d.GetShooterTable().Count(), 0);

    // With the connection started it is taken at any time.
    Started connection;
    peers.net->SetUserConnection(&connection);
    again->AddRef();
    Peers::DeliverOne(again);
    ASSERT_EQ(d.GetShooterTable().Count(), 2);
    const ShooterRecord* got = d.GetShooterTable().Get(7);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->gunfire.shots, 10);
    EXPECT_EQ(got->gunfire.hits, 4);
    EXPECT_EQ(got->explosives.kills, 2);
    EXPECT_EQ(got->name, HvWString(u"Red 1"));
    EXPECT_EQ(d.GetShooterTable().Get(3)->gunfire.friendlyKills, 1);

    // A table with one bad field is refused whole; the old one stays.
    Peers::DeliverOne(Peers::Arrival(369, {HvUShort::Create(172), HvInt::Create(1), new ShooterData, new ShooterData,
                                           HvUIStr::Create(HvWString(u"x")), HvInt::Create(2), new ShooterData,
                                           HvInt::Create(5), HvUIStr::Create(HvWString(u"y"))}));
    // Breaks off after the first ShooterData of its only shooter; the message after it has 99
    // where the type id belongs. The one before has a number in place of a second ShooterData.
    Peers::DeliverOne(Peers::Arrival(369, {HvUShort::Create(172), HvInt::Create(1), new ShooterData}));
    Peers::DeliverOne(Peers::Arrival(369, {HvUShort::Create(99)}));
    // Both shooters of the good message are still there, so no row of a bad table was added and
    // the old table was not cleared first.
    EXPECT_EQ(d.GetShooterTable().Count(), 2);
    // An empty table is a whole one.
    Peers::DeliverOne(Peers::Arrival(369, {HvUShort::Create(172)}));
    EXPECT_EQ(d.GetShooterTable().Count(), 0);
    // The connection lives on the stack and is destroyed before peers, so the network manager has
    // to let go of its address here.
    peers.net->SetUserConnection(nullptr);
    again->Release();
}

TEST(OrlDataMgrSynch, JoiningWaitsForTheServersDataAndHostingHasItsOwn)
{
    DataGameFolder g;
    WriteGame(g);
    Peers peers(g);
    OrlDataMgr& d = peers.data;
    // Builds the state message with the new state first and the old one second. The numbers go
    // into the upper 16 bits, so 3 is passed as 0x00030000.
    auto changed = [&](uint32_t now, uint32_t before) {
        HvGameMessage* m = HvGameMessage::Create(39);
        m->AddParam(HvULong::Create(now << 16));
        m->AddParam(HvULong::Create(before << 16));
        d.OnStateChanged(m);
        m->Release();
    };
    changed(2, 1);
    EXPECT_TRUE(d.WasSynchDataReceived());
    changed(3, 1);
    // State 3 takes the flag back, since this peer now depends on data still to come. State 2 sets
    // it again without any transfer.
    EXPECT_FALSE(d.WasSynchDataReceived());
    changed(2, 3);
    EXPECT_TRUE(d.WasSynchDataReceived());
}

TEST(OrlDataMgrSynch, ASynchronisationArrivingMidMissionFreesNothing)
{
    DataGameFolder g;
    WriteGame(g);
    Peers peers(g);
    OrlDataMgr& d = peers.data;
    peers.BeClient();
    // Takes the whole state words, because the top byte is what differs here: 0x01 for the menu,
    // 0x06 for the mission and 0x07 after it, each followed by the same 0x03.
    auto changed = [&](uint32_t now, uint32_t before) {
        HvGameMessage* m = HvGameMessage::Create(39);
        m->AddParam(HvULong::Create(now));
        m->AddParam(HvULong::Create(before));
        d.OnStateChanged(m);
        m->Release();
    };
    const uint32_t menu = 0x01030000u;
    const uint32_t mission = 0x06030000u;
    const uint32_t afterAction = 0x07030000u;
    changed(mission, menu);
    EXPECT_TRUE(d.IsInMissionUse());
    // A second change within the mission holds nothing more.
    changed(mission | 0x100u, mission);
    // Kept so that its address can be compared later; the count alone would not show whether the
    // record had been freed and replaced.
    GunFile* held = d.GetGun(0);
    ASSERT_NE(held, nullptr);
    Peers::DeliverOne(Peers::Arrival(361, {}));
    EXPECT_FALSE(d.IsAcceptingSynchData());
    EXPECT_EQ(d.GetGunCount(), 2);
    EXPECT_EQ(d.GetGun(0), held);
    EXPECT_NE(DataGameFolder::LogText().find("OrlDataMgr::BeginSynch: refused while a mission holds the records"),
              std::string::npos);

    // Leaving the mission lets the next synchronisation in.
    changed(afterAction, mission);
    // Two changes were reported with the mission as the new state and only one leads out of it.
    // Had the second added a hold of its own, the records would still be in use here.
    EXPECT_FALSE(d.IsInMissionUse());
    Peers::DeliverOne(Peers::Arrival(361, {}));
    EXPECT_TRUE(d.IsAcceptingSynchData());
    EXPECT_EQ(d.GetGunCount(), 0);
}
