/*
 * Compares two materials float by float and stops at the first difference, so 0.0 equals -0.0 and
 * a NaN matches nothing, itself included.
 */
#include "scene/device/HvMaterial.h"

bool HvMaterial::operator==(const HvMaterial& other) const
{
    const float* groups[4] = {diffuse, ambient, specular, emissive};
    const float* others[4] = {other.diffuse, other.ambient, other.specular, other.emissive};
    for (int g = 0; g < 4; ++g) {
        for (int i = 0; i < 4; ++i) {
            if (groups[g][i] != others[g][i]) return false;
        }
    }
    return power == other.power;
}
