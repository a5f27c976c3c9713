// OrlRulesMgr: the game's rules manager (manager id 25, "Rules") over the
// engine's player table (HvGameRulesMgr). Created by the game manager with the
// core managers and initialised fourth, with the title and three numbers that
// it keeps for the game's rules (their use is not built yet).
#pragma once

#include <cstdint>

#include "foundation/HvString.h"
#include "framework/HvGameRulesMgr.h"

class OrlRulesMgr : public HvGameRulesMgr {
public:
    static constexpr uint16_t kTypeId = 25;

    static OrlRulesMgr* GetInstance();
    static OrlRulesMgr* Existing() { return s_instance; }

    ~OrlRulesMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Rules"; }

    using HvGameRulesMgr::Initialize;
    // Initialises the engine part, then keeps the title (written to the debug
    // log) and the numbers; on failure logs "OrlRulesMgr: Could not initialize
    // HvGameRulesMgr" and returns the engine part's result.
    virtual int32_t Initialize(const char* title, uint8_t a, uint32_t b, uint32_t c);

    const HvString& GetTitle() const { return title_; }
    uint8_t GetA() const { return a_; }
    uint32_t GetB() const { return b_; }
    uint32_t GetC() const { return c_; }

private:
    OrlRulesMgr();

    static inline OrlRulesMgr* s_instance = nullptr;
    HvString title_;
    uint8_t a_ = 0;
    uint32_t b_ = 0;
    uint32_t c_ = 0;
};
