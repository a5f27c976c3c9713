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
#include "render/device/HvRenderDevice.h"
#include "render/images/HvImageInfo.h"
#include "render/states/HvRenderStateSet.h"
#include "render/surfaces/HvSurface.h"
#include "scene/primitives/HvSpriteListNode.h"

namespace {
constexpr float kFallbackDepth = 10.0f;
constexpr float kHalfPi = 1.570796326795f;
} // namespace

bool HvWeatherEffect::Finite(const HvVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

HvWeatherEffect::HvWeatherEffect(int32_t kind, HvRandom& random) : kind_(kind), random_(random) {}

HvWeatherEffect::~HvWeatherEffect() { ReleaseBuffer(); }

bool HvWeatherEffect::Read(std::istream& in)
{
    int32_t level = 0;
    if (!ReadLE(in, level)) return false;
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
            Spawn(viewer.x, viewer.y);
            h.distance = 0.0f;
        }
    } else {
        float fx = forward.x, fy = forward.y;
        if (fx == 0.0f && fy == 0.0f) fx = 1.0f;
        const float k = HvFastInvSqrt(fx * fx + fy * fy);
        h.x = fx * k;
        h.y = fy * k;
    }
    h.angle = AngleBetween2D(HvVector2(h.x, h.y), HvVector2(1.0f, 0.0f));
    if (h.y * 1.0f - 0.0f * h.x < 0.0f) h.angle = -h.angle;
    return h;
}

void HvWeatherEffect::PickInDisc(float cx, float cy, float r, float& x, float& y)
{
    // The callers' viewer is finite, so the loop ends (π/4 of the draws land).
    float a = 0.0f, b = 0.0f;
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
    const float rho = random_.RangeFloat(r - h.distance, r);
    x = viewer.x + rho * std::cos(phi);
    y = viewer.y + rho * std::sin(phi);
}

float HvWeatherEffect::GroundBelow(float x, float y, float viewerZ, float lift)
{
    float height = 0.0f;
    if (OrlEffectWorld::Get().GetGroundHeight(HvVector3(x, y, kProbe), height)) return height + lift;
    return viewerZ - kFallbackDepth;
}

bool HvWeatherEffect::CreateBuffer(uint32_t bytes, DWORD usage, DWORD fvf)
{
    ReleaseBuffer();
    bufferBytes_ = bytes;
    bufferUsage_ = usage;
    bufferFvf_ = fvf;
    HvRenderDevice* device = HvRenderDevice::Get();
    HvDeviceContext* context = device ? device->Context() : nullptr;
    IDirect3DDevice8* d3d = context ? context->device : nullptr;
    if (!d3d || bytes == 0) return false;
    if (d3d->CreateVertexBuffer(bytes, usage, fvf, D3DPOOL_DEFAULT, &buffer_) != D3D_OK) buffer_ = nullptr;
    return buffer_ != nullptr;
}

void HvWeatherEffect::ReleaseBuffer()
{
    if (buffer_) buffer_->Release();
    buffer_ = nullptr;
}

uint8_t* HvWeatherEffect::LockBuffer()
{
    BYTE* bytes = nullptr;
    if (!buffer_ || buffer_->Lock(0, 0, &bytes, D3DLOCK_DISCARD) != D3D_OK) return nullptr;
    return bytes;
}

void HvWeatherEffect::UnlockBuffer()
{
    if (buffer_) buffer_->Unlock();
}

HvRenderStateSet* HvWeatherEffect::MakeStates(const char* texture, bool noCulling)
{
    auto* set = new HvRenderStateSet;
    AddStates(*set, texture, noCulling);
    set->Push();
    set->Resolve();
    set->Pop();
    return set;
}

void HvWeatherEffect::AddStates(HvRenderStateSet& set, const char* texture, bool noCulling)
{
    HvRenderDevice* device = HvRenderDevice::Get();
    if (!device) return;
    set.AddState(device->GetState10(1, HvColor::White, 1.0f));
    HvSurfaceMgr* surfaces = device->GetSurfaceMgr();
    // A missing texture draws untextured and unblended.
    if (HvSurface* s = surfaces ? surfaces->AcquireSurface(HvString(texture), 2, 1) : nullptr) {
        set.AddState(device->GetState9(s, 4, 3, 1));
        const HvImageInfo info = HvImageInfo::Of(*s);
        const bool alpha = s->fullAlpha || s->oneBitAlpha ||
                           (!s->images.empty() && (s->images[0].properties.flags[0] || s->images[0].properties.flags[1]));
        if (alpha) {
            // An image that names no factors blends by its alpha.
            const bool named = info.SourceBlend() != 0 || info.DestinationBlend() != 0;
            set.AddState(device->GetState0(0, named ? info.SourceBlend() : 2, named ? info.DestinationBlend() : 3));
        }
        surfaces->ReleaseSurface(s); // the state holds its own reference
    }
    set.AddState(device->GetState11(1, 3, 0, 0, 0));
    if (noCulling) set.AddState(device->GetState6(0));
}

void HvWeatherEffect::PrepareDraw(HvRenderStateSet* states)
{
    HvRenderDevice* device = HvRenderDevice::Get();
    HvDeviceContext* context = device ? device->Context() : nullptr;
    IDirect3DDevice8* d3d = context ? context->device : nullptr;
    if (!d3d) return;
    HvRenderDevice::ReclaimStates();
    device->SetWorldMatrix(HvDeviceContext::Identity());
    d3d->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    if (states) {
        HvCapturedStates captured(states);
        states->Apply();
    }
    const uint32_t record[4] = {0, 0, 0, 0};
    device->PrepareTextureStages(0, record, 0, 2);
}

HvWeatherEffect* HvMakeWeather(int32_t messageKind, HvRandom& random)
{
    if (messageKind == 1) return new RainEffect(random);
    if (messageKind == 2) return new SnowEffect(random);
    return nullptr;
}

HvWeatherEffect* HvMakeSavedWeather(int32_t kind, HvRandom& random)
{
    return HvMakeWeather(kind == HvWeatherEffect::kRain ? 1 : kind == HvWeatherEffect::kSnow ? 2 : -1, random);
}
