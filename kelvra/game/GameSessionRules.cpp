/*
 * Answers the simulation's questions about the running session through the ISimSessionRules
 * interface, by reading the state, rules and network managers at the moment of the call. The small
 * helpers at the top look a manager or record up and hand back null when it is absent, and the
 * methods turn that null into a neutral answer such as false, 0 or -1. Nothing is cached here, so
 * answers follow the managers as they come and go. Install has to run before the simulation can
 * reach this object through the interface. A few methods act instead of answering: they post a
 * message, change a platoon's player mask, start an effect or play a sound.
 */
#include "game/GameSessionRules.h"

#include "ai/manager/AIConsoleCommands.h"
#include "data/GameTypeFile.h"
#include "effects/OrlEffectsMgr.h"
#include "effects/elements/ParticleEffectDefinitions.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "multiplayer/OrlCompanyInfo.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlNetworkMgr.h"
#include "multiplayer/OrlPlayerInfo.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "sound/OrlSoundMgr.h"

namespace {

constexpr uint16_t kMsgViewSubjectSuspend = 64;
// The rules manager's player masks of the organisation are kept under key 1.
constexpr int32_t kPlayerKey = 1;

OrlStateMgr* State() { return OrlStateMgr::Existing(); }
OrlRulesMgr* Rules() { return OrlRulesMgr::Existing(); }

// Null when there is no state manager or it has no game info, so a non-null result also proves
// that the state manager exists; IsDedicatedServer relies on this.
const OrlGameInfo* Info()
{
    OrlStateMgr* state = State();
    return state ? state->GetGameInfo() : nullptr;
}

// The cast yields null both for a missing local player and for a record that is not an
// OrlPlayerInfo, so callers need only one test.
OrlPlayerInfo* LocalRecord()
{
    OrlStateMgr* state = State();
    return state ? dynamic_cast<OrlPlayerInfo*>(state->GetLocalPlayerInfo()) : nullptr;
}

} // namespace

// Built on first use and the same object from then on, which lets Uninstall recognise its own
// installation by address.
GameSessionRules& GameSessionRules::Instance()
{
    static GameSessionRules rules;
    return rules;
}

void GameSessionRules::Install() { ISimSessionRules::Install(&Instance()); }

// Clears the interface only while this object is the installed one, so a late call cannot remove
// another implementation that has since taken its place.
void GameSessionRules::Uninstall()
{
    if (ISimSessionRules::Installed() == &Instance()) ISimSessionRules::Install(nullptr);
}

bool GameSessionRules::IsNetworkGame()
{
    OrlStateMgr* state = State();
    return state && state->IsLevel2_2or3();
}

bool GameSessionRules::IsObserver()
{
    const OrlPlayerInfo* local = LocalRecord();
    return local && local->observer != 0;
}

// The local record is marked first, so IsObserver already answers true when the message is posted.
// The message goes out even without a local record.
void GameSessionRules::EnterObserverMode()
{
    if (OrlPlayerInfo* local = LocalRecord()) local->observer = 1;
    HvGameMessage* m = HvGameMessage::Create(kMsgViewSubjectSuspend);
    m->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(m, false);
    // Gives up the reference held since Create. It runs whether or not a router was there to post
    // to, so the message is not leaked when there is none.
    m->Release();
}

int32_t GameSessionRules::GetSubjectObjectId()
{
    OrlStateMgr* state = State();
    return state ? state->GetTrackedObjectA() : -1;
}

int32_t GameSessionRules::GetObserveeObjectId()
{
    OrlStateMgr* state = State();
    return state ? state->GetTrackedObjectB() : -1;
}

int32_t GameSessionRules::GetLobbyConfiguration()
{
    const OrlGameInfo* info = Info();
    return info ? static_cast<int32_t>(info->lobbyConfig) : 0;
}

// Answers 5 when there is no game info or the index lies outside 0 to 3. Index 0 reads
// platoonCompanies[1] and index 3 reads platoonCompanies[4].
int32_t GameSessionRules::GetTeamEntry(int32_t index)
{
    // Entry 0 of the platoon companies is unused: team entry k is platoon
    // company k + 1.
    const OrlGameInfo* info = Info();
    if (!info || index < 0 || index >= 4) return 5;
    return static_cast<int32_t>(info->platoonCompanies[static_cast<size_t>(index) + 1]);
}

bool GameSessionRules::IsAutoStart()
{
    const OrlGameInfo* info = Info();
    return info && info->autoStart != 0;
}

float GameSessionRules::GetSetupTime()
{
    const OrlGameInfo* info = Info();
    return info ? info->setupTime : 0.0f;
}

bool GameSessionRules::IsUnlimitedAmmo()
{
    // 445 sets the rules manager's last flag: the unlimited-ammunition one.
    OrlRulesMgr* rules = Rules();
    return rules && rules->GetFlag(OrlRulesMgr::kScript);
}

bool GameSessionRules::HasGameType()
{
    OrlRulesMgr* rules = Rules();
    return rules && rules->HasSelectedGameType();
}

// The settings' own "no index" marker is turned into -1, the same answer as for missing game info,
// so callers test a single value.
int32_t GameSessionRules::GetGameTypeIndex()
{
    const OrlGameInfo* info = Info();
    return info && info->gameTypeIndex != OrlGameSettings::kNoIndex ? int32_t(info->gameTypeIndex) : -1;
}

int32_t GameSessionRules::GetInitialObservee()
{
    OrlRulesMgr* rules = Rules();
    return rules ? rules->DetermineInitialObservee() : -1;
}

// On false, mode keeps whatever the caller had in it; it is written only when a selected game type
// record exists.
bool GameSessionRules::GetLobbyInsertionMode(int32_t& mode)
{
    OrlRulesMgr* rules = Rules();
    const GameTypeFile* record = rules ? rules->GetSelectedGameTypeRecord() : nullptr;
    if (!record) return false;
    mode = record->insertion;
    return true;
}

// A missing state manager counts as single player, in step with IsNetworkGame, which answers false
// in that case.
bool GameSessionRules::IsSinglePlayerState()
{
    OrlStateMgr* state = State();
    return !state || state->IsLevel2_1();
}

// Goes from the player's record to its company and from there to the team set for that company; 0
// means no slot. With teams[0] = 2 and platoonCompanies[2] = 3 the answer is 3, while a stored 5
// gives 0. Unlike GetTeamEntry, the company is used as the index directly, without adding 1.
int32_t GameSessionRules::GetPlayerTeamSlot(int8_t player)
{
    HvNetworkMgr* net = HvNetworkMgr::Existing();
    const auto* record = net && player >= 0 ? dynamic_cast<const OrlPlayerInfo*>(net->FindUserInfo(player)) : nullptr;
    const OrlGameInfo* info = Info();
    if (!record || !info) return 0;
    const int32_t company = record->teams[0];
    // Must come before the lookup below: the company is read from a player's record and may be
    // negative, which the cast to size_t would turn into a huge index.
    if (company < 0 || company >= static_cast<int32_t>(OrlGameSettings::kPlatoons)) return 0;
    const uint32_t team = info->platoonCompanies[static_cast<size_t>(company)];
    return team >= 1 && team <= 4 ? static_cast<int32_t>(team) : 0;
}

bool GameSessionRules::IsDedicatedServer()
{
    OrlStateMgr* state = State();
    const OrlGameInfo* info = Info();
    // state needs no null test of its own, because info is non-null only if the state manager was
    // found. Keep the info test first.
    return info && info->dedicatedServer != 0 && state->HasFlags(HvGameStateMgr::kFlagServer);
}

// The return value tells whether the player has a record; observer is written only when it does.
bool GameSessionRules::FindPlayer(int8_t player, bool& observer)
{
    HvNetworkMgr* net = HvNetworkMgr::Existing();
    const auto* record = net && player >= 0 ? dynamic_cast<const OrlPlayerInfo*>(net->FindUserInfo(player)) : nullptr;
    if (!record) return false;
    observer = record->observer != 0;
    return true;
}

int32_t GameSessionRules::GetCompanyCount()
{
    OrlRulesMgr* rules = Rules();
    return rules ? rules->GetCompanyCount() : 0;
}

int32_t GameSessionRules::GetPlatoonCount(int32_t company)
{
    OrlRulesMgr* rules = Rules();
    return rules ? rules->GetPlatoonCount(company) : 0;
}

int32_t GameSessionRules::GetTeamCount(int32_t company, int32_t platoon)
{
    OrlRulesMgr* rules = Rules();
    const OrlPlatoonInfo* p = rules ? rules->GetPlatoon(company, platoon) : nullptr;
    return p ? p->GetFireTeamCount() : 0;
}

int32_t GameSessionRules::GetMemberCount(int32_t company, int32_t platoon, int32_t team)
{
    OrlRulesMgr* rules = Rules();
    return rules ? rules->GetTeamMemberCount(company, platoon, team) : 0;
}

int32_t GameSessionRules::GetMemberId(int32_t company, int32_t platoon, int32_t team, int32_t member)
{
    OrlRulesMgr* rules = Rules();
    return rules ? rules->GetTeamMemberId(company, platoon, team, member) : -1;
}

bool GameSessionRules::IsMemberAvailable(int32_t company, int32_t platoon, int32_t team, int32_t member)
{
    // The member entry's first flag: 1 is available. A member past the team's
    // count is not.
    OrlRulesMgr* rules = Rules();
    if (!rules || member < 0 || member >= rules->GetTeamMemberCount(company, platoon, team)) return false;
    return rules->GetTeamMemberFlag(company, platoon, team, member) == 1;
}

// False when the rules manager or the fire team is missing, and name is then left as it was.
bool GameSessionRules::GetTeamName(int32_t company, int32_t platoon, int32_t team, HvString& name)
{
    OrlRulesMgr* rules = Rules();
    const OrlFireTeamInfo* t = rules ? rules->GetFireTeam(company, platoon, team) : nullptr;
    if (!t) return false;
    name = t->name;
    return true;
}

uint64_t GameSessionRules::GetCompanyPlayerMask(int32_t company)
{
    OrlRulesMgr* rules = Rules();
    return rules ? rules->GetCompanyMask(company, kPlayerKey) : 0;
}

uint64_t GameSessionRules::GetPlatoonPlayerMask(int32_t company, int32_t platoon)
{
    OrlRulesMgr* rules = Rules();
    return rules ? rules->GetPlatoonMask(company, platoon, kPlayerKey) : 0;
}

void GameSessionRules::RemovePlayerFromPlatoon(int32_t company, int32_t platoon, int8_t player)
{
    if (OrlRulesMgr* rules = Rules()) rules->RemovePlayerFromPlatoonMask(company, platoon, player, kPlayerKey);
}

// Only 1, 2 and 3 are shortcuts. Any other number returns false without touching the three
// indices.
bool GameSessionRules::GetTeamShortcut(int32_t shortcut, int32_t& company, int32_t& platoon, int32_t& team)
{
    OrlRulesMgr* rules = Rules();
    if (!rules) return false;
    switch (shortcut) {
    case 1: return rules->GetAlphaIndices(company, platoon, team);
    case 2: return rules->GetBravoIndices(company, platoon, team);
    case 3: return rules->GetCharlieIndices(company, platoon, team);
    default: return false;
    }
}

bool GameSessionRules::CanRespawn(ISimHuman* human)
{
    OrlRulesMgr* rules = Rules();
    return rules && rules->CanRespawn(human);
}

// The sign test must precede the cast, since player -1 would otherwise be asked about as 255.
bool GameSessionRules::IsPlayerExcluded(int8_t player)
{
    // The rules manager's player test is its first mask: the players it
    // counts as down (out of the fight), who keep no soldier to hand over.
    OrlRulesMgr* rules = Rules();
    return rules && player >= 0 && rules->IsPlayerInMaskA(static_cast<uint8_t>(player));
}

// The mark lookup also reports a level, which this interface has no place for, so it is received
// and dropped.
bool GameSessionRules::GetMark(int32_t which, HvVector3& point)
{
    HvSimLevel* level = nullptr;
    return aiconsole::GetMark(which, point, level);
}

// The index is range-checked as a float before it is converted, because converting an out-of-range
// float to an integer is undefined. The test is a negated "inside the range", so NaN is refused
// too. The conversion then truncates: 2.7 selects effect 2, while -0.5 is refused rather than
// becoming 0.
void GameSessionRules::RequestEffect(const HvVector3& position, const HvVector3& direction, const float (&v)[11])
{
    // The values are the particle effect's: index, owner, room, scale, delay,
    // sustain, fade-in, fade-out, value A, value B, byte C. A float names no
    // node or room, so owner and room are none whatever they hold.
    if (!OrlEffectsMgr::Existing() || !(v[0] >= 0.0f && v[0] < float(HvParticleEffects::kCount))) return;
    // v[1] and v[2] are deliberately not read, so the request's owner and room stay as its
    // construction leaves them.
    HvParticleEffectRequest r;
    r.position = position;
    r.direction = direction;
    r.scale = v[3];
    r.delay = v[4];
    r.sustain = v[5];
    r.fadeIn = v[6];
    r.fadeOut = v[7];
    r.valueA = v[8];
    r.valueB = v[9];
    r.byteC = uint8_t(v[10]);
    HvParticleEffects::Create(int32_t(v[0]), r);
}

void GameSessionRules::PlayWave(const char* fileName, float volume)
{
    if (OrlSoundMgr* sound = OrlSoundMgr::Existing()) sound->PlaySound2D(fileName, volume);
}
