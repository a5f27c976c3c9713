// HvMaterial: the 68-byte surface material of the fixed-function pipeline:
// diffuse, ambient, specular and emissive colours (red, green, blue, alpha)
// and the specular power. The render-state cache keys material states by it.
#pragma once

struct HvMaterial {
    float diffuse[4] = {};
    float ambient[4] = {};
    float specular[4] = {};
    float emissive[4] = {};
    float power = 0.0f;

    // The seventeen floats one by one, exactly.
    bool operator==(const HvMaterial& other) const;
    bool operator!=(const HvMaterial& other) const { return !(*this == other); }
};
