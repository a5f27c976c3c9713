// The effects' lines in the memory log: the shared resources' four progress
// lines and the muzzle-flash pool's growth.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "effects/EffectManager.h"
#include "effects/OrlMuzzleFlashes.h"
#include "foundation/HvMemoryLog.h"
#include "scene/nodes/HvNode.h"

namespace {

// Flushes first, because lines still buffered in the log would be missing from the file read back.
// A file that can't be opened gives an empty string.
std::string MemoryLogText()
{
    HvMemoryLog::Get().flush();
    std::ifstream in("memory.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(EffectsMemoryLog, SharedResourcesAndTheFlashPoolsGrowth)
{
    HvMemoryLog::SetOn(true);
    // The text so far marks where this test's own lines begin: the substr below cuts it off, which
    // holds as long as the log only grows.
    const std::string before = MemoryLogText();
    EffectManager::ClearRegistries();
    EffectManager::LoadSharedResources(); // nothing registered
    OrlMuzzleFlashes flashes;
    flashes.MakePool();
    // Four flashes fit the first block, so the fifth gun is what forces the second one.
    HvNode guns[5];
    for (HvNode& g : guns) flashes.Create(&g, 1.0f, 0.05f, 2, HvVector3(), HvQuaternion());
    const std::string text = MemoryLogText().substr(before.size());
    HvMemoryLog::SetOn(false);
    for (const char* step : {"Starting", "Resources loaded", "Shared surfaces loaded", "Shared texture states loaded"})
        EXPECT_EQ(Count(text, std::string("EffectManager::LoadSharedResources: ") + step + " = "), 1u) << step;
    EXPECT_EQ(EffectManager::SharedTextureStateCount(), 0);
    EXPECT_EQ(Count(text, "HvMemoryPool::ExtendPool MuzzleFlashPool to 1 = "), 1u);
    EXPECT_EQ(Count(text, "HvMemoryPool::ExtendPool MuzzleFlashPool to 2 = "), 1u) << "the fifth flash";
    // The guns are declared after the flashes and so destroyed before them; clearing here ends the
    // flashes while their nodes still exist.
    flashes.Clear(true);
}

} // namespace
