// Fuzz target for animation files, read into a tree of a group "root" with a
// keyframed node "door" and a plain group "lid".
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "scene/nodes/HvKeyframedNode.h"
#include "scene/nodes/HvNode.h"
#include "world/ANMLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto root = std::make_unique<HvNode>();
    root->name = "root";
    auto* door = new HvKeyframedNode();
    door->name = "door";
    root->AddChild(door);
    auto* lid = new HvNode();
    lid->name = "lid";
    root->AddChild(lid);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    ANMLoader loader;
    loader.Read(in, "fuzz.anm", root.get());
    return 0;
}
