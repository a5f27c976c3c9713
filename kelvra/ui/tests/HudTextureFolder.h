// The HUD's sample textures in a folder that is the working folder while a
// test runs (a bare texture name is opened as it is).
#pragma once

#include <filesystem>
#include <fstream>

#include "core/PathMapper.h"
#include "testing/SampleHud.h"
#include "testsupport/TempFolder.h"

struct HudTextureFolder {
    testsupport::TempFolder folder;
    std::filesystem::path previous = std::filesystem::current_path();
    HudTextureFolder()
    {
        for (const sample::ContentFile& f : sample::HudTextureFiles())
            std::ofstream(std::filesystem::path(folder.path) / std::filesystem::path(f.path).filename(),
                          std::ios::binary)
                << f.bytes;
        std::filesystem::current_path(folder.path);
        core::DropListingCache();
    }
    ~HudTextureFolder()
    {
        std::filesystem::current_path(previous);
        core::DropListingCache();
    }
};
