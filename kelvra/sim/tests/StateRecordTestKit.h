// Helpers of the state record tests: a builder of byte fixtures in the
// little-endian forms of game messages and record streams, and the message
// frame of the object manager (the object id as parameter 0, then Encode).
#pragma once

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "SimTestEnv.h"
#include "foundation/HvFileException.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "sim/HvGameObjectState.h"

// Appends little-endian fields one after another.
class WireBytes {
public:
    template <class T>
    WireBytes& Le(T value)
    {
        unsigned char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        uint64_t bits = 0;
        std::memcpy(&bits, raw, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i) bytes.push_back(char((bits >> (8 * i)) & 0xFF));
        return *this;
    }
    WireBytes& F3(float x, float y, float z) { return Le(x).Le(y).Le(z); }
    // A message's head: id, whole seconds, 256ths, parameter count.
    WireBytes& Head(uint16_t id, uint16_t seconds, uint8_t fraction, uint8_t count)
    {
        return Le(id).Le(seconds).Le(fraction).Le(count);
    }
    // One parameter: its type id, then its value form.
    template <class T>
    WireBytes& P(uint16_t type, T value)
    {
        return Le(type).Le(value);
    }
    WireBytes& P3(float x, float y, float z) { return Le(uint16_t(14)).F3(x, y, z); }
    WireBytes& P4(float x, float y, float z, float w) { return Le(uint16_t(15)).F3(x, y, z).Le(w); }
    std::string bytes;
};

inline std::string MessageBytes(const HvGameMessage& m)
{
    std::ostringstream out;
    m.Write(out);
    return out.str();
}

inline std::string StreamBytes(const HvStreamable& s)
{
    std::ostringstream out;
    s.Write(out);
    return out.str();
}

// The message the bytes hold; null when they are refused.
inline HvGameMessage* ReadMessage(const std::string& bytes)
{
    std::istringstream in(bytes);
    HvGameMessage* m = HvGameMessage::Create(0);
    try {
        m->Read(in);
    } catch (const HvFileException&) {
        m->Release();
        return nullptr;
    }
    return m;
}

// What the object manager posts for the record: the object id, then Encode.
inline HvGameMessage* EncodeFrame(HvGameObjectState& s, int32_t objectId, float timeStamp)
{
    HvGameMessage* m = HvGameMessage::Create(0);
    m->SetTimeStamp(timeStamp);
    m->AddParam(HvLong::Create(objectId));
    s.Encode(m);
    return m;
}
