// The multiplayer update on an injected clock: the launch countdown, its
// abort, the vote to kick; and the quick-save, quick-load and journal-time
// overrides.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>

#include "RulesTestEnv.h"
#include "core/PathMapper.h"
#include "data/CampaignStateFile.h"
#include "data/OrlDataMgr.h"
#include "framework/HvClock.h"
#include "framework/HvGameDirectories.h"

namespace {

struct Clocked : RulesEnv {
    Clocked()
    {
        clock = HvClock::GetInstance();
        clock->realTime = 100.0f;
    }
    ~Clocked() { delete clock; }
    // One frame at the clock's time, then the clock moves on.
    std::vector<Sent> Frame(float step)
    {
        state->UpdateMultiplayer();
        clock->realTime += step;
        return Take();
    }
    HvClock* clock;
};

std::vector<Sent> Only(const std::vector<Sent>& sent, std::initializer_list<uint16_t> ids)
{
    std::vector<Sent> out;
    for (const Sent& s : sent)
        for (uint16_t id : ids)
            if (s.id == id) out.push_back(s);
    return out;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

TEST(OrlStateMgrUpdate, CountdownFromSetupTimeToLaunch)
{
    Clocked e;
    e.AddUser(1, "Ann");
    e.Take();
    OrlGameInfo* info = e.Info();
    info->autoStart = 1;
    info->setupTime = 30.0f;
    info->remainingSetupTime = 6.0f;
    info->serverSemaphore = OrlGameSettings::kNoPlayer;
    // The setup time is over: the countdown is asked for.
    std::vector<Sent> sent = Only(e.Frame(0.25f), {319});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Sent{319, {"true"}, 0}));
    e.Deliver(0, 319, {B(true)});
    EXPECT_TRUE(e.state->IsCountdownActive());

    // 5, 4, 3, 2, 1 one second apart (the first at once), then the launch.
    std::vector<std::string> lines;
    int32_t launchFrame = -1;
    for (int32_t frame = 0; frame < 30 && launchFrame < 0; ++frame) {
        for (const Sent& s : Only(e.Frame(0.25f), {90, 297, 94, 319})) {
            if (s.id == 90) lines.push_back(s.params[2]);
            if (s.id == 297) launchFrame = frame;
        }
    }
    ASSERT_EQ(lines.size(), 6u);
    for (int32_t i = 0; i < 5; ++i) EXPECT_TRUE(EndsWith(lines[static_cast<size_t>(i)], std::to_string(5 - i) + "\"")) << lines[i];
    // Twenty quarter-second frames: five seconds after the first line.
    EXPECT_EQ(launchFrame, 20);
    EXPECT_TRUE(e.state->IsLaunching());
    EXPECT_FALSE(e.state->IsCountdownActive());
}

TEST(OrlStateMgrUpdate, ALaunchOfObserversOnlyIsAborted)
{
    Clocked e;
    OrlPlayerInfo* ann = e.AddUser(1, "Ann");
    ann->observer = 1;
    OrlGameInfo* info = e.Info();
    info->autoStart = 1;
    info->setupTime = 45.0f;
    info->remainingSetupTime = 1.0f;
    e.Frame(0.5f);
    e.Deliver(0, 319, {B(true)});
    std::vector<Sent> sent;
    for (int32_t frame = 0; frame < 16; ++frame)
        for (const Sent& s : Only(e.Frame(0.5f), {319, 263, 297, 94})) sent.push_back(s);
    // Reason 1: the setup timer restarts on every peer; no launch.
    const std::vector<Sent> want = {{319, {"false"}, 0}, {263, {"?9"}, 0}};
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], want[0]);
    EXPECT_EQ(sent[1].id, 263);
    for (const Sent& s : sent) EXPECT_NE(s.id, 297);
    EXPECT_FALSE(e.state->IsLaunching());
}

TEST(OrlStateMgrUpdate, KickVotes)
{
    struct Case {
        const char* what;
        int32_t votes[5];  // 0 kick, 1 keep, 2 none
        float evaluateAt;  // seconds after the vote began
        bool kicked;
        int32_t notices;   // lines at that evaluation
    };
    const Case cases[] = {
        {"three of five pass it at the first tally", {0, 0, 0, 1, 2}, 15.0f, true, 3},
        {"two and two stay open", {0, 0, 1, 1, 2}, 15.0f, false, 3},
        {"two and two end at 60 s", {0, 0, 1, 1, 2}, 60.0f, false, 1 + 2},
    };
    for (const Case& c : cases) {
        Clocked e;
        for (int8_t id = 1; id <= 5; ++id) {
            OrlPlayerInfo* r = e.AddUser(id, "P");
            r->eligible = 1;
            r->vote = c.votes[id - 1];
        }
        e.Frame(0.0f);
        e.Deliver(0, 310, {C(3)});
        std::vector<Sent> last;
        for (float t = 1.0f; t <= c.evaluateAt + 0.01f; t += 1.0f) {
            e.clock->realTime = 100.0f + t;
            last = Only(e.Frame(0.0f), {90, 307, 311});
        }
        int32_t notices = 0;
        bool kicked = false, ended = false;
        for (const Sent& s : last) {
            notices += s.id == 90;
            kicked = kicked || s.id == 307;
            ended = ended || s.id == 311;
        }
        EXPECT_EQ(kicked, c.kicked) << c.what;
        EXPECT_EQ(ended, c.kicked || c.evaluateAt >= 60.0f) << c.what;
        EXPECT_EQ(notices, c.notices) << c.what;
    }
}

TEST(OrlStateMgrUpdate, ACancelledKickVoteEndsWithTheExpiryLine)
{
    Clocked e;
    e.AddUser(1, "Ann")->eligible = 1;
    e.Frame(0.0f);
    e.Deliver(0, 310, {C(1)});
    e.clock->realTime += 1.0f;
    e.Deliver(4, 318, {});
    const std::vector<Sent> sent = Only(e.Frame(0.0f), {90, 311, 319});
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].id, 90);
    EXPECT_EQ(sent[1].id, 311);
    EXPECT_EQ(sent[2], (Sent{319, {"true"}, 0}));
    EXPECT_FALSE(e.state->IsKickVoteOver());
}

TEST(OrlStateMgrUpdate, AClientNeverPostsTheHostsMessages)
{
    Clocked e;
    e.state->SetState(0x03030000);
    e.rules->SetLocalPlayer(2);
    e.AddUser(1, "Ann")->eligible = 1;
    e.Info()->autoStart = 1;
    e.Info()->voteToKickActive = 1;
    for (int32_t i = 0; i < 70; ++i)
        for (const Sent& s : e.Frame(1.0f)) {
            EXPECT_NE(s.id, 239);
            EXPECT_NE(s.id, 297);
            EXPECT_NE(s.id, 307);
        }
}

TEST(OrlStateMgrOverrides, QuickSaveQuickLoadAndJournalTime)
{
    RulesEnv e;
    // Quick load counts this peer's requests with a true parameter, whatever
    // the engine does with them.
    for (bool counted : {true, false, true, true}) {
        HvGameMessage* m = HvGameMessage::Create(62);
        m->AddParam(HvBool::Create(counted));
        e.router->DeliverLocal(m);
        m->Release();
    }
    EXPECT_EQ(e.state->GetQuickLoadCount(), 3u);

    // Quick save outside multiplayer answers, unless the running campaign
    // forbids saves.
    e.state->SetState(0x01010000);
    OrlDataMgr* data = OrlDataMgr::GetInstance();
    CampaignStateFile* campaign = data->NewCampaignState();
    auto save = [&] {
        e.Take();
        HvGameMessage* m = HvGameMessage::Create(61);
        m->AddParam(HvBool::Create(true));
        e.router->DeliverLocal(m);
        m->Release();
        return Only(e.Take(), {66}).size();
    };
    EXPECT_EQ(save(), 1u);
    data->SetFlagA(1);
    data->SetCurrentCampaignState(campaign);
    campaign->noSaves = 1;
    EXPECT_EQ(save(), 0u);
    campaign->noSaves = 0;
    EXPECT_EQ(save(), 1u);
    data->Release();

    // Journal time: 0.0 without the file; the float after the header.
    EXPECT_EQ(e.state->ReadJournalTime(HvFileName("absent.rpf")), 0.0f);
    std::string bytes;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i))); };
    u32(0);  // wide string
    u32(0);  // wide string
    for (const char* name : {"a.mis", "b.toe", "c.map"}) {
        u32(static_cast<uint32_t>(std::strlen(name) + 1));
        bytes += name;
        bytes.push_back('\0');
    }
    u32(7);       // 4 bytes
    u32(3);       // string
    bytes += "ab";
    bytes.push_back('\0');
    u32(0);       // string
    const float time = 123.5f;
    uint32_t raw;
    std::memcpy(&raw, &time, 4);
    u32(raw);
    const HvString folder = e.state->GetDirectories()->currentReplayFolder;
    const std::string host = core::ToHostPath((std::string(folder.CStr()) + "\\timed.rpf").c_str());
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
    EXPECT_EQ(e.state->ReadJournalTime(HvFileName("timed.rpf")), 123.5f);
    // Cut before the value: 0.0.
    std::ofstream(host, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 2);
    EXPECT_EQ(e.state->ReadJournalTime(HvFileName("timed.rpf")), 0.0f);
}
