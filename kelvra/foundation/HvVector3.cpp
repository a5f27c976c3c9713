/*
 * Stream and log output for the three-float vector; the free functions forward to the members.
 */
#include "foundation/HvVector3.h"

#include <ostream>

#include "foundation/HvMathStream.h"

bool HvVector3::Read(std::istream& in)
{
    // Read into a local first, so a failed read leaves the vector as it was.
    float f[3];
    if (!HvReadFloats(in, f, 3))
        return false;
    *this = {f[0], f[1], f[2]};
    return true;
}

bool HvVector3::Write(std::ostream& out) const
{
    const float f[3] = {x, y, z};
    return HvWriteFloats(out, f, 3);
}

bool Vector3Read(std::istream& in, HvVector3& v) { return v.Read(in); }
bool Vector3Write(std::ostream& out, const HvVector3& v) { return v.Write(out); }

void Vector3Print(std::ostream& out, const HvVector3& v)
{
    out << "<" << v.x << ", " << v.y << ", " << v.z << ">";
}
