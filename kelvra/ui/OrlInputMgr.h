// OrlInputMgr: the game's input manager (manager id 35, "Input").
//
// It owns the built-in default key bindings and the player's current set (two
// KeyMapping objects) and switches the device layer between the menu binding
// set (the mouse moves a cursor, a few keys drive the screens) and the game
// set (every action of the current mapping posts its own id as a game message,
// naming the controlled object). Initialisation applies the set that fits
// the state (the menu set at start) and message 39 re-applies it; focus (154), activation (155), recentre (172), suspension (171)
// and the controlled object's stop (24, 466, 467) are followed too.
//
// Those handlers are registered for the manager's message-processor part (a
// different object key than the manager part that carries the state hooks),
// with priority 48, so its 39 handler and the manager hook of 39 both stay
// registered.
// The player's key file ("defPlayr.keys" in the save folder by default) is
// loaded at initialisation. A key file that exists but cannot be read would
// leave no game action bound; the defaults are put back instead (logged).
// A scripted input file named by the environment (OrlInputScript) is replayed
// into the keyboard and mouse before each poll.
// One instance (GetInstance), main thread only.
#pragma once

#include <cstdint>

#include "data/KeyMapping.h"
#include "foundation/HvString.h"
#include "ui/HvInputMgr.h"
#include "ui/OrlInputScript.h"

class OrlInputMgr : public HvInputMgr {
public:
    static constexpr uint16_t kTypeId = 35;
    static constexpr int32_t kDefaultBindingCount = 53;
    static constexpr uint16_t kMsgStopObject = 19;
    static constexpr uint16_t kMsgSuspend = 171;
    static constexpr uint16_t kMsgFocus = 154;
    static constexpr uint16_t kMsgActivate = 155;
    static constexpr uint16_t kMsgRecentre = 172;
    static constexpr uint16_t kMsgTrackedObject = 24;
    static constexpr uint16_t kMsgEscape = 466;
    static constexpr uint16_t kMsgCommandMode = 467;
    static constexpr int32_t kHandlerPriority = 48;

    static OrlInputMgr* GetInstance();
    static OrlInputMgr* Existing() { return s_instance; }

    ~OrlInputMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Input"; }

    using HvInputMgr::Initialize;
    int32_t Initialize(HWND window) override;
    void EnableKeyCapture() override;
    void SetDefaultBindings();
    void ApplyMenuBindings();
    // The game set in the state of play, else the menu set; at start and on
    // every state change.
    void ApplyBindingsForState();
    void RefreshBindings() { StopControlledObject(); }
    void ApplyGameBindings();
    void StopControlledObject();
    void SetRecentre(bool on) { recentre_ = on; }
    bool SaveKeyFile(int32_t fileIndex);
    // Loads the file when it exists; false when it does not or cannot be read
    // (then the defaults are in force again).
    bool LoadKeyFile(const HvString& fileName);
    KeyMapping& GetCurrentMapping() { return current_; }
    KeyMapping& GetDefaultMapping() { return defaults_; }

    void PostInputMessage(int32_t message, int32_t value, int32_t key, uint32_t flags) override;
    // The scripted steps due this frame (when a script is replayed), then the
    // base's poll.
    void Update() override;
    OrlInputScript& GetInputScript() { return inputScript_; }
    int32_t RegisterHandlers() override;
    void UnregisterHandlers() override;
    void HandleGameMessage(HvGameMessage* message) override;

    int32_t GetRangeLow() const { return rangeLow_; }
    int32_t GetRangeHigh() const { return rangeHigh_; }

private:
    OrlInputMgr();

    static inline OrlInputMgr* s_instance = nullptr;
    KeyMapping defaults_;
    KeyMapping current_;
    int32_t rangeLow_ = -127;
    int32_t rangeHigh_ = 127;
    bool debugKeys_ = false;
    OrlInputScript inputScript_;
};
