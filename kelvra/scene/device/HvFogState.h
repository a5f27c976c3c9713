// HvFogState: the fog settings of a scene, the interface between the
// renderer's neutral render states and the device's fog class. The device
// class turns mode 0 to 5 into its fog enable, table, vertex and range
// settings; the default mode 6 is none of them, so nothing is set until a
// mode is given. Mode 4 needs SupportsMode4, and becomes mode 3 without it.
#pragma once

#include <cstdint>

class HvFogState {
public:
    HvFogState() = default;
    HvFogState(const HvFogState&) = default;
    HvFogState& operator=(const HvFogState&) = default;
    virtual ~HvFogState() = default;

    // Stores all of them and applies them.
    virtual void SetFog(uint32_t fogMode, uint32_t r, uint32_t g, uint32_t b, float fogStart, float fogEnd,
                        float fogDensity) = 0;
    virtual void SetMode(uint32_t fogMode) = 0;
    // Each stores its component and applies the packed colour.
    virtual void SetRed(uint32_t r) = 0;
    virtual void SetGreen(uint32_t g) = 0;
    virtual void SetBlue(uint32_t b) = 0;
    virtual void SetDensity(float fogDensity) = 0;
    virtual bool SupportsMode4() = 0;

    // The colour as the device takes it: opaque alpha, then red, green, blue.
    uint32_t PackedColour() const { return 0xFF000000u + (red << 16) + (green << 8) + blue; }

    uint32_t mode = 6;
    uint32_t red = 0;
    uint32_t green = 0;
    uint32_t blue = 0;
    uint32_t reserved = 0;
    float density = 1.0f;
    float start = 0.0f;
    float end = 1.0f;
    float reservedA = 1.0f;
    float reservedB = 1.0f;
};
