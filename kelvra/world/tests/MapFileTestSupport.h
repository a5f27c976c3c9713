// Support for the map and model loader tests: a published model cache, a
// temporary folder to write files into, and clean-up of the global scene and
// map root after each test.
#pragma once

#include <fstream>
#include <string>

#include "scene/geometry/HvModelCache.h"
#include "testsupport/TempFolder.h"
#include "world/HvSimScene.h"
#include "world/MAPLoader.h"

namespace mapfiletest {

struct LoaderRig {
    HvModelCache cache;
    testsupport::TempFolder dir{"corvane-mapfiles"};

    LoaderRig() { HvModelCache::Publish(&cache); }
    ~LoaderRig()
    {
        delete HvSimScene::Get();
        HvSimScene::SetGlobal(nullptr);
        delete HvMapRoot::Get();
        HvMapRoot::SetGlobal(nullptr);
        cache.ReleaseAll();
        HvModelCache::Publish(nullptr);
    }
    LoaderRig(const LoaderRig&) = delete;
    LoaderRig& operator=(const LoaderRig&) = delete;

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = dir.path + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

} // namespace mapfiletest
