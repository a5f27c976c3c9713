#include "testing/SampleTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

#include "render/images/HvImage.h"

namespace sample {

namespace {

constexpr uint32_t kSide = 64;

struct Rgb {
    int r, g, b;
};

// A fixed hash of a texel: the same pattern on every machine, every run.
int Noise(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return int((h ^ (h >> 16)) & 0xFF) - 128;
}

Rgb Shade(const Rgb& c, int delta)
{
    auto clamp = [](int v) { return std::clamp(v, 0, 255); };
    return {clamp(c.r + delta), clamp(c.g + delta), clamp(c.b + delta)};
}

Rgb Mix(const Rgb& a, const Rgb& b, float t)
{
    auto lerp = [t](int p, int q) { return int(float(p) + (float(q) - float(p)) * t + 0.5f); };
    return {lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b)};
}

ContentFile Image(const std::string& path, const std::function<Rgb(uint32_t, uint32_t)>& texel)
{
    HvImage image;
    image.width = image.height = kSide;
    image.SetFormat(8, 8, 8, 0);
    image.AllocateBuffers();
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            const Rgb c = texel(x, y);
            uint8_t* p = image.pixels.data() + (size_t(y) * kSide + x) * 3;
            p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b);
        }
    std::ostringstream out(std::ios::binary);
    image.Write(out);
    return {path, out.str()};
}

// Courses of blocks h texels high and w wide, every other course offset by
// half a block, with mortar lines between them.
Rgb Courses(uint32_t x, uint32_t y, uint32_t w, uint32_t h, const Rgb& block, const Rgb& mortar, uint32_t seed)
{
    const uint32_t course = y / h;
    const uint32_t along = (x + (course % 2) * (w / 2)) % kSide;
    if (y % h == 0 || along % w == 0) return Shade(mortar, Noise(x, y, seed) / 16);
    const int perBlock = Noise(along / w, course, seed + 1) / 8;
    return Shade(block, perBlock + Noise(x, y, seed) / 12);
}

// The soldier's skin: the kit on the left half (a disruptive pattern of the
// kit's two colours), the face on the right half: skin under a helmet band
// of the marking colour, eyes open or closed.
Rgb Soldier(uint32_t x, uint32_t y, const Rgb& kit, const Rgb& patch, const Rgb& marking, bool blink)
{
    if (x < kSide / 2) {
        const int blotch = Noise(x / 8, y / 8, 7) + Noise(x / 4, y / 4, 8) / 2;
        const Rgb base = blotch > 40 ? patch : kit;
        // A band of the marking colour across the kit's middle: the side's
        // armband, seen from afar.
        if (y >= 28 && y < 36) return Shade(marking, Noise(x, y, 9) / 20);
        return Shade(base, Noise(x, y, 10) / 16);
    }
    const Rgb skin{214, 168, 132};
    if (y < 22) return Shade(kit, Noise(x, y, 11) / 20);      // the helmet
    if (y < 28) return Shade(marking, Noise(x, y, 12) / 24);  // its band
    const uint32_t u = x - kSide / 2;
    const bool eye = (u >= 8 && u < 12) || (u >= 20 && u < 24);
    if (eye && y >= 34 && y < 38) return blink ? Shade(skin, -30) : Rgb{40, 40, 50};
    if (u >= 12 && u < 20 && y >= 48 && y < 50) return Rgb{150, 90, 80}; // the mouth
    return Shade(skin, Noise(x, y, 13) / 32);
}

// A hostage's skin: his own clothes, no kit: plain faded cloth with a weave
// and no armband (the kit half's rows wrap the body in bands, so one colour
// keeps it plain); the face bare-headed under dark hair, eyes open or closed.
Rgb Civilian(uint32_t x, uint32_t y, bool blink)
{
    if (x < kSide / 2) return Shade({196, 188, 168}, Noise(x, y, 15) / 24 + ((x + y) % 4 == 0 ? -6 : 0));
    const Rgb skin{206, 160, 124};
    if (y < 20) return Shade({52, 38, 30}, Noise(x, y, 16) / 16); // the hair
    const uint32_t u = x - kSide / 2;
    const bool eye = (u >= 8 && u < 12) || (u >= 20 && u < 24);
    if (eye && y >= 34 && y < 38) return blink ? Shade(skin, -30) : Rgb{40, 40, 50};
    if (u >= 12 && u < 20 && y >= 48 && y < 50) return Rgb{150, 90, 80}; // the mouth
    return Shade(skin, Noise(x, y, 13) / 32);
}

} // namespace

// The training map's surfaces by night ("<name>_night.hvb", the night map's):
// each texel dimmed to moonlight, a little blue, so that four times the
// brightest stays below white.
Rgb Moonlit(const Rgb& c)
{
    return {c.r * 18 / 100, c.g * 20 / 100, c.b * 26 / 100};
}

std::vector<ContentFile> TextureFiles()
{
    std::vector<ContentFile> files;
    // A surface of the training map, by day and by night.
    const auto surface = [&files](const std::string& name, const std::function<Rgb(uint32_t, uint32_t)>& texel) {
        files.push_back(Image("textures/" + name + ".hvb", texel));
        files.push_back(Image("textures/" + name + "_night.hvb",
                              [&texel](uint32_t x, uint32_t y) { return Moonlit(texel(x, y)); }));
    };
    surface("sample_ground", [](uint32_t x, uint32_t y) {
        return Shade({138, 126, 100}, Noise(x, y, 1) / 6 + Noise(x / 4, y / 4, 2) / 10);
    });
    surface("sample_plaster", [](uint32_t x, uint32_t y) {
        return Courses(x, y, 32, 16, {186, 178, 160}, {120, 114, 104}, 3);
    });
    surface("sample_tiles", [](uint32_t x, uint32_t y) {
        if (x % 16 == 0 || y % 16 == 0) return Rgb{70, 64, 58};
        const bool dark = ((x / 16) + (y / 16)) % 2 != 0;
        return Shade(dark ? Rgb{112, 84, 62} : Rgb{168, 132, 96}, Noise(x, y, 4) / 20);
    });
    surface("sample_brick", [](uint32_t x, uint32_t y) {
        return Courses(x, y, 16, 8, {150, 72, 52}, {176, 168, 152}, 5);
    });
    surface("sample_crate", [](uint32_t x, uint32_t y) {
        if (x < 4 || x >= kSide - 4 || y < 4 || y >= kSide - 4) return Shade({96, 66, 38}, Noise(x, y, 6) / 20);
        if (y % 15 == 0) return Rgb{70, 48, 28};
        return Shade({150, 108, 64}, Noise(x / 8, y, 6) / 10 + Noise(x, y, 14) / 24);
    });
    files.push_back(Image("textures/sample_sky.hvb", [](uint32_t, uint32_t y) {
        return Mix({52, 98, 176}, {196, 212, 226}, float(y) / float(kSide - 1));
    }));
    // The night's: near black overhead to a dim blue haze at the horizon.
    files.push_back(Image("textures/sample_night_sky.hvb", [](uint32_t, uint32_t y) {
        return Mix({4, 5, 12}, {18, 22, 34}, float(y) / float(kSide - 1));
    }));
    // The kit's models' colours (SampleItems.cpp): eight bands of eight rows,
    // gunmetal, steel, olive, tan, wood, white, red and black, with a grain.
    surface("sample_gear", [](uint32_t x, uint32_t y) {
        static const Rgb kBands[8] = {{44, 46, 50},    {104, 108, 112}, {86, 96, 56},  {156, 136, 98},
                                      {112, 72, 42},   {226, 226, 220}, {186, 32, 30}, {20, 20, 22}};
        return Shade(kBands[(y / 8) % 8], Noise(x, y, 9) / 24);
    });
    // The display's own: "white.hvb" stands in for any surface whose file
    // cannot be read, and the sky's lightning flash is a glow fading from its
    // centre.
    files.push_back(Image("textures/white.hvb", [](uint32_t, uint32_t) { return Rgb{255, 255, 255}; }));
    files.push_back(Image("textures/lightning_flash.hvb", [](uint32_t x, uint32_t y) {
        const float dx = (float(x) + 0.5f) / float(kSide) - 0.5f, dy = (float(y) + 0.5f) / float(kSide) - 0.5f;
        const float d = std::sqrt(dx * dx + dy * dy) * 2.0f;
        return Mix({255, 255, 255}, {0, 0, 0}, d < 1.0f ? d : 1.0f);
    }));
    const struct {
        const char *face, *blink;
        Rgb kit, patch, marking;
    } kits[] = {{"characters/soldier/head.hvb", nullptr, {128, 128, 124}, {100, 100, 98}, {150, 150, 150}},
                {"textures/rifleman_face.hvb", "textures/rifleman_blink.hvb", {120, 110, 70}, {84, 78, 48}, {190, 40, 30}},
                {"textures/blue_face.hvb", "textures/blue_blink.hvb", {70, 88, 120}, {48, 60, 88}, {40, 90, 210}}};
    // A face and its blink, by day and (beside the kits a mission names) by
    // night, "<name>_night.hvb": a soldier wears the night files on a night
    // environment.
    const auto face = [&files](const std::string& name, bool night, const std::function<Rgb(uint32_t, uint32_t)>& texel) {
        files.push_back(Image(name, texel));
        if (night)
            files.push_back(Image(name.substr(0, name.rfind('.')) + "_night.hvb",
                                  [&texel](uint32_t x, uint32_t y) { return Moonlit(texel(x, y)); }));
    };
    for (const auto& k : kits) {
        face(k.face, k.blink != nullptr,
             [&](uint32_t x, uint32_t y) { return Soldier(x, y, k.kit, k.patch, k.marking, false); });
        if (k.blink)
            face(k.blink, true, [&](uint32_t x, uint32_t y) { return Soldier(x, y, k.kit, k.patch, k.marking, true); });
    }
    files.push_back(Image("textures/hostage_face.hvb", [](uint32_t x, uint32_t y) { return Civilian(x, y, false); }));
    files.push_back(Image("textures/hostage_blink.hvb", [](uint32_t x, uint32_t y) { return Civilian(x, y, true); }));
    return files;
}

} // namespace sample
