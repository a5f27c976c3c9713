// The sample mission played as a player starts it from the command line
// ("-mission mission\yard.mis -toe mission\training.toe", the README's
// command; the sample organisation gives the player "Red 1"), headless, at a
// fixed step and seed: the state manager parses the line, the game selects
// its first state, and from there only the game's frames run. Nothing posts the start synch's
// outcome or any other step of the start: the game must reach the replicating
// state by itself. The player's soldier is driven by scripted keys through the
// input manager, the same keys a person presses. Each run is made in a child
// process, so both runs of one seed start from the same state.
//
// The sample yard mission's script wins it 14 s after the start and ends it
// 3 s later, past the first run's tick limit: that run ends at its limit (or
// earlier when the game leaves the mission state); the script's run plays on
// to the script's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <filesystem>
#include <fstream>
#include <vector>

#include "ui/components/HvRootContainer.h"
#include "CorvaneBuildPaths.h"
#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "GoldenImage.h"
#include "core/PathMapper.h"
#include "core/UserFolders.h"
#include "display/OrlDisplayMgr.h"
#include "display/tests/ScreenShotImage.h"
#include "dinput/DInput.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvNetworkMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlOptions.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "script/IOrlScriptWorld.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/OrlSimController.h"
#include "ui/game/OrlRootContainer.h"
#include "ui/OrlUIMgr.h"
#include "ui/hud/HudElements.h"
#include "ui/hud/HudSquadPanel.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/camera/SimCamera.h"
#include "sim/human/SimHuman.h"

namespace {

using dinput::ScriptedInput;

constexpr int32_t kTickLimit = 450; // about 15 s of game time

// The player's keys by tick: W held, then D held, then W again with the
// mouse turning the soldier.
struct KeyStep {
    int32_t tick;
    BYTE key;
    bool down;
};
constexpr KeyStep kKeys[] = {{60, DIK_W, true},  {150, DIK_W, false}, {160, DIK_D, true},
                             {200, DIK_D, false}, {210, DIK_W, true},  {300, DIK_W, false}};

struct Outcome {
    uint64_t stateHash = 0;         // every human's position, bit for bit, each 50 ticks
    int32_t finalKind = 0;          // the state's top level at the end
    int32_t replicating = 0;        // objects replicate at the end
    int32_t replicatingAtTick = -1; // the first tick that ended with objects replicating
    int32_t ticks = 0;
    int32_t humans = 0;
    int32_t subjectId = -1;         // the state manager's subject (the input's object)
    int32_t subjectIsHuman = 0;
    int32_t subjectMode = -1;       // its control mode (0: the player's)
    int32_t subjectLocal = 0;
    int32_t aiDriven = 0;           // soldiers the AI drives
    float forwardWalk = 0.0f;       // the subject's way while W was first held
    float totalWalk = 0.0f;         // from its start to the end
    float othersWalk = 0.0f;        // the longest way of another soldier
    float forwardAlong = 0.0f;      // the way while W was first held, along his body's facing at its start
    float sideAlong = 0.0f;         // the way while D was held, along his right at its start
    float eyeStanding = 0.0f;       // his eye's height over his feet before any key (standing still)
    float eyeWalking = 0.0f;        // the same while he walks
    int32_t synch94 = 0, synch97 = 0, stateRequests = 0; // the start's own messages
    uint32_t synchValue = 0;        // the first outcome's value
    int32_t keyMessages = 0;        // the movement keys' messages (1 forward, 4 right)
    int32_t keysToSubject = 0;      // of them, naming the player's soldier
    int32_t forwardHeld = 0;        // the soldier's forward key bit while W is down
    int32_t sideHeld = 0;           // its right key bit while D is down
    int32_t keysReleased = 0;       // no movement bit after the last key is let go
    float turned = 0.0f;            // the aim's turn while the mouse moved (radians)
    int32_t cameraOnSubject = 0;    // the simulation camera follows the player's soldier
};

uint64_t Mix(uint64_t h, uint32_t v) { return (h ^ v) * 1099511628211ull; }

float Horizontal(const HvVector3& a, const HvVector3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

OrlSimController* ById(int32_t id)
{
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    return id < 0 || !objects ? nullptr : dynamic_cast<OrlSimController*>(objects->GetGameObject(id));
}

Outcome PlayOnce(uint32_t seed)
{
    Outcome out;
    OrlGameMgr& game = TheGame();
    HvClock* clock = HvClock::Existing();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlStateMgr* states = OrlStateMgr::Existing();
    if (!clock || !sim || !states) return out;
    MessageRecorder rec;
    rec.Listen({94, 97, 37, 1, 4});
    UseFixedStepClock();
    g_HvRandom.Seed(seed);
    ScriptedInput::Clear();
    // The command line as the program receives it, then the game's own choice
    // of its first state.
    states->StoreCommandLine("-mission mission\\yard.mis -toe mission\\training.toe");
    states->ParseCommandLine();
    game.SelectInitialState();
    HvVector3 start, atRelease, sideStart, facing, right;
    float yawBefore = 0.0f;
    HvVector3 othersStart[8];
    int32_t others = 0;
    for (int32_t t = 0; t < kTickLimit; ++t) {
        for (const KeyStep& k : kKeys)
            if (k.tick == t) ScriptedInput::SetKey(k.key, k.down);
        if (t >= 210 && t < 240) ScriptedInput::MoveMouse(4, 0);
        PlayFrame();
        out.ticks = t + 1;
        const bool replicating = sim->IsReplicationEnabled();
        if (replicating && out.replicatingAtTick < 0) out.replicatingAtTick = t;
        OrlSimController* subject = ById(states->GetTrackedObjectA());
        if (subject && t == 59) {
            start = *subject->GetWorldPosition();
            others = 0;
            for (IOrlSimController* c = sim->GetListHead()->GetNextObject(); c && c != sim->GetListTail();
                 c = c->GetNextObject())
                if (c != subject && c->GetSimHuman() && others < 8) othersStart[others++] = *c->GetWorldPosition();
        }
        if (subject && t == 150) atRelease = *subject->GetWorldPosition();
        if (auto* human = dynamic_cast<SimHuman*>(subject)) {
            const HvVector3 at = *subject->GetWorldPosition();
            HvVector3 eye;
            human->GetLocalCameraOffset(&eye);
            if (t == 55) out.eyeStanding = eye.z;
            if (t == 100) out.eyeWalking = eye.z;
            if (t == 59) facing = human->currentState.bodyDirection;
            if (t == 150) out.forwardAlong = (at.x - start.x) * facing.x + (at.y - start.y) * facing.y;
            if (t == 160) {
                sideStart = at;
                const HvVector3 d = human->currentState.bodyDirection;
                right = HvVector3(d.y, -d.x, 0.0f); // z up: the right of the facing
            }
            if (t == 200) out.sideAlong = (at.x - sideStart.x) * right.x + (at.y - sideStart.y) * right.y;
            const uint16_t keys = human->currentState.actionFlags;
            if (t == 100) out.forwardHeld = (keys & 0x1) != 0;
            if (t == 180) out.sideHeld = (keys & 0x8) != 0;
            if (t == 320) out.keysReleased = (keys & 0xF) == 0;
            if (t == 209) yawBefore = human->currentState.yaw;
            if (t == 245) out.turned = std::fabs(human->currentState.yaw - yawBefore);
        }
        if (t % 50 == 49) {
            for (IOrlSimController* c = sim->GetListHead()->GetNextObject(); c && c != sim->GetListTail();
                 c = c->GetNextObject()) {
                uint32_t bits[3] = {};
                std::memcpy(bits, &c->GetWorldPosition()->x, sizeof bits);
                for (uint32_t b : bits) out.stateHash = Mix(out.stateHash, b);
            }
        }
        if (HvGameStateMgr::Level3(states->GetCurrentState()) != 6 && t > 10) break;
    }
    ScriptedInput::Clear();
    out.finalKind = HvGameStateMgr::Level3(states->GetCurrentState());
    out.replicating = sim->IsReplicationEnabled() ? 1 : 0;
    out.subjectId = states->GetTrackedObjectA();
    OrlSimController* subject = ById(out.subjectId);
    if (subject) {
        out.subjectIsHuman = subject->GetSimHuman() != nullptr;
        out.subjectMode = subject->GetAIControlMode();
        out.subjectLocal = subject->IsLocallyOwned();
        out.forwardWalk = Horizontal(start, atRelease);
        out.totalWalk = Horizontal(start, *subject->GetWorldPosition());
        const SimCamera* camera = sim->GetCamera();
        out.cameraOnSubject = camera && camera->GetTargetId() == out.subjectId;
    }
    int32_t other = 0;
    for (IOrlSimController* c = sim->GetListHead()->GetNextObject(); c && c != sim->GetListTail();
         c = c->GetNextObject()) {
        if (!c->GetSimHuman()) continue;
        ++out.humans;
        auto* controller = static_cast<OrlSimController*>(c);
        if (controller->IsAIControlled()) ++out.aiDriven;
        if (c != subject && other < others) {
            const float walked = Horizontal(othersStart[other++], *c->GetWorldPosition());
            if (walked > out.othersWalk) out.othersWalk = walked;
        }
    }
    for (const RecordedMessage& m : rec.seen) {
        if (m.id == 94) ++out.synch94;
        if (m.id == 97) {
            if (out.synch97 == 0 && m.ulongs.size() > 1) out.synchValue = m.ulongs[1];
            ++out.synch97;
        }
        if (m.id == 37) ++out.stateRequests;
        if (m.id == 1 || m.id == 4) {
            ++out.keyMessages;
            if (!m.longs.empty() && m.longs[0] == out.subjectId) ++out.keysToSubject;
        }
        out.stateHash = Mix(out.stateHash, m.id);
    }
    rec.Stop();
    return out;
}

void Print(const char* name, const Outcome& o)
{
    std::printf("%s: %d ticks, state kind %d, replicating %d (from tick %d), humans %d (AI %d), subject %d "
                "(human %d, mode %d, local %d), walked %.2f m forward (%.2f along his facing, %.2f to his right), "
                "%.2f m in all, others at most %.2f m, eye %.2f m standing, %.2f m walking, "
                "94 x%d, 97 x%d (value %08x), 37 x%d, keys %d (%d to the subject), held W %d D %d, released %d, "
                "turned %.3f rad, hash %016llx\n",
                name, o.ticks, o.finalKind, o.replicating, o.replicatingAtTick, o.humans, o.aiDriven, o.subjectId,
                o.subjectIsHuman, o.subjectMode, o.subjectLocal, o.forwardWalk, o.forwardAlong, o.sideAlong, o.totalWalk,
                o.othersWalk, o.eyeStanding, o.eyeWalking,
                o.synch94, o.synch97, o.synchValue, o.stateRequests, o.keyMessages, o.keysToSubject, o.forwardHeld, o.sideHeld,
                o.keysReleased, o.turned, static_cast<unsigned long long>(o.stateHash));
}

TEST(MissionPlay, TheCommandLineStartPlaysTheSampleMissionWithThePlayersKeysTheSameTwice)
{
    TheGame();
    Outcome first, second;
    ASSERT_TRUE(RunInChild([] { return PlayOnce(11); }, first));
    ASSERT_TRUE(RunInChild([] { return PlayOnce(11); }, second));
    Print("first", first);
    Print("second", second);
    EXPECT_EQ(first.finalKind, 6) << "the mission is still being played (its script ends it later)";
    EXPECT_EQ(first.ticks, kTickLimit);
    // The start reaches the replicating state through its own synch.
    EXPECT_EQ(first.replicating, 1);
    EXPECT_GE(first.replicatingAtTick, 0);
    EXPECT_LE(first.replicatingAtTick, 5);
    // Two synchs: the load's, which carries the single-player mode, and the
    // opening notice of the second running tick.
    EXPECT_EQ(first.synch94, 2);
    EXPECT_EQ(first.synch97, 2);
    EXPECT_EQ(first.synchValue, OrlSimulationMgr::kStateReplicate) << "the load's synch carries the single-player mode";
    // The player's soldier: the organisation's actor the local player owns.
    EXPECT_EQ(first.humans, 4);
    EXPECT_EQ(first.subjectIsHuman, 1);
    EXPECT_EQ(first.subjectLocal, 1);
    EXPECT_EQ(first.subjectMode, 0) << "the player drives his soldier, not the AI";
    EXPECT_EQ(first.aiDriven, 3);
    EXPECT_EQ(first.cameraOnSubject, 1);
    // The keyboard reaches the player's soldier through the input manager.
    EXPECT_EQ(first.keyMessages, 6);
    EXPECT_EQ(first.keysToSubject, 6);
    EXPECT_EQ(first.forwardHeld, 1);
    EXPECT_EQ(first.sideHeld, 1);
    EXPECT_EQ(first.keysReleased, 1);
    // The soldier's way comes from his motions' travel (the sample motion set:
    // walking 1.5 m/s, sidestepping 1.2 m/s). W held for 90 ticks of 33 ms
    // walks him forward, along the way he faced; D held for 40 ticks steps him
    // to his right.
    EXPECT_GT(first.forwardWalk, 1.0f) << "W held about 3 s";
    EXPECT_GT(first.forwardAlong, 0.9f * first.forwardWalk) << "he walked along his facing";
    EXPECT_GT(first.sideAlong, 0.3f) << "D held about 1.3 s steps him to his right";
    // A standing soldier's eye, standing and walking (not the 0.1 floor of a
    // soldier without a stance motion).
    EXPECT_FLOAT_EQ(first.eyeStanding, 1.5f);
    EXPECT_FLOAT_EQ(first.eyeWalking, 1.5f);
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0) << "the same seed gave another outcome";
}

// The replay journal: a run records itself (63 starts and ends the journal)
// while the player's keys drive his soldier; a second game, started in its
// menu, plays the journal back (52): it takes the mission from the journal's
// save and must end where the recorded run ended: the player's soldier walks
// under the recorded keys, so the positions compared are those he walked to.
struct Replay {
    uint64_t positions = 0; // every human's position, bit for bit, at the end
    int32_t humans = 0;
    int32_t recording = 0;  // the network manager recorded (or played back)
    int32_t journalBytes = 0;
    int32_t finalKind = 0;
    int32_t playingFrames = 0; // frames the playback stayed on
    float version = 0.0f;      // as the replay list reads it, behind the game's header
    int32_t delivered = 0;     // recorded messages played back
};

uint64_t HashPositions(OrlSimulationMgr& sim, int32_t& humans)
{
    uint64_t h = 0;
    humans = 0;
    for (IOrlSimController* c = sim.GetListHead()->GetNextObject(); c && c != sim.GetListTail();
         c = c->GetNextObject()) {
        if (!c->GetSimHuman()) continue;
        ++humans;
        uint32_t bits[3] = {};
        std::memcpy(bits, &c->GetWorldPosition()->x, sizeof bits);
        for (uint32_t b : bits) h = Mix(h, b);
    }
    return h;
}

void PostToggleRecording()
{
    HvGameMessage* m = HvGameMessage::Create(HvGameStateMgr::kMsgToggleRecording);
    m->AddParam(HvBool::Create(true));
    HvGameMgr::PostToSelf(m);
    FlushMessages();
}

Replay RecordOnce()
{
    Replay out;
    TheGame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlStateMgr* states = OrlStateMgr::Existing();
    HvNetworkMgr* net = HvNetworkMgr::Existing();
    if (!sim || !states || !net) return out;
    UseFixedStepClock();
    g_HvRandom.Seed(5);
    ScriptedInput::Clear();
    // This run records by the toggle alone, not by the player's option.
    if (OrlOptions* options = states->GetOptions()) options->recordGame = 0;
    states->StoreCommandLine("-mission mission\\yard.mis -toe mission\\training.toe");
    states->ParseCommandLine();
    TheGame().SelectInitialState();
    for (int32_t t = 0; t < 30; ++t) PlayFrame();
    PostToggleRecording();
    for (int32_t t = 30; t < 330; ++t) {
        for (const KeyStep& k : kKeys)
            if (k.tick == t) ScriptedInput::SetKey(k.key, k.down);
        PlayFrame();
        if (net->IsRecording()) out.recording = 1;
    }
    PostToggleRecording();
    PlayFrame();
    ScriptedInput::Clear();
    out.positions = HashPositions(*sim, out.humans);
    out.finalKind = HvGameStateMgr::Level3(states->GetCurrentState());
    std::error_code error;
    const auto size = std::filesystem::file_size("data/save/replay/defaultReplay.rpf", error);
    out.journalBytes = error ? -1 : int32_t(size);
    core::DropListingCache();
    out.version = states->PeekJournalVersion(HvFileName(HvGameStateMgr::kDefaultJournalName));
    return out;
}

Replay PlayBackOnce()
{
    Replay out;
    TheGame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlStateMgr* states = OrlStateMgr::Existing();
    HvNetworkMgr* net = HvNetworkMgr::Existing();
    if (!sim || !states || !net) return out;
    UseFixedStepClock();
    core::DropListingCache(); // the recording run wrote the journal
    states->SetJournalInputName(HvFileName(HvGameStateMgr::kDefaultJournalName));
    HvGameMgr::PostToSelf(HvGameMessage::Create(HvGameStateMgr::kMsgBeginPlayback));
    FlushMessages();
    if (net->IsPlaying()) out.recording = 1;
    for (int32_t t = 30; t < 331; ++t) {
        PlayFrame();
        if (net->IsPlaying()) out.recording = 1, ++out.playingFrames;
        out.delivered = std::max(out.delivered, net->GetPlaybackDelivered());
    }
    out.positions = HashPositions(*sim, out.humans);
    out.finalKind = HvGameStateMgr::Level3(states->GetCurrentState());
    return out;
}

// The journal is played back over as many frames as it was recorded in, and
// the game goes to the after-action state when it ends. (The played-back
// soldiers do not yet walk the recorded way: playback does not enter the
// mission's state, and the journal carries the soldiers' states, not the
// player's own key commands.)
TEST(MissionPlay, TheReplayJournalOfTheRunPlaysBackToItsEnd)
{
    TheGame();
    Replay recorded, played;
    ASSERT_TRUE(RunInChild([] { return RecordOnce(); }, recorded));
    ASSERT_TRUE(RunInChild([] { return PlayBackOnce(); }, played));
    std::printf("recorded: humans %d, recording %d, journal %d bytes, kind %d, hash %016llx\n", recorded.humans,
                recorded.recording, recorded.journalBytes, recorded.finalKind,
                static_cast<unsigned long long>(recorded.positions));
    std::printf("played back: humans %d, playing %d for %d frames, kind %d, hash %016llx\n", played.humans,
                played.recording, played.playingFrames, played.finalKind,
                static_cast<unsigned long long>(played.positions));
    EXPECT_EQ(recorded.recording, 1);
    EXPECT_GT(recorded.journalBytes, 0);
    EXPECT_EQ(played.recording, 1);
    EXPECT_EQ(recorded.humans, 4);
    EXPECT_EQ(played.humans, recorded.humans) << "the journal's save holds the mission's force";
    // 300 frames were recorded; playback ends in their last few, not the first.
    EXPECT_GE(played.playingFrames, 290);
    // The replay list plays a journal only with the program's version; the
    // game's header stands before it. Played back, the recorded traffic
    // reaches the game, not just the snapshot.
    EXPECT_FLOAT_EQ(recorded.version, 1.06f);
    EXPECT_GT(played.delivered, 10);
    EXPECT_EQ(played.finalKind, 7) << "after action once the journal has ended";
}

// A mission chosen in the menus: the mission screens select it (383) and ask
// for the loading state (37, kind 4); the root container then asks for the
// loaded state and loads the selected mission (116), whose start synch brings
// the game to the playing state. The organisation is the game folder's
// "avatar.toe".
struct MenuStart {
    int32_t kindBefore = 0, finalKind = 0, replicating = 0, humans = 0, playerSoldier = 0;
    int32_t mainInMenu = 0, screenWhilePlaying = 1; // the front end's menu, and any screen over the mission
};

MenuStart StartFromMenuOnce()
{
    MenuStart out;
    TheGame();
    std::filesystem::copy_file("data/mission/training.toe", "avatar.toe",
                               std::filesystem::copy_options::overwrite_existing);
    core::DropListingCache();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlStateMgr* states = OrlStateMgr::Existing();
    if (!sim || !states) return out;
    UseFixedStepClock();
    // The main menu, whatever state an earlier test left the shared game in.
    EnterState(0x03010000);
    out.kindBefore = HvGameStateMgr::Level3(states->GetCurrentState());
    OrlUIMgr* ui = OrlUIMgr::Existing();
    OrlRootContainer* root = ui ? ui->GetRootContainer() : nullptr;
    if (!root) return out;
    out.mainInMenu = root->IsScreenOpen(HvWString("MAIN")) ? 1 : 0;
    HvGameMessage* select = HvGameMessage::Create(383);
    select->AddParam(HvStr::Create(HvString("mission\\yard.mis")));
    select->AddParam(HvBool::Create(false));
    select->AddParam(HvStr::Create(HvString()));
    HvGameMgr::PostToSelf(select);
    FlushMessages();
    HvGameMessage* loading = HvGameMessage::Create(37);
    loading->AddParam(HvULong::Create(0x04011A00u));
    HvGameMgr::PostToSelf(loading);
    FlushMessages();
    for (int32_t t = 0; t < 10; ++t) PlayFrame();
    out.finalKind = HvGameStateMgr::Level3(states->GetCurrentState());
    out.screenWhilePlaying = root->GetTopVisibleChild() ? 1 : 0;
    out.replicating = sim->IsReplicationEnabled() ? 1 : 0;
    HashPositions(*sim, out.humans);
    OrlSimController* subject = ById(states->GetTrackedObjectA());
    out.playerSoldier = subject && subject->GetSimHuman() && subject->GetAIControlMode() == 0;
    return out;
}

TEST(MissionPlay, AMissionChosenInTheMenusLoadsThroughTheLoadingStateToPlaying)
{
    TheGame();
    MenuStart out;
    const bool ran = RunInChild([] { return StartFromMenuOnce(); }, out);
    // The game folder is shared with the later tests: its organisation goes.
    std::filesystem::remove("avatar.toe");
    core::DropListingCache();
    ASSERT_TRUE(ran);
    EXPECT_EQ(out.kindBefore, 3) << "the game starts in its menu";
    EXPECT_EQ(out.finalKind, 6);
    EXPECT_EQ(out.mainInMenu, 1) << "the front end shows its main menu";
    EXPECT_EQ(out.screenWhilePlaying, 0) << "no screen is drawn over the mission";
    EXPECT_EQ(out.replicating, 1);
    EXPECT_EQ(out.humans, 4);
    EXPECT_EQ(out.playerSoldier, 1);
}

// The yard mission's script in the game started from the command line, with
// the player's keys as above: its text at the start, its timed message 5 s
// later, the win announced at 14 s and, 3 s after it, the result (212) that
// the rules manager records and the state change out of the playing state.
struct ScriptEnd {
    int32_t readyAtTick = -1;   // the first tick the script's world was ready
    int32_t textTick = -1;      // 478 "Cross the yard to the exit."
    int32_t messageTick = -1;   // 505 "Keep moving: ..."
    int32_t winTick = -1;       // 505 "Training complete."
    int32_t announceTick = -1;  // 454
    int32_t resultTick = -1;    // 212
    int32_t resultKind = -1;    // its end kind
    int32_t leftPlayingTick = -1;
    int32_t finalKind = 0;
    int32_t rulesResult = -1;   // the rules manager's recorded result
    int32_t rulesResultSet = 0;
    int32_t texts = 0;          // 478 and 505 messages seen in all
    uint64_t stateHash = 0;     // the humans' positions when the mission ended
    // What the player sees of the texts on the display, by the game clock:
    // the timed message just after it came and 4.2 s later, the win's.
    int32_t messageShown = 0, messageGone = 0, winShown = 0;
    int32_t menuKind = 0;       // the state's top level a few frames after the end
    int32_t debriefing = 0;     // the after-action page is open then
    int32_t journals = 0;       // the replay journals the run wrote (RecordGame on)
    int32_t journalBytes = 0;   // the first one's size
};

// The replay journals in the replay folder, the newest first.
std::vector<std::filesystem::path> ReplayJournals()
{
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("data/save/replay", ec))
        if (e.path().extension() == ".rpf" && e.path().filename().string().rfind("yard_", 0) == 0)
            found.push_back(e.path());
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.filename() > b.filename(); });
    return found;
}

std::u16string TimedText()
{
    const OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    const OrlDisplayMgr::TimedMessage* t = display ? display->GetTimedMessage() : nullptr;
    return t && t->text.GetBuffer() ? std::u16string(t->text.GetBuffer()) : u"";
}

constexpr int32_t kScriptTickLimit = 700; // about 23 s

ScriptEnd PlayScriptOnce(uint32_t seed)
{
    ScriptEnd out;
    OrlGameMgr& game = TheGame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlStateMgr* states = OrlStateMgr::Existing();
    OrlRulesMgr* rules = OrlRulesMgr::Existing();
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    if (!sim || !states || !rules || !world) return out;
    MessageRecorder rec;
    rec.Listen({478, 505, 454, 212});
    UseFixedStepClock();
    g_HvRandom.Seed(seed);
    ScriptedInput::Clear();
    std::error_code ec;
    for (const auto& old : ReplayJournals()) std::filesystem::remove(old, ec);
    if (OrlOptions* options = states->GetOptions()) options->recordGame = 1;
    states->StoreCommandLine("-mission mission\\yard.mis -toe mission\\training.toe");
    states->ParseCommandLine();
    game.SelectInitialState();
    size_t seen = 0;
    for (int32_t t = 0; t < kScriptTickLimit; ++t) {
        for (const KeyStep& k : kKeys)
            if (k.tick == t) ScriptedInput::SetKey(k.key, k.down);
        PlayFrame();
        if (out.messageTick >= 0 && t == out.messageTick + 1)
            out.messageShown = TimedText() == u"Keep moving: the exit is in the far corner.";
        if (out.messageTick >= 0 && t == out.messageTick + 127) out.messageGone = TimedText().empty();
        if (out.winTick >= 0 && t == out.winTick + 1) out.winShown = TimedText() == u"Training complete.";
        if (out.readyAtTick < 0 && world->IsMissionReady()) out.readyAtTick = t;
        for (; seen < rec.seen.size(); ++seen) {
            const RecordedMessage& m = rec.seen[seen];
            if (m.id == 478 || m.id == 505) ++out.texts;
            if (m.id == 478 && m.secondStr == "Cross the yard to the exit." && out.textTick < 0) out.textTick = t;
            if (m.id == 505 && m.secondStr == "Keep moving: the exit is in the far corner." && out.messageTick < 0)
                out.messageTick = t;
            if (m.id == 505 && m.secondStr == "Training complete." && out.winTick < 0) out.winTick = t;
            if (m.id == 454 && out.announceTick < 0) out.announceTick = t;
            if (m.id == 212 && out.resultTick < 0) {
                out.resultTick = t;
                out.resultKind = m.longs.empty() ? -1 : m.longs[0];
            }
        }
        if (HvGameStateMgr::Level3(states->GetCurrentState()) != 6 && t > 10) {
            out.leftPlayingTick = t;
            break;
        }
    }
    ScriptedInput::Clear();
    rec.Stop();
    for (IOrlSimController* c = sim->GetListHead()->GetNextObject(); c && c != sim->GetListTail();
         c = c->GetNextObject()) {
        uint32_t bits[3] = {};
        std::memcpy(bits, &c->GetWorldPosition()->x, sizeof bits);
        for (uint32_t b : bits) out.stateHash = Mix(out.stateHash, b);
    }
    out.finalKind = HvGameStateMgr::Level3(states->GetCurrentState());
    out.rulesResult = rules->GetResultCode();
    out.rulesResultSet = rules->IsResultSet() ? 1 : 0;
    // The end stays in the after-action state, on its page.
    for (int32_t t = 0; t < 10; ++t) PlayFrame();
    out.menuKind = HvGameStateMgr::Level3(states->GetCurrentState());
    HvRootContainer* root = HvUIRoot();
    out.debriefing = root && root->IsScreenOpen(HvWString("AFTER_ACTION")) ? 1 : 0;
    core::DropListingCache();
    const std::vector<std::filesystem::path> journals = ReplayJournals();
    out.journals = int32_t(journals.size());
    if (!journals.empty()) out.journalBytes = int32_t(std::filesystem::file_size(journals[0], ec));
    return out;
}

// The journal the finished mission wrote, played back in a fresh game.
Replay PlayBackFinishedOnce()
{
    Replay out;
    TheGame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlStateMgr* states = OrlStateMgr::Existing();
    HvNetworkMgr* net = HvNetworkMgr::Existing();
    if (!sim || !states || !net) return out;
    UseFixedStepClock();
    core::DropListingCache();
    const std::vector<std::filesystem::path> journals = ReplayJournals();
    if (journals.empty()) return out;
    out.journalBytes = int32_t(std::filesystem::file_size(journals[0]));
    states->SetJournalInputName(HvFileName(journals[0].filename().string().c_str()));
    HvGameMgr::PostToSelf(HvGameMessage::Create(HvGameStateMgr::kMsgBeginPlayback));
    FlushMessages();
    for (int32_t t = 0; t < 700 && (t == 0 || net->IsPlaying()); ++t) {
        if (net->IsPlaying()) out.recording = 1, ++out.playingFrames;
        PlayFrame();
    }
    out.positions = HashPositions(*sim, out.humans);
    out.finalKind = HvGameStateMgr::Level3(states->GetCurrentState());
    return out;
}

TEST(MissionPlay, TheSampleMissionsScriptShowsItsTextsAndEndsTheMissionTheSameTwice)
{
    TheGame();
    ScriptEnd first, second;
    ASSERT_TRUE(RunInChild([] { return PlayScriptOnce(11); }, first));
    ASSERT_TRUE(RunInChild([] { return PlayScriptOnce(11); }, second));
    std::printf("script: ready %d, text %d, message %d, win %d, result %d (kind %d), left playing %d, kind %d\n",
                first.readyAtTick, first.textTick, first.messageTick, first.winTick, first.resultTick,
                first.resultKind, first.leftPlayingTick, first.finalKind);
    ASSERT_GE(first.readyAtTick, 0) << "the game's script world reports the mission ready";
    ASSERT_GE(first.textTick, first.readyAtTick) << "the script shows its text";
    // One tick is 33 ms of script time: 5 s is 152 ticks, 14 s 425, 3 s 91
    // (the timers fire on the first tick whose script time reaches them).
    const auto near = [](int32_t got, int32_t want) { return got >= want - 2 && got <= want + 2; };
    EXPECT_TRUE(near(first.messageTick - first.textTick, 152)) << first.messageTick - first.textTick;
    EXPECT_TRUE(near(first.winTick - first.textTick, 425)) << first.winTick - first.textTick;
    EXPECT_EQ(first.announceTick, first.winTick) << "the win's announcement comes with its message";
    EXPECT_TRUE(near(first.resultTick - first.winTick, 91)) << first.resultTick - first.winTick;
    EXPECT_EQ(first.texts, 3) << "the task, the message, the win; no end by elimination";
    EXPECT_EQ(first.resultKind, 1) << "the script wins the mission";
    ASSERT_GE(first.leftPlayingTick, first.resultTick) << "the game leaves the playing state";
    EXPECT_LE(first.leftPlayingTick - first.resultTick, 2);
    EXPECT_EQ(first.finalKind, 7);
    EXPECT_EQ(first.rulesResultSet, 1);
    EXPECT_EQ(first.rulesResult, 1) << "the rules manager records the win";
    // The player sees the three texts: the task stays a line, the timed
    // message shows its 4 s on the game clock, the win's through the end's
    // countdown; then the game stays on the after-action page.
    EXPECT_EQ(first.messageShown, 1);
    EXPECT_EQ(first.messageGone, 1);
    EXPECT_EQ(first.winShown, 1);
    EXPECT_EQ(first.menuKind, 7) << "the end stays in the after-action state";
    EXPECT_EQ(first.debriefing, 1) << "the after-action page shows";
    // RecordGame on: the finished mission wrote its replay journal.
    EXPECT_EQ(first.journals, 1);
    EXPECT_GT(first.journalBytes, 0);
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0) << "the same seed gave another outcome";
    // A fresh game plays the journal back to its end.
    Replay played;
    ASSERT_TRUE(RunInChild([] { return PlayBackFinishedOnce(); }, played));
    std::printf("played back the finished mission: %d bytes, humans %d, playing %d for %d frames, kind %d\n",
                played.journalBytes, played.humans, played.recording, played.playingFrames, played.finalKind);
    EXPECT_EQ(played.recording, 1);
    EXPECT_EQ(played.humans, 4);
    EXPECT_GE(played.playingFrames, 400) << "the mission's 17 s, not the first few frames";
    EXPECT_EQ(played.finalKind, 7) << "after action once the journal has ended";
}

// The same command-line run as a player starts it from the README (the
// sample organisation gives the player his soldier), drawn by the game's
// own frames on the offscreen OpenGL device: at three fixed ticks the
// screenshot message asks the frame for a picture, which must match its
// golden image. The run is made in a child that builds the game on the
// OpenGL device; a process that already holds a game (built by another test
// on the recording device) skips it: ctest runs each test in its own process.
constexpr int32_t kShotTicks[3] = {45, 80, 250};
constexpr const char* kShotNames[3] = {"mission_play_tick045", "mission_play_tick080", "mission_play_tick250"};
constexpr int kShotTolerance = 3;

struct Shots {
    int32_t skipped = 0; // 1: a game was here already; 2: no OpenGL back end
    int32_t ticks = 0, finalKind = 0, playerSoldier = 0;
    int32_t taken[3] = {}, matched[3] = {};
    uint32_t width[3] = {}, height[3] = {};
    int32_t timedByInterface = 0; // the timed message shown by the pop-up, not the display
    // The reticle's kind at each shot (-1 without one), as the camera feeds it.
    int32_t reticleKind[3] = {-1, -1, -1};
    // The squad panel's members as the game reads them (the player's team).
    int32_t squadMembers[3] = {};
};

Shots ShootPlayOnce()
{
    Shots out;
    if ((out.skipped = BuildGameOnOpenGL()) != 0) return out;
    OrlGameMgr& game = TheGame();
    OrlStateMgr* states = OrlStateMgr::Existing();
    if (!states || !OrlDisplayMgr::Existing()) return out;
    const std::string folder = core::UserDataFolder();
    std::error_code ec;
    for (int n = 0; n < 10; ++n) std::filesystem::remove(folder + "/ScreenShot" + std::to_string(n) + ".bmp", ec);
    UseFixedStepClock();
    g_HvRandom.Seed(11);
    ScriptedInput::Clear();
    states->StoreCommandLine("-mission mission\\yard.mis -toe mission\\training.toe");
    states->ParseCommandLine();
    game.SelectInitialState();
    int32_t shot = 0;
    for (int32_t t = 0; t < kTickLimit && shot < 3; ++t) {
        for (const KeyStep& k : kKeys)
            if (k.tick == t) ScriptedInput::SetKey(k.key, k.down);
        if (t >= 210 && t < 240) ScriptedInput::MoveMouse(4, 0);
        if (t == kShotTicks[shot]) HvGameMgr::PostToSelf(HvGameMessage::Create(OrlDisplayMgr::kMsgScreenShot));
        PlayFrame();
        out.ticks = t + 1;
        if (t == kShotTicks[shot]) {
            if (HudElements* hud = HudElements::Game()) out.reticleKind[shot] = hud->GetCameraOverlayState();
            out.squadMembers[shot] = int32_t(HudSquadPanel::GameInputs().members.size());
            const std::string path = folder + "/ScreenShot" + std::to_string(shot) + ".bmp";
            out.taken[shot] = std::filesystem::exists(path) ? 1 : 0;
            if (out.taken[shot]) {
                const testsupport::Image image = displaytest::ReadScreenShot(path);
                out.width[shot] = image.width;
                out.height[shot] = image.height;
                out.matched[shot] = testsupport::MatchesGolden(
                                        image, std::string(KELVRA_GAME_GOLDEN_DIR) + "/" + kShotNames[shot] + ".png",
                                        kShotTolerance)
                                        ? 1
                                        : 0;
            }
            ++shot;
        }
        if (HvGameStateMgr::Level3(states->GetCurrentState()) != 6 && t > 10) break;
    }
    ScriptedInput::Clear();
    out.finalKind = HvGameStateMgr::Level3(states->GetCurrentState());
    OrlSimController* subject = ById(states->GetTrackedObjectA());
    out.playerSoldier = subject && subject->GetSimHuman() && subject->GetAIControlMode() == 0;
    const OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    out.timedByInterface = display && display->TimedMessageDrawnByInterface() ? 1 : 0;
    return out;
}

TEST(MissionPlayGolden, TheGamesOwnFramesDrawTheCommandLineRunAtThreeTicks)
{
    Shots s;
    ASSERT_TRUE(RunInChild([] { return ShootPlayOnce(); }, s));
    SKIP_UNLESS_BUILT_ON_OPENGL(s.skipped);
    EXPECT_EQ(s.finalKind, 6);
    EXPECT_EQ(s.playerSoldier, 1) << "the sample organisation gives the player his soldier";
    EXPECT_EQ(s.timedByInterface, 1) << "the timed message is the interface's pop-up, drawn once";
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(s.taken[i], 1) << "no screenshot at tick " << kShotTicks[i];
        EXPECT_EQ(s.width[i], 640u);
        EXPECT_EQ(s.height[i], 480u);
        EXPECT_EQ(s.matched[i], 1) << "see " << kShotNames[i] << ".actual.png in the game test's folder";
        // The soldier holds his rifle in first person: a spread reticle.
        EXPECT_EQ(s.reticleKind[i], 1) << "tick " << kShotTicks[i];
        EXPECT_EQ(s.squadMembers[i], 2) << "Red 1 and Red 2, tick " << kShotTicks[i];
    }
}

} // namespace
