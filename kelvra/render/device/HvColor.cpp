/*
 * Passes a colour through a four-float array in both directions, so Read touches its target only
 * after all four values have arrived.
 */
#include "render/device/HvColor.h"

#include "foundation/HvMathStream.h"

#include <ostream>

std::ostream& HvColor::Write(std::ostream& out, const HvColor& color)
{
    const float values[4] = {color.red, color.green, color.blue, color.alpha};
    HvWriteFloats(out, values, 4);
    return out;
}

bool HvColor::Read(std::istream& in, HvColor& color)
{
    float values[4];
    if (!HvReadFloats(in, values, 4)) return false;
    color.Set(values[0], values[1], values[2], values[3]);
    return true;
}
