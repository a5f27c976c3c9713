#include "testing/SampleHud.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "render/images/HvImage.h"

namespace sample {

namespace {

constexpr uint32_t kSide = 256;

// A square canvas of white shapes (256 x 256 unless told): only the alpha
// varies, so the HUD's vertex colours give the shapes their colour.
struct Canvas {
    explicit Canvas(uint32_t side = kSide) : side(side) {}
    uint32_t side;
    std::vector<uint8_t> alpha = std::vector<uint8_t>(side * side, 0);
    void Put(int x, int y, int a)
    {
        if (x < 0 || y < 0 || x >= int(side) || y >= int(side)) return;
        uint8_t& p = alpha[size_t(y) * side + size_t(x)];
        p = uint8_t(std::max<int>(p, std::clamp(a, 0, 255)));
    }
    // The rectangle [l, r) x [t, b): filled with fill, a rim of width w at rim.
    void Box(int l, int t, int r, int b, int fill, int w = 0, int rim = 255)
    {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) {
                const bool edge = x < l + w || x >= r - w || y < t + w || y >= b - w;
                Put(x, y, edge ? rim : fill);
            }
    }
    std::string Bytes() const
    {
        HvImage image;
        image.width = image.height = side;
        image.SetFormat(8, 8, 8, 8);
        image.AllocateBuffers();
        // Detail class 3: never reduced by the texture quality setting, so
        // the HUD's one-pixel rims stay sharp.
        image.properties.detailClass = 3;
        for (size_t i = 0; i < alpha.size(); ++i) {
            uint8_t* p = image.pixels.data() + i * 4;
            p[0] = alpha[i], p[1] = p[2] = p[3] = 255;
        }
        std::ostringstream out(std::ios::binary);
        image.Write(out);
        return out.str();
    }
};

void Dots(Canvas& c, int l, int t, int count)
{
    // Up to 12 dots of 4 x 4 in rows of three inside a 30 x 36 plate.
    for (int k = 0; k < count; ++k) c.Box(l + 4 + (k % 3) * 8, t + 4 + (k / 3) * 8, l + 8 + (k % 3) * 8, t + 8 + (k / 3) * 8, 255);
}

void Circle(Canvas& c, float cx, float cy, float r, float width)
{
    for (int y = int(cy - r - 2); y <= int(cy + r + 2); ++y)
        for (int x = int(cx - r - 2); x <= int(cx + r + 2); ++x) {
            const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            if (std::fabs(d - r) < width * 0.5f) c.Put(x, y, 255);
        }
}

std::string Hud()
{
    Canvas c;
    c.Box(0, 208, 169, 256, 110, 2, 230);  // background
    c.Box(217, 208, 256, 256, 200, 1, 255); // count backing
    c.Box(4, 160, 10, 165, 255);            // fire mode 0: one round
    for (int k = 0; k < 3; ++k) c.Box(4 + 8 * k, 149, 10 + 8 * k, 154, 255); // 1: a burst
    c.Box(4, 138, 54, 143, 255);                                             // 3: a long bar
    c.Box(0, 115, 51, 134, 0, 1, 200);    // frames of slots 0 and 1
    c.Box(53, 115, 103, 134, 70, 2, 255); // selected
    c.Box(105, 119, 136, 134, 0, 1, 200); // frames of slots 2 and 3
    c.Box(138, 119, 170, 134, 70, 2, 255);
    return c.Bytes();
}

std::string ReticleMisc()
{
    Canvas c;
    // The ring's quarter stages: the upper-left quarter of a ring centred on
    // the image's bottom-right corner, swept from the top clockwise.
    for (int stage = 0; stage <= 4; ++stage) {
        const int l = stage * 33, t = 192, w = 32, h = 64;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float u = (float(x) + 0.5f) / float(w), v = (float(y) + 0.5f) / float(h);
                const float dx = 1.0f - u, dy = 1.0f - v, d = std::hypot(dx, dy);
                if (d < 0.62f || d > 0.92f) continue;
                // 0 at the top of the quarter (straight up), 1 at its left.
                const float along = std::atan2(dx, dy) / 1.5707964f;
                c.Put(l + x, t + y, along <= float(stage) / 4.0f ? 255 : 70);
            }
    }
    const int icons[12][2] = {{133, 0},   {133, 38},  {133, 76},  {133, 114}, {164, 38},  {164, 76},
                              {164, 114}, {164, 152}, {164, 0},   {195, 38},  {195, 114}, {195, 76}};
    for (int k = 0; k < 12; ++k) {
        c.Box(icons[k][0], icons[k][1], icons[k][0] + 30, icons[k][1] + 36, 40, 1, 200);
        Dots(c, icons[k][0], icons[k][1], k + 1);
    }
    Circle(c, 181, 112, 12, 2);                  // thrown item
    c.Box(0, 47, 132, 49, 255);                  // launcher sight: a cross
    c.Box(65, 0, 67, 96, 255);
    c.Box(195, 0, 196, 2, 255);                  // the sight lines' texel
    return c.Bytes();
}

// The sample guns' reticle, 64 x 64: the centre dot in (0, 0, 8, 8) and the
// left arm, a dash pointing at the centre, in (16, 0, 32, 4); the gun files'
// reticle keys name these rectangles.
std::string ReticuleRifle()
{
    Canvas c(64);
    c.Box(3, 3, 5, 5, 255);
    c.Box(16, 1, 32, 3, 255);
    return c.Bytes();
}

std::string ReticleAt4()
{
    Canvas c;
    for (int top : {49, 135}) {
        const float cx = 150.0f, cy = float(top) + 43.0f;
        Circle(c, cx, cy, top == 49 ? 20.0f : 14.0f, 2.0f);
        c.Box(int(cx) - 1, top + 4, int(cx) + 1, top + 82, 255);
        c.Box(131, int(cy) - 1, 170, int(cy) + 1, 255);
    }
    return c.Bytes();
}

} // namespace

std::vector<ContentFile> HudTextureFiles()
{
    return {{"textures/hud.hvb", Hud()}, {"textures/reticle_misc.hvb", ReticleMisc()},
            {"textures/reticle_at4.hvb", ReticleAt4()}, {"textures/reticule_rifle.hvb", ReticuleRifle()}};
}

} // namespace sample
