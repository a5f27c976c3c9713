// The soldier's segment test: the hit cylinder first, then the bones of the
// posed skeleton. The answer packs the standard bone hit into the hit-flag
// word and the bone-space hit point into the hit-offset word.
//
// Decided here: an offset component outside -1.28..1.27 is clamped to that
// range, so that it never spills into the neighbouring byte.
#include <cmath>

#include "foundation/HvFloatToInt.h"
#include "foundation/HvRay.h"
#include "sim/human/BoneNameMap.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/SimHuman.h"

namespace {

constexpr uint32_t kCoarseQuery = 0x40;

uint32_t OffsetByte(float v)
{
    const float c = v < -1.28f ? -1.28f : (v > 1.27f ? 1.27f : v);
    int32_t b = HvFloatToInt(100.0f * c + 128.0f);
    b = b < 0 ? 0 : (b > 255 ? 255 : b);
    return uint32_t(b);
}

} // namespace

bool SimHuman::IntersectRay(const HvRay& ray, const HvVector3& origin, HvVector3& localHit, HvVector3& hit,
                            float& distance, HvVector3& localNormal, HvVector3& normal, float limit,
                            const HvModelPolygon*& /*polygon*/, uint8_t& hitKind, uint32_t& hitCode, uint32_t flags,
                            uint32_t /*excludeMask*/)
{
    // EncodeHitOffset only ORs bits in, so the word must start at zero or an earlier hit would mix
    // with this one.
    lastHitOffset = 0;
    return IntersectSegment(ray, origin, localHit, hit, distance, localNormal, normal, limit, hitKind, hitCode, flags,
                            lastHitOffset);
}

// The outputs count only when the answer is true: a segment that meets the cylinder but misses the
// bones has already written the cylinder's point, distance and normal.
bool SimHuman::IntersectSegment(const HvRay& ray, const HvVector3& origin, HvVector3& hitPoint,
                                HvVector3& hitPointCopy, float& distance, HvVector3& normal, HvVector3& normalCopy,
                                float cylinderArg, uint8_t& hitByte, uint32_t& boneWord, uint32_t queryFlags,
                                uint32_t& offsetWord)
{
    hitByte = 0;
    boneWord = 0;
    if (queryFlags & kCoarseQuery) {
        const float full = hitRadius;
        // The cylinder test reads the radius from the member, so it is halved for this one call
        // and put back before either return.
        hitRadius = full * 0.5f;
        const bool hitCylinder = IntersectHitCylinder(ray, origin, hitPoint, distance, normal, cylinderArg);
        hitRadius = full;
        if (!hitCylinder) return false;
        hitPointCopy = hitPoint;
        normalCopy = normal;
        return true;
    }
    if (!IntersectHitCylinder(ray, origin, hitPoint, distance, normal, cylinderArg)) return false;
    if (!motion) return false;
    if (BoundsDirty()) UpdateWorldBounds();
    const float segment[6] = {origin.x, origin.y, origin.z, ray.direction.x, ray.direction.y, ray.direction.z};
    uint32_t skeletonBone = 0;
    float radial = 0.0f;
    HvVector3 local;
    if (!motion->IntersectRay(segment, bodyRotation, currentState.position, skeletonBone, radial, local))
        return false;
    // The skeleton's own bone number becomes the canonical one used for the hit code and the pose;
    // without a map it is bone 0.
    const int32_t bone = motion->boneMap ? motion->boneMap->GetCanonicalBone(int32_t(skeletonBone)) : 0;
    SetFlagBits(uint32_t(bone), boneWord);
    EncodeHitOffset(local, bone, offsetWord);

    HvVector3 bonePosition;
    HvQuaternion boneRotation;
    BonePose(bone, bonePosition, boneRotation);
    // The bone-space point goes outward frame by frame: bone rotation, bone position, body
    // rotation, then the soldier's position.
    HvVector3 turned;
    boneRotation.RotateVector(turned, local);
    HvVector3 world;
    bodyRotation.RotateVector(world, turned + bonePosition);
    world = world + currentState.position;
    hitPoint = hitPointCopy = world;
    // The distance now belongs to the bone hit, while the normal is still the cylinder's.
    distance = (world - origin).Length();
    normalCopy = normal;
    return true;
}

const HvString& SimHuman::GetBoneName(int32_t bone) const
{
    // Static, because the function returns a reference that must outlive the call.
    static const HvString kEmpty;
    if (bone < 0 || bone > 21 || !motion || !motion->boneMap) return kEmpty;
    return motion->boneMap->GetBoneName(bone);
}

void SimHuman::EncodeHitOffset(const HvVector3& offset, int32_t /*bone*/, uint32_t& word)
{
    // x takes the top byte, y the next, z the third, and the low byte stays free; BulletHit reads
    // the bone from there. Offset (0.5, 0, -0.28) gives bytes 178, 128, 100, so 0xB2806400.
    word |= (OffsetByte(offset.x) << 24) + (OffsetByte(offset.y) << 16) + (OffsetByte(offset.z) << 8);
}

// Undoes the packing to within a hundredth: byte 178 gives 50 * 0.01 = 0.5. A word of 0 decodes to
// -1.28 on each axis, not to a zero offset.
void SimHuman::DecodeHitOffset(HvVector3& out, uint32_t word)
{
    out = HvVector3(float(int32_t(word >> 24) - 128), float(int32_t((word >> 16) & 0xFFu) - 128),
                    float(int32_t((word >> 8) & 0xFFu) - 128)) *
          0.01f;
}
