/*
 * Builds the sample effects in memory: two vertex-coloured models and three square grey images.
 * EffectFiles runs the generators in a fixed order and pairs each result with its content path.
 * The models collect triangles through Add and are then serialised by WriteQOB, while Image asks a
 * function for the grey value of each texel and writes out the finished picture. Nothing is random
 * or kept between calls, so repeated calls compute the same shapes and texels.
 */
#include "testing/SampleEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>

#include "render/images/HvImage.h"
#include "testing/MapWriter.h"

namespace sample {

namespace {

constexpr uint32_t kSide = 64;

ContentFile Image(const std::string& path, const std::function<uint8_t(uint32_t, uint32_t)>& grey)
{
    HvImage image;
    image.width = image.height = kSide;
    image.SetFormat(8, 8, 8, 0);
    image.AllocateBuffers();
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            const uint8_t v = grey(x, y);
            // Rows are packed without padding at three bytes a texel, matching the 8, 8, 8, 0
            // format: texel (1, 2) starts at byte (2 * 64 + 1) * 3 = 387.
            uint8_t* p = image.pixels.data() + (size_t(y) * kSide + x) * 3;
            p[0] = p[1] = p[2] = v;
        }
    std::ostringstream out(std::ios::binary);
    image.Write(out);
    return {path, out.str()};
}

// 255 inside radius r0 of the quarter's inner corner (texel 63, 63), 0 past
// r1, a linear edge between.
uint8_t Opening(float dx, float dy, float r0, float r1)
{
    const float d = std::sqrt(dx * dx + dy * dy);
    // r1 must be greater than r0, as their difference is the divisor. With 52 and 60, a distance
    // of 56 gives 0.5 and so grey 128.
    const float t = std::clamp((r1 - d) / (r1 - r0), 0.0f, 1.0f);
    return uint8_t(std::lround(t * 255.0f));
}

uint8_t Noise(uint32_t x, uint32_t y)
{
    // The unsigned products wrap around, which is well defined, so a texel hashes to the same
    // value on every run.
    uint32_t h = x * 374761393u + y * 668265263u + 97u * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // The mask leaves 0 to 63, which keeps the grey between 96 and 159.
    return uint8_t(96 + ((h ^ (h >> 16)) & 0x3F));
}

// Adds one triangle and its corner colours in the same order. Wall i owns colours 3i to 3i + 2, so
// a wall pushed without its three colours would shift those of all later ones.
void Add(mapwriter::Room& r, const mapwriter::Vec3& a, const mapwriter::Vec3& b, const mapwriter::Vec3& c,
         const mapwriter::Vec3& ca, const mapwriter::Vec3& cb, const mapwriter::Vec3& cc)
{
    r.walls.push_back({a, b, c});
    r.colours.push_back(ca);
    r.colours.push_back(cb);
    r.colours.push_back(cc);
}

mapwriter::Room MuzzleFlash()
{
    using mapwriter::Vec3;
    mapwriter::Room r;
    r.name = "muzzle_flash";
    const Vec3 root{1.0f, 0.95f, 0.5f}, tip{1.0f, 0.45f, 0.05f};
    constexpr float kLength = 0.3f, kHalf = 0.06f;
    // Three diamonds about the x axis, 60 degrees apart, both faces.
    for (int k = 0; k < 3; ++k) {
        // Steps of 60 degrees are enough because each diamond reaches out to both sides of the
        // axis.
        const float a = float(k) * 3.14159265f / 3.0f;
        const Vec3 side{0.0f, kHalf * std::cos(a), kHalf * std::sin(a)};
        const Vec3 o{0, 0, 0}, end{kLength, 0, 0};
        const Vec3 l{kLength * 0.3f, side.y, side.z}, rr{kLength * 0.3f, -side.y, -side.z};
        Add(r, o, l, end, root, root, tip);
        // The same triangle wound the other way; the colours swap along with the corners so that
        // the tip colour stays on the far end.
        Add(r, o, end, l, root, tip, root);
        Add(r, o, end, rr, root, tip, root);
        Add(r, o, rr, end, root, root, tip);
    }
    return r;
}

// Makes a white octahedron with its corners 0.5 from the origin: each ring edge joins the top
// point and the bottom point. The lower triangle swaps a and b so that both wind counter-clockwise
// seen from outside.
mapwriter::Room SphereBillboard()
{
    using mapwriter::Vec3;
    mapwriter::Room r;
    r.name = "sphere_billboard";
    const float s = 0.5f;
    const Vec3 px{s, 0, 0}, nx{-s, 0, 0}, py{0, s, 0}, ny{0, -s, 0}, pz{0, 0, s}, nz{0, 0, -s};
    const Vec3 w{1, 1, 1};
    const Vec3 ring[4] = {px, py, nx, ny};
    for (int i = 0; i < 4; ++i) {
        const Vec3& a = ring[i];
        const Vec3& b = ring[(i + 1) % 4];
        Add(r, a, b, pz, w, w, w);
        Add(r, b, a, nz, w, w, w);
    }
    return r;
}

} // namespace

std::vector<ContentFile> EffectFiles()
{
    std::vector<ContentFile> files;
    files.push_back({"effects/muzzle_flash.qob", mapwriter::WriteQOB(MuzzleFlash())});
    files.push_back({"effects/sphere_billboard.qob", mapwriter::WriteQOB(SphereBillboard())});
    // The quarter's inner corner is texel (63, 63): the screen's centre.
    files.push_back(Image("textures/mask_nv.hvb", [](uint32_t x, uint32_t y) {
        return Opening(63.0f - float(x), 63.0f - float(y), 52.0f, 60.0f);
    }));
    files.push_back(Image("textures/mask_binoc.hvb", [](uint32_t x, uint32_t y) {
        // Two round tubes side by side: this quarter's circle sits left of
        // the centre line, with a dark bar where the tubes meet.
        const uint8_t open = Opening(40.0f - float(x), 63.0f - float(y), 36.0f, 42.0f);
        // Columns 61 to 63 lie well inside the circle on the middle rows, so they need dimming
        // here: 255 becomes 63.
        return x > 60 ? uint8_t(open / 4) : open;
    }));
    files.push_back(Image("textures/nvnoise.hvb", Noise));
    return files;
}

} // namespace sample
