#include "effects/OrlScreenOverlays.h"

#include <cmath>

#include "foundation/HvRandom.h"

namespace {

void HalfPixel(int32_t width, int32_t height, float& hx, float& hy)
{
    hx = width > 0 ? 0.5f / float(width) : 0.0f;
    hy = height > 0 ? 0.5f / float(height) : 0.0f;
}

float Wrap(float v)
{
    const float w = v - std::floor(v);
    return w >= 1.0f || !std::isfinite(w) ? 0.0f : w;
}

} // namespace

void OrlScreenOverlays::MaskGrid(int32_t width, int32_t height, Point (&out)[9])
{
    float hx, hy;
    HalfPixel(width, height, hx, hy);
    const float xs[3] = {-hx, 0.5f - hx, 1.0f - hx};
    const float ys[3] = {-hy, 0.5f - hy, 1.0f - hy};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) out[row * 3 + col] = {xs[col], ys[row]};
}

void OrlScreenOverlays::WhiteOutQuad(int32_t width, int32_t height, Point (&out)[4])
{
    float hx, hy;
    HalfPixel(width, height, hx, hy);
    out[0] = {-hx, -hy};
    out[1] = {1.0f + hx, -hy};
    out[2] = {1.0f + hx, 1.0f + hy};
    out[3] = {-hx, 1.0f + hy};
}

float OrlScreenOverlays::WhiteOutAlpha(float level)
{
    const float w = level < 0.0f ? 0.0f : (level > 1.0f ? 1.0f : level);
    const float k = 1.0f - w;
    return 1.0f - k * k * k;
}

bool OrlScreenOverlays::StepNoise(float gameTime, HvRandom& random)
{
    if (gameTime - noiseTime < kNoiseStep) return false;
    const float x = random.RangeFloat(-1.0f, 1.0f);
    const float y = random.RangeFloat(-1.0f, 1.0f);
    offset[0] = Wrap(offset[0] + x);
    offset[1] = Wrap(offset[1] + y);
    noiseTime = gameTime;
    return true;
}
