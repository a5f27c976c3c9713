#include "testing/SampleParticles.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <vector>

#include "render/images/HvImage.h"
#include "testing/MapWriter.h"

namespace sample {

namespace {

using mapwriter::ParticleSystem;
using mapwriter::Vec3;

constexpr uint32_t kTexSide = 32;

// An 8-8-8-8 image of the side with the colour and alpha of each texel.
ContentFile AlphaImage(const std::string& path, uint32_t side,
                       const std::function<void(uint32_t, uint32_t, uint8_t*)>& texel, uint32_t frames = 0)
{
    HvImage image;
    image.width = image.height = side;
    image.SetFormat(8, 8, 8, 8);
    image.AllocateBuffers();
    image.properties.flags[1] = 1; // full alpha
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) texel(x, y, image.pixels.data() + (size_t(y) * side + x) * 4);
    (void)frames;
    std::ostringstream out(std::ios::binary);
    image.Write(out);
    return {path, out.str()};
}

// A round mark of the colour whose alpha falls from `core` at the centre to
// 0 at the rim, with a ragged edge (a hash of the texel).
ContentFile Mark(const std::string& path, uint8_t r, uint8_t g, uint8_t b, float core, float reach,
                 const std::vector<std::string>& frames = {}, float cycle = 0.0f)
{
    constexpr uint32_t kSide = 64;
    HvImage image;
    image.width = image.height = kSide;
    image.SetFormat(8, 8, 8, 8);
    image.AllocateBuffers();
    image.properties.flags[1] = 1;
    for (const std::string& f : frames) image.properties.strings.Append(HvString(f.c_str()));
    image.properties.pairG[0] = cycle;
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            const float c = (kSide - 1) * 0.5f;
            uint32_t h = x * 2654435761u ^ (y * 40503u + 17u);
            h ^= h >> 15;
            const float ragged = 0.85f + 0.15f * float(h & 0xFF) / 255.0f;
            const float d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c)) / (c * reach * ragged);
            const float a = d >= 1.0f ? 0.0f : core * (1.0f - d * d);
            uint8_t* p = image.pixels.data() + (size_t(y) * kSide + x) * 4;
            p[0] = uint8_t(std::lround(a * 255.0f));
            p[1] = r, p[2] = g, p[3] = b;
        }
    std::ostringstream out(std::ios::binary);
    image.Write(out);
    return {path, out.str()};
}

// White with alpha falling off from the centre: soft (a puff) or hard (a
// spark's bright core).
ContentFile RoundTexture(const std::string& path, float hardness)
{
    return AlphaImage(path, kTexSide, [hardness](uint32_t x, uint32_t y, uint8_t* p) {
        const float c = (kTexSide - 1) * 0.5f;
        const float d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c)) / c;
        float a = 1.0f - d;
        a = a < 0.0f ? 0.0f : std::pow(a, 1.0f / hardness);
        p[0] = uint8_t(std::lround(a * 255.0f));
        p[1] = p[2] = p[3] = 255;
    });
}

// The looks the effects are made of.
enum class Look { Dust, Sparks, Blood, Fire, Smoke, Water, Trail, Steam, Burst };

struct Emitter {
    Look look;
    float r, g, b; // the middle colour
    uint32_t count;
    float speed, size, life;
};

std::string Params(const Emitter& e, float endAlpha, float startWhite)
{
    char text[512];
    const float sr = e.r + (1.0f - e.r) * startWhite, sg = e.g + (1.0f - e.g) * startWhite,
                sb = e.b + (1.0f - e.b) * startWhite;
    std::snprintf(text, sizeof text,
                  "alphaIn=0.1\nalphaOut=0.5\ncolorIn=0.3\ncolorOut=0.5\n"
                  "colorRed=%.3f\ncolorGreen=%.3f\ncolorBlue=%.3f\ncolorAlpha=0.9\n"
                  "colorStartRed=%.3f\ncolorStartGreen=%.3f\ncolorStartBlue=%.3f\ncolorStartAlpha=1\n"
                  "colorEndRed=%.3f\ncolorEndGreen=%.3f\ncolorEndBlue=%.3f\ncolorEndAlpha=%.2f\n",
                  e.r, e.g, e.b, sr, sg, sb, e.r * 0.5f, e.g * 0.5f, e.b * 0.5f, endAlpha);
    return text;
}

ParticleSystem SystemOf(const Emitter& e)
{
    ParticleSystem p;
    p.capacity = e.count;
    p.speed = e.speed;
    p.speedVariance = e.speed * 0.3f;
    p.size = e.size;
    p.sizeVariance = e.size * 0.3f;
    p.lifeTime = e.life;
    p.lifeVariance = e.life * 0.2f;
    p.simEnd = 2.0f;
    p.endTime = 9600.0f; // 2 s
    p.emitEnd = 0.25f;
    p.jitter = 0.5f;
    p.spinPeriod = 2.0f;
    p.texture = "particle_puff.hvb";
    switch (e.look) {
    case Look::Dust:
        p.sizeIn = 0.1f, p.sizeOut = 0.0f, p.jitter = 0.8f;
        p.params = Params(e, 0.0f, 0.2f);
        p.forces.push_back(mapwriter::ConstantForce(0.6f, {0, 0, -1})); // it settles slowly
        break;
    case Look::Sparks:
        p.texture = "particle_spark.hvb";
        p.emitEnd = 0.05f, p.jitter = 1.0f, p.sizeOut = 0.5f;
        p.params = Params(e, 0.0f, 0.8f);
        break;
    case Look::Blood:
        p.emitEnd = 0.1f, p.jitter = 0.6f, p.sizeIn = 0.2f;
        p.params = Params(e, 0.0f, 0.0f);
        break;
    case Look::Fire:
        p.emitEnd = 1.5f, p.jitter = 0.3f, p.sizeOut = 0.6f;
        p.params = Params(e, 0.0f, 0.7f);
        p.forces.push_back(mapwriter::ConstantForce(1.5f, {0, 0, -1})); // flames rise
        break;
    case Look::Smoke:
        p.emitEnd = 1.5f, p.jitter = 0.4f, p.sizeIn = 0.6f;
        p.params = Params(e, 0.0f, 0.1f);
        p.forces.push_back(mapwriter::ConstantForce(0.4f, {0, 0, -1})); // warm smoke lifts
        break;
    case Look::Water:
        p.emitEnd = 0.15f, p.jitter = 0.4f;
        p.params = Params(e, 0.0f, 0.5f);
        p.forces.push_back(mapwriter::ConstantForce(9.8f, {0, 0, 1})); // spray falls back
        break;
    case Look::Trail:
        // A trail of 600 heads and 1200 segments: (life 5 + 1) × multiplier
        // × 600 × 15 = 1200.
        p.particleKind = 4;
        p.lifeTime = 5.0f, p.lifeVariance = 1.0f;
        p.params = Params(e, 0.0f, 0.0f) + "trailMultiplier=0.0222223\n";
        p.emitEnd = 10.0f, p.simEnd = 10.0f, p.endTime = 48000.0f;
        break;
    case Look::Steam:
        p.emitEnd = 1.0f, p.jitter = 0.2f, p.sizeIn = 0.8f;
        p.params = Params(e, 0.0f, 0.5f);
        break;
    case Look::Burst:
        p.emitEnd = 0.1f, p.jitter = 1.0f;
        p.params = Params(e, 0.0f, 1.0f);
        break;
    }
    return p;
}

// Effect NN at NN - 1: its look (the roles the effects play in the game).
const Emitter kEmitters[59] = {
    {Look::Dust, 0.6f, 0.55f, 0.5f, 24, 1.0f, 0.25f, 1.0f},    // 01 dust puff
    {Look::Sparks, 1.0f, 0.8f, 0.3f, 24, 6.0f, 0.05f, 0.5f},   // 02 bullet sparks on metal
    {Look::Dust, 0.45f, 0.35f, 0.25f, 20, 3.0f, 0.12f, 0.8f},  // 03 dirt
    {Look::Dust, 0.55f, 0.4f, 0.2f, 16, 3.5f, 0.08f, 0.7f},    // 04 wood chips
    {Look::Dust, 0.7f, 0.7f, 0.68f, 20, 3.0f, 0.1f, 0.8f},     // 05 concrete
    {Look::Sparks, 1.0f, 0.9f, 0.5f, 32, 7.0f, 0.04f, 0.4f},   // 06 hard metal sparks
    {Look::Blood, 0.6f, 0.0f, 0.0f, 20, 2.5f, 0.08f, 0.6f},    // 07 blood
    {Look::Sparks, 0.8f, 0.9f, 1.0f, 24, 4.0f, 0.05f, 0.6f},   // 08 glass splinters
    {Look::Water, 0.7f, 0.8f, 1.0f, 24, 3.0f, 0.08f, 0.6f},    // 09 water droplets
    {Look::Dust, 0.3f, 0.5f, 0.2f, 16, 2.5f, 0.08f, 0.7f},     // 10 grass
    {Look::Dust, 0.85f, 0.75f, 0.5f, 24, 2.5f, 0.1f, 0.9f},    // 11 sand
    {Look::Dust, 0.95f, 0.95f, 1.0f, 24, 2.0f, 0.1f, 0.9f},    // 12 snow
    {Look::Dust, 0.35f, 0.25f, 0.15f, 20, 2.0f, 0.1f, 0.7f},   // 13 mud
    {Look::Dust, 0.9f, 0.88f, 0.82f, 20, 2.5f, 0.1f, 0.8f},    // 14 plaster
    {Look::Dust, 0.6f, 0.3f, 0.2f, 20, 3.0f, 0.1f, 0.8f},      // 15 brick
    {Look::Dust, 0.25f, 0.45f, 0.15f, 16, 2.0f, 0.12f, 1.0f},  // 16 leaves
    {Look::Blood, 0.5f, 0.0f, 0.0f, 40, 3.5f, 0.1f, 0.7f},     // 17 heavy blood
    {Look::Sparks, 1.0f, 0.7f, 0.2f, 64, 8.0f, 0.05f, 0.6f},   // 18 shower of sparks
    {Look::Smoke, 0.4f, 0.4f, 0.4f, 48, 0.8f, 0.6f, 3.0f},     // 19 smoke column
    {Look::Trail, 0.5f, 0.5f, 0.5f, 600, 0.5f, 1.5f, 5.0f},    // 20 smoke trail
    {Look::Dust, 0.6f, 0.54f, 0.45f, 48, 1.0f, 0.5f, 1.5f},    // 21 vehicles' dust (the wheels' area effect)
    {Look::Burst, 1.0f, 0.9f, 0.6f, 16, 2.0f, 0.3f, 0.3f},     // 22 flash
    {Look::Fire, 1.0f, 0.45f, 0.05f, 48, 1.2f, 0.5f, 1.0f},    // 23 fire
    {Look::Smoke, 0.2f, 0.2f, 0.2f, 32, 0.6f, 0.8f, 3.0f},     // 24 black smoke
    {Look::Smoke, 0.6f, 0.6f, 0.6f, 32, 0.6f, 0.7f, 2.5f},     // 25 grey smoke
    {Look::Smoke, 0.8f, 0.8f, 0.8f, 24, 0.5f, 0.6f, 2.0f},     // 26 light smoke
    {Look::Fire, 1.0f, 0.6f, 0.1f, 64, 5.0f, 0.6f, 0.6f},      // 27 explosion fire
    {Look::Smoke, 0.3f, 0.28f, 0.25f, 48, 2.5f, 1.0f, 3.0f},   // 28 explosion smoke
    {Look::Steam, 0.9f, 0.9f, 0.9f, 24, 1.0f, 0.3f, 1.5f},     // 29 steam
    {Look::Dust, 0.6f, 0.55f, 0.45f, 48, 4.0f, 0.5f, 1.5f},    // 30 blast dust
    {Look::Smoke, 0.5f, 0.5f, 0.55f, 24, 0.3f, 0.5f, 4.0f},    // 31 smoulder
    {Look::Dust, 0.65f, 0.6f, 0.55f, 20, 2.0f, 0.15f, 1.0f},   // 32 impact dust
    {Look::Blood, 0.7f, 0.05f, 0.05f, 24, 1.5f, 0.15f, 0.8f},  // 33 blood mist
    {Look::Dust, 0.5f, 0.42f, 0.3f, 20, 2.0f, 0.15f, 1.0f},    // 34 impact on soft ground
    {Look::Dust, 0.7f, 0.65f, 0.55f, 32, 1.0f, 0.4f, 2.0f},    // 35 settling dust
    {Look::Water, 0.75f, 0.85f, 1.0f, 48, 5.0f, 0.15f, 0.9f},  // 36 water splash
    {Look::Water, 0.9f, 0.95f, 1.0f, 32, 2.0f, 0.3f, 1.5f},    // 37 water spray
    {Look::Sparks, 1.0f, 0.85f, 0.4f, 48, 6.0f, 0.05f, 1.2f},  // 38 bouncing sparks
    {Look::Fire, 1.0f, 0.7f, 0.2f, 16, 0.5f, 0.2f, 0.8f},      // 39 small flame
    {Look::Sparks, 1.0f, 0.5f, 0.1f, 24, 1.5f, 0.04f, 1.5f},   // 40 embers
    {Look::Smoke, 0.7f, 0.7f, 0.75f, 16, 0.4f, 0.3f, 2.0f},    // 41 gun smoke
    {Look::Steam, 1.0f, 1.0f, 1.0f, 32, 1.5f, 0.4f, 1.0f},     // 42 vapour
    {Look::Water, 0.5f, 0.6f, 0.8f, 12, 0.5f, 0.05f, 1.0f},    // 43 drips
    {Look::Dust, 0.55f, 0.5f, 0.45f, 64, 1.5f, 0.6f, 3.0f},    // 44 vehicle dust
    {Look::Smoke, 0.25f, 0.25f, 0.3f, 32, 1.0f, 0.3f, 1.5f},   // 45 exhaust
    {Look::Burst, 0.4f, 0.6f, 1.0f, 32, 3.0f, 0.1f, 0.5f},     // 46 electrical sparks
    {Look::Smoke, 0.9f, 0.9f, 0.5f, 48, 0.8f, 0.8f, 4.0f},     // 47 smoke grenade, yellow
    {Look::Smoke, 0.5f, 0.9f, 0.5f, 48, 0.8f, 0.8f, 4.0f},     // 48 smoke grenade, green
    {Look::Fire, 1.0f, 0.4f, 0.05f, 96, 1.5f, 0.7f, 1.2f},     // 49 large fire
    {Look::Smoke, 0.15f, 0.15f, 0.15f, 64, 1.0f, 1.2f, 4.0f},  // 50 oil smoke
    {Look::Dust, 0.75f, 0.7f, 0.6f, 24, 1.0f, 0.2f, 1.0f},     // 51 footstep dust
    {Look::Water, 0.8f, 0.9f, 1.0f, 16, 1.5f, 0.1f, 0.5f},     // 52 footstep splash
    {Look::Dust, 0.4f, 0.35f, 0.3f, 16, 2.0f, 0.1f, 0.8f},     // 53 debris dust
    {Look::Fire, 1.0f, 0.55f, 0.15f, 32, 0.8f, 0.3f, 1.0f},    // 54 torch
    {Look::Sparks, 1.0f, 1.0f, 0.8f, 16, 3.0f, 0.05f, 0.3f},   // 55 ricochet
    {Look::Steam, 0.8f, 0.85f, 0.9f, 24, 2.0f, 0.2f, 0.8f},    // 56 breath of a pipe
    {Look::Blood, 0.45f, 0.0f, 0.0f, 12, 0.5f, 0.1f, 1.0f},    // 57 blood drip
    {Look::Burst, 1.0f, 0.3f, 0.9f, 64, 4.0f, 0.2f, 1.2f},     // 58 the console's marker
    {Look::Dust, 0.8f, 0.8f, 0.78f, 32, 1.5f, 0.3f, 1.5f},     // 59 falling plaster
};

} // namespace

std::string ParticleEffectFile(int32_t index)
{
    ParticleSystem p = SystemOf(kEmitters[index]);
    p.tag = "emitter";
    const std::string tree =
        mapwriter::NodeChunk(47, "effect", mapwriter::NodeRecord("", {0, 0, 0}), {mapwriter::ParticleSystemChunk(p)});
    return mapwriter::WritePOB({}, tree);
}

std::vector<ContentFile> ParticleFiles()
{
    std::vector<ContentFile> files;
    for (int32_t i = 0; i < 59; ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "effects/particle_effect%02d.pob", int(i + 1));
        files.push_back({name, ParticleEffectFile(i)});
    }
    files.push_back(RoundTexture("textures/particle_puff.hvb", 1.0f));
    files.push_back(RoundTexture("textures/particle_spark.hvb", 3.0f));
    // The scorch: four frames of one second, spreading and darkening.
    std::vector<std::string> scorch;
    for (int i = 1; i <= 4; ++i) {
        const std::string name = "decal_effect3_" + std::to_string(i) + ".hvb";
        scorch.push_back(name);
        files.push_back(Mark("textures/" + name, 20, 16, 12, 0.4f + 0.15f * float(i), 0.55f + 0.15f * float(i)));
    }
    files.push_back(Mark("textures/decal_effect3.hvb", 20, 16, 12, 1.0f, 1.0f, scorch, 1.0f));
    files.push_back(Mark("textures/decal_effect7.hvb", 110, 8, 6, 0.9f, 0.8f));  // blood splash
    files.push_back(Mark("textures/decal_effect9.hvb", 90, 6, 4, 0.8f, 0.9f));   // blood pool
    files.push_back(Mark("textures/decal_effect10.hvb", 70, 60, 50, 0.7f, 1.0f)); // wet patch
    return files;
}

} // namespace sample
