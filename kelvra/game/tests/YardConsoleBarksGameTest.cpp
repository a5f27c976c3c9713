// The developer console's barks in the sample yard mission: a line typed into
// the console (the console bar's message 175) that answers with a wave plays
// it through the game's sound manager. "god" lifts the player's soldier
// outdoors with a scream; the AI's "testpath" barks when every enemy can be
// reached and sounds a foghorn when one cannot. Each run in a child process.
#include <gtest/gtest.h>

#include <string>

#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "dinput/DInput.h"
#include "foundation/HvRandom.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlStateMgr.h"
#include "sound/OrlSoundMgr.h"

namespace {

struct Barks {
    int32_t running = 0, deviceReady = 0;
    int32_t screamBefore = 0, scream = 0, barkBefore = 0, bark = 0;
};

// Whether the sound manager's device plays a sound of one of the waves now.
bool Playing(std::initializer_list<const char*> waves)
{
    bool found = false;
    OrlSoundMgr::Existing()->ForEachSound([&](const OrlSoundEffect& s) {
        const std::string wave = s.GetWaveName().CStr() ? s.GetWaveName().CStr() : "";
        for (const char* w : waves) found = found || (wave == w && const_cast<OrlSoundEffect&>(s).IsPlaying());
    });
    return found;
}

void ConsoleLine(const char16_t* text)
{
    HvGameMessage* m = HvGameMessage::Create(175);
    m->AddParam(HvUIStr::Create(text));
    HvGameMessageMgr::Existing()->PostAndRelease(m);
    FlushMessages();
    PlayFrame();
}

Barks PlayBarksOnce()
{
    Barks out;
    OrlGameMgr& game = TheGame();
    OrlStateMgr* states = OrlStateMgr::Existing();
    if (!states || !OrlSoundMgr::Existing()) return out;
    UseFixedStepClock();
    g_HvRandom.Seed(3);
    dinput::ScriptedInput::Clear();
    states->StoreCommandLine("-mission mission\\yard.mis -toe mission\\training.toe");
    states->ParseCommandLine();
    game.SelectInitialState();
    for (int32_t t = 0; t < 120; ++t) PlayFrame();
    out.running = HvGameStateMgr::Level3(states->GetCurrentState()) == 6 && states->GetTrackedObjectA() >= 0;
    out.deviceReady = OrlSoundMgr::Existing()->IsDeviceReady() ? 1 : 0;
    out.screamBefore = Playing({"qx_scream.wav"});
    ConsoleLine(u"god");
    out.scream = Playing({"qx_scream.wav"});
    out.barkBefore = Playing({"qx_bark.wav", "a_foghorn.wav"});
    ConsoleLine(u"testpath");
    out.bark = Playing({"qx_bark.wav", "a_foghorn.wav"});
    return out;
}

TEST(ConsoleBarks, TheConsolesWavesPlayInTheMission)
{
    TheGame();
    Barks b;
    ASSERT_TRUE(RunInChild([] { return PlayBarksOnce(); }, b));
    std::printf("console barks: running %d, device %d, scream %d->%d, bark %d->%d\n", b.running, b.deviceReady,
                b.screamBefore, b.scream, b.barkBefore, b.bark);
    ASSERT_EQ(b.running, 1) << "the yard mission plays with the player's soldier";
    EXPECT_EQ(b.screamBefore, 0);
    EXPECT_EQ(b.scream, 1) << "\"god\" outdoors screams";
    EXPECT_EQ(b.barkBefore, 0);
    EXPECT_EQ(b.bark, 1) << "\"testpath\" barks or sounds the foghorn";
}

} // namespace
