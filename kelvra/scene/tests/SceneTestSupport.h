// Byte fixtures for the scene tests: a writer's bytes as a seekable stream.
#pragma once

#include <sstream>
#include <string>

#include "core/ByteStream.h"

namespace scenetest {

inline std::string Text(const core::ByteWriter& w)
{
    return std::string(reinterpret_cast<const char*>(w.Data().data()), w.Size());
}

inline std::string Text(const std::ostringstream& out) { return out.str(); }

// The engine string's stream form: capacity (text plus zero), bytes, zero.
inline void String(core::ByteWriter& w, const std::string& s)
{
    w.U32(static_cast<uint32_t>(s.size() + 1));
    w.Bytes(s.data(), s.size());
    w.U8(0);
}

inline void Floats(core::ByteWriter& w, std::initializer_list<float> values)
{
    for (float f : values) w.F32(f);
}

} // namespace scenetest
