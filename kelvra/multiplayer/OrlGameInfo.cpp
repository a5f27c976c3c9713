/*
 * Moves one game's description between peers, copies it locally and prints it. Write sends the
 * engine part, this peer's version text and the settings, and Read takes them back in exactly that
 * order, so the two must change together. Read fills a separate copy of the settings and puts it
 * in place only once the whole record has passed its checks. Reset and Assign replace the settings
 * as one block but carry the platoon values across. Digest hashes the text Dump makes, so a change
 * to that text changes the digest.
 */
#include "multiplayer/OrlGameInfo.h"

#include <sstream>

#include "foundation/HvStreamIO.h"
#include "multiplayer/OrlNetworkMgr.h"
#include "multiplayer/OrlOptions.h"
#include "multiplayer/OrlStateMgr.h"

namespace {

// Starts at the highest set bit, so there are no leading zeros: 5 gives "101".
void AppendBinary(std::string& text, uint8_t value)
{
    // Zero has no set bit, so the search below would run past bit 0 and shift by a negative
    // amount.
    if (value == 0) {
        text += '0';
        return;
    }
    int top = 7;
    while (!(value >> top)) --top;
    for (int bit = top; bit >= 0; --bit) text += ((value >> bit) & 1) ? '1' : '0';
}

bool ReadFlag(std::istream& in, uint8_t& v)
{
    return ReadLE(in, v);
}

} // namespace

// The constructor leaves the ports at 0; Reset is what fills the join, announce and game ports.
OrlGameInfo* OrlGameInfo::CreateReset()
{
    auto* info = new OrlGameInfo();
    info->Reset();
    return info;
}

// A version of 3, 0 and no letter gives "11.0".
std::string OrlGameInfo::VersionText(uint8_t major, uint8_t minor, char letter)
{
    std::string text;
    AppendBinary(text, major);
    text += '.';
    AppendBinary(text, minor);
    if (letter) text += letter;
    return text;
}

std::string OrlGameInfo::LocalVersionText()
{
    const OrlNetworkMgr* net = OrlNetworkMgr::Existing();
    return net ? VersionText(net->GetVersionMajor(), net->GetVersionMinor(), net->GetVersionLetter())
               : VersionText(0, 0, 0);
}

void OrlGameInfo::Read(std::istream& in)
{
    // The engine part is put back when the rest is short.
    OrlGameInfo before;
    // The qualified call copies the engine part alone; the settings need no backup because they
    // are read into a copy.
    before.HvGameInfo::Assign(*this);
    HvGameInfo::Read(in);
    if (!in) return;
    HvString version;
    if (!HvString::Read(in, version)) {
        HvGameInfo::Assign(before);
        return;
    }
    const OrlStateMgr* state = OrlStateMgr::Existing();
    // A mismatch is not a stream failure: the failbit stays clear, the new engine part is kept and
    // the old settings remain. If any version is accepted, the rest is still read in this layout.
    if (version != HvString(LocalVersionText().c_str()) && !(state && state->AcceptsAnyVersion())) {
        valid = 0;
        return;
    }
    // Starting from the current settings means player entries beyond the received count keep their
    // old contents.
    OrlGameSettings s = *this;
    uint32_t players = 0;
    int8_t iffByte = 0;
    // The chain stops at the first field that cannot be read, and its order is the stream's order.
    bool ok = HvString::Read(in, s.activeMod) && ReadFlag(in, s.dedicatedServer) && ReadLE(in, s.hostTime) &&
              ReadLE(in, s.playPhase) && ReadLE(in, s.lobbyConfig) && HvString::Read(in, s.serverMessage) &&
              ReadLE(in, s.respawnType) && ReadLE(in, s.gameTimeLimit) && ReadLE(in, players) &&
              ReadFlag(in, s.playerVoting);
    // The count comes from the stream and bounds the array index below, so 37 is refused before
    // any entry is written.
    if (ok && players > kMaxNames) {
        in.setstate(std::ios::failbit);
        ok = false;
    }
    for (uint32_t i = 0; ok && i < players; ++i) ok = ReadFlag(in, s.playerFlags[i]) && ReadLE(in, s.playerValues[i]);
    for (uint32_t p = 0; ok && p < kPlatoons; ++p)
        ok = ReadLE(in, s.platoonCompanies[p]) && ReadLE(in, s.platoonValues[p]);
    ok = ok && ReadFlag(in, s.autoStart) && ReadLE(in, s.setupTime) && ReadLE(in, s.afterActionTime) &&
         ReadLE(in, s.difficulty) && ReadLE(in, s.respawnCount) && ReadFlag(in, s.randomZones) &&
         ReadFlag(in, s.allowObservers) && ReadFlag(in, s.allowAutoTarget) && ReadFlag(in, s.heartbeatOn) &&
         ReadFlag(in, s.arcadeMode) && ReadFlag(in, s.aiBackup) && ReadFlag(in, s.randomTeams) &&
         ReadLE(in, s.remainingSetupTime) && ReadLE(in, iffByte) && ReadFlag(in, s.threatIndicator) &&
         ReadLE(in, s.missionIndex) && ReadLE(in, s.gameTypeIndex) && ReadFlag(in, s.serverAccessAllowed) &&
         HvString::Read(in, s.kitRestrictionFile) && ReadFlag(in, s.serverSemaphore) &&
         ReadLE(in, s.mapScriptMods[0]) && ReadLE(in, s.mapScriptMods[1]) && ReadFlag(in, s.voteToKickActive) &&
         ReadFlag(in, s.voteToKickPlayer) && ReadLE(in, s.mapNameTextId) && ReadLE(in, s.missionNameTextId) &&
         ReadLE(in, s.gameTypeTextId) && ReadFlag(in, s.countdownActive);
    // The player count is the engine part's: the two must agree.
    if (ok && players != mNumPlayers) {
        // If the engine part listed 3 players and this part 2, the third name would be paired with
        // a leftover value and flag.
        in.setstate(std::ios::failbit);
        ok = false;
    }
    if (!ok) {
        HvGameInfo::Assign(before);
        return;
    }
    s.iff = iffByte;
    // Assigns only the settings base, so the ports are untouched. Unlike Assign and Reset, a read
    // does take the platoon values.
    static_cast<OrlGameSettings&>(*this) = s;
}

void OrlGameInfo::Write(std::ostream& out) const
{
    HvGameInfo::Write(out);
    // The text is this peer's own version at the time of writing, which the reader compares with
    // its own.
    HvString::Write(out, HvString(LocalVersionText().c_str()));
    HvString::Write(out, activeMod);
    WriteLE(out, dedicatedServer);
    WriteLE(out, hostTime);
    WriteLE(out, playPhase);
    WriteLE(out, lobbyConfig);
    HvString::Write(out, serverMessage);
    WriteLE(out, respawnType);
    WriteLE(out, gameTimeLimit);
    // The cap keeps the loop inside the arrays, and the count written is the number of pairs that
    // follow.
    const uint32_t players = mNumPlayers < kMaxNames ? mNumPlayers : kMaxNames;
    WriteLE(out, players);
    WriteLE(out, playerVoting);
    for (uint32_t i = 0; i < players; ++i) {
        WriteLE(out, playerFlags[i]);
        WriteLE(out, playerValues[i]);
    }
    for (uint32_t p = 0; p < kPlatoons; ++p) {
        WriteLE(out, platoonCompanies[p]);
        WriteLE(out, platoonValues[p]);
    }
    WriteLE(out, autoStart);
    WriteLE(out, setupTime);
    WriteLE(out, afterActionTime);
    WriteLE(out, difficulty);
    WriteLE(out, respawnCount);
    // This order must match the seven flags in Read; swapping two of equal width would exchange
    // their values without any read failing.
    for (uint8_t v : {randomZones, allowObservers, allowAutoTarget, heartbeatOn, arcadeMode, aiBackup, randomTeams})
        WriteLE(out, v);
    WriteLE(out, remainingSetupTime);
    // Travels as one signed byte, so only -128 to 127 survives: 200 would arrive as -56.
    WriteLE(out, static_cast<int8_t>(iff));
    WriteLE(out, threatIndicator);
    WriteLE(out, missionIndex);
    WriteLE(out, gameTypeIndex);
    WriteLE(out, serverAccessAllowed);
    HvString::Write(out, kitRestrictionFile);
    WriteLE(out, serverSemaphore);
    WriteLE(out, mapScriptMods[0]);
    WriteLE(out, mapScriptMods[1]);
    WriteLE(out, voteToKickActive);
    WriteLE(out, voteToKickPlayer);
    WriteLE(out, mapNameTextId);
    WriteLE(out, missionNameTextId);
    WriteLE(out, gameTypeTextId);
    WriteLE(out, countdownActive);
}

void OrlGameInfo::Reset()
{
    HvGameInfo::Reset();
    // Saved first because the assignment below overwrites the whole settings block.
    const auto platoons = platoonValues;
    static_cast<OrlGameSettings&>(*this) = OrlGameSettings();
    platoonValues = platoons;
    valid = 1;
    const OrlStateMgr* state = OrlStateMgr::Existing();
    // Either the state manager or its options may be absent, and then the default ports apply. The
    // UDP port is not changed here.
    const OrlOptions* options = state ? state->GetOptions() : nullptr;
    joinPort = options ? options->joinPort : OrlOptions::kDefaultJoinPort;
    announcePort = options ? options->announcePort : OrlOptions::kDefaultAnnouncePort;
    const HvNetworkMgr* net = HvNetworkMgr::Existing();
    gamePort = net ? net->GetGamePort() : 2348;
}

void OrlGameInfo::Assign(const HvGameInfo& other)
{
    HvGameInfo::Assign(other);
    // A plain engine record has no settings to give, so only its engine part is taken;
    // self-assignment stops here too.
    const auto* o = dynamic_cast<const OrlGameInfo*>(&other);
    if (!o || o == this) return;
    const auto platoons = platoonValues;
    static_cast<OrlGameSettings&>(*this) = static_cast<const OrlGameSettings&>(*o);
    platoonValues = platoons;
}

bool OrlGameInfo::AddPlayer(const HvString& name, uint32_t value, uint8_t flag)
{
    if (mNumPlayers >= kMaxNames) return false;
    // Value and flag are stored before the name is appended, while mNumPlayers is still the new
    // player's index. With 35 listed, the last entry, 35, is filled.
    playerValues[mNumPlayers] = value;
    playerFlags[mNumPlayers] = flag;
    return AddPlayerName(name);
}

// Names, values and flags share one index, so they are emptied together.
void OrlGameInfo::ClearPlayers()
{
    ClearPlayerNames();
    playerValues = {};
    playerFlags = {};
}

void OrlGameInfo::Dump(std::ostream& out) const
{
    out << "[ OrlGameInfo: game = " << mGameName.CStr() << " map = " << mMapName.CStr()
        << " mission = " << mMissionName.CStr() << " type = " << mMultiplayerGameType.CStr()
        << " inGame = " << mInGame << " playerPassword = " << mPlayerPasswordRequired
        << " maxPlayers = " << mMaxPlayers << " players =";
    // The int cast prints the flag as a number; a uint8_t would go out as a raw character.
    for (uint32_t i = 0; i < mNumPlayers && i < kMaxNames; ++i)
        out << " " << mPlayerName[i].CStr() << "/" << playerValues[i] << "/" << int(playerFlags[i]);
    out << " observerPassword = " << mObserverPasswordRequired << " maxObservers = " << mMaxObservers
        << " observers =";
    for (uint32_t i = 0; i < mNumObservers && i < kMaxNames; ++i) out << " " << mObserverName[i].CStr();
    out << " values =";
    for (uint16_t v : values) out << " " << v;
    out << " mod = " << activeMod.CStr() << " dedicated = " << int(dedicatedServer) << " hostTime = " << hostTime
        << " phase = " << playPhase << " lobby = " << lobbyConfig << " motd = " << serverMessage.CStr()
        << " respawnType = " << respawnType << " timeLimit = " << gameTimeLimit << " voting = " << int(playerVoting)
        << " platoons =";
    for (uint32_t p = 0; p < kPlatoons; ++p) out << " " << platoonCompanies[p];
    out << " autoStart = " << int(autoStart) << " setup = " << setupTime << "/" << remainingSetupTime
        << " afterAction = " << afterActionTime << " difficulty = " << difficulty << " respawns = " << respawnCount
        << " switches = " << int(randomZones) << int(allowObservers) << int(allowAutoTarget) << int(heartbeatOn)
        << int(arcadeMode) << int(aiBackup) << int(randomTeams) << " iff = " << iff
        << " threat = " << int(threatIndicator) << " mission = " << missionIndex << " gameType = " << gameTypeIndex
        << " serverAccess = " << int(serverAccessAllowed) << " kits = " << kitRestrictionFile.CStr()
        << " semaphore = " << int(serverSemaphore) << " scriptMods = " << mapScriptMods[0] << "/" << mapScriptMods[1]
        << " kick = " << int(voteToKickActive) << "/" << int(voteToKickPlayer) << " textIds = " << mapNameTextId
        << "/" << missionNameTextId << "/" << gameTypeTextId << " countdown = " << int(countdownActive) << " ]";
}

uint64_t OrlGameInfo::Digest() const
{
    std::ostringstream text;
    // A global locale could group digits or change the decimal point, giving different digests for
    // equal records.
    text.imbue(std::locale::classic());
    Dump(text);
    uint64_t h = 14695981039346656037ull;
    // Unsigned bytes keep characters above 127 from being sign-extended into the upper bits of the
    // hash. The multiplication wraps modulo 2^64, which is well defined for unsigned values.
    for (unsigned char c : text.str()) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}
