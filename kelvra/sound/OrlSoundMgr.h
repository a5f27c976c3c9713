// OrlSoundMgr: the game's sound manager (manager id 36, "Sound"). Created by the
// game manager with the game managers, initialised by the UI manager.
//
// The start switch is a one-byte switch that is set once (the game manager sets
// it when the game starts as a joining client); acting on it needs the sound
// device, which is not built yet.
#pragma once

#include <cstdint>

#include "sound/HvSoundMgr.h"

class OrlSoundMgr : public HvSoundMgr {
public:
    static constexpr uint16_t kTypeId = 36;

    static OrlSoundMgr* GetInstance();
    static OrlSoundMgr* Existing() { return s_instance; }

    ~OrlSoundMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Sound"; }

    void SetStartSwitch(bool on);
    bool GetStartSwitch() const { return startSwitch_; }

private:
    OrlSoundMgr();

    static inline OrlSoundMgr* s_instance = nullptr;
    bool startSwitch_ = false;
};
