// Byte fixtures and a drawing set-up shared by the tests of the primitive
// nodes (sprite, triangle and line lists, dynamic mesh).
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

#include "NodeTestSupport.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/camera/HvCamera.h"

namespace primtest {

using nodetest::Bytes;

// Transform part of a node of that type, then texSetCount and distance.
inline void Prefix(Bytes& b, const std::string& name, int32_t type, uint32_t texSets = 1)
{
    nodetest::TransformPart(b, name, type);
    b.u32(texSets).u32(1000);
}

// One 64-byte vertex record: pairs 0 and 1, colour floats, normal, packed
// colour, own index, position.
inline void Vertex(Bytes& b, uint32_t index, float x, float y, float z, uint32_t packed = 0xFFFFFFFFu, float u = 0,
                   float v = 0)
{
    b.f32(u).f32(v).f32(0).f32(0);
    b.f32(1).f32(1).f32(1).f32(1);
    b.f32(1).f32(1).f32(1);
    b.u32(packed).u32(index);
    b.f32(x).f32(y).f32(z);
}

// The bytes with the u32 at offset at replaced by value.
inline std::string Patched(std::string bytes, size_t at, uint32_t value)
{
    Bytes v;
    v.u32(value);
    bytes.replace(at, 4, v.data);
    return bytes;
}

// A stream that cannot tell how many bytes it still holds (no seeking).
class ForwardOnlyBuf : public std::streambuf {
public:
    explicit ForwardOnlyBuf(const std::string& bytes) : bytes_(bytes)
    {
        char* p = bytes_.data();
        setg(p, p, p + bytes_.size());
    }

private:
    std::string bytes_;
};

// The recording render device with a camera applied: forward (1, 0, 0)
// after UpdateTransform, view window and near distance as given.
struct DrawSetUp {
    rendertest::D3D8Device device;
    HvCamera camera;
    explicit DrawSetUp(float left = -1, float right = 1, float top = 1, float bottom = -1, float nearZ = 1)
    {
        camera.nearZ = nearZ;
        camera.farZ = 100;
        camera.UpdateTransform();
        camera.Apply();
        if (HvDeviceContext* c = device->Context()) {
            c->left = left;
            c->right = right;
            c->top = top;
            c->bottom = bottom;
            c->nearZ = nearZ;
        }
        device.Log().Clear();
    }
    D3D8CallLog& Log() { return device.Log(); }
};

} // namespace primtest
