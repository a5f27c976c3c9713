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
#include "multiplayer/HvGameRulesMgr.h"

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

struct FuzzStateEnv {
    static FuzzStateEnv& Get()
    {
        static FuzzStateEnv env;
        return env;
    }
    FuzzStateEnv()
    {
        char pattern[] = "/tmp/kelvra-fuzz-XXXXXX";
        folder = mkdtemp(pattern);
        core::SetGameFolder(folder.string());
        HvClassUtils::GetInstance()->Initialize();
        OrlMessageMgr::GetInstance()->Initialize();
        rules = new FuzzRulesMgr;
        rules->ResetPlayers();
        HvGameRulesMgr::Publish(rules);
        HvFileData::CreateGlobal();
        state = new FuzzStateMgr;
        ready = state->Initialize("Kelvra", nullptr) == 0;
        state->SetGameManager(&clock);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(Get().folder, ec);
        });
    }
    void WriteFile(const std::string& rel, const uint8_t* data, size_t size) const
    {
        std::filesystem::create_directories((folder / rel).parent_path());
        std::ofstream out(folder / rel, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    std::filesystem::path folder;
    FuzzRulesMgr* rules = nullptr;
    FuzzStateMgr* state = nullptr;
    HvClock clock{[]() -> uint32_t { return 1000; }};
    bool ready = false;
};
