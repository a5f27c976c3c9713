/*
 * Streams a vector array through plain float triples, building a read in a temporary array that
 * replaces the caller's once the last vector is in.
 */
#include "scene/geometry/HvVector3Array.h"

#include <istream>
#include <limits>
#include <ostream>
#include <utility>

#include "foundation/HvMathStream.h"
#include "foundation/HvStreamIO.h"

bool HvVector3ArrayRead(std::istream& in, HvVector3Array& array)
{
    uint32_t count = 0;
    if (!HvReadU32(in, count)) return false;
    // Array sizes are signed, so the count must fit int32_t before the cast; 12 is the bytes of
    // three floats.
    if (count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) || !HvStreamHolds(in, count, 12)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    // Takes over the caller's grow step, so the final move does not change it.
    HvVector3Array fresh(array.GrowStep());
    if (!fresh.SetSizeNoCopy(static_cast<int32_t>(count))) return false;
    for (HvVector3& v : fresh) {
        float xyz[3];
        if (!HvReadFloats(in, xyz, 3)) return false;
        v = HvVector3(xyz[0], xyz[1], xyz[2]);
    }
    array = std::move(fresh);
    return true;
}

bool HvVector3ArrayWrite(std::ostream& out, const HvVector3Array& array)
{
    HvWriteU32(out, static_cast<uint32_t>(array.Count()));
    for (const HvVector3& v : array) {
        const float xyz[3] = {v.x, v.y, v.z};
        HvWriteFloats(out, xyz, 3);
    }
    return static_cast<bool>(out);
}
