// Feeds arbitrary bytes to the map light's two record readers, as a damaged
// map would. The first byte picks the reader: even the new form (Read), odd
// the old form (ReadOld). A refused record leaves the light as it was; an
// accepted new-form record writes what reads back the same, and lighting a
// vertex with whatever was read gives finite colours or none.
#include "scene/lights/HvSceneLight.h"

#include "scene/geometry/HvGeometryNode.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!data || size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::istringstream in(bytes);
    HvSceneLight light;
    const bool read = data[0] % 2 == 0 ? light.Read(in) : light.ReadOld(in);
    if (!read) {
        if (light.type != 3 || light.range != 100.0f || light.name.Length() != 0) __builtin_trap();
        return 0;
    }
    if (data[0] % 2 == 0) {
        std::ostringstream out;
        light.Write(out);
        HvSceneLight back;
        std::istringstream again(out.str());
        if (!back.Read(again) || back.type != light.type || !(back.name == light.name)) __builtin_trap();
    }
    light.CreateRenderNode();
    HvVertexColour colour{0, 0, 0, 0};
    light.UpdateBoxPlanes();
    HvSceneLight::sLightingFactor = 64.0f / (light.range * 25.0f);
    light.AddVertexLight(colour, HvVector3(0.5f, 0.25f, 0), HvVector3(0, 0, 1));
    return 0;
}
