/*
 * Holds what both kinds of weather share: saving the level and counts, easing the shown count
 * towards its target, and choosing where particles go. TakeHeading compares the viewer with the
 * stored centre and yields a heading, which PickAhead uses to place particles on the side being
 * moved into. A jump beyond the radius calls the subclass's Spawn instead.
 */
#include "effects/world/HvWeatherEffect.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

#include "effects/world/OrlEffectWorld.h"
#include "effects/world/RainEffect.h"
#include "effects/world/SnowEffect.h"
#include "foundation/HvFastSqrt.h"
#include "foundation/HvGeometry2D.h"
#include "foundation/HvRandom.h"
#include "foundation/HvStreamIO.h"

namespace {
constexpr float kFallbackDepth = 10.0f;
constexpr float kHalfPi = 1.570796326795f;
} // namespace

bool HvWeatherEffect::Finite(const HvVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

HvWeatherEffect::HvWeatherEffect(int32_t kind, HvRandom& random) : kind_(kind), random_(random) {}

HvWeatherEffect::~HvWeatherEffect() = default;

bool HvWeatherEffect::Read(std::istream& in)
{
    int32_t level = 0;
    if (!ReadLE(in, level)) return false;
    // Clamped first, then passed through the virtual setter so that the subclass derives its own
    // values from the level.
    SetLevel(std::clamp(level, 0, 2));
    return true;
}

bool HvWeatherEffect::Write(std::ostream& out) const
{
    WriteLE(out, level_);
    return bool(out);
}

bool HvWeatherEffect::ReadCounts(std::istream& in, int32_t count)
{
    int32_t shown = 0, target = 0;
    // Both counts are read before either is stored, so a short stream changes neither.
    if (!ReadLE(in, shown) || !ReadLE(in, target)) return false;
    shown_ = std::clamp(shown, 0, count);
    target_ = std::clamp(target, 0, count);
    return true;
}

void HvWeatherEffect::WriteCounts(std::ostream& out) const
{
    WriteLE(out, shown_);
    WriteLE(out, target_);
}

int32_t HvWeatherEffect::StepTowards(int32_t shown, int32_t target, float dt)
{
    if (shown == target || !(dt > 0.0f)) return shown;
    // The cap keeps the conversion to int in range for a huge dt. From 100 towards 150, a dt of
    // 0.1 gives a step of 20 and returns 120; towards 110 it stops at 110.
    const float s = std::min(200.0f * dt, 1e6f);
    const int32_t step = int32_t(s);
    return shown < target ? std::min(shown + step, target) : std::max(shown - step, target);
}

HvWeatherEffect::Heading HvWeatherEffect::TakeHeading(const HvVector3& viewer, const HvVector3& forward, float radius)
{
    Heading h;
    const float dx = viewer.x - centre_[0], dy = viewer.y - centre_[1];
    if (std::fabs(dx) > 1e-6f || std::fabs(dy) > 1e-6f) {
        const float m = HvFastSqrt(dx * dx + dy * dy);
        h.x = dx / m;
        h.y = dy / m;
        h.distance = m;
        if (m > radius) {
            // After a respawn around the viewer there is no newly entered strip to fill, so the
            // distance is zero while the direction is kept.
            Spawn(viewer.x, viewer.y);
            h.distance = 0.0f;
        }
    } else {
        float fx = forward.x, fy = forward.y;
        // A camera looking straight up or down has no horizontal part; the x axis stands in,
        // avoiding the inverse root of zero.
        if (fx == 0.0f && fy == 0.0f) fx = 1.0f;
        const float k = HvFastInvSqrt(fx * fx + fy * fy);
        h.x = fx * k;
        h.y = fy * k;
    }
    h.angle = AngleBetween2D(HvVector2(h.x, h.y), HvVector2(1.0f, 0.0f));
    // The test is the cross product of the x axis and the heading, which reduces to h.y; a heading
    // of (0, -1) gets a negative angle.
    if (h.y * 1.0f - 0.0f * h.x < 0.0f) h.angle = -h.angle;
    return h;
}

void HvWeatherEffect::PickInDisc(float cx, float cy, float r, float& x, float& y)
{
    // The callers' viewer is finite, so the loop ends (π/4 of the draws land).
    float a = 0.0f, b = 0.0f;
    // Draws from the enclosing square and rejects its corners, which keeps the points uniform over
    // the disc.
    do {
        a = random_.RangeFloat(0.0f, 2.0f * r) - r;
        b = random_.RangeFloat(0.0f, 2.0f * r) - r;
    } while (a * a + b * b > r * r);
    x = cx + a;
    y = cy + b;
}

void HvWeatherEffect::PickAhead(const HvVector3& viewer, const Heading& h, float r, float& x, float& y)
{
    const float phi = h.angle + random_.RangeFloat(-kHalfPi, kHalfPi);
    // Only the rim uncovered by the move is filled: radius 20 and a move of 0.5 give 19.5 to 20,
    // and no move puts the point on the rim itself.
    const float rho = random_.RangeFloat(r - h.distance, r);
    x = viewer.x + rho * std::cos(phi);
    y = viewer.y + rho * std::sin(phi);
}

float HvWeatherEffect::GroundBelow(float x, float y, float viewerZ, float lift)
{
    float height = 0.0f;
    if (OrlEffectWorld::Get().GetGroundHeight(HvVector3(x, y, kProbe), height)) return height + lift;
    // The fallback ignores lift: a viewer at height 50 gets 40.
    return viewerZ - kFallbackDepth;
}

// The caller owns the returned object.
HvWeatherEffect* HvMakeWeather(int32_t messageKind, HvRandom& random)
{
    if (messageKind == 1) return new RainEffect(random);
    if (messageKind == 2) return new SnowEffect(random);
    return nullptr;
}

HvWeatherEffect* HvMakeSavedWeather(int32_t kind, HvRandom& random)
{
    // Saved kinds are one below message kinds, so 0 maps to 1 and 1 to 2; anything else becomes -1
    // and yields null.
    return HvMakeWeather(kind == HvWeatherEffect::kRain ? 1 : kind == HvWeatherEffect::kSnow ? 2 : -1, random);
}
