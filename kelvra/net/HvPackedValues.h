// Packed values: the shrunk forms in which the replicated-object messages write
// some values into a binary stream.
//
// - Packed 32-bit value: a flag byte (bit n set when byte n of the value is not
//   zero, bits 4-7 zero), then the non-zero bytes, lowest first.
// - Compressed unit vector: two floats; the sign of z moves into an offset of
//   10 on x (z >= 0) or on y (z < 0).
// - Angle byte: one byte per angle in one of three ranges (0 to 2 pi, 0 to pi,
//   -pi/2 to pi/2).
//
// Rules:
// - An angle outside its range gives the low byte of the truncated value:
//   the product is formed in double and truncated toward zero through a 64-bit
//   integer, so that -0.1 in the 0 to 2 pi range gives 252 rather than an
//   undefined float-to-int conversion. Callers are not to rely on it.
// - Readers never throw: a short stream reads the missing bytes as 0 and
//   leaves the stream's failure bit set for the caller to test.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvVector3.h"

class HvGameMessage;

void WritePackedUInt32(std::ostream& out, uint32_t value);
uint32_t ReadPackedUInt32(std::istream& in);

struct HvCompressedUnitVector {
    float a = 0.0f;
    float b = 0.0f;
};
HvCompressedUnitVector CompressUnitVector(const HvVector3& v);
HvVector3 ExpandUnitVector(const HvCompressedUnitVector& packed);

// One angle range: its encoder, decoder and the two game-message parameter
// operations. ReadAngleParam appends an HvFloat (false on a short stream,
// nothing appended); WriteAngleParam writes parameter n as one byte (false
// when the message has no parameter n, nothing written).
#define HV_ANGLE_RANGE(Name)                                                      \
    struct Name {                                                                 \
        static uint8_t EncodeAngle(float angle);                                  \
        static float DecodeAngle(uint8_t byte);                                   \
        static bool ReadAngleParam(std::istream& in, HvGameMessage& message);     \
        static bool WriteAngleParam(std::ostream& out, const HvGameMessage& message, int32_t n); \
    };
HV_ANGLE_RANGE(HvAngleFull)    // 0 to 2 pi
HV_ANGLE_RANGE(HvAngleHalf)    // 0 to pi
HV_ANGLE_RANGE(HvAngleSigned)  // -pi/2 to pi/2
#undef HV_ANGLE_RANGE
