// OrlGameInfo: the game's game-information record (class id 161): the
// engine's game description plus every setting of a multiplayer game. The
// state manager keeps the local one and the host's; the host's travels to
// joining players.
//
// Stream form after the engine part: the version text (VersionText), then the
// settings in the order Write gives them; little-endian, strings in their
// engine form. A record of another version is marked not valid and reads
// nothing more, unless the state manager accepts any version. A short or
// damaged stream sets the failbit and leaves the record as it was. A stream
// that declares more than 36 players is damaged.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "framework/HvGameInfo.h"

// The settings that travel, kept apart from the ports so that a read can fill
// a copy and take it only when whole.
struct OrlGameSettings {
    static constexpr uint32_t kPlatoons = 5;
    static constexpr uint16_t kNoIndex = 65535;
    static constexpr uint8_t kNoPlayer = 255;

    uint8_t dedicatedServer = 0;
    float hostTime = 0.0f;
    float gameTimeLimit = 900.0f;
    HvString serverMessage{""};
    uint32_t respawnType = 0;
    HvString activeMod{""};
    uint32_t lobbyConfig = 4;
    uint32_t playPhase = 0;
    std::array<uint32_t, HvGameInfo::kMaxNames> playerValues{};
    std::array<uint8_t, HvGameInfo::kMaxNames> playerFlags{};
    std::array<uint32_t, kPlatoons> platoonCompanies{5, 2, 4, 5, 5};
    std::array<uint32_t, kPlatoons> platoonValues{};
    uint8_t autoStart = 0;
    float setupTime = 0.0f;
    float remainingSetupTime = 0.0f;
    float afterActionTime = 0.0f;
    uint32_t difficulty = 1;
    uint32_t respawnCount = 1;
    uint8_t randomZones = 0;
    uint8_t allowObservers = 1;
    uint8_t allowAutoTarget = 0;
    uint8_t heartbeatOn = 0;
    uint8_t arcadeMode = 0;
    uint8_t aiBackup = 0;
    uint8_t randomTeams = 0;
    uint8_t playerVoting = 0;
    HvString kitRestrictionFile{"no_restrictions.kil"};
    uint16_t gameTypeIndex = kNoIndex;
    uint16_t missionIndex = kNoIndex;
    int32_t iff = 1;
    uint8_t threatIndicator = 1;
    uint8_t serverAccessAllowed = 0;
    uint8_t voteToKickActive = 0;
    uint8_t voteToKickPlayer = kNoPlayer;
    uint8_t serverSemaphore = kNoPlayer;
    std::array<uint32_t, 2> mapScriptMods{0, 1};
    uint32_t mapNameTextId = 0xFFFFFFFFu;
    uint32_t missionNameTextId = 0xFFFFFFFFu;
    uint32_t gameTypeTextId = 0xFFFFFFFFu;
    uint8_t countdownActive = 0;
};

class OrlGameInfo : public HvGameInfo, public OrlGameSettings {
public:
    static constexpr uint16_t kTypeId = 161;

    static HvObject* Create() { return new OrlGameInfo(); }
    static OrlGameInfo* CreateReset();
    // The version text of three version bytes: the first two in binary digits
    // with "." between, then the third as a character (none when 0). 1, 2, 'a'
    // give "1.10a".
    static std::string VersionText(uint8_t major, uint8_t minor, char letter);
    // This peer's: the network manager's version bytes ("0.0" without one).
    static std::string LocalVersionText();

    uint16_t GetTypeId() const override { return kTypeId; }
    HvGameInfo* CreateNew() const override { return new OrlGameInfo(); }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    // "[ OrlGameInfo: " with every travelling field (the engine part's names,
    // limits and values, then the settings), no line end. Left out: the ping
    // time and the discovery versions, which do not travel, and the platoon
    // values, which a copy keeps as they were.
    void Dump(std::ostream& out) const override;
    // A 64-bit FNV-1a digest of Dump's text: two peers that hold the same
    // game information log the same digest.
    uint64_t Digest() const;
    // The defaults; the platoon values stay, the ports come from the player
    // options and the network manager.
    void Reset() override;
    // From another game record: the engine part, every streamed setting and
    // the per-player arrays; the ports and platoon values stay.
    void Assign(const HvGameInfo& other) override;
    void CopyFrom(const OrlGameInfo& other) { Assign(other); }
    // A new record in its constructed state (the caller holds its reference).
    OrlGameInfo* Clone() const { return new OrlGameInfo(); }

    // False with 36 players listed; else the value and flag go to the next
    // player's entry and the name is appended.
    bool AddPlayer(const HvString& name, uint32_t value, uint8_t flag);
    void ClearPlayers();
    void ResetPlatoonCompanies() { platoonCompanies = {5, 2, 4, 5, 5}; }
    void ClearPlatoonValues() { platoonValues = {}; }

    // Not streamed.
    uint16_t joinPort = 0;
    uint16_t udpPort = 0;
    uint16_t gamePort = 0;
    uint16_t announcePort = 0;
    // 0 when the last read met another version.
    uint8_t valid = 1;
};
