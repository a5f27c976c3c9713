// Feeds arbitrary bytes to the light, projected-light and camera readers, as
// a damaged model or map file would. The first byte picks the reader: 0 the
// light's stream form, 1 the placed-light record, 2 the projected light's
// stream form, 3 its map record, 4 the camera's stream form. Short records and
// impossible mesh counts must fail without crashing or reading past the end;
// an accepted stream form writes what reads back the same.
#include "scene/camera/HvCamera.h"
#include "scene/lights/HvProjectedLight.h"

#include "../../scene/fuzz/NodeReadBack.h"
#include "../tests/LightTestModel.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/device/HvSceneDeviceParts.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

// A stream form need not come back byte for byte (an empty name with room
// reserved is written without it), but what it writes must read back the same.
template <class T>
void RoundTrip(const std::string& bytes)
{
    T copy;
    NodeReadBack(bytes, copy);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HvSceneDeviceParts::Install();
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
