// One assembled game per test process: the window class, the game manager
// initialised and set up (intro movie off), the scripted input source in
// place of the host's devices, a temporary game folder as working folder, and
// a recorder of the game messages tests ask about.
#pragma once

#include <cstdlib>

#include <cstdint>
#include <vector>

#include "framework/HvGameMessage.h"
#include "game/OrlGameMgr.h"

class OrlRootContainer;

struct RecordedMessage {
    uint16_t id = 0;
    std::vector<int32_t> longs; // every parameter as a number (HvBool, HvChar, HvInt, HvLong)
    std::vector<bool> bools;    // every parameter read with AsBool
    std::vector<uint32_t> ulongs; // every parameter read with AsULong
    std::u16string firstText;   // the second parameter's AsUIStr (screen names)
    std::string secondStr;      // the second parameter's AsStr (8-bit texts)
    uint32_t firstULong = 0;
    uint64_t recipients = 0;
    int32_t paramCount = 0;
};

class MessageRecorder {
public:
    // Records the ids (at priority 100, ahead of the game's own handlers).
    void Listen(std::initializer_list<uint16_t> ids);
    void Stop();
    void Clear() { seen.clear(); }
    void OnMessage(HvGameMessage* message);
    std::vector<uint16_t> Ids() const;

    std::vector<RecordedMessage> seen;

private:
    std::vector<uint16_t> ids_;
};

// The game, built on first use and kept until the process ends.
OrlGameMgr& TheGame();
// The game built on the offscreen OpenGL device, for a golden run in a child:
// 0 when built; 1 when this process holds a game already (an earlier test
// built it on the recording device); 2 without an OpenGL back end.
int32_t BuildGameOnOpenGL();
// In a golden case's body: skips it when its child answered 1 or 2 above. A
// case listed in CORVANE_TEST_ALONE never runs in a shard, so there a skip
// would lose it: it fails instead.
#define SKIP_UNLESS_BUILT_ON_OPENGL(skipped)                                                                  \
    do {                                                                                                       \
        if ((skipped) == 1) {                                                                                  \
            if (std::getenv("GTEST_TOTAL_SHARDS")) FAIL() << "a case to run alone ran in a shard";             \
            GTEST_SKIP() << "this process built the game already (run this test alone, as ctest does)";       \
        }                                                                                                      \
        if ((skipped) == 2) GTEST_SKIP() << "no OpenGL back end";                                              \
    } while (0)
// The screenshots of the user folder ("ScreenShotN.bmp") removed, so that the
// next one asked for (OrlDisplayMgr::kMsgScreenShot) is "ScreenShot0.bmp";
// then whether it exists and matches the game tests' golden "<name>.png"
// within the tolerance (MatchesGolden writes "<name>.actual.png" when not).
void RemoveScreenShots();
struct ShotMatch {
    int32_t shot = 0, matched = 0;
};
ShotMatch MatchScreenShot(const char* golden, int tolerance);
// Delivers what was queued (the router's Update).
void FlushMessages();
// Asks for a game state and delivers 38 and 39.
void EnterState(uint32_t code);
// Opens the screen of that name on the UI's root as a screen's 181 asks.
void OpenScreen(OrlRootContainer& root, const char16_t* name);
// The game clock on a timer the test moves on, so that runs repeat exactly:
// UseFixedStepClock gives the clock the timer and seeds the effects' and the
// scene's own generators (the game's shared one is the test's to seed);
// PlayFrame moves it on by one fixed step and runs one frame of the game.
constexpr uint32_t kFixedStepMs = 33;
void UseFixedStepClock();
void PlayFrame();
// Loads a mission with an organisation file as the command line's start does:
// the mission state (0x06011A00), the organisation, the load message (116),
// and what the load queued delivered. The start synch then brings the mission
// to running at the following frames.
void LoadMissionWithOrganisation(const char* mission, const char* organisation = "mission\\training.toe");
// Writes "mission/<name>" into the game folder: the training yard (start zone
// in its south-west corner, exit in the north-east, spotting distance 100)
// with one opposing fire team of the given Actor lines (and, when given,
// more of the mission's engine elements), for
// LoadMissionWithOrganisation("mission\\<name>").
void WriteYardMission(const char* name, const char* actors, const char* engine = "");
