// Feeds arbitrary bytes to the game display's model-state reader, on a model
// of two keyframed nodes (one inside a group) beside a shared instance. The
// reader must never go past the end; it takes the whole tree's records or
// nothing, and what it took writes back byte for byte.
#include "display/OrlDisplayMgr.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "scene/nodes/HvKeyframedNode.h"
#include "scene/nodes/HvNode.h"

namespace {

HvNode* Model()
{
    auto* root = new HvNode;
    root->AddChild(new HvKeyframedNode);
    auto* group = new HvNode;
    group->AddChild(new HvKeyframedNode);
    root->AddChild(group);
    auto* shared = new HvNode;
    shared->SetUserFlag(1);
    shared->AddChild(new HvKeyframedNode);
    root->AddChild(shared);
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static HvNode* model = Model();
    constexpr size_t kTree = 2 * OrlDisplayMgr::kModelStateBytes;
    const std::string bytes = data ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
    std::ostringstream before;
    OrlDisplayMgr::WriteModelState(before, model->AsInterface());
    std::istringstream in(bytes);
    const bool read = OrlDisplayMgr::ReadModelState(in, model->AsInterface());
    std::ostringstream after;
    OrlDisplayMgr::WriteModelState(after, model->AsInterface());
    if (read != (size >= kTree)) __builtin_trap();
    if (!read && after.str() != before.str()) __builtin_trap();
    if (read && after.str() != bytes.substr(0, kTree)) __builtin_trap();
    return 0;
}
