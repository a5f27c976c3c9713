// The sample content of the screens: what the generator writes is what is
// committed, and every screen of the sample "orl.res" finds the children it
// drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "SampleRoot.h"
#include "testing/SampleAfterAction.h"
#include "testing/SampleLobbyKits.h"
#include "testing/SampleMenuRoom.h"
#include "testing/SampleScreens.h"
#include "testing/SampleServerSetup.h"
#include "testsupport/ReadFile.h"

using namespace screentest;

namespace {

TEST(SampleScreens, CommittedFilesMatchTheGenerator)
{
    std::vector<sample::ContentFile> files = sample::ScreenFiles();
    for (sample::ContentFile& f : sample::AfterActionFiles()) files.push_back(std::move(f));
    for (sample::ContentFile& f : sample::ServerSetupFiles()) files.push_back(std::move(f));
    for (sample::ContentFile& f : sample::LobbyKitFiles()) files.push_back(std::move(f));
    for (sample::ContentFile& f : sample::MenuRoomFiles()) files.push_back(std::move(f));
    for (const sample::ContentFile& f : files) {
        const std::string committed = testsupport::ReadWholeFile(std::string(CORVANE_SAMPLE_DATA_DIR) + "/" + f.path);
        EXPECT_TRUE(committed == f.bytes) << f.path << ": run script/make-sample-content";
    }
}

// The after-action tunes as heard: four notes each, measured by their zero
// crossings; the victory's rise (C E G C), the loss's fall (A G F C).
TEST(SampleScreens, AfterActionTunesRiseAndFall)
{
    const struct {
        const char* path;
        double hertz[4];
    } kTunes[] = {{"sound/afteract_vic.wav", {523.25, 659.25, 783.99, 1046.5}},
                  {"sound/afteract_loss.wav", {440.0, 392.0, 349.23, 261.63}}};
    for (const auto& tune : kTunes) {
        const std::string wave = testsupport::ReadWholeFile(std::string(CORVANE_SAMPLE_DATA_DIR) + "/" + tune.path);
        ASSERT_GT(wave.size(), 44u) << tune.path;
        ASSERT_EQ(wave.compare(0, 4, "RIFF"), 0);
        uint32_t rate = 0;
        std::memcpy(&rate, wave.data() + 24, 4);
        ASSERT_EQ(rate, 22050u);
        std::vector<int16_t> pcm((wave.size() - 44) / 2);
        std::memcpy(pcm.data(), wave.data() + 44, pcm.size() * 2);
        const size_t note = pcm.size() / 4;
        for (size_t n = 0; n < 4; ++n) {
            int crossings = 0;
            int16_t peak = 0;
            for (size_t i = n * note + 1; i < (n + 1) * note; ++i) {
                crossings += (pcm[i - 1] < 0) != (pcm[i] < 0);
                peak = std::max<int16_t>(peak, pcm[i]);
            }
            const double hertz = crossings / 2.0 / (double(note) / rate);
            EXPECT_NEAR(hertz, tune.hertz[n], tune.hertz[n] * 0.02) << tune.path << " note " << n;
            EXPECT_GT(peak, 7000) << tune.path << " note " << n;
        }
    }
}

class SampleScreenNames : public SampleRoot {};

TEST_F(SampleScreenNames, EveryScreenFindsTheChildrenItDrives)
{
    Load();
    EXPECT_EQ(LogCapture::Text().find("has no child"), std::string::npos) << LogCapture::Text();
    EXPECT_EQ(LogCapture::Text().find("lacks the group"), std::string::npos) << LogCapture::Text();
    for (const char* screen : {"MAIN", "TRAINING", "LOADING", "OPTIONS", "AFTER_ACTION", "SHELL_MENU", "SHELL_MENU2", "SHELL_MENU3"}) EXPECT_NE(root.FindComponent(screen), nullptr) << screen;
}

} // namespace
