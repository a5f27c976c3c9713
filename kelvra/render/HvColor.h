// HvColor: the engine's colour value, four floats red, green, blue, alpha,
// each meant to lie in 0 to 1 (no range is enforced), with the named colour
// constants the rest of the game uses. Only what the game uses so far is here.
#pragma once

struct HvColor {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 0;

    void Set(float r, float g, float b, float a)
    {
        red = r;
        green = g;
        blue = b;
        alpha = a;
    }
    bool operator==(const HvColor&) const = default;

    static const HvColor Red;
    static const HvColor Green;
    static const HvColor Blue;
    static const HvColor Yellow;
};

inline constexpr HvColor HvColor::Red{1, 0, 0, 1};
inline constexpr HvColor HvColor::Green{0, 1, 0, 1};
inline constexpr HvColor HvColor::Blue{0, 0, 1, 1};
inline constexpr HvColor HvColor::Yellow{1, 1, 0, 1};
