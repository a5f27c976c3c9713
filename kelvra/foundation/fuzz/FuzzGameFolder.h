// A game folder for a fuzz run of the data-file readers: a temporary folder
// made the game folder, with the finder and a silent log over it. Put() writes
// an input there and opens it through the finder as the game would; the folder
// goes with the process's static objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "core/PathMapper.h"
#include "foundation/HvFileData.h"
#include "foundation/HvLog.h"
#include "testsupport/TempFolder.h"

struct FuzzGameFolder {
    FuzzGameFolder()
    {
        core::SetGameFolder(path);
        HvFileData::CreateGlobal();
        HvLog::CreateGlobal()->SetEcho(false);
    }
    ~FuzzGameFolder()
    {
        HvLog::DestroyGlobal();
        HvFileData::DestroyGlobal();
        core::SetGameFolder("");
    }
    FuzzGameFolder(const FuzzGameFolder&) = delete;
    FuzzGameFolder& operator=(const FuzzGameFolder&) = delete;

    // The one folder of the run.
    static FuzzGameFolder& Get()
    {
        static FuzzGameFolder f;
        return f;
    }
    // Writes the bytes to the file of that name and answers the finder's handle.
    int32_t Put(const char* name, const uint8_t* data, size_t size)
    {
        std::ofstream(std::filesystem::path(path) / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return HvFileData::Get()->Open(HvString(name));
    }
    // The whole file of that name, empty when there is none.
    std::string Read(const char* name) const
    {
        std::ifstream in(std::filesystem::path(path) / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    testsupport::TempFolder temp{"kelvra-fuzz-folder"}; // removed after the finder and the log
    std::string path = temp.path;
};
