// Fuzz target for the names of helper points: the input is split at its
// first zero byte into the name of a room helper and the name of a helper
// of an outdoor room's geometry; both are read by the parameter grammar and
// the scene set-up makes whatever effects and foliage they name (on
// recording creators and a model cache that knows one foliage model).
// Whatever the names, the numbers read are finite and nothing is read past
// a name's end.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "effects/OrlEffectsMgr.h"
#include "effects/tests/EffectMessageFakes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    const std::string first = input.substr(0, cut);
    const std::string second = cut == std::string::npos ? std::string() : input.substr(cut + 1);

    const OrlEffectsMgr::HelperParameters p = OrlEffectsMgr::ParseHelperParameters(first.c_str());
    if (p.count < 0 || p.count > OrlEffectsMgr::HelperParameters::kMost) __builtin_trap();
    for (int32_t i = 0; i < p.count; ++i)
        if (!std::isfinite(OrlEffectsMgr::ParameterValue(p.text[i]))) __builtin_trap();

    HvModelCache cache;
    HvModelCache::Publish(&cache);
    effectmsg::RegisterBush(cache);
    OrlEffectsMgr* mgr = OrlEffectsMgr::GetInstance();
    effectmsg::InstallRecorders();
    {
        effectmsg::World w;
        HvGeometryNode geometry[2];
        geometry[0].name = HvString("0");
        geometry[1].name = HvString("1");
        HvNamedLocator a, b;
        a.name = HvString(first.c_str());
        a.owner = &geometry[0];
        b.name = HvString(second.c_str());
        b.owner = &geometry[1];
        geometry[0].locators.Append(a);
        geometry[1].locators.Append(b);
        w.room0->geometry = &geometry[0];
        w.room1->geometry = &geometry[1];
        mgr->SetUpSceneEffects();
        w.room0->geometry = w.room1->geometry = nullptr;
        mgr->Reset(false, true);
    }
    EffectManager::ClearRegistries();
    effectmsg::Log().clear();
    HvModelCache::Publish(nullptr);
    return 0;
}
