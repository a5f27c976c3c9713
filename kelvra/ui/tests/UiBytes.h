// Little-endian pieces for the byte fixtures of the UI's tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace uibytes {
inline void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void PutF(std::vector<uint8_t>& b, float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    Put32(b, u);
}
} // namespace uibytes
