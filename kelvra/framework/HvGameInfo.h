// HvGameInfo: one hosted game as the host list shows it and as clients get it:
// names of the game, map, mission and game type, the player and observer
// limits and name lists, and four 16-bit values the game gives a meaning.
// Reference counted (HvObject); the game derives the record that travels.
//
// Rules:
// - Each name list holds 36 names; AddPlayerName on a full list returns false.
// - Reset restores every default but mVersion, mRequiredVersion and the four
//   values, which keep what a discovery reply or the game put there.
// - Assign copies every field, the names up to each count and the four values.
// - Stream form, in order: mGameName, mMapName, mMissionName,
//   mMultiplayerGameType (HvString form), mInGame (1 byte),
//   mPlayerPasswordRequired (1), mMaxPlayers (4), mNumPlayers (4), that many
//   player names, mObserverPasswordRequired (1), mMaxObservers (4),
//   mNumObservers (4), that many observer names, the four values (2 each);
//   little-endian. A stream that is short or declares more than 36 names of a
//   kind sets the failbit and leaves the record as it was.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/HvString.h"
#include "framework/HvObject.h"

class HvGameInfo : public HvObject {
public:
    static constexpr uint16_t kTypeId = 46;
    static constexpr uint32_t kMaxNames = 36;
    static constexpr const char* kUnnamedPlayer = "[unnamed player]";
    static constexpr const char* kUnnamedObserver = "[unnamed observer]";

    HvGameInfo();

    uint16_t GetTypeId() const override { return kTypeId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    // "[ HvGameInfo: " with every field's name and value, no line end.
    void Dump(std::ostream& out) const override;
    // A new record of the game's own class (the caller holds its reference).
    virtual HvGameInfo* CreateNew() const = 0;
    virtual void Reset();
    virtual void Assign(const HvGameInfo& other);

    bool AddPlayerName(const HvString& name);
    void ClearPlayerNames();

    HvString mVersion;
    HvString mRequiredVersion{"[unknown]"};
    bool hostFlag = false; // the flag of the discovery reply
    uint32_t mPingTime = 0;
    bool mInGame = false;
    HvString mGameName{"[unnamed game]"};
    HvString mMapName{"[unnamed map]"};
    HvString mMissionName{"[unnamed mission]"};
    HvString mMultiplayerGameType{"[unnamed type]"};
    bool mPlayerPasswordRequired = false;
    uint32_t mMaxPlayers = 16;
    uint32_t mNumPlayers = 0;
    std::array<HvString, kMaxNames> mPlayerName;
    bool mObserverPasswordRequired = false;
    uint32_t mMaxObservers = 0;
    uint32_t mNumObservers = 0;
    std::array<HvString, kMaxNames> mObserverName;
    std::array<uint16_t, 4> values{}; // the game's own
};
