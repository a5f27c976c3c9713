// The engine sound manager's interface: its operations reach the registered
// manager, and a base registered itself neither recurses nor fails.
#include "sound/HvSoundMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"

namespace {

// Turns each call into one line of text, so a single vector comparison checks which operations
// arrived, their arguments and their order.
class Recording : public HvSoundMgr {
public:
    void PlaySound2D(const char* wave, float volume) override
    {
        // std::to_string prints a float with six decimals, so 0.25f is recorded as "0.250000".
        calls.push_back(std::string("2D ") + wave + " " + std::to_string(volume));
    }
    void PlayVoiceStream(const char* wave, bool stop, bool keep) override
    {
        calls.push_back(std::string("voice ") + wave + (stop ? " stop" : "") + (keep ? " keep" : ""));
    }
    void OnVoiceStreamEnd() override { calls.push_back("end"); }
    void PlayMusic(const char* wave, int32_t loops, bool fade) override
    {
        calls.push_back(std::string("music ") + wave + " " + std::to_string(loops) + (fade ? " fade" : ""));
    }
    void StopMusic(bool fade) override { calls.push_back(fade ? "stop fade" : "stop"); }
    std::vector<std::string> calls;
};

TEST(HvSoundMgr, BaseForwardsToTheRegisteredManager)
{
    Recording game;
    // Only game is published; base stays unregistered, so its calls have another manager to go to.
    HvSoundMgr::Publish(&game);
    HvSoundMgr base;
    base.PlaySound2D("click.wav", 0.25f);
    base.PlayVoiceStream("v.wav", true, false);
    base.OnVoiceStreamEnd();
    base.PlayMusic("m.wav", -1, true);
    base.StopMusic(false);
    // Comparing the whole list also fails on a call that is doubled, dropped or out of order.
    EXPECT_EQ(game.calls, (std::vector<std::string>{"2D click.wav 0.250000", "voice v.wav stop keep", "end",
                                                     "music m.wav -1 fade", "stop"}));
    EXPECT_EQ(HvSoundMgr::GetInstance(), &game);
    // Unlike the operations, GetManager is not forwarded: base answers with itself.
    EXPECT_EQ(base.GetManager(), static_cast<HvManager*>(&base));
}

TEST(HvSoundMgr, RegisteredBaseDoesNothingAndGetInstanceMakesOne)
{
    // The registration is shared by the whole process; with one present, GetInstance would have
    // nothing to make.
    if (HvSoundMgr::Existing()) GTEST_SKIP() << "a sound manager is registered";
    HvSoundMgr* plain = HvSoundMgr::GetInstance();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(HvSoundMgr::GetInstance(), plain);
    plain->PlaySound2D("click.wav", 0.25f); // no recursion
    plain->StopMusic(true);
    EXPECT_STREQ(plain->GetName(), "Sound");
}

TEST(HvSoundMgr, InitializeKeepsTheManagerResult)
{
    LogCapture log; // no message manager: the base's Initialize fails
    HvSoundMgr m;
    const int32_t r = m.Initialize(nullptr, false);
    // Neither result is demanded, only that the flag is true exactly when Initialize returned 0.
    EXPECT_EQ(m.IsInitialized(), r == 0);
}

} // namespace
