// Feeds arbitrary bytes to the sky's stream reader. The first byte picks a
// sky with or without a cloud layer (the stream itself cannot say which);
// the rest is the stream. A read must never go past the end, and an accepted
// one must hold values in range and write back the same bytes it took.
#include "display/sky/HvSky.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "scene/geometry/HvGeometryNode.h"

namespace {

HvNode* Group(const char* name)
{
    auto* node = new HvNode;
    node->name = HvString(name);
    return node;
}

HvNode* Model(bool clouds)
{
    HvNode* root = Group("sky");
    HvNode* skybox = Group("<skybox>");
    auto* box = new HvGeometryNode;
    box->refCount = 1;
    box->BuildBox(10, 10, 10);
    skybox->AddChild(box);
    root->AddChild(skybox);
    if (clouds) {
        HvNode* layer = Group("<cloudlayertype1>[3]");
        layer->AddChild(HvSky::MakeQuad(50, 50, 2, HvString("clouds.hvb"), HvColor::White));
        root->AddChild(layer);
    }
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!data || size == 0) return 0;
    const bool clouds = (data[0] & 1) != 0;
    static HvSky* skies[2] = {nullptr, nullptr};
    HvSky*& sky = skies[clouds ? 1 : 0];
    if (!sky) {
        sky = new HvSky;
        if (!sky->LoadFromModel(Model(clouds), false, 0, 0, 0, 1, 1)) __builtin_trap();
    }
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::istringstream in(bytes);
    if (!sky->Read(in)) return 0;
    const size_t expected = clouds ? HvSky::kStreamBytesWithClouds : HvSky::kStreamBytesWithoutClouds;
    if (bytes.size() < expected) __builtin_trap();
    if (!(sky->cloudVisibility >= 0 && sky->cloudVisibility <= 1)) __builtin_trap();
    if (!(sky->flareSpin >= 0 && sky->flareSpin < 2 * HvSky::kPi)) __builtin_trap();
    std::ostringstream out;
    sky->Write(out);
    if (out.str() != bytes.substr(0, expected)) __builtin_trap();
    // The values read drive an update without hanging or going out of range.
    sky->Update(0.016f);
    return 0;
}
