/*
 * Answers the single-player pages by asking the game's managers and copying what they hold into
 * plain records. The managers are looked up anew inside each call and no manager pointer is kept,
 * so a manager that appears or goes between two calls needs no notice here. Texts pass through two
 * helpers, one for numeric string ids and one for string keys. The campaign and actor calls differ
 * from the record calls: they hand out pointers to the managers' own objects, which callers must
 * not delete. The calls hold no locks, and the kit, mission and squad paths share the data-file
 * finder.
 */
#include "screens/SPServices.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>

#include "core/PathMapper.h"
#include "data/ActorFile.h"
#include "data/CampaignFile.h"
#include "data/CampaignStateFile.h"
#include "data/GameTypeFile.h"
#include "data/GunFile.h"
#include "data/HandHeldItemFile.h"
#include "data/Inventory.h"
#include "data/InventoryItem.h"
#include "data/MissionFile.h"
#include "data/OrlDataMgr.h"
#include "data/OutfitFile.h"
#include "data/ProjectileFile.h"
#include "data/SetupFileActorEntry.h"
#include "data/SetupFileCompanyEntry.h"
#include "data/SetupFilePlatoonEntry.h"
#include "data/SetupFileTeamEntry.h"
#include "data/TOEFile.h"
#include "foundation/HvFileData.h"
#include "foundation/HvFileName.h"
#include "foundation/HvLog.h"
#include "foundation/HvModsSystem.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvGameDirectories.h"
#include "framework/HvGameStateMgr.h"
#include "framework/IOrlSoundMgr.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlSaveGameHeader.h"
#include "multiplayer/OrlStateMgr.h"
#include "screens/OrlScreenServices.h"
#include "screens/SPCommon.h"

namespace {
SPServices g_spBase;
// Null means that Get answers with the base object. The pointer is not owned, so whoever installs
// an object must install null or another one before destroying it.
SPServices* g_spInstalled = nullptr;

// Null until the game state manager exists. The folder getters then answer with an empty string
// and the setters drop the value.
HvGameDirectories* SPFolders()
{
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    return state ? state->GetDirectories() : nullptr;
}

// An id of -1 marks a text without a string-table entry, and the text stored in the record is
// used. The stored text also serves when there is no string manager, so a record with id 12 still
// shows something then.
HvWString SPLocalised(const HvString& stored, int32_t id)
{
    if (id != -1)
        if (HvStrMgr* strings = HvStrMgr::Get()) return strings->GetText(uint32_t(id));
    return HvWString(stored.CStr());
}

// An empty key is not looked up and gives an empty text. Without a string manager the key itself
// comes back, so a page shows the raw key rather than a blank.
HvWString SPToken(const HvString& key)
{
    HvStrMgr* strings = HvStrMgr::Get();
    return strings && key.Length() > 0 ? strings->GetTextByKey(key.CStr()) : HvWString(key.CStr());
}

std::string SPLower(std::string s)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 can have.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Overwrites each field it fills and clears the outfits first, so a record that was used before
// can be passed again without keeping the outfits of the former mission.
void SPDescribe(const MissionFile& m, SPMission& out)
{
    out.file = m.name.GetFileName().CStr();
    out.missionName = SPLocalised(m.missionName, m.missionNameId);
    out.mapName = SPLocalised(m.mapName, m.mapNameId);
    out.briefing = SPLocalised(m.briefingText, m.briefingId);
    out.mapShot = m.mapShotsFile.CStr();
    out.singlePlayer = m.singlePlayer;
    out.gameTypes = m.gameTypes;
    out.points = m.points;
    out.bases = m.bases;
    out.centralArea = m.centralArea;
    out.recon = m.recon;
    out.requiresUnlocking = m.requiresUnlocking;
    out.outfits.clear();
    for (const HvFileName& o : m.availableOutfits) out.outfits.push_back(o.CStr());
}

// The host path of an engine path.
std::string SPHost(const std::string& path) { return core::ToHostPath(path); }
} // namespace

// The choice is made at each call, so an Install takes effect at the next Get. A reference that a
// caller kept from before still points at the former object.
SPServices& SPServices::Get() { return g_spInstalled ? *g_spInstalled : g_spBase; }
void SPServices::Install(SPServices* services) { g_spInstalled = services; }

std::vector<SPMission> SPServices::GetMissions() const
{
    std::vector<SPMission> out;
    const OrlDataMgr* data = OrlDataMgr::Existing();
    // A missing data manager ends the loop before its first pass. Null records are skipped, so a
    // position in the result need not be the manager's index: if record 1 of three is null, result
    // 1 is the manager's record 2. The int64_t cast selects the lookup by index, where an
    // HvFileName selects the one by file.
    for (int32_t i = 0; data && i < data->GetMissionCount(); ++i)
        if (const MissionFile* m = data->GetMission(int64_t(i))) {
            SPMission record;
            SPDescribe(*m, record);
            out.push_back(std::move(record));
        }
    return out;
}

// On false the caller's record is left as it was, so its content means something only after a true
// result.
bool SPServices::FindMission(const std::string& file, SPMission& out) const
{
    const OrlDataMgr* data = OrlDataMgr::Existing();
    const MissionFile* m = data ? data->GetMission(HvFileName(file.c_str())) : nullptr;
    if (!m) return false;
    SPDescribe(*m, out);
    return true;
}

bool SPServices::IsMissionUnlocked(const std::string& file) const
{
    const OrlDataMgr* data = OrlDataMgr::Existing();
    return data && data->IsMissionUnlocked(HvFileName(file.c_str()));
}

std::vector<SPGameType> SPServices::GetGameTypes() const
{
    std::vector<SPGameType> out;
    const OrlDataMgr* data = OrlDataMgr::Existing();
    for (int32_t i = 0; data && i < data->GetGameTypeCount(); ++i)
        if (GameTypeFile* g = data->GetGameType(int64_t(i))) {
            SPGameType t;
            t.file = g->name.GetFileName().CStr();
            t.name = SPLocalised(g->nameText, g->nameId);
            t.lobbyCfg = g->lobbyCfg;
            // The script block may be null, so it is tested first. A block with an empty compiled
            // script counts as having no script.
            t.hasScript = g->scriptBlock && g->scriptBlock->scriptCompiled.Length() > 0;
            t.points = g->points;
            t.bases = g->bases;
            t.centralArea = g->centralArea;
            t.recon = g->recon;
            out.push_back(std::move(t));
        }
    return out;
}

// Works in three steps: choose the file name, take the listed record of that name, then fill in
// the briefing and outfits from the mission file when the listed record is only partly loaded.
// Returns false only without a data manager, and then leaves the record alone.
bool SPServices::GetCurrentMission(SPMission& out) const
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    if (!data) return false;
    // The mission a page asked to lock: its assignment (383) reaches the data
    // manager only after the briefing opens. Else the record chosen before,
    // whose shell facts are those of the listed record of its file.
    const MissionFile* current = data->GetCurrentMission();
    const std::string& requested = SPCommon::RequestedMission();
    const HvFileName file(requested.empty() ? current->name.CStr() : requested.c_str());
    const MissionFile* listed = data->GetMission(file);
    // When the list does not know the file, the manager's current record is described instead,
    // even if the name came from a page's request.
    const MissionFile& m = listed ? *listed : *current;
    SPDescribe(m, out);
    // The list holds the missions' shells only; the briefing text and the
    // outfits are in the engine part, read here from the file.
    if (m.loadLevel < 3 && &m != current) {
        // The engine part is read into a local record, so the data manager's listed one keeps its
        // load level and content. If there is no finder or the read fails, the briefing and
        // outfits already described from the listed record stay, and the call still returns true.
        MissionFile engine;
        HvFileData* finder = HvFileData::Get();
        HvFileName path = m.name;
        if (finder && engine.LoadEngine(finder->OpenResolved(path))) {
            out.briefing = SPLocalised(engine.briefingText, engine.briefingId);
            // The outfits are replaced, not added to, since the description above may already have
            // listed some.
            out.outfits.clear();
            for (const HvFileName& o : engine.availableOutfits) out.outfits.push_back(o.CStr());
        }
    }
    return true;
}

std::string SPServices::GameFolder() const
{
    const HvGameDirectories* f = SPFolders();
    return f ? f->root.CStr() : "";
}
std::string SPServices::DefaultSaveFolder() const
{
    const HvGameDirectories* f = SPFolders();
    return f ? f->saveFolder.CStr() : "";
}
std::string SPServices::CurrentSaveFolder() const
{
    const HvGameDirectories* f = SPFolders();
    return f ? f->currentSaveFolder.CStr() : "";
}
std::string SPServices::DefaultReplayFolder() const
{
    const HvGameDirectories* f = SPFolders();
    return f ? f->replayFolder.CStr() : "";
}
std::string SPServices::CurrentReplayFolder() const
{
    const HvGameDirectories* f = SPFolders();
    return f ? f->currentReplayFolder.CStr() : "";
}
void SPServices::SetCurrentSaveFolder(const std::string& folder)
{
    if (HvGameDirectories* f = SPFolders()) f->currentSaveFolder = HvString(folder.c_str());
}
void SPServices::SetCurrentReplayFolder(const std::string& folder)
{
    if (HvGameDirectories* f = SPFolders()) f->currentReplayFolder = HvString(folder.c_str());
}

bool SPServices::CreateFolder(const std::string& folder)
{
    // Made on the host path the mapper gives the folder, as the writes use it.
    std::error_code ec;
    // The overload with an error code does not throw. Its return value is no use as the result,
    // because it is false for a folder that already exists; the error code stays clear in that
    // case, so an existing folder counts as success.
    std::filesystem::create_directories(core::HostPathForWrite(folder), ec);
    return !ec;
}

// Searches just the one folder it is given. A page that lists the default and the current folder
// calls it for both and merges the results itself. An empty folder name gives an empty list
// without starting a search.
std::vector<std::string> SPServices::ListFiles(const std::string& folder, const char* pattern) const
{
    std::vector<std::string> out;
    if (folder.empty()) return out;
    HvFileName search;
    // The search object is itself the current match, so its path has to be copied out before
    // FindNext moves it on.
    for (bool found = search.FindFirst(HvString(pattern), HvString(folder.c_str())); found; found = search.FindNext())
        out.push_back(search.CStr());
    // The search is closed after the loop also when FindFirst found nothing.
    search.FindClose();
    return out;
}

bool SPServices::FileExists(const std::string& path) const { return HvFileName(path.c_str()).Exists(); }

bool SPServices::DeleteFile(const std::string& path)
{
    // The finder's open streams of the file are closed before it goes.
    if (HvFileData* finder = HvFileData::Get()) finder->CloseStreams(HvString(HvFileName(path.c_str()).GetFileName()));
    // The result is that of the removal alone; a missing finder does not stop it.
    return core::RemoveFile(path);
}

// With a state manager the header is read through it, and a failure there is final: the direct
// read below is the way without a manager, not a second try. The campaign string is written only
// once the header has been read.
bool SPServices::ReadSaveCampaign(const std::string& path, std::string& campaign) const
{
    const OrlStateMgr* state = OrlStateMgr::Existing();
    OrlSaveGameHeader header;
    if (state) {
        if (!state->LoadSaveGameHeader(HvFileName(path.c_str()), header)) return false;
    } else {
        std::ifstream in(SPHost(path), std::ios::binary);
        if (!in || !header.Read(in)) return false;
    }
    campaign = header.campaignFile.CStr();
    return true;
}

// Resolve changes the name in place, so the text is taken from it afterwards, and only if the file
// was found. An empty result therefore means not found.
std::string SPServices::Resolve(const std::string& name) const
{
    HvFileName file(name.c_str());
    file.Resolve();
    return file.IsFound() ? std::string(file.CStr()) : std::string();
}

std::string SPServices::ModFolderOf(const std::string& path) const
{
    HvString folder;
    return HvModsSystem::GetModPathFromFilename(HvString(path.c_str()), folder) ? std::string(folder.CStr())
                                                                                 : std::string();
}

int32_t SPServices::GetModCount() const
{
    const HvModsSystem* mods = GetModsSystem();
    return mods ? mods->GetModCount() : 0;
}

std::string SPServices::GetModPath(int32_t mod) const
{
    const HvModsSystem* mods = GetModsSystem();
    return mods ? mods->GetModPath(mod, true).CStr() : "";
}

std::vector<std::string> SPServices::FindCampaignFiles() const
{
    std::vector<std::string> out;
    const HvGameDirectories* f = SPFolders();
    if (!f) return out;
    HvFileName search;
    // Looks for the fixed name in the mission folder of the game directories; without a state
    // manager that folder is unknown and the list stays empty.
    for (bool found = search.FindFirst(HvString("campaign.xml"), f->missionFolder); found; found = search.FindNext())
        out.push_back(search.CStr());
    search.FindClose();
    return out;
}

// The result is -1 without a mods system, so a caller must test for a negative index before using
// it.
int32_t SPServices::FindMod(const std::string& key) const
{
    const HvModsSystem* mods = GetModsSystem();
    return mods ? mods->FindMod(HvString(key.c_str())) : -1;
}

HvWString SPServices::GetModTitle(int32_t mod) const
{
    const HvModsSystem* mods = GetModsSystem();
    HvModContainer* m = mods ? mods->GetMod(mod) : nullptr;
    if (!m) return HvWString("");
    // The title of its container information; the folder's name without one.
    return HvWString((m->GetName().Length() > 0 ? m->GetName() : m->GetDisplayName()).CStr());
}

std::vector<std::string> SPServices::GetTeamMemberFiles() const
{
    std::vector<std::string> out;
    const HvModsSystem* mods = GetModsSystem();
    if (!mods) return out;
    HvArray<HvFileName> list{1};
    mods->CollectFiles(list, HvString("actor\\team members"), HvString("atr"));
    for (const HvFileName& f : list) out.push_back(f.CStr());
    return out;
}

void SPServices::SetCampaignMode(bool on) { OrlScreenServices::Get().SetCampaignMode(on); }
bool SPServices::IsCampaignMode() const { return OrlScreenServices::Get().IsCampaignMode(); }

CampaignFile* SPServices::GetCampaign()
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    return data ? data->GetCampaign() : nullptr;
}

void SPServices::LoadNewCampaign(const std::string& file)
{
    if (OrlDataMgr* data = OrlDataMgr::Existing()) data->LoadNewCampaign(HvFileName(file.c_str()));
}

// Comes from a different counter of the data manager than GetCampaignStateListCount, so neither
// should stand in for the other.
int32_t SPServices::GetSavedCampaignCount() const
{
    const OrlDataMgr* data = OrlDataMgr::Existing();
    return data ? data->GetCampaignStatesLoaded() : 0;
}

int32_t SPServices::GetCampaignStateListCount() const
{
    const OrlDataMgr* data = OrlDataMgr::Existing();
    return data ? data->GetCampaignStateCount() : 0;
}

CampaignStateFile* SPServices::GetCampaignStateByIndex(int32_t i)
{
    const OrlDataMgr* data = OrlDataMgr::Existing();
    return data ? data->GetCampaignState(int64_t(i)) : nullptr;
}

void SPServices::AddCampaignState()
{
    if (OrlDataMgr* data = OrlDataMgr::Existing()) data->NewCampaignState();
}

CampaignStateFile* SPServices::GetCampaignState()
{
    const OrlDataMgr* data = OrlDataMgr::Existing();
    return data ? data->GetCurrentCampaignState() : nullptr;
}

void SPServices::SetCampaignState(CampaignStateFile* state)
{
    if (OrlDataMgr* data = OrlDataMgr::Existing()) data->SetCurrentCampaignState(state);
}

void SPServices::ResetCampaignState()
{
    if (OrlDataMgr* data = OrlDataMgr::Existing()) data->ResetCurrentCampaignState();
}

void SPServices::ReloadCampaignStates()
{
    if (OrlDataMgr* data = OrlDataMgr::Existing()) data->ReloadCampaignStates();
}

// False covers both a missing data manager and a failed save; the caller cannot tell them apart.
bool SPServices::WriteCampaignState(const std::string& path)
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    return data && data->SaveCurrentCampaignState(HvFileName(path.c_str()));
}

void SPServices::SetDifficulty(int32_t difficulty)
{
    if (OrlRulesMgr* rules = OrlRulesMgr::Existing()) rules->SetDifficulty(difficulty);
}

// Reads the screen services, while SetDifficulty writes to the rules manager. This class does not
// carry the value from one to the other.
int32_t SPServices::GetDifficulty() const { return OrlScreenServices::Get().GetDifficulty(); }

bool SPServices::GetUseDefaultPlan() const
{
    const OrlOptions* options = OrlScreenServices::Get().GetOptions();
    // Without options the default plan is taken as wanted.
    return options ? options->useDefaultPlan != 0 : true;
}

int32_t SPServices::GetObjectiveCount() const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules ? rules->GetObjectiveCount() : 0;
}

HvWString SPServices::GetObjectiveName(int32_t i) const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules ? rules->GetObjectiveTitle(i) : HvWString("");
}

HvWString SPServices::GetObjectiveText(int32_t i) const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules ? rules->GetObjectiveText(i) : HvWString("");
}

int32_t SPServices::GetLocalPlayerIndex() const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules ? rules->GetLocalPlayer() : 0;
}

void SPServices::ResetSaveLoadCount()
{
    if (OrlStateMgr* state = OrlStateMgr::Existing()) state->ResetLoadCount();
}

// Passes on the name alone. The folder is set separately with SetCurrentReplayFolder, so a replay
// needs both calls.
void SPServices::SetReplayFile(const std::string& name)
{
    if (HvGameStateMgr* state = HvGameStateMgr::Existing()) state->SetJournalInputName(HvFileName(name.c_str()));
}

float SPServices::ReadJournalVersion(const std::string& path)
{
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    // Without a state manager the answer is 0.0, which differs from kJournalVersion (1.06), so a
    // page comparing the two treats the replay as one of another version.
    return state ? state->PeekJournalVersion(HvFileName(path.c_str())) : 0.0f;
}

HvWString SPServices::GetText(uint32_t id) const
{
    const HvStrMgr* strings = HvStrMgr::Get();
    return strings ? strings->GetText(id) : HvWString("");
}

HvWString SPServices::GetTextByKey(const std::string& key) const { return SPToken(HvString(key.c_str())); }

std::vector<std::string> SPServices::GetUnlockedOutfits() const
{
    std::vector<std::string> out;
    const OrlDataMgr* data = OrlDataMgr::Existing();
    // The names are lower-cased here, whereas FindOutfit and SPMission give theirs in the stored
    // case. A comparison between them has to fold the case of the other side.
    for (int32_t i = 0; data && i < data->GetUnlockedOutfitCount(); ++i)
        if (const OutfitFile* o = data->GetUnlockedOutfit(i)) out.push_back(SPLower(o->name.GetFileName().CStr()));
    return out;
}

bool SPServices::FindOutfit(const std::string& file, SPOutfit& out) const
{
    const OrlDataMgr* data = OrlDataMgr::Existing();
    // The lookup uses the file name without its folder, so a full path and a bare name find the
    // same record.
    const OutfitFile* o = data ? data->GetOutfit(HvFileName(file.c_str()).GetFileName()) : nullptr;
    if (!o) return false;
    out.file = o->name.GetFileName().CStr();
    out.name = SPToken(o->nameToken);
    out.description = SPToken(o->descriptionToken);
    out.kits.clear();
    for (const HvString& k : o->kitFileNames) out.kits.push_back(k.CStr());
    return true;
}

// Opens the kit through the finder, loads it into a local inventory, then turns each slot into an
// item by looking up its record. The list is emptied before the first check, so a false result
// leaves it empty and not with the items of an earlier kit.
bool SPServices::ReadKit(const std::string& file, std::vector<SPKitItem>& items) const
{
    items.clear();
    const OrlDataMgr* data = OrlDataMgr::Existing();
    HvFileData* finder = HvFileData::Get();
    if (!data || !finder) return false;
    Inventory kit;
    const int32_t index = finder->Open(HvString(file.c_str()));
    const bool ok = index >= 0 && kit.Load(index);
    // Closed whether the load worked or not, as long as the open gave an index; returning on
    // failure before this line would leave the stream open.
    if (index >= 0) finder->CloseStreams(index);
    if (!ok) return false;
    // The counter is an int8_t, so a kit must have no more than 127 slots.
    for (int8_t slot = 0; slot < int8_t(kit.GetSlotCount()); ++slot) {
        const uint16_t id = kit.GetItemId(slot);
        SPKitItem item;
        if (kit.IsFirearmAt(slot)) {
            const GunFile* gun = data->GetGun(int64_t(id));
            // A slot whose record is missing is left out and the kit still reads as a success.
            // Positions in the list are therefore not slot numbers: with slot 0 unknown, item 0
            // comes from slot 1.
            if (!gun) continue;
            item.kind = 0;
            item.recordFile = gun->name.GetFileName().CStr();
            item.name = SPToken(gun->nameToken);
            item.description = SPToken(gun->descriptionToken);
            item.model = gun->modelFileName.CStr();
            // For a gun the count is in magazines, not rounds: a count of 6 with a magazineSize of
            // 30 stands for 180 rounds. The other kinds count the items themselves and leave
            // magazineSize at 0.
            item.count = kit.GetMagazineCountAt(slot);
            item.magazineSize = gun->magazineCapacity;
        } else if (kit.IsHandHeldItemAt(slot)) {
            const HandHeldItemFile* h = data->GetHandHeldItem(int64_t(id));
            if (!h) continue;
            item.kind = 1;
            item.recordFile = h->name.GetFileName().CStr();
            item.name = SPToken(h->nameToken);
            item.description = SPToken(h->descriptionToken);
            item.model = h->modelFileName.CStr();
            item.count = kit.GetHandHeldItemCount(slot);
        } else if (kit.IsThrownItemAt(slot)) {
            const ProjectileFile* p = data->GetProjectile(int64_t(id));
            if (!p) continue;
            item.kind = 2;
            item.recordFile = p->name.GetFileName().CStr();
            item.name = SPToken(p->nameToken);
            item.description = SPToken(p->descriptionToken);
            item.model = p->modelFileName.CStr();
            item.count = kit.GetThrownItemCount(slot);
        } else {
            continue;
        }
        items.push_back(std::move(item));
    }
    return true;
}

int32_t SPServices::FindActorIndex(const std::string& file)
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    if (!data) return -1;
    const uint16_t i = data->FindActorIndex(HvFileName(file.c_str()).GetFileName());
    // The manager's "none" is 0xFFFF in 16 bits. Cast as it is, it would become 65535 and pass the
    // test for a non-negative index in GetActorRecord, so it is turned into -1 here.
    return i == 0xFFFF ? -1 : int32_t(i);
}

// Refuses negative indexes, so the -1 of FindActorIndex can be passed straight in and gives null.
const ActorFile* SPServices::GetActorRecord(int32_t index) const
{
    const OrlDataMgr* data = OrlDataMgr::Existing();
    return data && index >= 0 ? data->GetActor(int64_t(index)) : nullptr;
}

bool SPServices::GetActorByIndex(int32_t index, SPActor& out) const
{
    // Goes through the two virtual calls, so a derived class that replaces GetActorRecord or
    // DescribeActor changes this answer too.
    const ActorFile* a = GetActorRecord(index);
    if (!a) return false;
    out = DescribeActor(a);
    return true;
}

SPActor SPServices::DescribeActor(const ActorFile* actor) const
{
    SPActor out;
    // A null actor gives a record with empty fields rather than an error.
    if (!actor) return out;
    // The record's name is the soldier's own, not a string-table key.
    out.name = HvWString(actor->actorName.CStr());
    out.characterFile = actor->name.GetFileName().CStr();
    return out;
}

// Rebuilds the data manager's own organisation record from the squad and then saves it, so the
// record in memory changes as well as the file. The reset comes before the write: when the write
// fails, the former organisation is already gone from memory.
bool SPServices::WriteTeamFile(const std::vector<TeamMember>& members, bool campaign)
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    HvFileData* finder = HvFileData::Get();
    if (!data || !finder) return false;
    TOEFile* toe = data->GetTOE();
    toe->Reset();
    SetupFile& file = toe->GetOrganisation();
    // One counter numbers all entries, so an id is unique across the kinds. The company gets 1,
    // the platoon 2, the team 3 and the soldiers 4 onwards; a squad of two has the actors 4 and 5.
    int32_t nextId = 1;
    SetupFileCompanyEntry company;
    company.vaskId = nextId++;
    company.name = HvString("_Company");
    // The player's side: the mission's rules count the allied companies.
    company.allied = 1;
    SetupFilePlatoonEntry platoon;
    platoon.vaskId = nextId++;
    platoon.name = HvString("_Platoon");
    SetupFileTeamEntry team;
    team.vaskId = nextId++;
    team.name = HvString("_Alpha");
    for (const TeamMember& m : members) {
        SetupFileActorEntry actor;
        actor.vaskId = nextId++;
        // The actor names get the same leading underscore as the company, platoon and team names.
        // The wide name is added one char per character, so "Ray" becomes "_Ray".
        std::string name = "_";
        for (uint32_t i = 0; i < m.name.Length(); ++i) name += char(m.name[i]);
        actor.name = HvString(name.c_str());
        actor.file = HvFileName(m.characterFile.c_str());
        actor.kit = HvFileName(m.kit.c_str());
        actor.campaignLoad = campaign;
        actor.owner = m.owner;
        // The team refers to its soldiers by id, in the order of the members; the entries
        // themselves go into the file's flat actor list.
        team.actorIds.Append(actor.vaskId);
        file.actors.Append(actor);
    }
    // The links are filled in before the entries are appended, so the file receives complete ones:
    // company 1 lists platoon 2, and platoon 2 lists team 3.
    company.platoonIds.Append(platoon.vaskId);
    platoon.teamIds.Append(team.vaskId);
    file.teams.Append(team);
    file.companies.Append(company);
    file.platoons.Append(platoon);
    // The temporary folder has to be there before the save below.
    CreateDirectoryPath(HvString((OrlScreenServices::Get().TempFolder() + "/").c_str()));
    // The record of "avatar.toe" names the written file, so the mission load
    // reads this one.
    const int32_t out = finder->Open(HvString("avatar.toe"));
    HvFileDataEntry* entry = finder->GetEntry(out);
    if (!entry) return false;
    // In the game's own form: the write maps it to the per-user place as every
    // other save does (a host path there is read as a game path and missed).
    entry->path.SetPath(HvString("data\\temp\\avatar.toe"));
    // Set along with the new path, so that the finder's entry counts as found even if no such file
    // was there when it was opened.
    entry->found = 1;
    const bool ok = toe->SaveToFile(out);
    // The index is closed after a failed save too, and the save's result is kept until then.
    finder->CloseIndex(out);
    return ok;
}

void SPServices::PlaySound(const char* wave, float volume)
{
    // Without a sound manager the call does nothing, so pages need not check for one.
    if (IOrlSoundMgr* sound = IOrlSoundMgr::Existing()) sound->PlaySound2D(wave, volume);
}

void SPServices::StopMusic()
{
    if (IOrlSoundMgr* sound = IOrlSoundMgr::Existing()) sound->StopMusic(false);
}
