/*
 * Reads and writes a two-float vector through a local array, assigning the result only after the
 * whole read succeeds.
 */
#include "foundation/HvVector2.h"

#include "foundation/HvMathStream.h"

bool Vector2Read(std::istream& in, HvVector2& v)
{
    float f[2];
    if (!HvReadFloats(in, f, 2))
        return false;
    v = {f[0], f[1]};
    return true;
}

bool Vector2Write(std::ostream& out, const HvVector2& v)
{
    const float f[2] = {v.x, v.y};
    return HvWriteFloats(out, f, 2);
}
