#include "testing/SampleItems.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "testing/MapWriter.h"

namespace sample {

namespace {

using mapwriter::Vec3;

// The bands of "sample_gear.hvb", eight texels high each (SampleTextures.cpp).
enum Band : int { kGunmetal, kSteel, kOlive, kTan, kWood, kWhite, kRed, kBlack };

// A model being built: closed boxes on the one texture, each in one band.
struct Model {
    mapwriter::Room room;

    explicit Model(const std::string& name)
    {
        room.name = name;
        room.wallTexture = 0;
    }

    void Box(const Vec3& lo, const Vec3& hi, Band band)
    {
        const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                           {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
        // Counter-clockwise seen from outside: top, bottom, the four sides.
        const int faces[12][3] = {{4, 5, 6}, {4, 6, 7}, {0, 2, 1}, {0, 3, 2}, {0, 1, 5}, {0, 5, 4},
                                  {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
        const float v = (float(band) * 8.0f + 4.0f) / 64.0f;
        for (const auto& f : faces) {
            room.walls.push_back({c[f[0]], c[f[1]], c[f[2]]});
            // Across the band, so a face shows the band's grain, not one texel.
            room.uvs.push_back({0.1f, v}), room.uvs.push_back({0.9f, v}), room.uvs.push_back({0.5f, v + 0.04f});
        }
    }

    void Point(const std::string& name, const Vec3& at)
    {
        mapwriter::Helper h;
        h.name = name;
        h.position = at;
        room.helpers.push_back(h);
    }
};

const std::vector<std::string> kTextures = {"sample_gear.hvb"};

// A held item's box given along the hand: forward (from the grip, towards the
// muzzle), up (the top of the item) and across; the grip sits in the palm, 6 cm
// down the hand from the wrist.
void Along(Model& m, float back, float front, float low, float high, float half, Band band)
{
    constexpr float kPalm = 0.06f;
    m.Box({low, -half, -kPalm - front}, {high, half, -kPalm - back}, band);
}
Vec3 AlongPoint(float forward, float up) { return {up, 0.0f, -0.06f - forward}; }

// A held item as boxes along the hand (Along's arguments) and, for a gun, the
// place of the left hand (forward, up; none when forward is negative) and of
// the muzzle, where its flash shows and its shots leave (none when negative).
struct Part {
    float back, front, low, high, half;
    Band band;
};
struct Muzzle {
    float forward = -1.0f, up = 0.0f;
};
std::string Held(const std::string& name, const std::vector<Part>& parts, float leftForward = -1.0f,
                 float leftUp = 0.0f, Muzzle muzzle = {})
{
    Model m(name);
    for (const Part& p : parts) Along(m, p.back, p.front, p.low, p.high, p.half, p.band);
    if (leftForward >= 0.0f) m.Point("LeftHandPoint", AlongPoint(leftForward, leftUp));
    if (muzzle.forward >= 0.0f) {
        // The flash's flame lies along its +x: turned onto the barrel (-z).
        m.Point("MuzzleFlashPoint", AlongPoint(muzzle.forward, muzzle.up));
        const float turn[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
        std::copy(std::begin(turn), std::end(turn), m.room.helpers.back().rotation);
    }
    return mapwriter::WriteQOB(m.room, kTextures);
}

// The rifle: pistol grip, receiver and hand guard, barrel, stock, magazine,
// carrying handle, front sight.
std::string Rifle()
{
    return Held("m16",
                {{-0.06f, 0.02f, -0.1f, 0.02f, 0.018f, kBlack}, {-0.1f, 0.3f, 0.02f, 0.1f, 0.026f, kGunmetal},
                 {0.3f, 0.6f, 0.05f, 0.075f, 0.01f, kSteel}, {-0.42f, -0.1f, -0.01f, 0.09f, 0.022f, kBlack},
                 {0.06f, 0.13f, -0.14f, 0.02f, 0.015f, kGunmetal}, {-0.04f, 0.1f, 0.1f, 0.14f, 0.012f, kBlack},
                 {0.26f, 0.3f, 0.1f, 0.15f, 0.006f, kBlack}},
                0.22f, 0.02f, {0.6f, 0.0625f});
}

// The submachine gun: grip, receiver, silencer, folding stock, magazine.
std::string SubmachineGun()
{
    return Held("mp5sd",
                {{-0.05f, 0.02f, -0.09f, 0.02f, 0.017f, kBlack}, {-0.08f, 0.18f, 0.02f, 0.09f, 0.024f, kGunmetal},
                 {0.18f, 0.42f, 0.03f, 0.08f, 0.022f, kBlack}, {-0.3f, -0.08f, 0.0f, 0.07f, 0.015f, kSteel},
                 {0.04f, 0.09f, -0.16f, 0.02f, 0.012f, kGunmetal}},
                0.14f, 0.02f, {0.42f, 0.055f});
}

// The launcher: grip, tube, muzzle ring, venturi, sight.
std::string Launcher()
{
    return Held("at4",
                {{-0.04f, 0.02f, -0.09f, 0.02f, 0.018f, kBlack}, {-0.5f, 0.5f, 0.02f, 0.105f, 0.042f, kOlive},
                 {0.46f, 0.5f, 0.01f, 0.115f, 0.05f, kBlack}, {-0.5f, -0.46f, 0.01f, 0.115f, 0.05f, kBlack},
                 {0.0f, 0.06f, 0.105f, 0.14f, 0.01f, kBlack}},
                0.25f, 0.02f);
}

// The flashbang with its lever and pin; the medical kit with its cross.
std::string Flashbang()
{
    return Held("flashbang", {{-0.02f, 0.08f, -0.025f, 0.025f, 0.025f, kSteel}, {0.08f, 0.1f, -0.01f, 0.035f, 0.008f, kBlack}});
}

// The frag grenade in the hand ("frag.qob"): its body, lever and pin; the
// thrown one is the world model "frag.pob" of the same base name.
std::string FragGrenade()
{
    return Held("frag", {{-0.02f, 0.07f, -0.04f, 0.04f, 0.04f, kOlive}, {0.07f, 0.09f, -0.01f, 0.045f, 0.008f, kBlack}});
}

std::string Medkit()
{
    return Held("medkit", {{-0.04f, 0.08f, -0.06f, 0.06f, 0.035f, kWhite}, {0.0f, 0.04f, -0.061f, 0.061f, 0.036f, kRed},
                           {-0.04f, 0.08f, -0.02f, 0.02f, 0.036f, kRed}});
}

std::string Binoculars()
{
    Model m("binoculars");
    m.Box({-0.03f, -0.065f, -0.17f}, {0.03f, -0.01f, -0.03f}, kBlack);
    m.Box({-0.03f, 0.01f, -0.17f}, {0.03f, 0.065f, -0.03f}, kBlack);
    m.Box({-0.015f, -0.01f, -0.12f}, {0.015f, 0.01f, -0.06f}, kGunmetal); // the bridge
    return mapwriter::WriteQOB(m.room, kTextures);
}

// Head gear in the "Head" bone's frame: the bone at the top of the neck, the
// skull up to 13 cm above it, the face forward (+x).
std::string Helmet(const std::string& name, Band band)
{
    Model m(name);
    m.Box({-0.12f, -0.11f, 0.07f}, {0.12f, 0.11f, 0.16f}, band);   // the shell
    m.Box({-0.095f, -0.085f, 0.16f}, {0.095f, 0.085f, 0.19f}, band); // the crown
    m.Box({-0.14f, -0.13f, 0.055f}, {0.14f, 0.13f, 0.075f}, band);  // the brim
    m.Box({-0.005f, -0.115f, -0.04f}, {0.015f, -0.105f, 0.07f}, kBlack); // the chin straps
    m.Box({-0.005f, 0.105f, -0.04f}, {0.015f, 0.115f, 0.07f}, kBlack);
    return mapwriter::WriteQOB(m.room, kTextures);
}

// The vest in the "SpineMid" bone's frame: over the chest and back from the
// waist to the shoulders, pouches in front.
std::string Vest()
{
    Model m("vest");
    m.Box({-0.125f, -0.205f, -0.1f}, {0.125f, 0.205f, 0.22f}, kOlive);
    for (float y : {-0.13f, -0.045f, 0.045f, 0.13f})
        m.Box({0.125f, y - 0.035f, -0.07f}, {0.165f, y + 0.035f, 0.05f}, kTan);
    m.Box({-0.16f, -0.12f, 0.0f}, {-0.125f, 0.12f, 0.15f}, kTan); // the back pack
    return mapwriter::WriteQOB(m.room, kTextures);
}

// A world model (".pob") of one geometry shown by a group node.
std::string WorldModel(const Model& m)
{
    const std::string tree = mapwriter::NodeChunk(47, m.room.name, mapwriter::NodeRecord(m.room.name, {0, 0, 0}),
                                                  {mapwriter::ModelReference(m.room.name, true)});
    return mapwriter::WritePOB({m.room}, tree, kTextures);
}

std::string ThrownFlashbang()
{
    Model m("flashbang_thrown");
    m.Box({-0.025f, -0.025f, -0.05f}, {0.025f, 0.025f, 0.05f}, kSteel);
    return WorldModel(m);
}

// The rocket flies along +x.
std::string Rocket()
{
    Model m("at4_rocket");
    m.Box({-0.3f, -0.04f, -0.04f}, {0.25f, 0.04f, 0.04f}, kOlive);
    m.Box({0.25f, -0.025f, -0.025f}, {0.35f, 0.025f, 0.025f}, kBlack);
    return WorldModel(m);
}

} // namespace

std::vector<ContentFile> ItemModelFiles()
{
    return {{"equip/m16.qob", Rifle()},
            {"equip/mp5sd.qob", SubmachineGun()},
            {"equip/at4.qob", Launcher()},
            {"equip/flashbang.qob", Flashbang()},
            {"equip/medkit.qob", Medkit()},
            {"equip/binoculars.qob", Binoculars()},
            {"equip/helmet.qob", Helmet("helmet", kOlive)},
            {"equip/helmet_tan.qob", Helmet("helmet_tan", kTan)},
            {"equip/vest.qob", Vest()},
            {"equip/frag.qob", FragGrenade()},
            {"equip/flashbang.pob", ThrownFlashbang()},
            {"equip/at4_rocket.pob", Rocket()}};
}

} // namespace sample
