// What the replicated state records share for their message and stream forms:
// the check of a peer's state message before any field is taken, the angle
// wrap, the fixed-size stream reader, and the quantiser of the vehicle.
//
// Rules:
// - A state message from a peer is taken whole or not at all. Before a
//   record's Decode changes anything it asks StateParamsMatch whether the
//   message holds the parameters it reads (from parameter 1 on), each of the
//   type the sender's Encode appends, and whether every float among them is
//   finite. A message that fails is dropped with the log line
//   "<record>: state message <id> dropped: <reason>". Extra parameters after
//   those read are allowed (a door's message carries one more than a plain
//   prop's).
// - WrapTwoPi brings an angle into [0, 2π) with fmod, so a huge value never
//   loops and never leaves ±inf; a value that is not finite becomes 0.
// - StreamBytes reads a record's fixed stream form in one piece; the record
//   then takes its fields from the bytes, so a short stream leaves it as it
//   was (failbit set).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iosfwd>

#include "foundation/HvQuaternion.h"
#include "foundation/HvVector3.h"

class HvGameMessage;

// The typed-value ids a state message may carry (framework/HvTypedValue.h).
namespace StateParam {
inline constexpr uint16_t kBool = 1;
inline constexpr uint16_t kChar = 4;
inline constexpr uint16_t kUChar = 5;
inline constexpr uint16_t kShort = 6;
inline constexpr uint16_t kUShort = 7;
inline constexpr uint16_t kLong = 10;
inline constexpr uint16_t kFloat = 12;
inline constexpr uint16_t kFloat3 = 14;
inline constexpr uint16_t kFloat4 = 15;
} // namespace StateParam

// True when parameters first, first + 1, ... of the message have the given
// type ids and hold finite floats; otherwise false after the log line named
// in the banner (record is the record class's name).
bool StateParamsMatch(const HvGameMessage* message, const char* record,
                      std::initializer_list<uint16_t> types, int32_t first = 1);

// The angle in [0, 2π); 0 for a value that is not finite.
float WrapTwoPi(float angle);
// The value clamped to [lo, hi]; lo for a value that is not a number.
float ClampFinite(float value, float lo, float hi);

// truncate(value x scale) held in a signed 16-bit count: saturated at the
// ends of the range instead of keeping only the low bits (which would turn
// 512 m into -512 m); 0 for a value that is not a number.
int16_t QuantiseToShort(float value, float scale);
// truncate(value) in 0..255, saturated the same way (the caller scales, so
// that the order of its operations stays its own).
uint8_t QuantiseToByte(float value);

// Reads exactly n bytes into out; false (failbit set, out untouched beyond
// what was read) when the stream is short.
bool StreamBytes(std::istream& in, uint8_t* out, size_t n);

// Takes little-endian fields one after another out of bytes already read.
class StateBytes {
public:
    explicit StateBytes(const uint8_t* bytes) : p_(bytes) {}
    template <class T>
    T Take()
    {
        static_assert(sizeof(T) <= 4);
        uint32_t bits = 0;
        for (size_t i = 0; i < sizeof(T); ++i) bits |= uint32_t(p_[i]) << (8 * i);
        p_ += sizeof(T);
        T v;
        if constexpr (sizeof(T) == 1) {
            const uint8_t b = uint8_t(bits);
            std::memcpy(&v, &b, 1);
        } else if constexpr (sizeof(T) == 2) {
            const uint16_t b = uint16_t(bits);
            std::memcpy(&v, &b, 2);
        } else {
            std::memcpy(&v, &bits, 4);
        }
        return v;
    }
    HvVector3 TakeVector()
    {
        HvVector3 v;
        v.x = Take<float>();
        v.y = Take<float>();
        v.z = Take<float>();
        return v;
    }

private:
    const uint8_t* p_;
};

void WriteVector(std::ostream& out, const HvVector3& v);
void WriteQuaternion(std::ostream& out, const HvQuaternion& q);
// False once the stream has failed; the value is then partly read.
bool ReadVector(std::istream& in, HvVector3& v);
bool ReadQuaternion(std::istream& in, HvQuaternion& q);
