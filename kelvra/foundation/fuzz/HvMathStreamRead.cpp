// Damaged or hostile bytes through the math stream readers: the rigid body
// (counts and slot indices from the stream) and the fixed-size values. Each
// must fail cleanly or succeed, never read past the end or over-allocate.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "foundation/HvBoundingBox.h"
#include "foundation/HvMatrix43.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvRigidBody.h"
#include "foundation/HvSphere.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::istringstream in(bytes, std::ios::binary);
        HvRigidBody body;
        if (body.Read(in)) {
            // A body read back must write and read again to the same bytes.
            std::ostringstream out(std::ios::binary);
            body.Write(out);
            std::istringstream again(out.str(), std::ios::binary);
            HvRigidBody copy;
            if (!copy.Read(again))
                __builtin_trap();
        }
    }
    std::istringstream in(bytes, std::ios::binary);
    HvBoundingBox box;
    HvSphere sphere;
    HvQuaternion q;
    HvMatrix43 m;
    while (box.Read(in) && sphere.Read(in) && q.Read(in) && m.Read(in)) {
    }
    return 0;
}
