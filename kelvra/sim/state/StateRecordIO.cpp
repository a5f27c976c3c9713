/*
 * Checks and converts the numbers that state records exchange through messages and streams. An
 * incoming message is compared with a list of expected types, one parameter at a time, and the
 * first mismatch is logged and ends the check. The quantisers limit a value before narrowing it,
 * and the vector and quaternion helpers write and read components in one fixed order. No state is
 * kept between calls.
 */
#include "sim/state/StateRecordIO.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "foundation/HvLog.h"
#include "foundation/HvMath.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvGameMessage.h"

namespace {

const char* TypeName(uint16_t type)
{
    switch (type) {
    case StateParam::kBool: return "HvBool";
    case StateParam::kChar: return "HvChar";
    case StateParam::kUChar: return "HvUChar";
    case StateParam::kShort: return "HvShort";
    case StateParam::kUShort: return "HvUShort";
    case StateParam::kLong: return "HvLong";
    case StateParam::kFloat: return "HvFloat";
    case StateParam::kFloat3: return "HvFloat3";
    case StateParam::kFloat4: return "HvFloat4";
    default: return "value";
    }
}

bool Finite(const HvObject& value, uint16_t type)
{
    if (type == StateParam::kFloat) return std::isfinite(value.AsFloat());
    const int n = type == StateParam::kFloat3 ? 3 : type == StateParam::kFloat4 ? 4 : 0;
    // For types without floats n is 0, so this pointer is never read and the value passes.
    const float* f = n == 3 ? value.AsFloat3() : value.AsFloat4();
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(f[i])) return false;
    return true;
}

} // namespace

bool StateParamsMatch(const HvGameMessage* message, const char* record,
                      std::initializer_list<uint16_t> types, int32_t first)
{
    if (!message) return false;
    int32_t n = first;
    for (uint16_t type : types) {
        const HvObject* value = message->GetParam(n);
        const char* why = nullptr;
        // The order matters: Finite reads through the accessor of the expected type, so it runs
        // only once the value exists and its type id matches.
        if (!value)
            why = "missing";
        else if (value->GetTypeId() != type)
            why = "not an";
        else if (!Finite(*value, type))
            why = "not a finite";
        if (why) {
            if (!value)
                HvLog::Line(record, ": state message ", message->GetId(), " dropped: parameter ", n,
                            " missing");
            else
                HvLog::Line(record, ": state message ", message->GetId(), " dropped: parameter ", n, " ",
                            why, " ", TypeName(type));
            return false;
        }
        ++n;
    }
    return true;
}

float WrapTwoPi(float angle)
{
    if (!std::isfinite(angle)) return 0.0f;
    // fmod keeps the sign of the angle: -1 stays -1 and becomes about 5.28 once a turn is added.
    float r = std::fmod(angle, kHvTwoPi);
    if (r < 0.0f) r += kHvTwoPi;
    // -tiny + 2π rounds to 2π itself in floats.
    if (r >= kHvTwoPi) r = 0.0f;
    return r;
}

float ClampFinite(float value, float lo, float hi)
{
    // Both comparisons below are false for NaN, which would otherwise be returned unchanged.
    if (std::isnan(value)) return lo;
    return value < lo ? lo : value > hi ? hi : value;
}

int16_t QuantiseToShort(float value, float scale)
{
    const float v = value * scale;
    if (std::isnan(v)) return 0;
    // The limits come before the cast because converting an out-of-range float to an integer is
    // undefined. At scale 64, 600 gives 38400 and is held at 32767.
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    return static_cast<int16_t>(v);
}

uint8_t QuantiseToByte(float v)
{
    if (std::isnan(v) || v <= 0.0f) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<uint8_t>(v);
}

bool StreamBytes(std::istream& in, uint8_t* out, size_t n)
{
    return HvReadBytes(in, out, n);
}

void WriteVector(std::ostream& out, const HvVector3& v)
{
    WriteLE(out, v.x);
    WriteLE(out, v.y);
    WriteLE(out, v.z);
}

void WriteQuaternion(std::ostream& out, const HvQuaternion& q)
{
    WriteLE(out, q.x);
    WriteLE(out, q.y);
    WriteLE(out, q.z);
    WriteLE(out, q.w);
}

// Stops at the first failed component, so x may be new while y and z keep their old values.
bool ReadVector(std::istream& in, HvVector3& v) { return ReadLE(in, v.x) && ReadLE(in, v.y) && ReadLE(in, v.z); }

bool ReadQuaternion(std::istream& in, HvQuaternion& q)
{
    return ReadLE(in, q.x) && ReadLE(in, q.y) && ReadLE(in, q.z) && ReadLE(in, q.w);
}
