/*
 * Simulates a fixed pool of drops and turns the visible ones into triangles each frame. Render
 * drives everything: its first call spawns the pool, then one pass moves the drops and packs the
 * visible positions into drawn_, a second writes three vertices for each into the locked buffer,
 * and the draw and the splashes follow. SetLevel only sets a target count and a speed; Render
 * moves the shown count towards that target. viewer_ has to be set before Spawn or Place runs,
 * since both measure heights from it.
 */
#include "effects/world/RainEffect.h"

#include <cmath>
#include <cstring>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvRandom.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/camera/HvCamera.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvModelCache.h"

namespace {
constexpr float kRainLift = 0.02f;
// Half of a streak's base, which is thus 0.05 across; its tip stands kStreak above the base.
constexpr float kHalfWidth = 0.025f;
constexpr float kStreak = 0.75f;

struct StreakVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
// Three floats, a colour and two floats make 24 bytes, in the order kFvf declares; a change to one
// needs the other changed too.
static_assert(sizeof(StreakVertex) == RainEffect::kStride);

} // namespace

RainEffect::RainEffect(HvRandom& random) : HvWeatherEffect(kRain, random), drops_(kDropCount), drawn_(kDropCount)
{
    shown_ = target_ = kDropCount;
    CreateDeviceObjects();
    states_ = OrlMakeTextureStates("raindrop.hvb", true);
    // Each splash is a private copy: they grow and hide one by one.
    if (HvModelCache* cache = HvModelCache::Get()) {
        for (int32_t i = 0; i < kSplashCount; ++i) {
            // A failed load ends the list early. AddSplash wraps at the list's real size, so fewer
            // splashes, or none, still work.
            HvGeometryNode* s = cache->LoadPrivate(HvString("rainsplash.qob"), 2);
            if (!s) break;
            s->hidden = 1;
            splashes_.push_back(s);
        }
    }
}

RainEffect::~RainEffect()
{
    delete states_;
    if (HvModelCache* cache = HvModelCache::Get())
        for (HvGeometryNode* s : splashes_) cache->Release(s);
}

void RainEffect::CreateDeviceObjects()
{
    // Without a buffer the effect stays usable: Render's lock gives null, the drops go on moving
    // and nothing is drawn.
    if (!vertices_.Create(uint32_t(kDropCount) * 3 * kStride, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, kFvf)) return;
    // Rewritten by every frame; the first fill shows nothing stale.
    if (uint8_t* bytes = vertices_.Lock()) {
        std::memset(bytes, 0, size_t(kDropCount) * 3 * kStride);
        vertices_.Unlock();
    }
}

void RainEffect::SetLevel(int32_t level)
{
    level_ = level;
    switch (level) {
    // The speed changes at once but the count gradually: from level 2 to 0, the 3000 surplus drops
    // take 15 s to go at 200 a second. A level outside 0 to 2 leaves both as they were.
    case 0: target_ = kDropCount / 4; fallSpeed_ = 20.0f; break;
    case 1: target_ = kDropCount / 2; fallSpeed_ = 25.0f; break;
    case 2: target_ = kDropCount; fallSpeed_ = 30.0f; break;
    default: break;
    }
}

void RainEffect::Place(Drop& d, float x, float y, float top)
{
    d.position = HvVector3(x, y, kProbe);
    // The ground is looked up only here. Drops fall straight down, so the height stays valid for x
    // and y until the drop is placed anew.
    d.ground = GroundBelow(x, y, viewer_.z, kRainLift);
    if (top > d.ground) {
        d.active = 1;
        // A random 0 gives the top and 1 the ground: with top 15, ground 5 and 0.25 drawn, the
        // drop starts at 12.5.
        d.position.z = random_.NextFloat() * (d.ground - top) + top;
    } else {
        d.active = 0;
    }
}

void RainEffect::Spawn(float x, float y)
{
    centre_[0] = x;
    centre_[1] = y;
    const float top = viewer_.z + kTop;
    // Drops beyond the shown count are placed as well, so a rising level finds them already spread
    // out.
    for (Drop& d : drops_) {
        float px = 0.0f, py = 0.0f;
        PickInDisc(x, y, kRadius, px, py);
        Place(d, px, py, top);
    }
}

void RainEffect::Render(const HvVector3& viewer, HvCamera* camera, float dt, float)
{
    written_ = 0;
    // A value that is not finite would spread into the stored positions and stay there, so such a
    // frame is skipped before anything moves.
    if (!camera || !Finite(viewer) || !Finite(camera->worldPosition) || !Finite(camera->forward)) return;
    viewer_ = viewer;
    if (!started_) {
        Spawn(viewer.x, viewer.y);
        started_ = 1;
    }
    shown_ = StepTowards(shown_, target_, dt);
    const HvVector3 eye = camera->worldPosition, forward = camera->forward;
    const Heading h = TakeHeading(viewer, forward, kRadius);
    const float fall = -fallSpeed_ * dt;
    const float top = viewer.z + kTop;
    // The loop works on locals: its vertex stores (a 32-bit colour among
    // them) could otherwise alias the members and the viewer, reloaded and
    // stored again for every drop.
    const HvVector3 at = viewer;
    const int32_t shown = shown_;
    Drop* const drops = drops_.data();
    int32_t landings = landings_;
    HvVector3* const drawn = drawn_.data();
    uint32_t count = 0, written = 0;
    auto* out = reinterpret_cast<StreakVertex*>(vertices_.Lock());
    for (int32_t i = 0; i < kDropCount; ++i) {
        Drop& d = drops[i];
        d.position.z += fall;
        const float dx = d.position.x - at.x, dy = d.position.y - at.y;
        if (dx * dx + dy * dy <= kRadius * kRadius) {
            if (d.position.z <= d.ground) {
                // The viewer may have sunk until the top is under this ground. The drop then goes
                // inactive but is still tested each frame, and returns once the top is above its
                // ground again.
                if (top <= d.ground) {
                    d.active = 0;
                } else {
                    d.active = 1;
                    d.position.z = random_.NextFloat() * (d.ground - top) + top;
                    ++landings;
                    // Hidden drops add to the count, but only a shown one can spend it: if a
                    // hidden drop makes it 400, the next shown landing resets it. A shown drop
                    // that fails the camera test resets it without a splash.
                    if (i < shown && landings >= kSplashInterval) {
                        if ((d.position - eye).Dot(forward) >= 0.0f)
                            AddSplash(HvVector3(d.position.x, d.position.y, d.ground));
                        landings = 0;
                    }
                }
            }
        } else {
            float px = 0.0f, py = 0.0f;
            PickAhead(at, h, kRadius, px, py);
            Place(d, px, py, top);
        }
        // Kept without a branch: which drops face the eye is a coin toss
        // that a predictor misses half the time.
        const HvVector3 p = d.position;
        // Every position is stored, but the slot is kept only when count advances: with drops 0
        // and 2 visible, drop 2 overwrites drop 1 in slot 1. count never exceeds i, so the store
        // stays inside drawn_.
        drawn[count] = p;
        count += uint32_t((d.active != 0) & (i < shown) & ((p - eye).Dot(forward) >= 0.0f));
    }
    // The streaks in a second pass without branches, so that one drop's
    // inverse square root overlaps the next one's.
    if (out) {
        for (uint32_t j = 0; j < count; ++j) {
            const HvVector3 p = drawn[j];
            // The horizontal direction from eye to drop, turned a quarter: a drop 3 along x from
            // the eye gives (0, -3), scaled to (0, -1), so the base lies across the view.
            float sx = p.y - eye.y, sy = -(p.x - eye.x);
            // A drop straight above or below the eye has no sideways direction, and the inverse
            // square root of 0 must not be taken; the x axis serves instead.
            if (sx == 0.0f && sy == 0.0f) {
                sx = 1.0f;
            } else {
                const float k = HvFastInvSqrt(sx * sx + sy * sy);
                sx *= k;
                sy *= k;
            }
            StreakVertex* v = out + written;
            v[0] = {p.x - sx * kHalfWidth, p.y - sy * kHalfWidth, p.z, kColour, 0.0f, 0.95f};
            v[1] = {p.x + sx * kHalfWidth, p.y + sy * kHalfWidth, p.z, kColour, 1.0f, 0.95f};
            v[2] = {p.x, p.y, p.z + kStreak, kColour, 0.5f, 0.0f};
            written += 3;
        }
    }
    landings_ = landings;
    written_ = written;
    if (out) vertices_.Unlock();
    if (written_ > 0) {
        OrlPrepareWorldDraw(states_);
        HvRenderDevice* device = HvRenderDevice::Get();
        IDirect3DDevice8* d3d = device && device->Context() ? device->Context()->device : nullptr;
        if (d3d) {
            d3d->SetVertexShader(kFvf);
            d3d->SetStreamSource(0, vertices_.Buffer(), kStride);
            // written_ counts vertices, three to a triangle: 1200 written are 400 primitives.
            d3d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, written_ / 3);
        }
    }
    // Updated last, so that during the pass centre_ does not yet hold this frame's viewer, unless
    // Spawn has just set it.
    centre_[0] = viewer.x;
    centre_[1] = viewer.y;
    for (HvGeometryNode* s : splashes_) {
        if (s->hidden) continue;
        // A splash started in this frame grows at once. With dt 0.05 it is drawn at 0.9, 1.7, 2.5
        // and 3.3, then hidden when it would reach 4.1.
        const float scale = s->localScale + 16.0f * dt;
        if (scale < 4.0f) {
            s->localScale = scale;
            s->UpdateTransform();
            s->Render(camera, 2);
        } else {
            s->hidden = 1;
        }
    }
}

void RainEffect::AddSplash(const HvVector3& position)
{
    // Also keeps the remainder below from dividing by zero.
    if (splashes_.empty()) return;
    HvGeometryNode* s = splashes_[size_t(nextSplash_)];
    s->localPosition = position;
    s->localScale = 0.1f;
    s->hidden = 0;
    // Slots are taken in turn whether or not they are still showing, so a splash that comes too
    // soon restarts the oldest one.
    nextSplash_ = (nextSplash_ + 1) % int32_t(splashes_.size());
}

bool RainEffect::Read(std::istream& in) { return HvWeatherEffect::Read(in) && ReadCounts(in, kDropCount); }

bool RainEffect::Write(std::ostream& out) const
{
    if (!HvWeatherEffect::Write(out)) return false;
    WriteCounts(out);
    return bool(out);
}

void RainEffect::ReleaseDeviceObjects() { vertices_.Release(); }

void RainEffect::RestoreDeviceObjects()
{
    // Goes through CreateDeviceObjects rather than the buffer's own Restore, so that a new buffer
    // is zeroed again.
    if (!vertices_.Buffer()) CreateDeviceObjects();
}
