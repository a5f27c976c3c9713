/*
 * Describes one game session and carries it through a binary stream, a text dump and copies. The
 * stream has no field tags, so Read and Write must keep exactly the same order. Read gathers all
 * fields in locals and stores them only once the last has arrived. The two name counts say how
 * many array slots are in use; what lies in later slots has no meaning to the code that writes,
 * dumps or copies.
 */
#include "framework/HvGameInfo.h"

#include <ostream>

#include "foundation/HvStreamIO.h"
#include "foundation/HvStringRead.h"

namespace {

// Accepts any non-zero byte as true, though Write produces only 0 and 1. The target is left alone
// when the read fails.
bool ReadBool(std::istream& in, bool& value)
{
    uint8_t byte = 0;
    if (!ReadLE(in, byte)) return false;
    value = byte != 0;
    return true;
}

// A count and that many names; more than the list holds fails the stream.
bool ReadNames(std::istream& in, uint32_t& count, std::array<HvString, HvGameInfo::kMaxNames>& names)
{
    if (!ReadLE(in, count)) return false;
    // Checked before the loop, since the count comes from the stream and would otherwise index
    // past the array. Setting the failbit lets the caller tell a bad count from a good read.
    if (count > HvGameInfo::kMaxNames) {
        in.setstate(std::ios::failbit);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (!HvString::Read(in, names[i])) return false;
    return true;
}

void WriteNames(std::ostream& out, uint32_t count, const std::array<HvString, HvGameInfo::kMaxNames>& names)
{
    WriteLE(out, count);
    for (uint32_t i = 0; i < count && i < HvGameInfo::kMaxNames; ++i) HvString::Write(out, names[i]);
}

} // namespace

HvGameInfo::HvGameInfo()
{
    mPlayerName.fill(HvString(kUnnamedPlayer));
    mObserverName.fill(HvString(kUnnamedObserver));
}

void HvGameInfo::Read(std::istream& in)
{
    // Read into a copy so that a damaged stream changes nothing.
    HvString game, map, mission, type;
    bool inGame = false, playerPassword = false, observerPassword = false;
    uint32_t maxPlayers = 0, numPlayers = 0, maxObservers = 0, numObservers = 0;
    // Names are read into fresh strings and then taken as reading into the
    // fields directly would give (a length of 0 keeps the buffer, empty).
    std::array<HvString, kMaxNames> players, observers;
    std::array<uint16_t, 4> v{};
    // The conditions run left to right and stop at the first failure, so their order is the stream
    // order and must match Write.
    if (!HvString::Read(in, game) || !HvString::Read(in, map) || !HvString::Read(in, mission) ||
        !HvString::Read(in, type) || !ReadBool(in, inGame) || !ReadBool(in, playerPassword) ||
        !ReadLE(in, maxPlayers) || !ReadNames(in, numPlayers, players) || !ReadBool(in, observerPassword) ||
        !ReadLE(in, maxObservers) || !ReadNames(in, numObservers, observers))
        return;
    // The last reads that can fail; no member has changed up to here.
    for (uint16_t& value : v)
        if (!ReadLE(in, value)) return;
    // From here on nothing more is read, so the streamed fields change together. The version
    // texts, mPingTime and hostFlag are not part of the stream and keep their values.
    HvTakeReadString(mGameName, std::move(game));
    HvTakeReadString(mMapName, std::move(map));
    HvTakeReadString(mMissionName, std::move(mission));
    HvTakeReadString(mMultiplayerGameType, std::move(type));
    mInGame = inGame;
    mPlayerPasswordRequired = playerPassword;
    mMaxPlayers = maxPlayers;
    mNumPlayers = numPlayers;
    // Only the received names are stored. Slots from numPlayers on keep older names, so readers
    // have to go by the count.
    for (uint32_t i = 0; i < numPlayers; ++i) HvTakeReadString(mPlayerName[i], std::move(players[i]));
    mObserverPasswordRequired = observerPassword;
    mMaxObservers = maxObservers;
    mNumObservers = numObservers;
    for (uint32_t i = 0; i < numObservers; ++i) HvTakeReadString(mObserverName[i], std::move(observers[i]));
    values = v;
}

void HvGameInfo::Write(std::ostream& out) const
{
    HvString::Write(out, mGameName);
    HvString::Write(out, mMapName);
    HvString::Write(out, mMissionName);
    HvString::Write(out, mMultiplayerGameType);
    // The cast fixes each flag at one byte, the width ReadBool expects.
    WriteLE(out, uint8_t(mInGame ? 1 : 0));
    WriteLE(out, uint8_t(mPlayerPasswordRequired ? 1 : 0));
    WriteLE(out, mMaxPlayers);
    // The player list sits between the player limit and the observer flag, and its count is
    // written by WriteNames, not here.
    WriteNames(out, mNumPlayers, mPlayerName);
    WriteLE(out, uint8_t(mObserverPasswordRequired ? 1 : 0));
    WriteLE(out, mMaxObservers);
    WriteNames(out, mNumObservers, mObserverName);
    for (uint16_t value : values) WriteLE(out, value);
}

void HvGameInfo::Dump(std::ostream& out) const
{
    // Unlike the stream form, the dump shows the version texts and the ping time; it leaves out
    // hostFlag and values.
    out << "[ HvGameInfo: " << " mGameName = " << mGameName.CStr() << " mVersion = " << mVersion.CStr()
        << " mRequiredVersion = " << mRequiredVersion.CStr() << " mPingTime = " << mPingTime
        << " mMapName = " << mMapName.CStr() << " mMissionName = " << mMissionName.CStr()
        << " mMultiplayerGameType = " << mMultiplayerGameType.CStr() << " mInGame = " << (mInGame ? 1 : 0)
        << " mPlayerPasswordRequired = " << (mPlayerPasswordRequired ? 1 : 0) << " mMaxPlayers = " << mMaxPlayers
        << " mNumPlayers = " << mNumPlayers;
    // The second condition keeps a count larger than the array from reading past its end.
    for (uint32_t i = 0; i < mNumPlayers && i < kMaxNames; ++i)
        out << "mPlayerName[" << i << "] = " << mPlayerName[i].CStr();
    out << " mObserverPasswordRequired = " << (mObserverPasswordRequired ? 1 : 0)
        << " mMaxObservers = " << mMaxObservers << " mNumObservers = " << mNumObservers;
    for (uint32_t i = 0; i < mNumObservers && i < kMaxNames; ++i)
        out << "mObserverName[" << i << "] = " << mObserverName[i].CStr();
    out << "  ]";
}

// Returns the session to placeholder texts and default limits. The version texts and values are
// not touched, so they survive a reset.
void HvGameInfo::Reset()
{
    hostFlag = false;
    mPingTime = 0;
    mInGame = false;
    mGameName = "[unnamed game]";
    mMapName = "[unnamed map]";
    mMissionName = "[unnamed mission]";
    mMultiplayerGameType = "[unnamed type]";
    mPlayerPasswordRequired = false;
    mMaxPlayers = 16;
    // Also sets mNumPlayers to 0, which is why that count is not reset here as the observer count
    // is.
    ClearPlayerNames();
    mObserverPasswordRequired = false;
    mMaxObservers = 0;
    mNumObservers = 0;
    mObserverName.fill(HvString(kUnnamedObserver));
}

void HvGameInfo::Assign(const HvGameInfo& other)
{
    if (&other == this) return;
    mVersion = other.mVersion;
    mRequiredVersion = other.mRequiredVersion;
    hostFlag = other.hostFlag;
    mPingTime = other.mPingTime;
    mInGame = other.mInGame;
    mGameName = other.mGameName;
    mMapName = other.mMapName;
    mMissionName = other.mMissionName;
    mMultiplayerGameType = other.mMultiplayerGameType;
    mPlayerPasswordRequired = other.mPlayerPasswordRequired;
    mMaxPlayers = other.mMaxPlayers;
    mNumPlayers = other.mNumPlayers;
    // Copies only the slots in use. If this object held five names and the other holds two, slots
    // 2 to 4 keep the old names but lie beyond the new count.
    for (uint32_t i = 0; i < mNumPlayers && i < kMaxNames; ++i) mPlayerName[i] = other.mPlayerName[i];
    mObserverPasswordRequired = other.mObserverPasswordRequired;
    mMaxObservers = other.mMaxObservers;
    mNumObservers = other.mNumObservers;
    for (uint32_t i = 0; i < mNumObservers && i < kMaxNames; ++i) mObserverName[i] = other.mObserverName[i];
    values = other.values;
}

bool HvGameInfo::AddPlayerName(const HvString& name)
{
    // The limit is the size of the array, not mMaxPlayers; a caller that wants the session's own
    // limit respected has to test it first.
    if (mNumPlayers >= kMaxNames) return false;
    // The old count is the index of the first free slot: with two names stored, the new one goes
    // to slot 2 and the count becomes 3.
    mPlayerName[mNumPlayers++] = name;
    return true;
}

void HvGameInfo::ClearPlayerNames()
{
    mNumPlayers = 0;
    // Every slot is refilled, not only those in use, so no earlier name remains behind the zero
    // count.
    mPlayerName.fill(HvString(kUnnamedPlayer));
}
