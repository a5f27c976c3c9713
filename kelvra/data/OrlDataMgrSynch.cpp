// The data manager's side of data synchronisation: the server's senders and
// the client's receiving handlers (see OrlDataMgr.h).
#include <sstream>
#include <type_traits>
#include <utility>

#include "data/ActorFile.h"
#include "data/CombatModelFile.h"
#include "data/GameTypeFile.h"
#include "data/GunFile.h"
#include "data/HandHeldItemFile.h"
#include "data/MissionFile.h"
#include "data/OrlDataMgr.h"
#include "framework/IOrlSoundMgr.h"
#include "data/IOrlUIMgr.h"
#include "data/ProjectileFile.h"
#include "data/ShooterData.h"
#include "data/VehicleFile.h"
#include "foundation/HvFileData.h"
#include "foundation/HvFileException.h"
#include "foundation/HvLog.h"
#include "foundation/HvModsSystem.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvNetworkMgr.h"
#include "framework/HvTypedValue.h"

namespace {

// A bulk message wraps records for another message: its first two values name the target id and
// the record class. The receiving handlers are registered for the target ids, not for 362, and
// count records from parameter 0, so both header values must be gone by the time a handler runs.
constexpr uint16_t kMsgRequest = 101;
constexpr uint16_t kMsgBulk = 362;
constexpr uint16_t kMsgBegin = 361;
constexpr uint16_t kMsgEnd = 363;
constexpr uint16_t kMsgGuns = 360;
constexpr uint16_t kMsgHandHeldItems = 364;
constexpr uint16_t kMsgActors = 365;
constexpr uint16_t kMsgProjectiles = 366;
constexpr uint16_t kMsgVehicles = 367;
constexpr uint16_t kMsgCombatModel = 368;
constexpr uint16_t kMsgShooterTable = 369;
constexpr uint16_t kMsgCurrentMission = 370;
constexpr uint16_t kMsgCharacterFiles = 372;
constexpr uint16_t kMsgGameTypes = 373;
constexpr uint16_t kMsgMissions = 374;
constexpr uint16_t kMsgMod = 375;
constexpr uint16_t kMsgMissionChanged = 382;
constexpr uint16_t kMsgSelectMission = 383;
constexpr uint16_t kMsgMissingMods = 81;
constexpr uint8_t kServerGroup = 1;

// Entry i belongs to platoon i + 1, so platoon 3 is matched with entry 2.
const char* const kPlatoonPrefixes[4] = {"mp_plt1", "mp_plt2", "mp_plt3", "mp_plt4"};

// Without a rules manager the answer is 0, the server's number. HandleSynchData then answers
// requests, and TakesSynch turns every transfer message away.
uint8_t LocalPlayer()
{
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return rules ? rules->GetLocalPlayer() : 0;
}

// Posts to player p alone; only the server's post goes out.
void SendTo(uint8_t player, HvGameMessage* message)
{
    // The caller's reference ends in this function, with or without a router, so a message must
    // not be touched after SendTo. SendRecords therefore starts a fresh one at once.
    message->SetRecipient(static_cast<int8_t>(player));
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(1, message, true);
    message->Release();
}

void SendEmpty(uint8_t player, uint16_t id) { SendTo(player, HvGameMessage::Create(id)); }

// The caller owns the message returned and must pass it to SendTo or release it. The target comes
// before the type, and records are added after both.
HvGameMessage* StartChunk(uint16_t target, uint16_t type)
{
    HvGameMessage* m = HvGameMessage::Create(kMsgBulk);
    m->AddParam(HvUShort::Create(target));
    m->AddParam(HvUShort::Create(type));
    return m;
}

// A record name from a peer is a file name the finder resolves: never a path.
bool IsPlainFileName(const HvString& name)
{
    // An empty string may give a null pointer or an empty text, so both are tested before the
    // first character is read.
    const char* t = name.CStr();
    if (!t || !t[0]) return false;
    for (const char* c = t; *c; ++c)
        if (*c == '/' || *c == '\\' || *c == ':') return false;
    // "." and ".." name folders, not files, and contain none of the characters refused above, so
    // they need their own test. A longer name such as "..a" passes.
    return !(t[0] == '.' && (t[1] == '\0' || (t[1] == '.' && t[2] == '\0')));
}

// A mission named by a peer lies inside the data folders: a relative path
// ("mission\\yard.mis") with no ".." part.
bool IsDataRelativePath(const HvString& name)
{
    // The path is walked once, with part marking the start of the current component. The end of
    // the text is handled like a separator, so a last component of ".." is caught before true is
    // returned.
    const char* t = name.CStr();
    if (!t || !t[0] || t[0] == '/' || t[0] == '\\') return false;
    const char* part = t;
    for (const char* c = t;; ++c) {
        if (*c == ':') return false;
        if (*c == '/' || *c == '\\' || *c == '\0') {
            // In "mission\..\yard.mis" the second backslash finds a component of length 2 made of
            // two dots, and the path is refused. "mission\a..b.mis" passes, because its component
            // is longer than two characters.
            if (c - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (*c == '\0') return true;
            part = c + 1;
        }
    }
}

bool IsConnectionStarted()
{
    // The network manager has started its connection object: it holds one.
    const HvNetworkMgr* net = HvNetworkMgr::Existing();
    return net && net->GetUserConnection() != nullptr;
}

// A received record of class R: of R's type, with a plain name, and as the
// file reader would keep it.
template <class R>
const R* Received(const HvObject* p, bool pathName = false)
{
    // The type id must be checked before the cast: parameters arrive as plain HvObject pointers,
    // and a cast to the wrong class would read foreign memory as a record. Null tells the caller
    // to log the record and leave it out.
    if (!p || p->GetTypeId() != R::kTypeId) return nullptr;
    const R* r = static_cast<const R*>(p);
    if (!(pathName ? IsDataRelativePath(r->name) : IsPlainFileName(r->name))) return nullptr;
    // The test is compiled for GunFile alone, so the other record classes need no fireModes
    // member.
    if constexpr (std::is_same_v<R, GunFile>)
        if (r->fireModes.Count() == 0) return nullptr;
    return r;
}

void LogRefusedRecord(const char* operation, int32_t index)
{
    HvLog::Line("OrlDataMgr::", operation, ": refused record ", index, " (not a whole record of its kind)");
}

// The record class's copy; missions, which have none, through their stream
// form (what travelled is what their stream holds).
template <class R>
bool CopyRecord(R& to, const R& from)
{
    // A failed read can leave the target half filled. Callers therefore read into a throwaway
    // record first and keep it only when this returns true.
    if constexpr (std::is_same_v<R, MissionFile>) {
        std::stringstream s;
        from.Write(s);
        to.Read(s);
        return !s.fail();
    } else {
        to.CopyFrom(from);
        return true;
    }
}

} // namespace

void OrlDataMgr::RegisterSynchHandlers()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return;
    using Handler = void (OrlDataMgr::*)(HvGameMessage*);
    // This table must hold the same ids as the list in UnregisterSynchHandlers. Ids 81, 362 and
    // 382 are sent from here but have no handler in this class.
    const std::pair<uint16_t, Handler> handlers[] = {
        {kMsgSelectMission, &OrlDataMgr::SelectMission},
        {kMsgRequest, &OrlDataMgr::HandleSynchData},
        {kMsgBegin, &OrlDataMgr::BeginSynch},
        {kMsgEnd, &OrlDataMgr::EndSynch},
        {kMsgGuns, &OrlDataMgr::ReceiveGuns},
        {kMsgHandHeldItems, &OrlDataMgr::ReceiveHandHeldItems},
        {kMsgActors, &OrlDataMgr::ReceiveActors},
        {kMsgProjectiles, &OrlDataMgr::ReceiveProjectiles},
        {kMsgVehicles, &OrlDataMgr::ReceiveVehicles},
        {kMsgCombatModel, &OrlDataMgr::ReceiveCombatModel},
        {kMsgCurrentMission, &OrlDataMgr::ReceiveCurrentMission},
        {kMsgShooterTable, &OrlDataMgr::ReceiveShooterTable},
        {kMsgCharacterFiles, &OrlDataMgr::ReceiveCharacterFiles},
        {kMsgGameTypes, &OrlDataMgr::ReceiveGameTypes},
        {kMsgMissions, &OrlDataMgr::ReceiveMissions},
        {kMsgMod, &OrlDataMgr::ReceiveMod},
    };
    for (const auto& [id, handler] : handlers)
        router->RegisterProcessor(id, new HvGameMessageHandler<OrlDataMgr>(this, handler), 0, true);
}

void OrlDataMgr::UnregisterSynchHandlers()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return;
    // A handler whose id is left out here stays registered with a pointer to this manager, and
    // would be called on it after the manager is gone.
    for (uint16_t id : {kMsgSelectMission, kMsgShooterTable, kMsgRequest, kMsgBegin, kMsgEnd, kMsgGuns,
                        kMsgHandHeldItems, kMsgActors, kMsgProjectiles, kMsgVehicles, kMsgCombatModel,
                        kMsgCurrentMission, kMsgCharacterFiles, kMsgGameTypes, kMsgMissions, kMsgMod})
        router->UnregisterProcessor(id, static_cast<const void*>(this));
}

// The server.

void OrlDataMgr::HandleSynchData(HvGameMessage* message)
{
    if (!message) return;
    if (LocalPlayer() != 0) {
        HvLog::Line("OrlDataMgr::HandleSynchData - Possible cheat detected");
        if (HvLog* log = HvLog::Get()) log->Flush();
        return;
    }
    // The player as an 8-bit value: the network manager posts it as HvChar.
    const HvObject* who = message->GetParam(0);
    if (!who) return;
    // The cast keeps the bit pattern, so a player number that travelled as the signed value -56
    // comes back as 200.
    const uint8_t p = who->GetTypeId() == HvChar::kTypeId ? static_cast<uint8_t>(who->AsChar()) : who->AsUChar();
    // The begin message has to go first: it makes the client empty its tables and raise the flag
    // without which most of the record handlers ignore what follows.
    SendEmpty(p, kMsgBegin);
    SendGuns(p);
    SendHandHeldItems(p);
    SendActors(p);
    SendVehicles(p);
    SendProjectiles(p);
    SendCombatModel(p);
    SendGameTypes(p);
    SendMissions(p);
    SendCharacterFiles(p);
    // The mods must go before the end message, because EndSynch decides by the list of missing
    // mods whether the transfer can be used.
    SendMods(p);
    SendCurrentMission(p);
    SendEmpty(p, kMsgMissionChanged);
    // The end message goes last. It lowers the client's transfer flag, so guns, vehicles, game
    // types or mods arriving after it would be dropped.
    SendEmpty(p, kMsgEnd);
}

// Packs the records in table order into bulk messages whose stream sizes add up to at most
// kSynchMessageBudget. With sizes 400, 500 and 300, the first two share a message (900); the third
// would make 1200, so that message is sent and a new one started. An empty table sends nothing.
template <class R, class Index>
void OrlDataMgr::SendRecords(uint8_t player, const DataRecordTable<R, Index>& t, uint16_t target)
{
    if (t.Count() == 0) return;
    HvGameMessage* m = StartChunk(target, R::kTypeId);
    uint32_t size = 0;
    for (R* r : t.records) {
        const uint32_t s = r->GetStreamSize();
        // A record larger than the budget travels alone (after a header-only
        // message when it comes first).
        if (size + s > kSynchMessageBudget) {
            SendTo(player, m);
            m = StartChunk(target, R::kTypeId);
            size = 0;
        }
        // The table keeps its record, so the message is given a reference of its own. Values fresh
        // from Create or new are handed over without this, because nobody else holds them.
        r->AddRef();
        m->AddParam(r);
        size += s;
    }
    // This last message is never empty: the loop adds the current record after any early send, and
    // an empty table has already returned.
    SendTo(player, m);
}

// In these senders the table and the target id must agree with the matching Receive function,
// because the client refuses a record whose type id is not that of the table it fills.
void OrlDataMgr::SendGuns(uint8_t p) { SendRecords(p, guns_, kMsgGuns); }
void OrlDataMgr::SendHandHeldItems(uint8_t p) { SendRecords(p, items_, kMsgHandHeldItems); }
void OrlDataMgr::SendActors(uint8_t p) { SendRecords(p, actors_, kMsgActors); }
void OrlDataMgr::SendVehicles(uint8_t p) { SendRecords(p, vehicles_, kMsgVehicles); }
void OrlDataMgr::SendProjectiles(uint8_t p) { SendRecords(p, projectiles_, kMsgProjectiles); }
void OrlDataMgr::SendGameTypes(uint8_t p) { SendRecords(p, gameTypes_, kMsgGameTypes); }
void OrlDataMgr::SendMissions(uint8_t p) { SendRecords(p, missions_, kMsgMissions); }

void OrlDataMgr::SendCombatModel(uint8_t p)
{
    HvGameMessage* m = StartChunk(kMsgCombatModel, CombatModelFile::kTypeId);
    // The model is a member of the manager, not an object on the heap. The added reference is the
    // one the message gives back, so the count the member started with is left alone.
    combatModel_.AddRef();
    m->AddParam(&combatModel_);
    SendTo(p, m);
}

void OrlDataMgr::SendCharacterFiles(uint8_t p)
{
    if (characterFiles_.Count() == 0) return;
    // Unlike the record tables, the names travel directly under their own id without the two
    // header values, so the first name is parameter 0.
    HvGameMessage* m = HvGameMessage::Create(kMsgCharacterFiles);
    uint32_t size = 0;
    for (const HvFileName& file : characterFiles_) {
        // Only the file-name part is sent. The receiver refuses a name that contains a separator
        // or a colon.
        HvStr* value = HvStr::Create(file.GetFileName());
        // The size counted is the string's capacity, not its length, so the budget is an estimate
        // of what the names take.
        const uint32_t s = value->Get().Capacity();
        // The value that did not fit has already been created and goes into the new message below,
        // so no name is lost at a message boundary.
        if (size + s > kSynchMessageBudget) {
            SendTo(p, m);
            m = HvGameMessage::Create(kMsgCharacterFiles);
            size = 0;
        }
        m->AddParam(value);
        size += s;
    }
    SendTo(p, m);
}

void OrlDataMgr::SendMods(uint8_t p)
{
    const HvModsSystem* mods = GetModsSystem();
    if (!mods) return;
    // Fixed mods are skipped because each peer has its own. If the last fixed mod is 1 and there
    // are 5 mods, only 2, 3 and 4 are looked at, and of these only the active ones are sent.
    for (int32_t i = mods->GetLastFixedMod() + 1; i < mods->GetModCount(); ++i) {
        if (!mods->IsModActive(i)) continue;
        HvGameMessage* m = HvGameMessage::Create(kMsgMod);
        // The order of the five values is fixed by ReceiveMod: it looks the mod up by parameter 0,
        // takes its order from 1, and keeps name, author and support text from 2 to 4 when the mod
        // is missing.
        m->AddParam(HvStr::Create(mods->GetModPath(i, true)));
        m->AddParam(HvInt::Create(mods->GetModOrder(i)));
        m->AddParam(HvStr::Create(mods->GetModName(i)));
        m->AddParam(HvStr::Create(mods->GetModAuthor(i)));
        m->AddParam(HvStr::Create(mods->GetModSupport(i)));
        SendTo(p, m);
    }
}

void OrlDataMgr::SendCurrentMission(uint8_t p)
{
    // A mission of exactly 16384 is still sent; a larger one is left out without a log line.
    // BeginSynch does not clear the current mission, so the client then keeps the one it had.
    if (currentMission_.GetStreamSize() > kCurrentMissionLimit) return;
    HvGameMessage* m = StartChunk(kMsgCurrentMission, MissionFile::kTypeId);
    currentMission_.AddRef();
    m->AddParam(&currentMission_);
    SendTo(p, m);
}

// Carries the same content as SendCurrentMission, but is addressed to a group instead of one
// player. SelectMission uses it, so it reaches clients outside any transfer.
void OrlDataMgr::BroadcastCurrentMission()
{
    if (currentMission_.GetStreamSize() > kCurrentMissionLimit) return;
    HvGameMessage* m = StartChunk(kMsgCurrentMission, MissionFile::kTypeId);
    currentMission_.AddRef();
    m->AddParam(&currentMission_);
    m->SetRecipientsRelation3(kServerGroup);
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(kServerGroup, m, true);
    m->Release();
}

void OrlDataMgr::SendShooterTable()
{
    if (shooterTable_.Count() == 0) return;
    HvGameMessage* m = HvGameMessage::Create(kMsgShooterTable);
    // The type id heads the message and each shooter adds four values, so two shooters make 1 + 2
    // * 4 = 9 parameters. ReceiveShooterTable checks both the id and this arithmetic.
    m->AddParam(HvUShort::Create(ShooterData::kTypeId));
    // Copies travel: the table may change while the message waits in a queue.
    for (auto* n = shooterTable_.Begin(); n; n = shooterTable_.Next(n)) {
        m->AddParam(HvInt::Create(n->pair.key));
        m->AddParam(new ShooterData(n->pair.value.gunfire));
        m->AddParam(new ShooterData(n->pair.value.explosives));
        m->AddParam(HvUIStr::Create(n->pair.value.name));
    }
    m->SetRecipientsRelation3(kServerGroup);
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(kServerGroup, m, true);
    m->Release();
}

void OrlDataMgr::PostMissionChanged() const
{
    HvGameMessage* m = HvGameMessage::Create(kMsgMissionChanged);
    m->SetRecipientsRelation1(kServerGroup);
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(kServerGroup, m, false);
    m->Release();
}

void OrlDataMgr::SelectMission(HvGameMessage* message)
{
    if (!message) return;
    const HvObject* fileParam = message->GetParam(0);
    // A missing parameter becomes an empty name, which the path test below refuses, so nothing is
    // changed by a message without a file.
    const HvString file(fileParam ? fileParam->AsStr() : "");
    if (!IsDataRelativePath(file)) {
        HvLog::Line("OrlDataMgr::SelectMission: refused mission name \"", file.CStr(), "\"");
        return;
    }
    // The running mission holds the current mission's setup against the
    // network; a selection of this peer's own (a saved game loading, the
    // command line's mission) replaces the mission it is about to reset.
    if (message->IsRouted() && RefuseInMission("SelectMission")) return;
    HvFileData* finder = HvFileData::Get();
    const int32_t index = finder ? finder->Open(file) : -1;
    // When the file was not found, the first half of the condition already holds and no load is
    // tried with a negative index. Both failures share one log line and do not stop the selection.
    if (index < 0 || !currentMission_.LoadEditorSection(index))
        HvLog::Line("OrlDataMgr::SelectMission: could not read the setup of ", file.CStr());
    // A file that was opened is closed even when its setup could not be read. A non-negative index
    // also proves that finder is not null.
    if (index >= 0) finder->CloseIndex(index);
    currentMission_.name = HvFileName(file);

    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    const HvObject* withType = message->GetParam(1);
    // A message without the second parameter counts as a selection without a game type, the same
    // as an explicit false.
    if (withType && withType->AsBool()) {
        const HvObject* typeParam = message->GetParam(2);
        const HvString typeFile(typeParam ? typeParam->AsStr() : "");
        if (rules) rules->SetGameTypeFile(typeFile);
        // For a game type that is not filed the index becomes kNoIndex, while the rules manager
        // still receives the file name.
        currentGameType_ = FindGameTypeIndex(typeFile);
        // The game type places the forces: the mission's own lists go.
        currentMission_.GetSetup().Reset();
    } else {
        if (rules) rules->SetGameTypeFile(HvString(""));
        currentGameType_ = kNoIndex;
    }
    // The mission goes out before the change notice, so that a peer told of the change already has
    // the new setup.
    BroadcastCurrentMission();
    PostMissionChanged();
}

// The client.

bool OrlDataMgr::TakesSynch(const HvGameMessage* message, bool needsTransfer, const char* operation) const
{
    // Only what came from the network: the origin table has let it through
    // from the server alone. A local post of these ids is no transfer.
    if (!message || !message->IsRouted() || LocalPlayer() == 0) return false;
    // Begin, actors and the current mission pass needsTransfer as false: begin is what raises the
    // flag, and the other two are also taken outside a transfer.
    if (needsTransfer && !acceptSynchData_) return false;
    // The mission test comes last because a refusal writes a log line. Messages already turned
    // away above leave none.
    return !RefuseInMission(operation);
}

void OrlDataMgr::BeginSynch(HvGameMessage* message)
{
    if (!TakesSynch(message, false, "BeginSynch")) return;
    // The flag stays up until EndSynch lowers it, and ReceiveRecords, ReceiveMod and
    // ReceiveCharacterFiles depend on it.
    acceptSynchData_ = 1;
    guns_.Clear();
    items_.Clear();
    // The platoon lists hold indexes into the actor table, so actors must not be cleared without
    // them: an old index would name a different actor once new ones are filed.
    ClearActors();
    vehicles_.Clear();
    projectiles_.Clear();
    gameTypes_.Clear();
    missions_.Clear();
    combatModel_.Reset();
    characterFiles_.SetSize(0);
    // All mods after the fixed ones are switched off here, and ReceiveMod switches on again those
    // the server names. At the end the active set follows the server's, not this client's own
    // choice.
    if (HvModsSystem* mods = GetModsSystem())
        for (int32_t i = mods->GetLastFixedMod() + 1; i < mods->GetModCount(); ++i) mods->DeactivateMod(i);
    missingMods_.SetSize(0);
}

void OrlDataMgr::EndSynch(HvGameMessage* message)
{
    if (!TakesSynch(message, true, "EndSynch")) return;
    acceptSynchData_ = 0;
    synchDataReceived_ = 1;
    HvModsSystem* mods = GetModsSystem();
    // With even one mod missing the transfer is not put to use: the mod settings are loaded again,
    // this client posts message 81 to itself, and the reloading below is skipped.
    if (missingMods_.Count() > 0) {
        if (mods) mods->LoadSettings(nullptr);
        HvGameMessage* m = HvGameMessage::Create(kMsgMissingMods);
        m->AddParam(HvUChar::Create(LocalPlayer()));
        m->SetRecipient(static_cast<int8_t>(LocalPlayer()));
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(m, false);
        m->Release();
        return;
    }
    // The order matters from here on. The finder answers from the highest active mod, so mods are
    // sorted before it is reset, and the kit restrictions and sound volumes are read only after
    // that, from the server's set of mods.
    if (mods) mods->SortMods();
    if (HvFileData* finder = HvFileData::Get()) finder->ResetAll();
    if (IOrlUIMgr* ui = IOrlUIMgr::Existing()) ui->ReloadKeyTexts();
    ReloadKitRestrictions();
    IOrlSoundMgr* sound = IOrlSoundMgr::Existing();
    if (sound) {
        sound->StopMusic(false);
        sound->Startup(true);
    }
    // An exception must not leave this function, because the wave cache, the menu music and the
    // closing log lines still have to follow a failed sound-volume file.
    try {
        LoadSoundVolumes();
    } catch (const HvFileException&) {
        // The loader has logged the file.
    }
    if (sound) {
        sound->ResizeWaveCache();
        sound->PlayMenuMusic();
    }
    HvLog::Line("OrlDataMgr::EndSynch: the server's data taken");
    LogLoadedCounts();
}

// Files each record of the message by name in the given table. A refused record is logged with its
// position and skipped; the rest of the message is still taken.
template <class R, class Index>
void OrlDataMgr::ReceiveRecords(HvGameMessage* message, DataRecordTable<R, Index>& t, const char* operation)
{
    if (!TakesSynch(message, true, operation)) return;
    for (int32_t i = 0; i < message->GetParamCount(); ++i) {
        const R* from = Received<R>(message->GetParam(i));
        if (!from) {
            LogRefusedRecord(operation, i);
            continue;
        }
        // The message keeps its own object, so the table gets a separate copy. Until File is
        // called the copy belongs to this function, which is why a failed read deletes it here.
        R* record = new R();
        if (!CopyRecord(*record, *from)) {
            delete record;
            LogRefusedRecord(operation, i);
            continue;
        }
        // A second record of one name replaces the first in place, as the
        // loaders file them, so no index points at a stale record.
        if (t.File(from->name, record) == t.missing) HvLog::Line("OrlDataMgr::", operation, ": the table is full");
    }
}

void OrlDataMgr::ReceiveGuns(HvGameMessage* m) { ReceiveRecords(m, guns_, "ReceiveGuns"); }
void OrlDataMgr::ReceiveHandHeldItems(HvGameMessage* m) { ReceiveRecords(m, items_, "ReceiveHandHeldItems"); }
void OrlDataMgr::ReceiveProjectiles(HvGameMessage* m) { ReceiveRecords(m, projectiles_, "ReceiveProjectiles"); }
void OrlDataMgr::ReceiveVehicles(HvGameMessage* m) { ReceiveRecords(m, vehicles_, "ReceiveVehicles"); }
void OrlDataMgr::ReceiveGameTypes(HvGameMessage* m) { ReceiveRecords(m, gameTypes_, "ReceiveGameTypes"); }
void OrlDataMgr::ReceiveMissions(HvGameMessage* m) { ReceiveRecords(m, missions_, "ReceiveMissions"); }

// Differs from ReceiveRecords in that an actor already filed is overwritten in place, so its
// pointer and its index stay good. That matters because platoon lists refer to actors by index.
void OrlDataMgr::ReceiveActors(HvGameMessage* message)
{
    if (!TakesSynch(message, false, "ReceiveActors")) return;
    for (int32_t i = 0; i < message->GetParamCount(); ++i) {
        const ActorFile* from = Received<ActorFile>(message->GetParam(i));
        if (!from) {
            LogRefusedRecord("ReceiveActors", i);
            continue;
        }
        uint16_t index = actors_.Find(from->name);
        if (index == kNoIndex || !actors_.At(index)) {
            // An empty record is filed first to obtain the index; the copy at the end of the loop
            // fills new and existing records alike.
            index = actors_.File(from->name, new ActorFile());
            if (index == kNoIndex) {
                HvLog::Line("OrlDataMgr::ReceiveActors: the table is full");
                continue;
            }
            // Only a newly filed actor gets here, so one that is sent again is not listed twice.
            // "mp_plt3_a" matches at p = 3 and goes into list 3, counted in element 2, because the
            // lists leave element 0 unused and the counts do not.
            for (int32_t p = 1; p <= 4; ++p) {
                if (!from->name.StartsWith(kPlatoonPrefixes[p - 1])) continue;
                HvArray<uint16_t>& list = platoonActors_[p];
                int32_t& count = platoonActorCount_[p - 1];
                // The count says how many entries are in use; the list's own size may be larger.
                // With 10 in use, a size of 10 and a step of 10, the list grows to 20. If it
                // cannot grow, the actor stays filed but joins no platoon list.
                if (count >= list.Count() && !list.SetSize(count + list.GrowStep())) break;
                list[count++] = index;
                break;
            }
        }
        actors_.At(index)->CopyFrom(*from);
    }
}

void OrlDataMgr::ReceiveCombatModel(HvGameMessage* message)
{
    if (!TakesSynch(message, true, "ReceiveCombatModel")) return;
    // The model is copied into the member, so pointers handed out by GetCombatModel stay valid.
    if (const CombatModelFile* from = Received<CombatModelFile>(message->GetParam(0))) {
        combatModel_.CopyFrom(*from);
        // The loaded flag does not travel; what did is a whole model.
        combatModel_.loaded = 1;
    } else
        LogRefusedRecord("ReceiveCombatModel", 0);
}

void OrlDataMgr::ReceiveCurrentMission(HvGameMessage* message)
{
    // No transfer is required, because the server also broadcasts the mission whenever one is
    // selected.
    if (!TakesSynch(message, false, "ReceiveCurrentMission")) return;
    // The current mission is named as it was chosen, a path in the data
    // folders; one without a name is the server's before it chose one.
    const HvObject* p = message->GetParam(0);
    // The usual path test refuses an empty name, so this case is recognised separately, with the
    // type id checked before the cast.
    const bool unnamed = p && p->GetTypeId() == MissionFile::kTypeId &&
                         static_cast<const MissionFile*>(p)->name.Length() == 0;
    const MissionFile* from = unnamed ? static_cast<const MissionFile*>(p) : Received<MissionFile>(p, true);
    // A copy that does not read back keeps the mission we had.
    MissionFile copy;
    if (!from || !CopyRecord(copy, *from) || !CopyRecord(currentMission_, copy)) {
        LogRefusedRecord("ReceiveCurrentMission", 0);
        return;
    }
    // What the rules built from the mission we had is stale now.
    if (HvGameRulesMgr* rules = HvGameRulesMgr::Existing()) rules->ClearMissionObjectives();
    // The one account a headless client leaves of which mission it holds.
    HvLog::Line("OrlDataMgr::ReceiveCurrentMission: mission ",
                currentMission_.name.CStr() ? currentMission_.name.CStr() : "", " taken");
}

void OrlDataMgr::ReceiveCharacterFiles(HvGameMessage* message)
{
    if (!TakesSynch(message, true, "ReceiveCharacterFiles")) return;
    for (int32_t i = 0; i < message->GetParamCount(); ++i) {
        const HvObject* p = message->GetParam(i);
        const HvString name(p ? p->AsStr() : "");
        if (!p || p->GetTypeId() != HvStr::kTypeId || !IsPlainFileName(name)) {
            LogRefusedRecord("ReceiveCharacterFiles", i);
            continue;
        }
        // Names are appended without a search for duplicates. BeginSynch has emptied the list, so
        // the names of several messages add up to the server's list.
        characterFiles_.Append(HvFileName(name));
    }
}

void OrlDataMgr::ReceiveMod(HvGameMessage* message)
{
    if (!TakesSynch(message, true, "ReceiveMod") || message->GetParamCount() < 5) return;
    HvModsSystem* mods = GetModsSystem();
    if (!mods) return;
    const int32_t index = mods->FindMod(HvString(message->GetParam(0)->AsStr()));
    // A mod this client lacks is only noted here. The rest of the transfer goes on, and EndSynch
    // acts on the list.
    if (index == -1) {
        MissingMod missing{HvString(message->GetParam(2)->AsStr()), HvString(message->GetParam(3)->AsStr()),
                           HvString(message->GetParam(4)->AsStr())};
        missingMods_.Append(missing);
        return;
    }
    // The data folder and the fixed mods are this peer's own: a transfer
    // switches and orders only the mods after them (an empty path finds 0).
    if (index <= mods->GetLastFixedMod()) return;
    mods->ActivateMod(index);
    // This only stores the position; the mods are put in order once, by SortMods in EndSynch.
    mods->SetModOrder(index, message->GetParam(1)->AsInt());
}

void OrlDataMgr::ReceiveShooterTable(HvGameMessage* message)
{
    if (!message) return;
    if (!IsConnectionStarted() && !TakesSynch(message, true, "ReceiveShooterTable")) return;
    // The whole table or none of it: [172] then (id, gunfire, explosives, name) groups.
    const int32_t count = message->GetParamCount();
    const HvObject* type = message->GetParam(0);
    // Nine parameters give (9 - 1) % 4 = 0 and pass; eight leave 3 and are refused. The type id
    // alone is a whole table with no shooters.
    bool whole = type && type->GetTypeId() == HvUShort::kTypeId && type->AsUShort() == ShooterData::kTypeId &&
                 (count - 1) % 4 == 0;
    // Since the count is one more than a multiple of four, i + 3 stays inside the message for
    // every group. The loop stops at the first group with a wrong type.
    for (int32_t i = 1; whole && i < count; i += 4) {
        const HvObject* id = message->GetParam(i);
        const HvObject* gunfire = message->GetParam(i + 1);
        const HvObject* explosives = message->GetParam(i + 2);
        const HvObject* name = message->GetParam(i + 3);
        whole = id && id->GetTypeId() == HvInt::kTypeId && gunfire && gunfire->GetTypeId() == ShooterData::kTypeId &&
                explosives && explosives->GetTypeId() == ShooterData::kTypeId && name &&
                name->GetTypeId() == HvUIStr::kTypeId;
    }
    if (!whole) {
        HvLog::Line("OrlDataMgr::ReceiveShooterTable: refused a table that is not whole");
        return;
    }
    // The old table is cleared only after every group has passed, so a refused message changes
    // nothing. The unchecked casts below rely on the type tests made above.
    shooterTable_.Clear();
    for (int32_t i = 1; i < count; i += 4) {
        ShooterRecord record;
        record.gunfire = *static_cast<const ShooterData*>(message->GetParam(i + 1));
        record.explosives = *static_cast<const ShooterData*>(message->GetParam(i + 2));
        record.name = static_cast<const HvUIStr*>(message->GetParam(i + 3))->Get();
        shooterTable_.Insert(message->GetParam(i)->AsInt(), record);
    }
}

namespace {
const HvString& NoText()
{
    // The getters return references, so the empty text has to outlive the call; a temporary would
    // leave the caller with a dangling reference.
    static const HvString kEmpty("");
    return kEmpty;
}
} // namespace

const HvString& OrlDataMgr::GetMissingModEntry(int32_t i) const
{
    // The reference points into the list and is good only until the list changes, at the latest
    // when the next BeginSynch empties it.
    return i >= 0 && i < missingMods_.Count() ? missingMods_[i].name : NoText();
}

const HvString& OrlDataMgr::GetMissingModAuthor(int32_t i) const
{
    return i >= 0 && i < missingMods_.Count() ? missingMods_[i].author : NoText();
}

const HvString& OrlDataMgr::GetMissingModSupport(int32_t i) const
{
    return i >= 0 && i < missingMods_.Count() ? missingMods_[i].support : NoText();
}
