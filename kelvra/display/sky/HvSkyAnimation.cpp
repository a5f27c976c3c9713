// The sky's frame update (clouds, sun behind clouds, lens flare, flashes) and
// the two lightning strike patterns.
#include "display/sky/HvSky.h"

#include <cmath>

#include "foundation/HvQuaternion.h"
#include "foundation/HvRandom.h"
#include "render/surfaces/HvSurface.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/nodes/HvNodeRayQuery.h"

// Advances the sky by one frame and starts its lightning. Update moves the clouds first, then lets
// UpdateSun measure the cloud in front of the sun and steer the lens flare from that and from the
// last SetSunOcclusion, and finally steps the flashes. Strike turns a direction into a place on
// the skybox sphere and hands it to one of two patterns, which fill idle flash slots;
// UpdateFlashes then takes each slot through its phases and frees it. Strikes and updates share
// lightningClock, so a slot can be given a start that still lies ahead.
void HvSkyMarkColours(HvGeometryNode& node, const HvColor* colour);
// Defined in HvSkyGeometry.cpp and declared here by hand, so a change of signature has to be made
// in both places.
HvMatrix3 HvSkyRotationMatrix(const HvQuaternion& q);

namespace {

constexpr float kDegrees = HvSky::kPi / 180.0f;
constexpr float kTwoPi = 2.0f * HvSky::kPi;

// Null both when nothing is found and when the node found is not geometry, so the cast is made on
// geometry nodes only.
HvGeometryNode* FirstGeometry(const HvNode& node)
{
    HvTransformNode* child = node.FindFirstGeometry(false);
    return child && child->IsGeometry() ? static_cast<HvGeometryNode*>(child) : nullptr;
}

} // namespace

// Only records the request; the flare reacts in the next UpdateSun. A value of 1 brings the
// flare's target down to 0, while 0 leaves the clouds alone to dim it.
void HvSky::SetSunOcclusion(float value, bool snap)
{
    occlusion = value;
    snapOcclusion = snap ? 1 : 0;
}

void HvSky::Update(float dt)
{
    if (cloudLayer && cloudType == 0 && cloudTurnSpeed != 0.0f) {
        HvMatrix3 R;
        R.SetIdentity();
        R.RotateAxisAngle(HvVector3(0, 0, 1), dt * cloudTurnSpeed);
        HvMatrix3 C;
        // The step is multiplied onto the present rotation, so the turn builds up over the frames
        // and carries on from a rotation restored by Read.
        Matrix3Multiply(C, cloudLayer->GetLocalRotation(), R);
        cloudLayer->SetLocalRotation(C);
    }
    if (cloudLayer && cloudType == 1 &&
        (std::fabs(cloudScrollSpeed[0]) > kMinScrollSpeed || std::fabs(cloudScrollSpeed[1]) > kMinScrollSpeed)) {
        const float du = dt * cloudScrollSpeed[0], dv = dt * cloudScrollSpeed[1];
        if (HvGeometryNode* g = FirstGeometry(*cloudLayer)) {
            for (HvMeshPart* part : g->parts) {
                for (int32_t k = 0; k < part->VertexCount(); ++k) {
                    // The shift is added to the stored coordinates, which therefore drift out of
                    // 0..1; SampleTexel uses only their fractional part.
                    const HvTexCoord uv = part->GetTexCoord(k, 0);
                    part->SetTexCoord(k, uv.u + du, uv.v + dv, 0);
                }
                part->texCoordsDirty = 1;
            }
            HvSkyMarkColours(*g, nullptr);
        }
    }
    if (celestialKind == 0) UpdateSun(dt);
    if (flashSlots.Count() > 0) UpdateFlashes(dt);
}

void HvSky::UpdateSun(float dt)
{
    if (cloudLayer && rootModel) {
        const float before = cloudVisibility;
        if (HvGeometryNode* g = FirstGeometry(*cloudLayer)) {
            HvNodeRayQuery query;
            query.wantTexCoords = 1;
            // The ray starts at the root model, which Render places at the camera, so it meets the
            // cloud the viewer sees in front of the sun. When it hits nothing, the last visibility
            // stays.
            g->QueryRay(rootModel->GetWorldPosition(), sunDirection, query);
            if (query.hitCount > 0) {
                const HvNodeRayHit& hit = *query.hits[0];
                const HvColor texel = SampleTexel(hit.u, hit.v, cloudTexture, false);
                const bool noAlpha = !cloudTexture || cloudTexture->images.empty() ||
                                     cloudTexture->images[0].alphaBits == 0;
                // Cover is the texel's alpha, or its blue where the image has no alpha bits: an
                // alpha of 0.75 leaves a visibility of 0.25.
                cloudVisibility = 1.0f - (noAlpha ? texel.blue : texel.alpha);
            }
        }
        if (cloudVisibility != before && sunQuad) {
            HvColor c;
            // Scaled from the untouched sunColour, so repeated dimming does not add up.
            HvColor::Scale(c, cloudVisibility, sunColour);
            HvSkyMarkColours(*sunQuad, &c);
        }
    }
    if (!lensFlare) return;
    const float clear = 1.0f - occlusion;
    // The stronger obstacle decides, the two are not multiplied: occlusion 0.3 and cloud
    // visibility 0.9 give a target of 0.7.
    flareTarget = clear < cloudVisibility ? clear : cloudVisibility;
    if (flareIntensity != flareTarget) {
        if (snapOcclusion) {
            flareIntensity = flareTarget;
            snapOcclusion = 0;
        } else {
            const float gap = std::fabs(flareTarget - flareIntensity);
            float step = kFlareFadeRate * dt;
            // Limited to the gap, or the flare would swing around its target. At rate 2 a full
            // fade takes half a second; a dt of 0.1 moves it by 0.2.
            if (step > gap) step = gap;
            flareIntensity += flareTarget > flareIntensity ? step : -step;
            flareIntensity = flareIntensity < 0.0f ? 0.0f : flareIntensity > 1.0f ? 1.0f : flareIntensity;
        }
        HvColor c;
        HvColor::Scale(c, flareIntensity, sunColour);
        HvSkyMarkColours(*lensFlare, &c);
    }
    // fmod, not repeated steps of 2 pi: a huge step must not spin for ever.
    flareSpin = std::fmod(flareSpin + kFlareSpinDegrees * kDegrees * dt, kTwoPi);
    if (flareSpin < 0.0f) flareSpin += kTwoPi;
    // A tiny negative remainder plus kTwoPi can round to kTwoPi itself, and a NaN fails both
    // comparisons; both become 0, which keeps the spin in the range Read accepts.
    if (!(flareSpin >= 0.0f && flareSpin < kTwoPi)) flareSpin = 0.0f;
    const HvQuaternion spin(HvVector3(1, 0, 0), flareSpin);
    // Turns local x from the sun back towards the centre of the sky. The spin is applied before
    // it, about that same local x, so it rolls the flare without changing where it faces.
    const HvQuaternion arc =
        HvQuaternionFromTwoVectors(HvVector3(1, 0, 0), HvVector3(-sunDirection.x, -sunDirection.y, -sunDirection.z));
    lensFlare->localRotation = HvSkyRotationMatrix(arc * spin);
    lensFlare->ComputeWorldTransform();
}

void HvSky::UpdateFlashes(float dt)
{
    lightningClock += dt;
    for (HvFlashSlot& slot : flashSlots) {
        if (!slot.active) continue;
        const float* timing = kFlashTiming[slot.kind < 2 ? slot.kind : 0];
        const float rise = timing[0], hold = timing[1], fall = timing[2];
        const float e = lightningClock - slot.phaseStart;
        switch (slot.phase) {
        case 0:
            // A slot whose start lies ahead is already taken but stays dark until the clock
            // reaches it.
            if (e < 0.0f) {
                slot.brightness = 0.0f;
            } else if (e <= rise) {
                slot.brightness = e / rise;
            } else {
                // The next phase is timed from this frame, not from the exact end of the rise, so
                // full brightness is shown even if a long frame jumps over the peak. Kind 0, with
                // a hold of 0, leaves phase 1 on the next update.
                slot.phase = 1;
                slot.phaseStart = lightningClock;
                slot.brightness = 1.0f;
            }
            break;
        case 1:
            if (e >= hold) {
                slot.phase = 2;
                slot.phaseStart = lightningClock;
            }
            break;
        default:
            if (e <= fall) {
                slot.brightness = 1.0f - e / fall;
            } else {
                // The slot is freed here, yet its quad still gets the zero brightness below.
                slot.brightness = 0.0f;
                slot.active = 0;
            }
            break;
        }
        if (slot.quad) {
            HvColor c;
            HvColor::Scale(c, slot.brightness, slot.colour);
            HvSkyMarkColours(*slot.quad, &c);
        }
    }
}

// The direction is expected to have length 1, as its length scales the distance: (0, 0.6, 0.8)
// with a radius of 1000 gives (0, 600, 800). An index past the list takes defaultDescriptor; a
// kind other than 0 or 1 starts nothing.
void HvSky::Strike(uint8_t kind, uint8_t index, const HvVector3& direction)
{
    const HvLightningDescriptor& descriptor = index < descriptors.Count() ? descriptors[index] : defaultDescriptor;
    const float r = skybox ? skybox->GetWorldSphere().radius : 0.0f;
    const HvVector3 position(direction.x * r, direction.y * r, direction.z * r);
    if (kind == 0) StrikeBurst(position, descriptor);
    else if (kind == 1) StrikeWithAfterglow(position, descriptor);
}

HvVector3 HvSky::SpreadPoint(const HvVector3& position, const HvLightningDescriptor& descriptor) const
{
    const float L = std::sqrt(position.x * position.x + position.y * position.y + position.z * position.z);
    const HvVector3 u = L > 0.0f ? HvVector3(position.x / L, position.y / L, position.z / L) : HvVector3(0, 0, 1);
    const HvQuaternion Q = HvQuaternionFromTwoVectors(HvVector3(0, 0, 1), u);
    const float s = g_HvRandom.NextFloat() * descriptor.spread;
    const float a = g_HvRandom.NextFloat() * kTwoPi;
    // Tilts the z axis by an offset of s at distance 1, so s is the tangent of the tilt: 0.5 gives
    // about 26.6 degrees. After normalising, Q carries it to the strike direction and L restores
    // the distance.
    HvVector3 w(s * std::cos(a), s * std::sin(a), 1.0f);
    const float wl = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
    w = HvVector3(w.x / wl, w.y / wl, w.z / wl);
    HvVector3 out;
    Q.RotateVector(out, w);
    return HvVector3(out.x * L, out.y * L, out.z * L);
}

void HvSky::StartSlot(HvFlashSlot& slot, uint32_t kind, float start, const HvLightningDescriptor& descriptor,
                      const HvVector3& position, const HvMatrix3& rotation)
{
    slot.active = 1;
    slot.phase = 0;
    slot.brightness = 0.0f;
    slot.colour = descriptor.colour;
    slot.kind = kind;
    slot.phaseStart = start;
    if (slot.quad) {
        slot.quad->localScale = descriptor.flashScale;
        slot.quad->localPosition = position;
        slot.quad->localRotation = rotation;
    }
}

// Starts up to three short flashes, fewer when fewer slots are idle; running flashes are not cut
// off.
void HvSky::StrikeBurst(const HvVector3& position, const HvLightningDescriptor& descriptor)
{
    float delay = 0.0f;
    int32_t started = 0;
    for (HvFlashSlot& slot : flashSlots) {
        if (started >= 3) break;
        if (slot.active) continue;
        const float start = lightningClock + delay;
        // Delays add up: draws of 0.4 and 0.5 start the flashes at 0, 0.4 and 0.9 seconds from
        // now.
        delay += g_HvRandom.RangeFloat(0.375f, 0.75f);
        const HvVector3 at = SpreadPoint(position, descriptor);
        StartSlot(slot, 0, start, descriptor, at, FacingMatrix(at, true));
        ++started;
    }
}

void HvSky::StrikeWithAfterglow(const HvVector3& position, const HvLightningDescriptor& descriptor)
{
    HvFlashSlot* first = nullptr;
    for (HvFlashSlot& slot : flashSlots)
        if (!slot.active) {
            first = &slot;
            break;
        }
    if (!first) return;
    first->active = 1; // taken before the second search
    const float r = g_HvRandom.RangeFloat(0.375f, 0.75f);
    const HvVector3 at = SpreadPoint(position, descriptor);
    StartSlot(*first, 0, lightningClock, descriptor, at, FacingMatrix(at, true));
    for (HvFlashSlot& slot : flashSlots)
        if (!slot.active) {
            // The afterglow is the slower kind 1 and sits at the exact strike position, without
            // spread. If no second slot is idle, the first flash stands alone.
            StartSlot(slot, 1, lightningClock + r, descriptor, position, FacingMatrix(position, true));
            return;
        }
}
