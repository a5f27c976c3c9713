// Helpers shared by the math tests: tolerant comparisons and byte fixtures.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "foundation/HvVector2.h"
#include "foundation/HvVector3.h"

// Appends f as four little-endian bytes, low byte first, without going
// through the code under test.
inline void AppendFloatLE(std::string& bytes, float f)
{
    const uint32_t b = std::bit_cast<uint32_t>(f);
    bytes.push_back(static_cast<char>(b & 0xFF));
    bytes.push_back(static_cast<char>((b >> 8) & 0xFF));
    bytes.push_back(static_cast<char>((b >> 16) & 0xFF));
    bytes.push_back(static_cast<char>((b >> 24) & 0xFF));
}

inline void AppendU32LE(std::string& bytes, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline std::istringstream BinaryIn(const std::string& bytes)
{
    return std::istringstream(bytes, std::ios::binary);
}

#define EXPECT_VEC3_NEAR(actual, ex, ey, ez, tol)                                                     \
    do {                                                                                              \
        const HvVector3 v_ = (actual);                                                                \
        EXPECT_NEAR(v_.x, (ex), (tol)) << "x";                                                        \
        EXPECT_NEAR(v_.y, (ey), (tol)) << "y";                                                        \
        EXPECT_NEAR(v_.z, (ez), (tol)) << "z";                                                        \
    } while (0)
