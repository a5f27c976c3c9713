// Helpers shared by the renderer's tests: a capture of the debug log and a
// little-endian byte builder for hand-made file fixtures.
#pragma once

#include "render/images/HvImage.h"

#include "LogCapture.h"
#include "foundation/HvLog.h"

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace rendertest {

using ::LogCapture;

struct Bytes {
    std::string data;

    Bytes& u8(uint32_t v)
    {
        data.push_back(char(v));
        return *this;
    }
    Bytes& u16(uint32_t v) { return u8(v).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v).u16(v >> 16); }
    Bytes& f32(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return u32(bits);
    }
    // The engine string form: capacity (text and zero), then the bytes.
    Bytes& str(const std::string& s)
    {
        u32(uint32_t(s.size() + 1));
        data += s;
        data.push_back('\0');
        return *this;
    }
    Bytes& raw(const std::vector<uint8_t>& v)
    {
        data.append(reinterpret_cast<const char*>(v.data()), v.size());
        return *this;
    }
    Bytes& fill(size_t n, uint8_t v)
    {
        data.append(n, char(v));
        return *this;
    }
    std::istringstream Stream() const { return std::istringstream(data); }
};

// A direct-colour image of the given channel widths and size, zeroed.
inline HvImage Direct(uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint32_t w, uint32_t h)
{
    HvImage image;
    image.SetFormat(r, g, b, a);
    image.width = w;
    image.height = h;
    image.AllocateBuffers();
    return image;
}

} // namespace rendertest
