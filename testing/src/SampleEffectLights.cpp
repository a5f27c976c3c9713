#include "testing/SampleEffectLights.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "render/images/HvImage.h"
#include "testing/MapWriter.h"

namespace sample {

namespace {

constexpr uint32_t kSide = 64;

struct Rgba {
    float r, g, b, a;
};

struct Look {
    uint32_t source = 1, destination = 1; // engine blend factors
    std::vector<std::string> frames;       // animated through these names
    float frameSeconds = 0.0f;
};

ContentFile Image(const std::string& name, const Look& look, const std::function<Rgba(float, float)>& texel)
{
    HvImage image;
    image.width = image.height = kSide;
    image.SetFormat(8, 8, 8, 8);
    image.AllocateBuffers();
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            // u, v from -1 to 1 across the texture, at texel centres.
            const float u = (float(x) + 0.5f) / float(kSide) * 2.0f - 1.0f;
            const float v = (float(y) + 0.5f) / float(kSide) * 2.0f - 1.0f;
            const Rgba c = texel(u, v);
            auto byte = [](float f) { return int(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
            image.PackPixel(byte(c.r), byte(c.g), byte(c.b), byte(c.a),
                            image.pixels.data() + (size_t(y) * kSide + x) * 4);
        }
    HvImageProperties& p = image.properties;
    p.flags[1] = 1; // full alpha
    p.wordB = look.source;
    p.wordC = look.destination;
    if (!look.frames.empty()) {
        p.flags[3] = 1;
        for (const std::string& f : look.frames) p.strings.Append(HvString(f.c_str()));
        p.pairG[0] = look.frameSeconds;
    }
    std::ostringstream out(std::ios::binary);
    image.Write(out);
    return {"textures/" + name, out.str()};
}

// 1 at the centre falling to 0 at radius r, smoothly.
float Glow(float u, float v, float r)
{
    const float d = std::sqrt(u * u + v * v) / r;
    const float t = std::clamp(1.0f - d, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

Rgba Added(float red, float green, float blue, float k)
{
    return {red * k, green * k, blue * k, k};
}

// The flip-book flash: opens over the first two frames, fades over the last.
Rgba Flash(float u, float v, int frame)
{
    static const float radius[4] = {0.35f, 0.8f, 1.0f, 0.9f};
    static const float bright[4] = {1.0f, 1.0f, 0.7f, 0.35f};
    const float k = Glow(u, v, radius[frame]) * bright[frame];
    return Added(1.0f, 0.85f, 0.5f, k);
}

mapwriter::Room HaloModel()
{
    using mapwriter::Vec3;
    mapwriter::Room r;
    r.name = "halo_billboard";
    // In the y, z plane: the billboard node turns its x axis to the viewer.
    const Vec3 a{0, -0.5f, -0.5f}, b{0, 0.5f, -0.5f}, c{0, 0.5f, 0.5f}, d{0, -0.5f, 0.5f};
    r.walls = {{a, b, c}, {a, c, d}, {c, b, a}, {d, c, a}};
    return r;
}

// A flat ring of n segments between radii a and b at height 0, facing up and
// down, coloured c.
mapwriter::Room Ring(const std::string& name, float a, float b, int n, const mapwriter::Vec3& c)
{
    using mapwriter::Vec3;
    mapwriter::Room r;
    r.name = name;
    for (int i = 0; i < n; ++i) {
        const float t0 = 6.2831853f * float(i) / float(n), t1 = 6.2831853f * float(i + 1) / float(n);
        const Vec3 p0{a * std::cos(t0), a * std::sin(t0), 0}, p1{b * std::cos(t0), b * std::sin(t0), 0};
        const Vec3 q0{a * std::cos(t1), a * std::sin(t1), 0}, q1{b * std::cos(t1), b * std::sin(t1), 0};
        r.walls.push_back({p0, p1, q1});
        r.walls.push_back({p0, q1, q0});
        r.walls.push_back({q1, p1, p0});
        r.walls.push_back({q0, q1, p0});
    }
    r.colours.assign(r.walls.size() * 3, c);
    return r;
}

// A closed box of half extents (x, y, z), coloured c.
mapwriter::Room Box(const std::string& name, float x, float y, float z, const mapwriter::Vec3& c)
{
    using mapwriter::Vec3;
    mapwriter::Room r;
    r.name = name;
    const Vec3 v[8] = {{-x, -y, -z}, {x, -y, -z}, {x, y, -z}, {-x, y, -z},
                       {-x, -y, z},  {x, -y, z},  {x, y, z},  {-x, y, z}};
    const int f[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const auto& q : f) {
        r.walls.push_back({v[q[0]], v[q[1]], v[q[2]]});
        r.walls.push_back({v[q[0]], v[q[2]], v[q[3]]});
    }
    r.colours.assign(r.walls.size() * 3, c);
    return r;
}

} // namespace

std::string StormMission()
{
    // The training ground in rain (its level from the weather value), with
    // smoke rising from the yard (room "1") from the start: the sample's
    // smoke column, "general_type01" (the sample's definitions under the
    // "smoke_" names are the small puffs of the surfaces' impacts).
    return "<MissionFile>\n"
           "\t<VersionNumber>2.000000</VersionNumber>\n"
           "\t<Shell>\n"
           "\t\t<Environment>maps\\training.env</Environment>\n"
           "\t\t<MapName>Training Ground</MapName>\n"
           "\t\t<Name>Storm</Name>\n"
           "\t\t<ZoneList>\n"
           "\t\t\t<Zone VaskId=\"101\" Name=\"Start\" Type=\"0\" Pos0=\"5;0;35;\" Pos1=\"10;0;40;\" "
           "Facing=\"1.57\" Insertion=\"1\"/>\n"
           "\t\t</ZoneList>\n"
           "\t</Shell>\n"
           "\t<Engine>\n"
           "\t\t<Rain>1</Rain>\n"
           "\t\t<Weather>80</Weather>\n"
           "\t\t<Wind>0.6</Wind>\n"
           "\t\t<Units>\n"
           "\t\t\t<Company VaskId=\"201\" Name=\"Blue\">\n"
           "\t\t\t\t<Platoon VaskId=\"202\" Name=\"Blue 1\">\n"
           "\t\t\t\t\t<Team VaskId=\"203\" Name=\"Watch\">\n"
           "\t\t\t\t\t\t<Actor VaskId=\"204\" Name=\"Lookout\" File=\"rifleman_blue.atr\" "
           "Kit=\"rifleman.kit\" Pos=\"7;0;37;\" Facing=\"1.57\"/>\n"
           "\t\t\t\t\t</Team>\n"
           "\t\t\t\t</Platoon>\n"
           "\t\t\t</Company>\n"
           "\t\t</Units>\n"
           "\t\t<EffectList>\n"
           "\t\t\t<Effect Type=\"general_type01\" Pos=\"12;1;55;\" Facing=\"1.57\" Room=\"1\" Startup=\"1\"/>\n"
           "\t\t</EffectList>\n"
           "\t</Engine>\n"
           "</MissionFile>\n";
}

std::vector<ContentFile> WeatherFiles()
{
    std::vector<ContentFile> files;
    files.push_back({"mission/storm.mis", StormMission()});
    const Look alpha{2, 3, {}, 0.0f};
    // A streak bright along its middle, fading to its tip (v 0) and sides.
    files.push_back(Image("raindrop.hvb", alpha, [](float u, float v) {
        const float across = std::clamp(1.0f - std::fabs(u) * 1.6f, 0.0f, 1.0f);
        const float along = std::clamp((v + 1.0f) * 0.5f, 0.0f, 1.0f);
        return Rgba{0.75f, 0.85f, 1.0f, across * (0.3f + 0.7f * along)};
    }));
    files.push_back(Image("snowflake.hvb", alpha,
                          [](float u, float v) { return Rgba{1.0f, 1.0f, 1.0f, Glow(u, v, 1.0f)}; }));
    // Pale glass with white cracks radiating from the centre and two rings.
    files.push_back(Image("cracked_glass.hvb", alpha, [](float u, float v) {
        const float r = std::sqrt(u * u + v * v), t = std::atan2(v, u) * 7.0f / 3.14159265f;
        const float ray = std::clamp(1.0f - std::fabs(t - std::round(t)) * r * 12.0f, 0.0f, 1.0f);
        const float ring = std::max(std::clamp(1.0f - std::fabs(r - 0.35f) * 25.0f, 0.0f, 1.0f),
                                    std::clamp(1.0f - std::fabs(r - 0.75f) * 25.0f, 0.0f, 1.0f));
        const float crack = std::max(ray, ring);
        return Rgba{0.75f + 0.25f * crack, 0.85f + 0.15f * crack, 0.9f + 0.1f * crack, 0.35f + 0.6f * crack};
    }));
    files.push_back({"effects/rainsplash.qob", mapwriter::WriteQOB(Ring("rainsplash", 0.06f, 0.1f, 12,
                                                                        {0.7f, 0.8f, 0.95f}))});
    files.push_back({"effects/iw_brass.qob", mapwriter::WriteQOB(Box("iw_brass", 0.012f, 0.004f, 0.004f,
                                                                     {0.85f, 0.65f, 0.2f}))});
    // A grass tuft: two crossed blades 0.24 wide and 0.3 high, both sides
    // (small enough that one planted by a wall hardly shows through it).
    {
        mapwriter::Room tuft;
        tuft.name = "grass_tuft";
        const mapwriter::Vec3 a{-0.12f, 0, 0}, b{0.12f, 0, 0}, c{0.04f, 0, 0.3f}, d{-0.04f, 0, 0.3f};
        const mapwriter::Vec3 e{0, -0.12f, 0}, f{0, 0.12f, 0}, g{0, 0.04f, 0.3f}, h{0, -0.04f, 0.3f};
        tuft.walls = {{a, b, c}, {a, c, d}, {c, b, a}, {d, c, a}, {e, f, g}, {e, g, h}, {g, f, e}, {h, g, e}};
        tuft.colours.assign(tuft.walls.size() * 3, {0.3f, 0.6f, 0.15f});
        files.push_back({"effects/grass_tuft.qob", mapwriter::WriteQOB(tuft)});
    }
    files.push_back({"effects/debris_plank.qob", mapwriter::WriteQOB(Box("debris_plank", 0.2f, 0.1f, 0.5f,
                                                                         {0.55f, 0.4f, 0.25f}))});
    files.push_back({"effects/debris_block.qob", mapwriter::WriteQOB(Box("debris_block", 0.15f, 0.15f, 0.15f,
                                                                         {0.5f, 0.5f, 0.52f}))});
    return files;
}

std::vector<ContentFile> EffectLightFiles()
{
    std::vector<ContentFile> files;
    const Look add{1, 1, {}, 0.0f};
    const Look alpha{2, 3, {}, 0.0f};
    files.push_back(Image("billboard_effect2.hvb", add, [](float u, float v) {
        // A spark: a bright point with four short rays.
        const float rays = std::max(Glow(u * 0.2f, v, 0.35f), Glow(u, v * 0.2f, 0.35f));
        return Added(1.0f, 0.9f, 0.6f, std::max(Glow(u, v, 0.5f), rays));
    }));
    Look flip = add;
    for (int i = 1; i <= 4; ++i) flip.frames.push_back("billboard_effect3_" + std::to_string(i) + ".hvb");
    flip.frameSeconds = 0.05f;
    files.push_back(Image("billboard_effect3.hvb", flip, [](float u, float v) { return Flash(u, v, 0); }));
    for (int i = 0; i < 4; ++i)
        files.push_back(Image("billboard_effect3_" + std::to_string(i + 1) + ".hvb", add,
                              [i](float u, float v) { return Flash(u, v, i); }));
    files.push_back(Image("billboard_effect7.hvb", add,
                          [](float u, float v) { return Added(1.0f, 0.5f, 0.15f, Glow(u, v, 1.0f)); }));
    files.push_back(Image("billboard_effect8.hvb", add,
                          [](float u, float v) { return Added(0.6f, 0.8f, 1.0f, Glow(u, v, 0.8f)); }));
    files.push_back(Image("billboard_effect10.hvb", add, [](float u, float v) {
        // A ring of dust lit from inside.
        const float d = std::sqrt(u * u + v * v);
        return Added(0.9f, 0.8f, 0.6f, Glow(d - 0.6f, 0.0f, 0.3f));
    }));
    files.push_back(Image("kelvra_under.hvb", alpha,
                          [](float u, float v) { return Rgba{0.2f, 0.2f, 0.2f, 0.8f * Glow(u, v, 1.0f)}; }));
    files.push_back(Image("projectile_effect1.hvb", add, [](float u, float v) {
        // Along u (the line), across v: a hot core that thins to the tail.
        const float along = std::clamp(1.0f - std::fabs(u), 0.0f, 1.0f);
        const float across = Glow(0.0f, v, 0.6f);
        const float k = along * across;
        return Added(1.0f, 0.95f - 0.3f * std::fabs(v), 0.55f, k);
    }));
    files.push_back(Image("projectile_light_effect1.hvb", add,
                          [](float u, float v) { return Added(0.9f, 0.7f, 0.3f, 0.8f * Glow(u, v, 1.0f)); }));
    files.push_back(Image("projectile_light_effect2.hvb", add,
                          [](float u, float v) { return Added(1.0f, 0.6f, 0.2f, Glow(u, v, 0.7f)); }));
    // A light pool lights what it falls on: the surface times (1 + spot)
    // (source factor the destination's colour, destination factor one), so
    // that a dark ground is lit to about twice its own colour, never white.
    const Look light{6, 1, {}, 0.0f};
    files.push_back(Image("spotlight.hvb", light, [](float u, float v) {
        const float d = std::sqrt(u * u + v * v);
        const float k = std::clamp((0.95f - d) / 0.15f, 0.0f, 1.0f);
        return Added(1.0f, 0.97f, 0.85f, k * (0.75f + 0.25f * Glow(u, v, 1.0f)));
    }));
    files.push_back(Image("lighthalo_effect1.hvb", add,
                          [](float u, float v) { return Added(1.0f, 0.95f, 0.8f, Glow(u, v, 1.0f)); }));
    files.push_back(Image("lighthalo_effect2.hvb", add, [](float u, float v) {
        const float star = std::max(Glow(u * 0.15f, v, 0.3f), Glow(u, v * 0.15f, 0.3f));
        return Added(1.0f, 0.85f, 0.6f, std::max(Glow(u, v, 0.6f), 0.7f * star));
    }));
    files.push_back(Image("vehicleshadow.hvb", alpha, [](float u, float v) {
        // A rounded rectangle, darkest under the body.
        const float edge = std::min(std::clamp((0.9f - std::fabs(u)) / 0.2f, 0.0f, 1.0f),
                                    std::clamp((0.9f - std::fabs(v)) / 0.2f, 0.0f, 1.0f));
        return Rgba{0, 0, 0, 0.7f * edge};
    }));
    files.push_back(Image("simpleshadow_01.hvb", alpha,
                          [](float u, float v) { return Rgba{0, 0, 0, 0.6f * Glow(u, v, 1.0f)}; }));
    files.push_back({"effects/halo_billboard.qob", mapwriter::WriteQOB(HaloModel())});
    // The bullet holes' 2 x 2 atlas, a cell a surface kind: a dark hole with
    // a grey rim (stone), a splintered brown one (wood), a bright torn rim
    // (metal) and a small hole in a cracked star (glass and the rest).
    files.push_back(Image("bulletholes.hvb", alpha, [](float u, float v) {
        const int32_t cell = (u < 0.0f ? 0 : 1) + (v < 0.0f ? 0 : 2);
        const float cu = (u < 0.0f ? u + 0.5f : u - 0.5f) * 2.0f, cv = (v < 0.0f ? v + 0.5f : v - 0.5f) * 2.0f;
        const float r = std::sqrt(cu * cu + cv * cv), t = std::atan2(cv, cu) * 5.0f / 3.14159265f;
        const float hole = std::clamp((0.35f - r) / 0.08f, 0.0f, 1.0f);
        const float rim = std::clamp((0.75f - r) / 0.3f, 0.0f, 1.0f);
        const float ray = std::clamp(1.0f - std::fabs(t - std::round(t)) * r * 10.0f, 0.0f, 1.0f) *
                          std::clamp((0.95f - r) / 0.2f, 0.0f, 1.0f);
        static const Rgba kRim[4] = {{0.45f, 0.43f, 0.4f, 1}, {0.35f, 0.22f, 0.1f, 1}, {0.8f, 0.8f, 0.85f, 1},
                                     {0.85f, 0.9f, 0.95f, 1}};
        const Rgba c = kRim[cell];
        const float edge = cell == 3 ? std::max(ray, rim * 0.3f) : cell == 1 ? std::max(rim, ray * 0.8f) : rim;
        const float k = 1.0f - hole;
        return Rgba{c.r * k, c.g * k, c.b * k, std::max(hole, edge * 0.85f)};
    }));
    return files;
}

} // namespace sample
