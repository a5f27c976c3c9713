// A fixture game folder for the data manager: files written first, then the
// mods system (data folder, and the mods that "ModsSet.txt" names), the message
// router and the class utilities, with the debug log captured. The data manager
// is made by the test and deleted with the folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "core/PathMapper.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvLog.h"
#include "foundation/HvModsSystem.h"
#include "framework/HvClassUtils.h"
#include "framework/OrlMessageMgr.h"
#include "testsupport/TempFolder.h"

class DataGameFolder {
public:
    DataGameFolder() : home_("kelvra-data-home")
    {
        core::SetGameFolder(folder_.path);
        LogText().clear();
    }
    ~DataGameFolder()
    {
        if (OrlDataMgr* d = OrlDataMgr::Existing()) d->Release();
        if (router_) router_->Release();
        delete HvClassUtils::Existing();
        if (started_) DestroyModsSystem();
        if (HvLog* log = HvLog::Get()) log->SetCallback(nullptr);
        if (ownsLog_) HvLog::DestroyGlobal();
        core::SetGameFolder("");
    }
    void Write(const std::string& rel, const std::string& text) const
    {
        const std::filesystem::path p = std::filesystem::path(folder_.path) / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // Builds the mods system over what was written and a fresh data manager.
    OrlDataMgr& Start()
    {
        ownsLog_ = HvLog::Get() == nullptr;
        HvLog* log = ownsLog_ ? HvLog::CreateGlobal() : HvLog::Get();
        log->SetEcho(false);
        log->SetCallback([](const char* t) { LogText() += t; });
        CreateModsSystem(nullptr);
        GetModsSystem()->ScanMods();
        started_ = true;
        HvClassUtils::GetInstance()->Initialize();
        router_ = OrlMessageMgr::GetInstance();
        router_->Initialize();
        return *OrlDataMgr::GetInstance();
    }
    static std::string& LogText()
    {
        static std::string text;
        return text;
    }
    const std::string& Path() const { return folder_.path; }

private:
    testsupport::TempFolder folder_{"kelvra-data-game"};
    testsupport::TempHome home_;
    OrlMessageMgr* router_ = nullptr;
    bool started_ = false;
    bool ownsLog_ = false;
};
