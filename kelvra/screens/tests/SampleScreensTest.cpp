// The sample content of the screens: what the generator writes is what is
// committed, and every screen of the sample "orl.res" finds the children it
// drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "SampleRoot.h"
#include "testing/SampleAfterAction.h"
#include "testing/SampleLobbyKits.h"
#include "testing/SampleMenuRoom.h"
#include "testing/SampleScreens.h"
#include "testing/SampleServerSetup.h"
#include "testing/SampleSinglePlayer.h"
#include "render/images/HvImage.h"
#include "testsupport/ReadFile.h"

#include <sstream>

using namespace screentest;

namespace {

TEST(SampleScreens, CommittedFilesMatchTheGenerator)
{
    std::vector<sample::ContentFile> files = sample::ScreenFiles();
    for (sample::ContentFile& f : sample::AfterActionFiles()) files.push_back(std::move(f));
    for (sample::ContentFile& f : sample::ServerSetupFiles()) files.push_back(std::move(f));
    for (sample::ContentFile& f : sample::LobbyKitFiles()) files.push_back(std::move(f));
    for (sample::ContentFile& f : sample::MenuRoomFiles()) files.push_back(std::move(f));
    bool fallback = false;
    for (sample::ContentFile& f : sample::SinglePlayerFiles()) {
        fallback = fallback || f.path == "shell/no_briefing.hvb";
        files.push_back(std::move(f));
    }
    // The briefing shows it for an objective or entry without its own picture.
    EXPECT_TRUE(fallback);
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

// The loading screen's frame picture as its quads cut it: 1024 x 512, every
// piece holds something opaque, the pieces stretched along the display's
// edges are the same along their length (so they do not smear), and the
// bands meet their corners without a seam.
TEST(SampleScreens, TheLoadingFramePictureHoldsEveryPieceTheQuadsCut)
{
    const std::string bytes = testsupport::ReadWholeFile(std::string(CORVANE_SAMPLE_DATA_DIR) + "/load-screen.hvb");
    std::istringstream in(bytes);
    HvImage image;
    ASSERT_TRUE(image.Read(in));
    ASSERT_EQ(image.width, 1024u);
    ASSERT_EQ(image.height, 512u);
    const auto texel = [&](int x, int y) {
        int r = 0, g = 0, b = 0, a = 0;
        image.UnpackPixel(image.pixels.data() + (size_t(y) * 1024 + size_t(x)) * image.bytesPerPixel, r, g, b, a);
        return std::array<int, 4>{r, g, b, a};
    };
    struct Piece {
        const char* what;
        int x0, y0, x1, y1;
        bool acrossRows; // stretched: every row (true) or column (false) the same
        bool stretched;
    };
    const Piece pieces[] = {
        {"title left", 0, 0, 256, 25, false, false},      {"title cap", 562, 0, 594, 25, false, false},
        {"title fill", 256, 0, 272, 25, false, true},     {"upper corner", 0, 25, 256, 153, false, false},
        {"lower corner", 0, 287, 256, 415, false, false}, {"side", 0, 153, 32, 185, true, true},
        {"top notch", 265, 25, 297, 57, false, false},    {"top strip", 265, 25, 267, 57, false, true},
        {"bottom notch", 265, 383, 297, 415, false, false}, {"bottom strip", 265, 383, 267, 415, false, true},
    };
    for (const Piece& p : pieces) {
        int opaque = 0;
        for (int y = p.y0; y < p.y1; ++y)
            for (int x = p.x0; x < p.x1; ++x) {
                opaque += texel(x, y)[3] > 200;
                if (p.stretched) {
                    EXPECT_EQ(texel(x, y), p.acrossRows ? texel(x, p.y0) : texel(p.x0, y)) << p.what << " " << x << ","
                                                                                           << y;
                }
            }
        EXPECT_GT(opaque, 0) << p.what;
    }
    for (int d = 0; d < 32; ++d) {
        // The side continues the corners' left band; the strips the corners'
        // edge bands at their inner end.
        EXPECT_EQ(texel(d, 152), texel(d, 153)) << d;
        EXPECT_EQ(texel(d, 287), texel(d, 184)) << d;
        EXPECT_EQ(texel(255, 25 + d), texel(265, 25 + d)) << d;
        EXPECT_EQ(texel(255, 383 + d), texel(265, 383 + d)) << d;
        // The title fill continues the title's left piece.
        if (d < 25) {
            EXPECT_EQ(texel(255, d), texel(256, d)) << d;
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
