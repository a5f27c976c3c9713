// HvColor: the engine's colour value, four floats red, green, blue, alpha,
// each meant to lie in 0 to 1 (no range is enforced), with the eight named
// colour constants the rest of the game uses.
//
// The byte forms scale by the single-precision 0.003921569 (the float nearest
// 1/255) and do not clamp: SetBytes(510, ...) gives about 2.0. The stream
// form is red, green, blue, alpha as four little-endian floats.
#pragma once

#include <cstdint>
#include <iosfwd>

struct HvColor {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 0;

    static constexpr float kByteScale = 0.003921569f;

    void Set(float r, float g, float b, float a)
    {
        red = r;
        green = g;
        blue = b;
        alpha = a;
    }
    void SetBytes(int32_t r, int32_t g, int32_t b, int32_t a)
    {
        red = float(r) * kByteScale;
        green = float(g) * kByteScale;
        blue = float(b) * kByteScale;
        alpha = float(a) * kByteScale;
    }
    // Alpha in bits 31-24, red 23-16, green 15-8, blue 7-0.
    void SetARGB(uint32_t argb)
    {
        SetBytes(int32_t(argb >> 16 & 0xFF), int32_t(argb >> 8 & 0xFF), int32_t(argb & 0xFF), int32_t(argb >> 24));
    }
    bool operator==(const HvColor&) const = default;

    // result = every channel, alpha included, times the scalar.
    static void Scale(HvColor& result, float scalar, const HvColor& color)
    {
        result.Set(color.red * scalar, color.green * scalar, color.blue * scalar, color.alpha * scalar);
    }
    static std::ostream& Write(std::ostream& out, const HvColor& color);
    // False (colour unchanged) on a short stream.
    static bool Read(std::istream& in, HvColor& color);

    static const HvColor White;
    static const HvColor Red;
    static const HvColor Green;
    static const HvColor Blue;
    static const HvColor Yellow;
    static const HvColor Cyan;
    static const HvColor Magenta;
    static const HvColor Black;
};

inline constexpr HvColor HvColor::White{1, 1, 1, 1};
inline constexpr HvColor HvColor::Red{1, 0, 0, 1};
inline constexpr HvColor HvColor::Green{0, 1, 0, 1};
inline constexpr HvColor HvColor::Blue{0, 0, 1, 1};
inline constexpr HvColor HvColor::Yellow{1, 1, 0, 1};
inline constexpr HvColor HvColor::Cyan{0, 1, 1, 1};
inline constexpr HvColor HvColor::Magenta{1, 0, 1, 1};
inline constexpr HvColor HvColor::Black{0, 0, 0, 1};
