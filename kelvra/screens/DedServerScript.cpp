/*
 * Holds a dedicated server's map rotation as a tree of blocks, maps and options, and steps through
 * it. The tree comes from an XML file or from the current game's settings and a mission list, and
 * can be saved again. Advance on the document announces the script mode, then asks the root block
 * for the next entry: options passed on the way post setting requests, and a map posts a mission
 * lock. Each block remembers its own place (steps, index, current), so a nested block resumes
 * where it stopped. Requests go through the game message manager and are posted only under the
 * server role.
 */
#include "screens/DedServerScript.h"

#include <sys/stat.h>

#include <string>

#include "core/PathMapper.h"
#include "core/Text.h"
#include "data/GameTypeFile.h"
#include "data/HvXMLDataFile.h"
#include "data/MissionFile.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvFileData.h"
#include "foundation/HvModsSystem.h"
#include "foundation/HvRandom.h"
#include "foundation/HvXMLDocument.h"
#include "foundation/HvXMLTag.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlStateMgr.h"

namespace {

constexpr const char* kPrefix = "DedServerScript: ";
// The player group the script's requests go to and whose server sends them.
constexpr uint8_t kGroup = 1;

// The rules manager's requests (message ids).
enum : uint16_t {
    // Apply is the only user of these ids. The player limit, password and platoon requests are
    // built by hand there, as they carry a 16-bit number, an optional second parameter and two
    // numbers; the others fit the one-parameter Send helpers.
    kReqMaxPlayers = 233,
    kReqPassword = 235,
    kReqThreatIndicator = 237,
    kReqLobbyConfig = 243,
    kReqMods = 245,
    kReqTimeLimit = 247,
    kReqRespawnMode = 249,
    kReqPlatoonCompany = 251,
    kReqAutoStart = 260,
    kReqSetupTime = 262,
    kReqDifficulty = 264,
    kReqRespawnCount = 266,
    kReqRandomZones = 268,
    kReqAllowObservers = 270,
    kReqArcadeMode = 272,
    kReqAIBackup = 274,
    kReqRandomTeams = 276,
    kReqKitRestriction = 288,
    kReqIFF = 290,
    kReqAfterActionTime = 324,
};

int32_t ReadInt(const HvXMLTag& tag, const char* name, int32_t otherwise)
{
    // The fallback is used only when the attribute is absent; one that is present but empty still
    // goes through ParseInt.
    const HvString* v = tag.FindAttribute(name);
    return v ? core::ParseInt(v->CStr() ? v->CStr() : "") : otherwise;
}

// The low 8 bits of the number.
uint8_t ReadByte(const HvXMLTag& tag, const char* name, uint8_t otherwise)
{
    const HvString* v = tag.FindAttribute(name);
    // The cast undoes the signed form WriteByte uses: "-56" parses to -56 and its low 8 bits are
    // 200 again.
    return v ? static_cast<uint8_t>(core::ParseInt(v->CStr() ? v->CStr() : "")) : otherwise;
}

void WriteInt(HvXMLTag& tag, const char* name, int32_t value)
{
    tag.AddAttribute(name, core::FormatInt(value).c_str());
}

// One-byte fields are written as signed 8-bit numbers (200 as -56).
void WriteByte(HvXMLTag& tag, const char* name, uint8_t value)
{
    WriteInt(tag, name, static_cast<int8_t>(value));
}

// The new tag is linked to its parent before it gets attributes. Null means no tag could be made,
// so callers test for it.
HvXMLTag* AddChild(HvXMLTag& parent, const char* name)
{
    HvXMLTag* tag = HvXMLTag::Create(name);
    if (tag) parent.AddChild(tag);
    return tag;
}

// Addressed to group 1 (relation 0) and posted by the server only.
void SendRequest(HvGameMessage* m)
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (router) {
        m->SetRecipientsRelation0(kGroup);
        router->PostIfLocalRole(kGroup, m, false);
    }
    // Takes over the caller's reference: it is released here whether or not a router exists, so
    // callers must not use the message afterwards. Without a router the request is dropped.
    m->Release();
}

void SendInt(uint16_t id, int32_t value)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    m->AddParam(HvInt::Create(value));
    SendRequest(m);
}

// True exactly when the stored byte is 1.
void SendBool(uint16_t id, uint8_t value)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    m->AddParam(HvBool::Create(value == 1));
    SendRequest(m);
}

void SendFloat(uint16_t id, int32_t value)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    m->AddParam(HvFloat::Create(static_cast<float>(value)));
    SendRequest(m);
}

void SendText(uint16_t id, const HvString& text)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    m->AddParam(HvStr::Create(text));
    SendRequest(m);
}

const OrlGameSettings* CurrentSettings()
{
    OrlStateMgr* state = OrlStateMgr::Existing();
    return state ? state->GetGameInfo() : nullptr;
}

// The count comes before the type, and both are plain integers, so swapped arguments would
// compile. A count of -1 never runs out; type 0 walks the entries in order and type 1 picks at
// random.
std::unique_ptr<DedServerScriptBlock> NewBlock(int32_t repeatCount, int32_t repeatType)
{
    auto b = std::make_unique<DedServerScriptBlock>();
    b->repeatCount = repeatCount;
    b->repeatType = repeatType;
    return b;
}

std::unique_ptr<DedServerScriptMap> NewMap(const HvString& mapName, const HvString& gameType)
{
    auto m = std::make_unique<DedServerScriptMap>();
    // Names pass through HvFileName here as they do in Read, so built and loaded entries hold them
    // in the same form.
    m->mapName = HvFileName(mapName);
    m->gameType = HvFileName(gameType);
    return m;
}

} // namespace

// ---- map entries -------------------------------------------------------------

void DedServerScriptMap::Read(const HvXMLTag& element)
{
    // An absent attribute leaves the member as it was.
    if (const HvString* v = element.FindAttribute("MapName")) mapName = HvFileName(*v);
    if (const HvString* v = element.FindAttribute("GameType")) gameType = HvFileName(*v);
}

void DedServerScriptMap::Write(HvXMLTag& parent) const
{
    HvXMLTag* tag = AddChild(parent, "Map");
    if (!tag) return;
    if (mapName.Length() > 0) tag->AddAttribute("MapName", mapName.CStr());
    // An empty game type is a valid state: the map is then locked without one, see
    // DedServerScriptBlock::Advance.
    if (gameType.Length() > 0) tag->AddAttribute("GameType", gameType.CStr());
}

// ---- options entries ---------------------------------------------------------

void DedServerScriptOptions::Read(const HvXMLTag& element)
{
    // The flag records that the attribute was there, apart from its text. An empty Password
    // therefore survives a load and save, though Apply treats it as no password.
    if (const HvString* v = element.FindAttribute("Password")) {
        hasPassword = true;
        password = *v;
    }
    if (const HvString* v = element.FindAttribute("KitRestriction")) {
        hasKitRestriction = true;
        kitRestriction = *v;
    }
    // From here on each field is its own fallback, so an attribute missing from the file leaves
    // that field unchanged.
    autoStart = ReadByte(element, "AutoStart", autoStart);
    timeLimit = ReadInt(element, "TimeLimit", timeLimit);
    setupTime = ReadInt(element, "SetupTime", setupTime);
    afterActionTime = ReadInt(element, "AfterActionTime", afterActionTime);
    difficulty = ReadByte(element, "Difficulty", difficulty);
    maxPlayers = ReadByte(element, "MaxPlayers", maxPlayers);
    respawnMode = ReadInt(element, "RespawnMode", respawnMode);
    // This field is signed, unlike the other one-byte ones, hence the casts both ways. Zero and
    // below count as not given in Write and Apply.
    respawnCount = static_cast<int8_t>(ReadByte(element, "RespawnCount", static_cast<uint8_t>(respawnCount)));
    randomZones = ReadByte(element, "RandomZones", randomZones);
    allowObservers = ReadByte(element, "AllowObservers", allowObservers);
    arcadeMode = ReadByte(element, "ArcadeMode", arcadeMode);
    aiBackup = ReadByte(element, "AIBackup", aiBackup);
    randomTeams = ReadByte(element, "RandomTeams", randomTeams);
    lobbyConfig = ReadByte(element, "LobbyConfig", lobbyConfig);
    iff = ReadByte(element, "IFF", iff);
    threatIndicator = ReadByte(element, "ThreatIndicator", threatIndicator);
    static constexpr const char* kCompanies[4] = {"PlatoonCompany1", "PlatoonCompany2", "PlatoonCompany3",
                                                  "PlatoonCompany4"};
    for (int i = 0; i < 4; ++i) platoonCompany[i] = ReadInt(element, kCompanies[i], platoonCompany[i]);
}

// Only fields that hold a setting are written, so a partial options entry stays partial in the
// file. The test for "not set" differs by field: a flag, kUnset, kUnsetByte, a count not above
// zero, or a company of 0. Apply has to use the same tests for the fields it skips.
void DedServerScriptOptions::Write(HvXMLTag& parent) const
{
    HvXMLTag* tag = AddChild(parent, "Options");
    if (!tag) return;
    HvXMLTag& t = *tag;
    if (hasPassword) t.AddAttribute("Password", password.CStr() ? password.CStr() : "");
    if (hasKitRestriction) t.AddAttribute("KitRestriction", kitRestriction.CStr() ? kitRestriction.CStr() : "");
    if (autoStart != kUnsetByte) WriteByte(t, "AutoStart", autoStart);
    if (timeLimit != kUnset) WriteInt(t, "TimeLimit", timeLimit);
    if (setupTime != kUnset) WriteInt(t, "SetupTime", setupTime);
    if (afterActionTime != kUnset) WriteInt(t, "AfterActionTime", afterActionTime);
    if (difficulty != kUnsetByte) WriteByte(t, "Difficulty", difficulty);
    if (maxPlayers != kUnsetByte) WriteByte(t, "MaxPlayers", maxPlayers);
    if (respawnMode != kUnset) WriteInt(t, "RespawnMode", respawnMode);
    if (respawnCount > 0) WriteInt(t, "RespawnCount", respawnCount);
    if (randomZones != kUnsetByte) WriteByte(t, "RandomZones", randomZones);
    if (allowObservers != kUnsetByte) WriteByte(t, "AllowObservers", allowObservers);
    if (arcadeMode != kUnsetByte) WriteByte(t, "ArcadeMode", arcadeMode);
    if (aiBackup != kUnsetByte) WriteByte(t, "AIBackup", aiBackup);
    if (randomTeams != kUnsetByte) WriteByte(t, "RandomTeams", randomTeams);
    if (lobbyConfig != kUnsetByte) WriteByte(t, "LobbyConfig", lobbyConfig);
    if (iff != kUnsetByte) WriteByte(t, "IFF", iff);
    if (threatIndicator != kUnsetByte) WriteByte(t, "ThreatIndicator", threatIndicator);
    static constexpr const char* kCompanies[4] = {"PlatoonCompany1", "PlatoonCompany2", "PlatoonCompany3",
                                                  "PlatoonCompany4"};
    for (int i = 0; i < 4; ++i)
        if (platoonCompany[i] != 0) WriteInt(t, kCompanies[i], platoonCompany[i]);
}

// Gives a value to every field Read can fill, so nothing from an earlier load or capture remains.
void DedServerScriptOptions::SetDefaults()
{
    hasPassword = true;
    password = "";
    hasKitRestriction = true;
    kitRestriction = "No Restrictions.kil";
    autoStart = 0;
    timeLimit = 900;
    setupTime = 30;
    afterActionTime = 45;
    difficulty = 1;
    maxPlayers = 16;
    respawnMode = 0;
    // Zero sends and writes nothing, so applying the defaults posts no respawn count request.
    respawnCount = 0;
    randomZones = 0;
    allowObservers = 1;
    arcadeMode = 0;
    aiBackup = 0;
    randomTeams = 0;
    lobbyConfig = 4;
    iff = 1;
    threatIndicator = 1;
    platoonCompany[0] = 2;
    platoonCompany[1] = 4;
    platoonCompany[2] = 5;
    platoonCompany[3] = 5;
}

// Integer requests carry one-byte fields sign-extended.
void DedServerScriptOptions::Apply() const
{
    auto signedByte = [](uint8_t v) { return static_cast<int32_t>(static_cast<int8_t>(v)); };
    if (lobbyConfig != kUnsetByte) SendInt(kReqLobbyConfig, signedByte(lobbyConfig));
    if (respawnMode != kUnset) SendInt(kReqRespawnMode, respawnMode);
    for (int32_t i = 0; i < 4; ++i) {
        // Zero marks a platoon without a company in the script; no request is sent for it.
        if (platoonCompany[i] == 0) continue;
        HvGameMessage* m = HvGameMessage::Create(kReqPlatoonCompany);
        m->AddParam(HvInt::Create(platoonCompany[i]));
        // The company goes first, then the platoon number counted from 1. With the defaults,
        // platoonCompany[0] = 2 is sent as the pair 2, 1.
        m->AddParam(HvInt::Create(i + 1));
        SendRequest(m);
    }
    if (respawnCount > 0) SendInt(kReqRespawnCount, respawnCount);
    if (randomZones != kUnsetByte) SendBool(kReqRandomZones, randomZones);
    if (aiBackup != kUnsetByte) SendBool(kReqAIBackup, aiBackup);
    if (randomTeams != kUnsetByte) SendBool(kReqRandomTeams, randomTeams);
    if (difficulty != kUnsetByte) SendInt(kReqDifficulty, signedByte(difficulty));
    if (maxPlayers != kUnsetByte) {
        HvGameMessage* m = HvGameMessage::Create(kReqMaxPlayers);
        m->AddParam(HvUShort::Create(static_cast<uint16_t>(signedByte(maxPlayers))));
        SendRequest(m);
    }
    {
        // Unlike the optional settings around it, this request is sent on every Apply. Without a
        // password, or with an empty one, it carries just false; otherwise true followed by the
        // text.
        HvGameMessage* m = HvGameMessage::Create(kReqPassword);
        const bool withPassword = hasPassword && password.Length() > 0;
        m->AddParam(HvBool::Create(withPassword));
        if (withPassword) m->AddParam(HvStr::Create(password));
        SendRequest(m);
    }
    if (timeLimit != kUnset) SendInt(kReqTimeLimit, timeLimit);
    if (autoStart != kUnsetByte) SendBool(kReqAutoStart, autoStart);
    // Stored as a whole number but sent as a float parameter: 30 goes out as 30.0.
    if (setupTime != kUnset) SendFloat(kReqSetupTime, setupTime);
    if (afterActionTime != kUnset) SendFloat(kReqAfterActionTime, afterActionTime);
    if (allowObservers != kUnsetByte) SendBool(kReqAllowObservers, allowObservers);
    if (arcadeMode != kUnsetByte) SendBool(kReqArcadeMode, arcadeMode);
    if (iff != kUnsetByte) SendInt(kReqIFF, signedByte(iff));
    if (threatIndicator != kUnsetByte) SendBool(kReqThreatIndicator, threatIndicator);
    if (hasKitRestriction && kitRestriction.Length() > 0) SendText(kReqKitRestriction, kitRestriction);
    // The mods are not part of the script: the text is built from what is active when the entry is
    // applied, and is empty without a mods system.
    HvModsSystem* mods = GetModsSystem();
    SendText(kReqMods, mods ? mods->BuildActiveModsText() : HvString(""));
}

void DedServerScriptOptions::CaptureCurrentSettings()
{
    const OrlStateMgr* state = OrlStateMgr::Existing();
    const OrlGameInfo* info = state ? state->GetGameInfo() : nullptr;
    // Without a game info every field keeps its earlier value, the password included.
    if (!info) return;
    autoStart = info->autoStart;
    timeLimit = static_cast<int32_t>(info->gameTimeLimit);
    setupTime = static_cast<int32_t>(info->setupTime);
    afterActionTime = static_cast<int32_t>(info->afterActionTime);
    difficulty = static_cast<uint8_t>(info->difficulty);
    maxPlayers = static_cast<uint8_t>(info->mMaxPlayers);
    respawnMode = static_cast<int32_t>(info->respawnType);
    respawnCount = static_cast<int8_t>(info->respawnCount);
    randomZones = info->randomZones;
    allowObservers = info->allowObservers;
    arcadeMode = info->arcadeMode;
    aiBackup = info->aiBackup;
    randomTeams = info->randomTeams;
    iff = static_cast<uint8_t>(info->iff);
    threatIndicator = info->threatIndicator;
    hasKitRestriction = true;
    kitRestriction = info->kitRestrictionFile;
    lobbyConfig = static_cast<uint8_t>(info->lobbyConfig);
    // The game info's platoons are read at 1 to 4, the same numbering Apply sends, while this
    // array starts at 0.
    for (uint32_t i = 0; i < 4; ++i) platoonCompany[i] = static_cast<int32_t>(info->platoonCompanies[i + 1]);
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    // The password itself comes from the rules manager; the game info only tells whether one is
    // required. If none is required, or there are no rules, the flag is still set with empty text,
    // so a saved script has an empty Password attribute.
    hasPassword = true;
    password = info->mPlayerPasswordRequired && rules ? rules->GetPassword(0) : HvString("");
}

// ---- blocks ------------------------------------------------------------------

void DedServerScriptBlock::Clear()
{
    entries_.clear();
    steps = 0;
    // current is a plain pointer into entries_, so it must not outlive them. The repeat settings
    // are left alone; Read and Reset set those themselves.
    current = nullptr;
    index = -1;
}

// Needs at least one map or block here and in every block below. Options followed by an empty
// block fail, because the nested block is checked too; Advance would spend a step on such a block
// without starting a map.
bool DedServerScriptBlock::IsValid() const
{
    bool startable = false;
    for (const auto& e : entries_) {
        if (e->GetType() == kBlock && !static_cast<const DedServerScriptBlock&>(*e).IsValid()) return false;
        if (e->GetType() != kOptions) startable = true;
    }
    return startable;
}

bool DedServerScriptBlock::InsertAt(int32_t at, std::unique_ptr<DedServerScriptEntry> entry)
{
    // A position equal to Count() appends. A refused entry is destroyed, since ownership has
    // already passed to this call.
    if (!entry || at < 0 || at > Count()) return false;
    entries_.insert(entries_.begin() + at, std::move(entry));
    return true;
}

// Ownership goes to the caller; a position out of range gives null and changes nothing.
std::unique_ptr<DedServerScriptEntry> DedServerScriptBlock::RemoveAt(int32_t at)
{
    if (at < 0 || at >= Count()) return nullptr;
    std::unique_ptr<DedServerScriptEntry> e = std::move(entries_[static_cast<size_t>(at)]);
    entries_.erase(entries_.begin() + at);
    // The removed entry may be the one being played. The pointer is dropped and the index goes
    // back to -1, so an in-order walk continues at entry 0; steps already counted stay counted.
    if (current == e.get()) {
        current = nullptr;
        index = -1;
    } else if (index > at) {
        // Keeps the index on the same entry after the shift: at index 3, removing entry 1 makes it
        // 2.
        --index;
    }
    return e;
}

// A missing attribute is its default, which the writer leaves out.
void DedServerScriptBlock::Read(const HvXMLTag& element)
{
    // Clearing first makes a second Read replace the entries instead of adding to them, which
    // LoadFromFile relies on when a file has several blocks.
    Clear();
    repeatType = ReadInt(element, "RepeatType", 0);
    repeatCount = ReadInt(element, "RepeatCount", 1);
    ReadChildren(element);
}

void DedServerScriptBlock::ReadChildren(const HvXMLTag& element)
{
    for (const HvXMLTag* c = element.firstChild; c; c = c->nextSibling) {
        std::unique_ptr<DedServerScriptEntry> e;
        if (c->name == "Block") e = NewBlock(1, 0);
        else if (c->name == "Map") e = std::make_unique<DedServerScriptMap>();
        else if (c->name == "Options") e = std::make_unique<DedServerScriptOptions>();
        else continue; // never written by the game: no entry for it
        // For a nested block this call comes back to ReadChildren, so the tree is built to the
        // depth of the file.
        e->Read(*c);
        entries_.push_back(std::move(e));
    }
}

void DedServerScriptBlock::WriteFields(HvXMLTag& element) const
{
    if (repeatType != 0) WriteInt(element, "RepeatType", repeatType);
    if (repeatCount != 1) WriteInt(element, "RepeatCount", repeatCount);
    // Entries are written in list order, which is the order Read restores and an in-order walk
    // plays. The walk's place is not saved.
    for (const auto& e : entries_) e->Write(element);
}

void DedServerScriptBlock::Write(HvXMLTag& parent) const
{
    if (HvXMLTag* tag = AddChild(parent, "Block")) WriteFields(*tag);
}

// True when an entry was started, false when the block has run out (its walk
// state then starts again) or has nothing to start.
bool DedServerScriptBlock::Advance(bool apply)
{
    if (repeatType == 1) apply = true; // a random block always applies
    // The count limits entries started, not passes through the list: a count of 2 over three maps
    // starts two maps, and the third call returns false. The reset lets a parent, or the next call
    // on the root, start the block afresh.
    if (repeatCount != -1 && steps >= repeatCount) {
        index = -1;
        steps = 0;
        current = nullptr;
        return false;
    }
    // A nested block that is still running goes first. Once it returns false, this block picks its
    // next entry within the same call, so the caller sees no gap.
    if (current && current->GetType() == kBlock && current->Advance(apply)) return true;
    // Options entries alone (or no entries) would have the walk pass over
    // them for ever: such a block starts nothing.
    bool startable = false;
    for (const auto& e : entries_) startable = startable || e->GetType() != kOptions;
    if (!startable) return false;
    // At least one entry exists past this point, so the range and the remainder below never work
    // with a count of zero.
    const int32_t count = Count();
    for (;;) {
        // A random pick may give the same entry twice running. In order, the starting index of -1
        // leads to entry 0, and with three entries index 2 wraps back to 0.
        if (repeatType == 1) index = g_HvRandom.RangeInt(0, count - 1);
        else if (repeatType == 0) index = (index + 1) % count;
        // Any other type keeps the current entry; without one, or with an
        // options entry that would be passed over again and again, there is
        // nothing to start.
        else if (!current || current->GetType() == kOptions) return false;
        if (repeatType == 0 || repeatType == 1) current = entries_[static_cast<size_t>(index)].get();
        if (current->GetType() != kOptions) break;
        // An options entry counts no step: applied, then the walk goes on.
        if (apply) current->Apply();
    }
    // The lock is sent only if the data manager knows the mission and, when one is named, the game
    // type. Otherwise nothing is posted, but the step still counts and the result is true.
    if (current->GetType() == kMap && apply) {
        const DedServerScriptMap& map = static_cast<const DedServerScriptMap&>(*current);
        const OrlDataMgr* data = OrlDataMgr::Existing();
        const bool knownMission = data && data->GetMission(map.mapName) != nullptr;
        const bool withType = map.gameType.Length() > 0;
        const bool knownType = withType && data && data->GetGameType(map.gameType) != nullptr;
        if (knownMission && (!withType || knownType)) {
            HvGameMessage* m = HvGameMessage::Create(DedServerScript::kMsgMissionLock);
            m->AddParam(HvStr::Create(map.mapName));
            // The flag tells the receiver whether a game type follows as third parameter.
            m->AddParam(HvBool::Create(withType));
            if (withType) m->AddParam(HvStr::Create(map.gameType));
            SendRequest(m);
        }
    }
    // Entering a nested block costs this block one step, however many entries run inside it,
    // because later calls return above. The apply flag is handed down, so everything started below
    // a random block is applied too.
    ++steps;
    if (current->GetType() == kBlock) current->Advance(apply); // starts its first entry
    return true;
}

// ---- the document ------------------------------------------------------------

DedServerScript::DedServerScript() = default;

DedServerScript::~DedServerScript() = default;

// A cleared document is a new one: its root block takes its defaults back,
// so that a built script's endless root is not saved into the next file.
void DedServerScript::Reset()
{
    nextMapType = 0;
    repeatCount = 1;
    loadedScript = false;
    root.Clear();
    // Clear leaves the repeat settings as they are, so they are put back here.
    root.repeatCount = 1;
    root.repeatType = 0;
}

bool DedServerScript::LoadFromFile(int32_t fileIndex)
{
    // Happens before the file is read, so a failed load leaves an empty script that already
    // carries the new file's name.
    Reset();
    name = HvFileName(DataFilePath(fileIndex));
    HvXMLDocument doc;
    const HvXMLTag* top = LoadXMLDataFile(fileIndex, kPrefix, kRootName, doc, nullptr, "Could not find/parse ");
    if (!top) return false;
    nextMapType = ReadInt(*top, "NextMapType", 0);
    repeatCount = ReadInt(*top, "RepeatCount", 1);
    loadedScript = ReadInt(*top, "LoadedScript", 0) == 1;
    for (const HvXMLTag* c = top->firstChild; c; c = c->nextSibling)
        if (c->name == "Block") root.Read(*c); // the last one makes up the script
    return true;
}

bool DedServerScript::SaveToFile(int32_t fileIndex)
{
    HvXMLDocument doc(kRootName);
    HvXMLTag& top = *doc.GetRoot();
    if (nextMapType != 0) WriteInt(top, "NextMapType", nextMapType);
    if (repeatCount != 1) WriteInt(top, "RepeatCount", repeatCount);
    if (loadedScript) top.AddAttribute("LoadedScript", "1");
    root.Write(top);
    // The format keeps the passwords plain: the file is the owner's alone,
    // from its creation on (the mask), and also when it was there before.
    const mode_t mask = ::umask(077);
    // The result is kept so that the mask is restored on failure too. The mask belongs to the
    // whole process, and an early return would leave it on files created later. Under it, a file
    // requested with mode 0666 is created as 0600.
    const bool saved = SaveXMLDataFile(fileIndex, kPrefix, doc);
    ::umask(mask);
    if (!saved) return false;
    const HvString path = DataFilePath(fileIndex);
    if (path.Length() > 0) ::chmod(core::ToHostPath(path.CStr()).c_str(), 0600);
    return true;
}

bool DedServerScript::Advance(bool apply)
{
    // Posted before the walk moves, so it precedes any option or mission request of this step. It
    // goes out even if apply is false or the root has run out.
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) {
        HvGameMessage* m = HvGameMessage::Create(kMsgScriptMode);
        m->AddParam(HvInt::Create(nextMapType));
        m->AddParam(HvInt::Create(repeatCount));
        m->SetRecipientsRelation2(kGroup);
        router->PostAndRelease(m);
    }
    return root.Advance(apply);
}

// Missions the data manager does not know (and a start outside the list)
// give no entry: a map entry without a name could never be locked.
void DedServerScript::Build(int32_t type, int32_t repeat, const HvArray<uint16_t>& missions, int32_t start)
{
    Reset();
    const OrlDataMgr* data = OrlDataMgr::Existing();
    const OrlGameSettings* settings = CurrentSettings();
    // Stays empty if the settings, the index or the data manager's record is absent; the maps are
    // then locked without a game type.
    HvString gameTypeName("");
    if (settings && settings->gameTypeIndex != OrlGameSettings::kNoIndex && data)
        if (const GameTypeFile* t = data->GetGameType(static_cast<int64_t>(settings->gameTypeIndex))) gameTypeName = t->name;
    nextMapType = type;
    repeatCount = repeat;
    auto options = std::make_unique<DedServerScriptOptions>();
    options->CaptureCurrentSettings();
    // Endless, so the rotation starts over after its last mission. Type 1 picks missions at
    // random, any other type goes in order.
    auto missionBlock = NewBlock(-1, type == 1 ? 1 : 0);
    auto missionName = [&](int32_t i, HvString& out) {
        const MissionFile* m = data ? data->GetMission(static_cast<int64_t>(missions[i])) : nullptr;
        if (m) out = m->name;
        return m != nullptr;
    };
    const int32_t n = missions.Count();
    // Also covers an empty list, which would otherwise make the remainder below divide by zero.
    // The mission block is then added without entries.
    if (start >= 0 && start < n) {
        // Type 2 stays on the start mission: one map in an endless block comes up on every step,
        // so the repeat count needs no inner block.
        if (type == 2) {
            HvString mission;
            if (missionName(start, mission)) missionBlock->entries_.push_back(NewMap(mission, gameTypeName));
        } else {
            for (int32_t k = 0; k < n; ++k) {
                HvString mission;
                // The list is rotated to begin at start: with three missions and start 2, the
                // order is 2, 0, 1.
                if (!missionName((start + k) % n, mission)) continue;
                if (repeat == 1) {
                    missionBlock->entries_.push_back(NewMap(mission, gameTypeName));
                } else {
                    // Each mission gets its own block to be played several times before the next:
                    // a repeat of 2 over missions A and B gives A, A, B, B.
                    auto inner = NewBlock(repeat, 0);
                    inner->entries_.push_back(NewMap(mission, gameTypeName));
                    missionBlock->entries_.push_back(std::move(inner));
                }
            }
        }
    }
    // The options must come first: the first step passes them, applying them if asked, and then
    // enters the mission block. As that block never runs out while it has a map, later steps stay
    // in it and the options are not applied again.
    root.repeatCount = -1;
    root.repeatType = 0;
    root.entries_.push_back(std::move(options));
    root.entries_.push_back(std::move(missionBlock));
}

void DedServerScript::BuildFromCurrentGame(const HvArray<uint16_t>& missions, int32_t start)
{
    const OrlGameSettings* settings = CurrentSettings();
    // Without settings the script plays each mission once, in order.
    const int32_t type = settings ? static_cast<int32_t>(settings->mapScriptMods[0]) : 0;
    const int32_t repeat = settings ? static_cast<int32_t>(settings->mapScriptMods[1]) : 1;
    Build(type, repeat, missions, start);
}
