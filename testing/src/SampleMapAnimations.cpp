/*
 * Paints three 32 x 32 textures for animation in a map: a lamp, its dimmer counterpart, and a
 * striped picture that scrolls. Picture does the shared work, calling one function for the
 * properties and another for each texel, then writing the image to memory; MapAnimationFiles
 * supplies those functions.
 */
#include "testing/SampleMapAnimations.h"

#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "render/images/HvImage.h"

namespace sample {

namespace {

constexpr uint32_t kSide = 32;

ContentFile Picture(const std::string& name, const std::function<void(uint32_t, uint32_t, uint8_t*)>& texel,
                    const std::function<void(HvImageProperties&)>& settings)
{
    HvImage image;
    image.width = image.height = kSide;
    image.SetFormat(8, 8, 8, 0); // bytes red, green, blue
    image.AllocateBuffers();
    settings(image.properties);
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) texel(x, y, image.pixels.data() + (size_t(y) * kSide + x) * 3);
    std::ostringstream out(std::ios::binary);
    image.Write(out);
    return {"textures/" + name, out.str()};
}

// A lamp pane at the brightness: warm white at the centre, a darker rim.
std::function<void(uint32_t, uint32_t, uint8_t*)> Lamp(float brightness)
{
    // The brightness is captured by value because the returned function outlives the call to Lamp.
    return [brightness](uint32_t x, uint32_t y, uint8_t* p) {
        const float c = (kSide - 1) * 0.5f;
        const float d = std::fmax(std::fabs(float(x) - c), std::fabs(float(y) - c)) / c;
        // d grows in square rings from about 0.03 to 1; beyond 0.85 lies a rim three texels wide
        // (x = 2 gives 13.5 / 15.5 = 0.87). A centre texel at brightness 1 becomes 253, 228, 177.
        const float v = brightness * (d > 0.85f ? 0.45f : 1.0f - 0.25f * d);
        const auto byte = [](float f) { return uint8_t(std::lround(std::fmin(std::fmax(f, 0.0f), 1.0f) * 255.0f)); };
        p[0] = byte(v), p[1] = byte(v * 0.9f), p[2] = byte(v * 0.7f);
    };
}

} // namespace

std::vector<ContentFile> MapAnimationFiles()
{
    std::vector<ContentFile> files;
    files.push_back(Picture("sample_lamp.hvb", Lamp(1.0f), [](HvImageProperties& p) {
        for (const char* f : {"sample_lamp.hvb", "sample_lamp.hvb", "sample_lamp_dim.hvb", "sample_lamp.hvb",
                              "sample_lamp_dim.hvb"})
            p.strings.Append(HvString(f));
        p.flags[3] = 1;
        p.pairG[0] = 1.5f; // the cycle, seconds
    }));
    // Picture calls its settings function unconditionally and an empty std::function would throw,
    // hence a lambda that does nothing.
    files.push_back(Picture("sample_lamp_dim.hvb", Lamp(0.45f), [](HvImageProperties&) {}));
    files.push_back(Picture(
        "sample_flow.hvb",
        [](uint32_t x, uint32_t y, uint8_t* p) {
            // Bands are 8 texels wide along a row and the pattern repeats every 16, which divides
            // 32, so it joins at the edges when it scrolls.
            const bool stripe = ((x + y) / 8) % 2 == 0;
            p[0] = stripe ? 230 : 240, p[1] = stripe ? 160 : 220, p[2] = stripe ? 40 : 200;
        },
        [](HvImageProperties& p) {
            p.flags[4] = 1;     // the coordinates scroll
            p.wordH = 0;        // along u and v
            p.pairG[0] = 2.0f;  // u: once every 2 s
            p.pairG[1] = 0.0f;  // v: still
        }));
    return files;
}

} // namespace sample
