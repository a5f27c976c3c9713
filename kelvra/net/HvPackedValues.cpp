/*
 * Converts integers, unit vectors and angles to and from their short stream forms. The integer
 * form is lossless, while an angle is cut to one of 256 steps and a vector's z is rebuilt from x
 * and y on reading. The three angle ranges differ only in scale and offset; a macro gives each the
 * same pair of functions that move an angle between a stream and a game message's parameters.
 */
#include "net/HvPackedValues.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "foundation/HvStreamIO.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"

namespace {

// The single-precision constants of the encodings.
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;
constexpr float k255 = 255.0f;
constexpr float kInv255 = 0.003921569f;

// Extended precision for the product, one truncation toward zero; the 64-bit
// step keeps an out-of-range angle defined (its low byte).
uint8_t Truncate(double scaled)
{
    // NaN, infinity and values near the 64-bit limit (about 9.22e18) become 0, because converting
    // them to int64_t would be undefined.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e18) return 0;
    return static_cast<uint8_t>(static_cast<uint64_t>(static_cast<int64_t>(scaled)));
}

bool ReadByte(std::istream& in, uint8_t& b) { return ReadLE(in, b); }

bool AppendAngle(HvGameMessage& message, float angle)
{
    HvFloat* value = HvFloat::Create(angle);
    return value && message.AddParam(value);
}

} // namespace

void WritePackedUInt32(std::ostream& out, uint32_t value)
{
    // The flag has to be complete before any byte goes out, since the reader needs it first.
    // 0x00010002 has bytes 0 and 2 set, so the flag is 5 and the stream gets 05 02 01; the value 0
    // is the single byte 00.
    uint8_t flag = 0;
    for (int n = 0; n < 4; ++n)
        if ((value >> (8 * n)) & 0xFFu) flag = static_cast<uint8_t>(flag | (1u << n));
    WriteLE(out, flag);
    for (int n = 0; n < 4; ++n)
        if (flag & (1u << n)) WriteLE(out, static_cast<uint8_t>(value >> (8 * n)));
}

uint32_t ReadPackedUInt32(std::istream& in)
{
    uint8_t flag = 0;
    if (!ReadByte(in, flag)) return 0;
    uint32_t value = 0;
    for (int n = 0; n < 4; ++n) {
        if (!(flag & (1u << n))) continue;
        uint8_t b = 0;
        // Bytes already read are kept, so a cut stream can give a plausible value; only the
        // stream's state tells it apart.
        if (!ReadByte(in, b)) return value;
        value |= static_cast<uint32_t>(b) << (8 * n);
    }
    return value;
}

HvCompressedUnitVector CompressUnitVector(const HvVector3& v)
{
    // The vector must have unit length, as z itself is not stored. (0.6, 0, 0.8) becomes {10.6, 0}
    // and (0.6, 0, -0.8) becomes {0.6, 10}.
    if (v.z >= 0.0f) return {v.x + 10.0f, v.y};
    return {v.x, v.y + 10.0f};
}

HvVector3 ExpandUnitVector(const HvCompressedUnitVector& p)
{
    float x, y, sign;
    // Components lie in -1 to 1, so a is either 9 to 11 or -1 to 1, and 5 separates the two cases.
    if (p.a > 5.0f) {
        x = p.a - 10.0f;
        y = p.b;
        sign = 1.0f;
    } else {
        x = p.a;
        y = p.b - 10.0f;
        sign = -1.0f;
    }
    const float t = 1.0f - x * x - y * y;
    // Rounding can push t slightly below 0 for a vector in the xy plane, where the square root
    // would give NaN; such a z is taken as 0.
    const float z = (std::fabs(t) <= 0.000001f || t <= 0.0f) ? 0.0f : sign * std::sqrt(t);
    return {x, y, z};
}

uint8_t HvAngleFull::EncodeAngle(float angle)
{
    // Pi gives 127.5, cut to 127, which decodes to about 3.129: a result can be low by up to one
    // step of 2 pi / 255.
    return Truncate(static_cast<double>(angle) * k255 / static_cast<double>(kTwoPi));
}
float HvAngleFull::DecodeAngle(uint8_t byte) { return static_cast<float>(byte) * kTwoPi * kInv255; }

uint8_t HvAngleHalf::EncodeAngle(float angle)
{
    return Truncate(static_cast<double>(angle) * k255 / static_cast<double>(kPi));
}
float HvAngleHalf::DecodeAngle(uint8_t byte) { return static_cast<float>(byte) * kPi * kInv255; }

uint8_t HvAngleSigned::EncodeAngle(float angle)
{
    // The shift by pi/2 makes the range start at 0. Angle 0 gives 127.5, cut to 127, and decodes
    // to about -0.006, not exactly 0.
    return Truncate((static_cast<double>(kHalfPi) + static_cast<double>(angle)) * k255 / static_cast<double>(kPi));
}
float HvAngleSigned::DecodeAngle(uint8_t byte) { return static_cast<float>(byte) * kPi * kInv255 - kHalfPi; }

// The unqualified EncodeAngle and DecodeAngle resolve to those of the struct Name, so one body
// serves the three ranges.
#define HV_ANGLE_PARAMS(Name)                                                            \
    bool Name::ReadAngleParam(std::istream& in, HvGameMessage& message)                  \
    {                                                                                    \
        uint8_t b = 0;                                                                   \
        return ReadByte(in, b) && AppendAngle(message, DecodeAngle(b));                  \
    }                                                                                    \
    bool Name::WriteAngleParam(std::ostream& out, const HvGameMessage& message, int32_t n) \
    {                                                                                    \
        const HvObject* p = message.GetParam(n);                                         \
        if (!p) return false;                                                            \
        WriteLE(out, EncodeAngle(p->AsFloat()));                                         \
        return true;                                                                     \
    }
HV_ANGLE_PARAMS(HvAngleFull)
HV_ANGLE_PARAMS(HvAngleHalf)
HV_ANGLE_PARAMS(HvAngleSigned)
#undef HV_ANGLE_PARAMS
