/*
 * Simulates a fixed pool of flakes and draws the visible ones by one of two routes, chosen at
 * construction: point sprites from a dynamic buffer, or a sprite-list node. Render moves and
 * recycles the flakes and writes the visible ones, packed from the front, to the chosen route in a
 * single loop. Each flake keeps the column it was seeded in apart from its drifting position; the
 * column decides when it has left the disc. New directions come from the table drift_, filled once
 * with unit vectors.
 */
#include "effects/world/SnowEffect.h"

#include <bit>
#include <cmath>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvFloatToInt.h"
#include "foundation/HvRandom.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/camera/HvCamera.h"
#include "scene/primitives/HvSpriteListNode.h"

namespace {
constexpr float kSnowLift = 0.06f;
// Our Direct3D header names neither the point-list buffer usage nor the
// point-scale factors.
constexpr DWORD kUsagePoints = 0x40;
constexpr D3DRENDERSTATETYPE kPointScaleA = D3DRENDERSTATETYPE(158);
constexpr D3DRENDERSTATETYPE kPointScaleB = D3DRENDERSTATETYPE(159);
constexpr D3DRENDERSTATETYPE kPointScaleC = D3DRENDERSTATETYPE(160);

struct PointVertex {
    float x, y, z;
    uint32_t colour;
};
static_assert(sizeof(PointVertex) == SnowEffect::kStride);

// Render states take a DWORD, so a float travels as its bit pattern: 1.0f goes in as 0x3F800000,
// where a plain conversion would give 1.
DWORD Bits(float f) { return std::bit_cast<DWORD>(f); }
const HvVector3 kDown(0.0f, 0.0f, -1.0f);
} // namespace

SnowEffect::SnowEffect(HvRandom& random) : HvWeatherEffect(kSnow, random), flakes_(kFlakeCount)
{
    shown_ = target_ = kFlakeCount;
    CreateRenderObjects();
}

SnowEffect::~SnowEffect()
{
    delete node_;
    delete states_;
}

void SnowEffect::CreateRenderObjects()
{
    HvRenderDevice* device = HvRenderDevice::Get();
    pointSprites_ = device && device->SupportsPointSprites() ? 1 : 0;
    if (pointSprites_) {
        // A failed creation is tolerated here: Render's lock then gives null and no flake is
        // drawn.
        vertices_.Create(uint32_t(kFlakeCount) * kStride, D3DUSAGE_WRITEONLY | kUsagePoints | D3DUSAGE_DYNAMIC, kFvf);
        delete states_;
        states_ = OrlMakeTextureStates("snowflake.hvb", false);
    } else {
        delete node_;
        node_ = new HvSpriteListNode;
        node_->SetSpriteCount(uint32_t(kFlakeCount));
        // Size and colour are the same for every flake and are set once; Render writes positions
        // only.
        for (HvSpriteRecord& r : node_->sprites) r.size = kPointSize;
        node_->SetColourAll(HvVertexColour{1, 1, 1, 1});
        node_->activeSpriteCount = 0;
        // Drawn at once: the weather pass comes after the camera's sorted
        // queue has been drawn.
        node_->SetSorted(0, 1);
        node_->cullTest = 0; // the flakes surround the viewer
        if (node_->stateSet) OrlAddTextureStates(*node_->stateSet, "snowflake.hvb", false);
    }
    drift_.resize(kDriftCount);
    for (HvVector3& d : drift_) {
        // The downward part outweighs the others, so every direction falls. Even the most slanted,
        // (0.3, 0.3, -0.7), has a z of about -0.86 once scaled to unit length.
        d.z = random_.RangeFloat(-1.0f, -0.7f);
        d.y = random_.RangeFloat(-0.3f, 0.3f);
        d.x = random_.RangeFloat(-0.3f, 0.3f);
        d = d * HvFastInvSqrt(d.LengthSquared());
    }
}

void SnowEffect::SetLevel(int32_t level)
{
    level_ = level;
    switch (level) {
    // Whole-number division: a third of 2500 is 833. The new speed range reaches a flake only when
    // it is next seeded or lands, so the old speeds fade out gradually.
    case 0: target_ = kFlakeCount / 3; minSpeed_ = 0.55f; maxSpeed_ = 0.75f; break;
    case 1: target_ = kFlakeCount / 2; minSpeed_ = 0.65f; maxSpeed_ = 0.85f; break;
    case 2: target_ = kFlakeCount; minSpeed_ = 0.85f; maxSpeed_ = 1.05f; break;
    default: break;
    }
}

void SnowEffect::Seed(Flake& f, float x, float y, float top, bool fresh)
{
    f.column[0] = f.position.x = x;
    f.column[1] = f.position.y = y;
    f.position.z = kProbe;
    // The ground is looked up once for the column and kept while the flake drifts, which saves a
    // lookup per flake and frame.
    f.ground = GroundBelow(x, y, viewer_.z, kSnowLift);
    if (top > f.ground) {
        f.active = 1;
        f.position.z = random_.NextFloat() * (f.ground - top) + top;
        f.speed = random_.RangeFloat(minSpeed_, maxSpeed_);
        f.direction = kDown;
    } else {
        f.active = 0;
        // A new flake holds huge placeholder values, and Render moves inactive flakes too, so
        // speed and direction must be set even here. A recycled flake already has usable ones and
        // keeps them.
        if (fresh) {
            f.speed = random_.RangeFloat(minSpeed_, maxSpeed_);
            f.direction = kDown;
        }
    }
}

void SnowEffect::Spawn(float x, float y)
{
    centre_[0] = x;
    centre_[1] = y;
    const float top = viewer_.z + kTop;
    for (Flake& f : flakes_) {
        float px = 0.0f, py = 0.0f;
        PickInDisc(x, y, kRadius, px, py);
        Seed(f, px, py, top, true);
    }
}

void SnowEffect::Render(const HvVector3& viewer, HvCamera* camera, float dt, float now)
{
    written_ = 0;
    // now is tested as well because it is stored in lastDrift_ and seeds the generator.
    if (!camera || !Finite(viewer) || !Finite(camera->worldPosition) || !Finite(camera->forward) ||
        !std::isfinite(now))
        return;
    viewer_ = viewer;
    if (!started_) {
        Spawn(viewer.x, viewer.y);
        started_ = 1;
    }
    shown_ = StepTowards(shown_, target_, dt);
    auto* out = pointSprites_ ? reinterpret_cast<PointVertex*>(vertices_.Lock()) : nullptr;
    const HvVector3 eye = camera->worldPosition, forward = camera->forward;
    const Heading h = TakeHeading(viewer, forward, kRadius);
    bool change = false;
    // The threshold is drawn anew each frame, so the interval varies: 0.2 s after the last change,
    // a draw of 0.15 changes the directions and one of 0.3 waits. This draw comes before the
    // reseed below.
    if (random_.RangeFloat(0.1f, 0.4f) < now - lastDrift_) {
        change = true;
        lastDrift_ = now;
    }
    // The time's reseed keeps the flakes' draws a function of the clock; it
    // is the effects' generator, so the game's shared one is not disturbed.
    random_.Seed(uint32_t(HvFloatToInt(std::fmod(now, 2.0e6f) * 1000.0f)));
    const float top = viewer.z + kTop;
    uint32_t drawn = 0;
    for (int32_t i = 0; i < kFlakeCount; ++i) {
        Flake& f = flakes_[size_t(i)];
        // Measured from the column, not the position, so sideways drift alone never recycles a
        // flake.
        const float cx = f.column[0] - viewer.x, cy = f.column[1] - viewer.y;
        const float s = cx * cx + cy * cy;
        // Each flake picks its own table entry, so neighbours part instead of moving as one sheet.
        if (change) f.direction = drift_[size_t(random_.RangeInt(0, kDriftCount - 1))];
        f.position = f.position + f.direction * (f.speed * dt);
        if (s > kRadius * kRadius) {
            float px = 0.0f, py = 0.0f;
            PickAhead(viewer, h, kRadius, px, py);
            Seed(f, px, py, top, false);
        } else if (f.position.z <= f.ground) {
            if (top > f.ground) {
                // Only the height is reset; x and y keep the drift gathered so far. Setting active
                // again below revives a flake whose ground had been above the top.
                f.position.z = top;
                f.speed = random_.RangeFloat(minSpeed_, maxSpeed_);
                f.direction = kDown;
                f.active = 1;
            } else {
                f.active = 0;
            }
        }
        // Skipped flakes have already been moved, so they are in place when the count rises or the
        // camera turns.
        if (!f.active || i >= shown_ || (f.position - eye).Dot(forward) < 0.0f) continue;
        if (pointSprites_) {
            // Leaving before drawn advances keeps it at 0 when the lock failed.
            if (!out) continue;
            out[drawn] = {f.position.x, f.position.y, f.position.z, 0xFFFFFFFFu};
            ++written_;
        } else if (node_) {
            node_->sprites[drawn].vertex.position = f.position;
        }
        ++drawn;
    }
    if (out) vertices_.Unlock();
    if (drawn > 0 && !pointSprites_ && node_) {
        // The node's list is sized for all flakes; this limits it to the entries filled in this
        // frame, as later ones hold old positions.
        node_->activeSpriteCount = drawn;
        HvRenderDevice::ReclaimStates();
        // Resolved over the states in effect, as a scene walk would.
        HvCapturedStates captured(node_->stateSet);
        node_->Render(camera, 2);
    } else if (written_ > 0) {
        HvRenderDevice* device = HvRenderDevice::Get();
        IDirect3DDevice8* d3d = device && device->Context() ? device->Context()->device : nullptr;
        if (d3d) {
            OrlPrepareWorldDraw(states_);
            d3d->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
            d3d->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
            d3d->SetRenderState(D3DRS_POINTSIZE, Bits(kPointSize));
            d3d->SetRenderState(D3DRS_POINTSIZE_MIN, Bits(0.0f));
            d3d->SetRenderState(kPointScaleA, Bits(0.0f));
            d3d->SetRenderState(kPointScaleB, Bits(0.0f));
            // With factors 0, 0 and 1 the size falls off with distance: viewport height times 0.06
            // over the distance. At 600 pixels high, a flake 6 away is 6 pixels wide.
            d3d->SetRenderState(kPointScaleC, Bits(1.0f));
            d3d->SetStreamSource(0, vertices_.Buffer(), kStride);
            d3d->SetVertexShader(kFvf);
            d3d->DrawPrimitive(D3DPT_POINTLIST, 0, written_);
            // These were set directly on the device, outside the state set, so they are turned off
            // by hand; left on, they would affect later point draws.
            d3d->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
            d3d->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
        }
    }
    // The sprite route counts only in drawn; copying it makes written_ the number of flakes put
    // out on either route.
    if (!pointSprites_) written_ = drawn;
    centre_[0] = viewer.x;
    centre_[1] = viewer.y;
}

bool SnowEffect::Read(std::istream& in) { return HvWeatherEffect::Read(in) && ReadCounts(in, kFlakeCount); }

bool SnowEffect::Write(std::ostream& out) const
{
    if (!HvWeatherEffect::Write(out)) return false;
    WriteCounts(out);
    return bool(out);
}

void SnowEffect::ReleaseDeviceObjects()
{
    // Only device data goes; the flakes, the node and the choice of route stay, so the snow
    // continues where it was after a reset.
    vertices_.Release();
    if (node_) node_->ReleaseDeviceData();
}

void SnowEffect::RestoreDeviceObjects()
{
    // Unlike the rain's buffer this one is not zeroed, since a draw covers only the vertices
    // written in the same frame.
    if (pointSprites_) vertices_.Restore();
}
