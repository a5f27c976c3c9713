// Hand-made pictures for the widget tests.
#pragma once

#include <cstdint>
#include <string>

namespace limnertest {

// Appends v low byte first, the order BMP uses: 54 becomes the bytes 36 00 00 00 in hex.
inline void Put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A 24-bit BMP, colour(x, y) 0xRRGGBB from the top-left.
template <class F> inline std::string Bmp(int w, int h, F colour)
{
    std::string s = "BM";
    Put32(s, 0);
    Put32(s, 0);
    // The pixels start after a 14-byte file header and a 40-byte info header.
    Put32(s, 54);
    Put32(s, 40);
    Put32(s, static_cast<uint32_t>(w));
    Put32(s, static_cast<uint32_t>(h));
    s += '\x01', s += '\0', s += '\x18', s += '\0';
    for (int i = 0; i < 6; ++i) Put32(s, 0);
    // A positive height means the bottom row is stored first.
    for (int y = h - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < w; ++x) {
            // Pixels are stored blue, green, red; rows are padded to four bytes, so width 3 takes
            // 12.
            const uint32_t c = colour(x, y);
            row += static_cast<char>(c & 0xFF);
            row += static_cast<char>((c >> 8) & 0xFF);
            row += static_cast<char>((c >> 16) & 0xFF);
        }
        while (row.size() % 4) row += '\0';
        s += row;
    }
    return s;
}

} // namespace limnertest
