// BMP files built field by field for the picture tests: the 14-byte file
// header, the 40-byte info header, the palette and the rows.
#pragma once

#include <cstdint>
#include <string>

namespace testfixture {

inline void Put16(std::string& s, uint32_t v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

struct Bmp {
    int32_t width = 1, height = 1;
    uint16_t bits = 24;
    uint32_t compression = 0, coloursUsed = 0;
    std::string palette; // 4 bytes an entry: blue, green, red, 0
    std::string rows;    // bottom row first, each padded to 4 bytes
    std::string Bytes() const
    {
        std::string s = "BM";
        Put32(s, 0);
        Put32(s, 0);
        Put32(s, 0x7FFFFFFF); // data offset: never used
        Put32(s, 40);
        Put32(s, static_cast<uint32_t>(width));
        Put32(s, static_cast<uint32_t>(height));
        Put16(s, 1);
        Put16(s, bits);
        Put32(s, compression);
        Put32(s, 0);
        Put32(s, 0);
        Put32(s, 0);
        Put32(s, coloursUsed);
        Put32(s, 0);
        return s + palette + rows;
    }
};

// A 24-bit file of w x h pixels, colour(x, y) counted from the top-left.
template <class F> Bmp Bmp24(int w, int h, F colour)
{
    Bmp b;
    b.width = w;
    b.height = h;
    for (int y = h - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < w; ++x) {
            uint32_t c = colour(x, y);
            row += char(c & 0xFF);
            row += char((c >> 8) & 0xFF);
            row += char((c >> 16) & 0xFF);
        }
        while (row.size() % 4) row += '\0';
        b.rows += row;
    }
    return b;
}

} // namespace testfixture
