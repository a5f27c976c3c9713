// Golden images for tests that draw: an RGBA picture, PNG files read and
// written with libpng, and a comparison with a tolerance per channel.
//
// MatchesGolden(actual, "dir/name.png", tolerance) passes when every channel
// of every pixel lies within the tolerance of the golden file's. On failure
// (or when the golden file is missing) it writes the actual picture as
// "name.actual.png" in the test's working folder (the build folder of the
// test) and names it in the message. Goldens are never written on their own:
// with the environment variable CORVANE_UPDATE_GOLDEN=1 the actual picture
// replaces the golden file instead, and the comparison passes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;  // top row first, 4 bytes a pixel

    Image() = default;
    Image(uint32_t w, uint32_t h, std::vector<uint8_t> pixels) : width(w), height(h), rgba(std::move(pixels)) {}
    const uint8_t* At(uint32_t x, uint32_t y) const { return &rgba[(size_t(y) * width + x) * 4]; }
    // The pixel as 0xRRGGBBAA, for readable expectations.
    uint32_t Rgba(uint32_t x, uint32_t y) const
    {
        const uint8_t* p = At(x, y);
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
};

// 8-bit RGBA, not interlaced. False with the reason in *error.
bool WritePng(const std::string& path, const Image& image, std::string* error = nullptr);
// Any PNG libpng reads, turned into 8-bit RGBA; pictures over 16384 pixels
// on a side are refused. False with the reason in *error.
bool ReadPng(const std::string& path, Image* image, std::string* error = nullptr);

struct ImageDifference {
    bool sameSize = true;
    size_t pixels = 0;  // pixels with a channel beyond the tolerance
    int largest = 0;    // the largest difference of one channel
    uint32_t firstX = 0, firstY = 0;
};
ImageDifference CompareImages(const Image& expected, const Image& actual, int tolerance);

inline ::testing::AssertionResult MatchesGolden(const Image& actual, const std::string& goldenPath, int tolerance)
{
    namespace fs = std::filesystem;
    const std::string name = fs::path(goldenPath).stem().string();
    const char* update = std::getenv("CORVANE_UPDATE_GOLDEN");
    if (update && std::string_view(update) == "1") {
        std::string error;
        if (!WritePng(goldenPath, actual, &error))
            return ::testing::AssertionFailure() << "cannot write golden " << goldenPath << ": " << error;
        return ::testing::AssertionSuccess() << "golden " << goldenPath << " rewritten";
    }
    const fs::path actualPath = fs::absolute(name + ".actual.png");
    auto fail = [&](const std::string& why) {
        std::string error;
        const bool written = WritePng(actualPath.string(), actual, &error);
        return ::testing::AssertionFailure()
               << why << "; actual image " << (written ? "written to " + actualPath.string() : "not written: " + error)
               << " (CORVANE_UPDATE_GOLDEN=1 makes it the golden)";
    };
    Image golden;
    std::string error;
    if (!ReadPng(goldenPath, &golden, &error)) return fail("golden " + goldenPath + " unreadable: " + error);
    const ImageDifference d = CompareImages(golden, actual, tolerance);
    if (!d.sameSize)
        return fail("size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) + " differs from " +
                    goldenPath + "'s " + std::to_string(golden.width) + "x" + std::to_string(golden.height));
    if (d.pixels != 0) {
        char first[64];
        std::snprintf(first, sizeof first, "%08X, golden %08X", actual.Rgba(d.firstX, d.firstY),
                      golden.Rgba(d.firstX, d.firstY));
        return fail(std::to_string(d.pixels) + " pixels beyond tolerance " + std::to_string(tolerance) +
                    " of " + goldenPath + " (largest channel difference " + std::to_string(d.largest) +
                    "; first at " + std::to_string(d.firstX) + "," + std::to_string(d.firstY) + ": actual " + first +
                    ")");
    }
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
