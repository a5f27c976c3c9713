// OrlNetworkMgr: the game's network manager (manager id 31, "Network"), the
// engine's HvNetworkMgr with the game's parts: the two network sets (client,
// kind 3; server, kind 2) as session kinds, the session settings (protocol
// byte = the game id, version and required version from the rules manager's
// packed numbers, the game port), the join password and the handlers that
// hand a typed password to the client connection (100), keep the last
// connection status (149) and carry out a kick from the server (307).
//
// Created by the game manager with the game managers, initialised last (it
// initialises the game info manager, its child, which it deletes) and updated
// twice per frame (before and after the simulation).
//
// Not built: the replicated message family and its codes (12 game messages),
// the per-player assignments (254, 256, 258, 283, 285) and the player
// options' network settings; the engine's generic carriers carry everything.
#pragma once

#include <cstdint>

#include "foundation/HvWString.h"
#include "framework/HvNetworkMgr.h"

class HvGameMessage;

class OrlNetworkMgr : public HvNetworkMgr {
public:
    static constexpr uint16_t kTypeId = 31;
    static constexpr int8_t kClientKind = 3;
    static constexpr int8_t kServerKind = 2;
    static constexpr uint16_t kNoStatus = 0xFFFF;

    struct PlayerInfo {
        HvWString name;
    };

    static OrlNetworkMgr* GetInstance();
    static OrlNetworkMgr* Existing() { return s_instance; }

    ~OrlNetworkMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Network"; }

    int32_t Initialize() override;
    int32_t RegisterHandlers() override;
    void RegisterSessionKinds() override;
    // The replicated message family's type codes for its twelve game messages.
    void RegisterNetCodes() override;
    bool ShouldRecord(const HvGameMessage* message) const override;

    bool IsPlayerKnown(int8_t player) const;
    // The record of the player; an empty record for an unknown player.
    const PlayerInfo& GetPlayerInfo(int8_t player) const;
    const PlayerInfo& GetPlayerDisplayName(int8_t player) const;

    // The session's protocol byte (the game id) and packed versions.
    uint8_t GetGameId() const { return gameId_; }
    uint32_t GetPackedVersion() const { return version_; }
    uint32_t GetPackedRequiredVersion() const { return requiredVersion_; }
    // The three version bytes of the packed version: two numbers and a letter.
    uint8_t GetVersionMajor() const;
    uint8_t GetVersionMinor() const;
    char GetVersionLetter() const;
    // The host text the server listens on and the client's interface is built
    // for; empty: every interface of this machine.
    void SetInterfaceHost(const char* host) { interfaceHost_.Assign(host ? host : ""); }
    const HvString& GetInterfaceHost() const { return interfaceHost_; }

    void ClearConnectionStatus()
    {
        status_ = kNoStatus;
        statusSet_ = 0;
    }
    bool HasConnectionStatus() const { return statusSet_ != 0; }
    uint16_t GetConnectionStatus() const { return status_; }

    void HandlePasswordReply(HvGameMessage* message);
    void HandleConnectionStatus(HvGameMessage* message);
    void HandleKickPlayer(HvGameMessage* message);
    void HandleHostSelected(HvGameMessage* message);
    // Logs that the session reached state 5 on this peer (once per change).
    void SetState(int32_t user, int16_t state, HvObject* value = nullptr) override;

private:
    OrlNetworkMgr();

    static inline OrlNetworkMgr* s_instance = nullptr;
    PlayerInfo none_;
    uint8_t gameId_ = 0;
    uint32_t version_ = 0;
    uint32_t requiredVersion_ = 0;
    HvString interfaceHost_{""};
    uint16_t status_ = kNoStatus;
    uint8_t statusSet_ = 0;
    uint8_t joinRequested_ = 0;
};
