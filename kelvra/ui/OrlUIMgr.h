// OrlUIMgr: the game's user-interface manager (manager id 32, "UI") over the
// engine's HvUIMgr. Created by the game manager with the game managers and
// initialised after the data manager. It registers the root container's
// handlers with its own and takes them off at shutdown; the screens are not
// built yet.
#pragma once

#include <cstdint>

#include "ui/HvUIMgr.h"

class OrlUIMgr : public HvUIMgr {
public:
    static constexpr uint16_t kTypeId = 32;

    static OrlUIMgr* GetInstance();
    static OrlUIMgr* Existing() { return s_instance; }

    ~OrlUIMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "UI"; }

    bool HandleWindowMessage(uintptr_t a, uintptr_t b, HWND window, UINT message, WPARAM wParam,
                             LPARAM lParam) override;
    int32_t RegisterHandlers() override;
    void Shutdown() override;

private:
    OrlUIMgr();

    static inline OrlUIMgr* s_instance = nullptr;
};
