// Feeds arbitrary bytes to the light, projected-light and camera readers, as
// a damaged model or map file would. The first byte picks the reader: 0 the
// light's stream form, 1 the placed-light record, 2 the projected light's
// stream form, 3 its map record, 4 the camera's stream form. Short records and
// impossible mesh counts must fail without crashing or reading past the end;
// an accepted stream form writes back the bytes it read.
#include "render/HvCamera.h"
#include "render/HvProjectedLight.h"

#include "../tests/LightTestModel.h"
#include "../tests/RenderTestDevice.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

template <class T>
void RoundTrip(const std::string& bytes)
{
    std::istringstream in(bytes);
    T object;
    if (!object.Read(in)) return;
    const std::string used = bytes.substr(0, size_t(in.tellg()));
    std::ostringstream out;
    object.Write(out);
    if (out.str() != used) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!data || size == 0) return 0;
    rendertest::CountingDevice device;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    rendertest::TestLitModel model(2);
    rendertest::TestModelFinder finder;
    finder.models.push_back({"room.qob", &model});
    switch (data[0] % 5) {
    case 0:
        RoundTrip<HvLight>(bytes);
        break;
    case 1: {
        std::istringstream in(bytes);
        HvLight light;
        if (light.ReadPlaced(in, &finder) && model.Mesh(1).lights.Count() > 1) __builtin_trap();
        break;
    }
    case 2:
        RoundTrip<HvProjectedLight>(bytes);
        break;
    case 3: {
        std::istringstream in(bytes);
        HvProjectedLight light;
        light.ReadMapRecord(in, &finder);
        break;
    }
    default: {
        std::istringstream in(bytes);
        HvCamera camera;
        if (camera.Read(in)) camera.UpdateTransform();
        break;
    }
    }
    return 0;
}
