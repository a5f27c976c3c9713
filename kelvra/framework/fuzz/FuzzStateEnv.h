// The small game the state manager's fuzz targets run in: class utilities, the
// router, a rules manager, a state manager rooted in a temporary folder, and
// the clock standing in for the game manager's stream form.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "core/PathMapper.h"
#include "foundation/HvFileData.h"
#include "framework/HvClassUtils.h"
#include "framework/HvClock.h"
#include "framework/HvConstants.h"
#include "framework/HvGameStateMgr.h"
#include "framework/OrlMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "testsupport/TempFolder.h"

class FuzzRulesMgr : public HvGameRulesMgr {
public:
    uint16_t GetTypeId() const override { return 25; }
};

class FuzzStateMgr : public HvGameStateMgr {
public:
    int32_t CreateConstants() override
    {
        static const uint8_t id[16] = {};
        static HvConstants constants("Kelvra", id);
        constants_ = &constants;
        return 0;
    }
};

// Get() sets the process up once (the temporary game folder, the class
// utilities, the router); Begin() gives each input fresh managers over an
// emptied folder, so that no input sees what an earlier one left and a finding
// replays on its own. The folder goes when the process's static objects do.
struct FuzzStateEnv {
    static FuzzStateEnv& Get()
    {
        static FuzzStateEnv env;
        return env;
    }
    FuzzStateEnv()
    {
        core::SetGameFolder(folder.string());
        HvClassUtils::GetInstance()->Initialize();
        OrlMessageMgr::GetInstance()->Initialize();
        ready = true;
    }
    FuzzStateEnv(const FuzzStateEnv&) = delete;
    FuzzStateEnv& operator=(const FuzzStateEnv&) = delete;

    // Fresh rules and state managers and finder over an empty game folder;
    // false when the state manager cannot start.
    bool Begin()
    {
        End();
        if (!ready) return false;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            std::filesystem::remove_all(entry.path(), ec);
        HvFileData::CreateGlobal();
        rules = new FuzzRulesMgr;
        rules->ResetPlayers();
        HvGameRulesMgr::Publish(rules);
        state = new FuzzStateMgr;
        if (state->Initialize("Kelvra", nullptr) != 0) return false;
        state->SetGameManager(&clock);
        return true;
    }
    void End()
    {
        delete state;
        state = nullptr;
        if (HvGameRulesMgr::Existing() == rules) HvGameRulesMgr::Publish(nullptr);
        delete rules;
        rules = nullptr;
        HvFileData::DestroyGlobal();
    }

    void WriteFile(const std::string& rel, const uint8_t* data, size_t size) const
    {
        std::filesystem::create_directories((folder / rel).parent_path());
        std::ofstream out(folder / rel, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    // The managers of the last input stay at exit (they may need objects that
    // are already gone); only the folder goes.
    testsupport::TempFolder temp{"kelvra-fuzz"};
    std::filesystem::path folder = temp.path;
    FuzzRulesMgr* rules = nullptr;
    FuzzStateMgr* state = nullptr;
    HvClock clock{[]() -> uint32_t { return 1000; }};
    bool ready = false;
};
