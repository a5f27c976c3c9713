// A temporary game folder for the data-file tests, with the data-file finder
// and a captured debug log.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "core/PathMapper.h"
#include "foundation/HvFileData.h"
#include "foundation/HvLog.h"
#include "testsupport/TempFolder.h"

class DataTestFolder {
public:
    DataTestFolder()
    {
        core::SetGameFolder(path.string());
        HvFileData::CreateGlobal();
        LogText().clear();
        ownsLog_ = HvLog::Get() == nullptr;
        HvLog* log = ownsLog_ ? HvLog::CreateGlobal() : HvLog::Get();
        log->SetEcho(false);
        log->SetCallback([](const char* t) { LogText() += t; });
    }
    ~DataTestFolder()
    {
        if (HvLog* log = HvLog::Get()) log->SetCallback(nullptr);
        if (ownsLog_) HvLog::DestroyGlobal();
        HvFileData::DestroyGlobal();
        core::SetGameFolder("");
    }
    // Writes the file and gives its finder index (a fresh finder, so no stale
    // view of an earlier content is kept).
    int32_t Put(const std::string& name, const std::string& text)
    {
        HvFileData::DestroyGlobal();
        HvFileData::CreateGlobal();
        std::ofstream(path / name, std::ios::binary) << text;
        return Index(name);
    }
    int32_t Index(const std::string& name) { return HvFileData::Get()->Open(HvString(name.c_str())); }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(path / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::string& LogText()
    {
        static std::string text;
        return text;
    }

    testsupport::TempFolder folder{"kelvra-data"};
    std::filesystem::path path = folder.path;

private:
    bool ownsLog_ = false;
};
