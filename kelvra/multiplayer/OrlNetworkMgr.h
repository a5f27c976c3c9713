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
// The server's per-player assignments (254, 256, 258, 283, 285) and the kick
// (307) are taken only from the server (the lead of group 1); each refusal is
// one log line. When a user reaches state 5 on the server, the user gets the
// host's game information (259) and the local player message 101.
// Network settings: the join and announce ports and the behind-firewall flag
// come from the player options; a preferred IP that is one of this machine's
// addresses becomes the interface host, on which the next network set listens
// and from which it connects (this manager holds the host text, not an
// interface object: each network set builds its own from it).
#pragma once

#include <array>

#include <cstdint>
#include <set>
#include <string>

#include "foundation/HvWString.h"
#include "framework/HvNetworkMgr.h"

class HvGameMessage;
class OrlPlayerInfo;
class OrlOptions;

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

    // Known: the multiplayer player record of that id is held and valid.
    bool IsPlayerKnown(int8_t player) const;
    // The record's name; an empty record for an unknown player.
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

    uint16_t GetJoinPortDefault() const { return 2346; }
    uint16_t GetAnnouncePortDefault() const { return 2347; }
    uint16_t GetUdpPort() const { return 2349; }
    bool IsBehindFirewall() const { return behindFirewall_ != 0; }
    bool UsesThisMachine() const { return useThisMachine_ != 0; }
    const HvString& GetPreferredIP() const { return preferredIP_; }
    // How often the interface host was chosen anew (start-up not counted).
    uint32_t GetInterfaceChanges() const { return interfaceChanges_; }
    // The network options screen's step: the options' ports, firewall flag
    // and preferred IP applied again; only in single player (kind 1).
    void UpdateNetworkSettings();
    // The ports from "-port" when the command line gave one, else from the
    // options (none: the ports stay).
    void ApplyPorts(const OrlOptions* options);
    // The dotted IP text of this peer's interface on the join port: the
    // preferred IP, or this machine's address.
    HvString GetLocalAddressText() const;
    // Every IPv4 address of this machine, as dotted texts.
    void GetLocalAddresses(std::set<std::string>& out) const { out = LocalAddresses(); }
    // The addresses of this machine (dotted IPv4 texts). Tests set their own.
    using AddressSource = std::set<std::string> (*)();
    static void SetAddressSource(AddressSource source) { s_addresses = source; }

    // The record of an active user with that player id, or null.
    OrlPlayerInfo* FindPlayerInfo(int32_t id) const;
    bool HasPlayerInfo(int32_t id) const { return FindPlayerInfo(id) != nullptr; }
    // When hosting (kind 2): game message 259 with the host's game
    // information to that player alone.
    void SendHostGameInfo(int32_t player);

    void HandleMPTeamAssignment(HvGameMessage* message);
    void HandleKitAssignment(HvGameMessage* message);
    void HandleActorAssignment(HvGameMessage* message);
    void HandlePlatoonLeaderVoteAssignment(HvGameMessage* message);
    void HandleObserverModeAssignment(HvGameMessage* message);
    void HandlePasswordReply(HvGameMessage* message);
    void HandleConnectionStatus(HvGameMessage* message);
    void HandleKickPlayer(HvGameMessage* message);
    // Logs that the session reached state 5 on this peer (once per change).
    void SetState(int32_t user, int16_t state, HvObject* value = nullptr) override;

private:
    OrlNetworkMgr();

    static inline OrlNetworkMgr* s_instance = nullptr;
    PlayerInfo none_;
    mutable std::array<PlayerInfo, 128> names_;
    uint8_t gameId_ = 0;
    uint32_t version_ = 0;
    uint32_t requiredVersion_ = 0;
    HvString interfaceHost_{""};
    uint16_t status_ = kNoStatus;
    uint8_t statusSet_ = 0;
    uint8_t behindFirewall_ = 0;
    uint8_t useThisMachine_ = 1;
    HvString preferredIP_{""};
    uint32_t interfaceChanges_ = 0;
    static std::set<std::string> LocalAddresses();
    static inline AddressSource s_addresses = nullptr;
};
