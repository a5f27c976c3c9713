// corvane_golden_check: the golden-image comparison for a program's own
// screenshots (the game's "ScreenShot%d.bmp"), for the tests that run a real
// program from a shell script.
//
//   corvane_golden_check SHOT GOLDEN.png TOLERANCE
//     exit 0 when every channel of every pixel lies within the tolerance of
//     the golden's; otherwise exit 1 and the shot is written as
//     "<golden name>.actual.png" in the working folder. With
//     CORVANE_UPDATE_GOLDEN=1 the shot replaces the golden instead.
//   corvane_golden_check --differ SHOT OTHER
//     exit 0 when the two pictures differ by more than 3 in some channel
//     (something moved between them), else 1.
// A shot is a 24-bit ".bmp" or any PNG; exit 2 when one cannot be read.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "GoldenImage.h"
#include "ScreenShotImage.h"

namespace {

bool Read(const std::string& path, testsupport::Image& image)
{
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".bmp") == 0) {
        image = displaytest::ReadScreenShot(path);
        return image.width > 0;
    }
    std::string error;
    if (testsupport::ReadPng(path, &image, &error)) return true;
    std::fprintf(stderr, "corvane_golden_check: %s: %s\n", path.c_str(), error.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    const bool differ = argc == 4 && std::string_view(argv[1]) == "--differ";
    if (argc != 4) {
        std::fprintf(stderr, "usage: corvane_golden_check SHOT GOLDEN.png TOLERANCE | --differ SHOT OTHER\n");
        return 2;
    }
    testsupport::Image shot, other;
    if (!Read(argv[differ ? 2 : 1], shot)) return 2;
    if (differ) {
        if (!Read(argv[3], other)) return 2;
        const testsupport::ImageDifference d = testsupport::CompareImages(shot, other, 3);
        return !d.sameSize || d.pixels != 0 ? 0 : 1;
    }
    const std::string golden = argv[2];
    const char* update = std::getenv("CORVANE_UPDATE_GOLDEN");
    if (update && std::string_view(update) == "1") {
        std::string error;
        if (!testsupport::WritePng(golden, shot, &error)) {
            std::fprintf(stderr, "corvane_golden_check: cannot write %s: %s\n", golden.c_str(), error.c_str());
            return 2;
        }
        std::printf("golden %s rewritten\n", golden.c_str());
        return 0;
    }
    const ::testing::AssertionResult r = testsupport::MatchesGolden(shot, golden, std::atoi(argv[3]));
    if (r) return 0;
    std::fprintf(stderr, "corvane_golden_check: %s\n", r.message());
    return 1;
}
