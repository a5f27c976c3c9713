// What the screens' fuzz targets share: the reader of their input (bytes,
// little-endian numbers and short texts, zeros once the input is used up) and
// the named components of their headless trees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "ui/components/HvComponentFactory.h"
#include "ui/components/HvContainer.h"

struct FuzzBytes {
    const uint8_t* p;
    size_t n;
    uint8_t U8() { return n ? (--n, *p++) : 0; }
    int32_t I32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(U8()) << (8 * i);
        return int32_t(v);
    }
    float F32()
    {
        const int32_t i = I32();
        float f;
        std::memcpy(&f, &i, sizeof f);
        return f;
    }
    // Up to eleven letters.
    std::string Text() { return std::string(size_t(U8() % 12), char('a' + U8() % 26)); }
};

// A component of the factory's type (a plain container for a type it does
// not know) with that name and frame index.
inline HvComponent* FuzzNamed(int32_t type, const std::string& name, uint32_t frame = 0)
{
    HvComponent* c = HvComponentFactory::Create(type);
    if (!c) c = new HvContainer();
    c->name = HvWString(name.c_str());
    c->frameIndex = frame;
    return c;
}
