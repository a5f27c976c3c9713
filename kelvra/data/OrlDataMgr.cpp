/*
 * Reads the game's data files into tables of heap records and hands those records out by index or
 * by file name. Initialize runs the loaders in a fixed order; a record file that cannot be read or
 * filed raises HvFileException, which ends that run. The reload methods clear a table and run its
 * loader again, but refuse while a mission holds the records, because look-ups return raw pointers
 * that the tables own. OnStateChanged takes and releases that hold as the game state changes.
 * Plain file lists, sound volumes, unlocks, best times and campaign saves sit beside the tables
 * and treat a bad file more leniently.
 */
#include "data/OrlDataMgr.h"

#include "data/IOrlUIMgr.h"

#include "core/PathMapper.h"

#include <type_traits>
#include <utility>

#include "data/ActorFile.h"
#include "data/GameTypeFile.h"
#include "data/GunFile.h"
#include "data/HandHeldItemFile.h"
#include "foundation/HvFileException.h"
#include "data/InventoryItem.h"
#include "data/KitRestriction.h"
#include "data/OutfitFile.h"
#include "data/ProjectileFile.h"
#include "data/ShooterData.h"
#include "data/VehicleFile.h"
#include "foundation/HvFileData.h"
#include "foundation/HvLog.h"
#include "foundation/HvMemoryLog.h"
#include "foundation/HvModsSystem.h"
#include <vector>
#include "framework/HvClassUtils.h"
#include "framework/HvConstants.h"
#include "framework/HvGameDirectories.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameStateMgr.h"

namespace {

// Program-wide empty values: the null key of every table and the sound-volume
// default record.
const HvString& NullKey()
{
    // A function-local static is built on first use, so a table constructed during static
    // initialisation still receives a live key.
    static const HvString key;
    return key;
}

// Indexed by platoon number minus one. The paths leave out the game root because they go to the
// mods system's CollectFiles, not to a folder search.
const char* const kPlatoonFolders[4] = {
    "actor\\MP Actor Files\\Platoon 1", "actor\\MP Actor Files\\Platoon 2",
    "actor\\MP Actor Files\\Platoon 3", "actor\\MP Actor Files\\Platoon 4"};

// Folders below the game root that the loaders search.
constexpr const char* kEquipmentFolder = "\\data\\equip";
constexpr const char* kKitsFolder = "\\data\\kits";
constexpr const char* kShellFolder = "\\data\\shell";
constexpr const char* kOutfitsFolder = "\\data\\outfits";
constexpr const char* kSoundFolder = "\\Data\\Sound";

void MemoryLine(const char* label)
{
    HvMemoryLog::WriteLine((HvString("OrlDataMgr::Initialize: ") + label).CStr());
}

// The name a search reports for its current file, as it is on disk.
HvString FoundName(const HvFileName& search)
{
    // The directory entry's spelling wins; the search's own name is the fallback when there is no
    // entry, nothing was found or the entry's name is empty. LoadFamily files its records under
    // the result.
    HvFileDataEntry* e = search.GetEntry();
    if (e && e->found && e->findData.cFileName[0]) return HvString(e->findData.cFileName);
    return search.GetFileName();
}

// Opens by bare name, so the finder decides which copy is read. Without a finder the read counts
// as failed.
template <class R>
bool ReadRecord(R& record, const HvString& name)
{
    HvFileData* finder = HvFileData::Get();
    return finder && record.LoadFromFile(finder->Open(name));
}

// Never returns, so a caller must delete its unfiled record and close its search before calling.
[[noreturn]] void Refuse(const char* error, const HvString& path)
{
    HvLog::Line(error, path);
    throw HvFileException();
}

// A record read whole that its table could not take: the line says why.
template <class Table>
[[noreturn]] void RefuseFull(const char* error, const HvString& path, const Table& t)
{
    // FileRecord leaves the count as it was when it refuses a record, so a count at the limit
    // means the limit was the cause; a lower count leaves only a failed append.
    if (t.Count() >= Table::kLimit)
        HvLog::Line(error, path, ": the table is full (it holds at most ", Table::kLimit, " records)");
    else
        HvLog::Line(error, path, ": out of memory");
    throw HvFileException();
}

} // namespace

// missingIndex is used twice: as the hash table's answer for an unknown name and as the mark that
// callers compare with. The two must stay equal, or an unknown name would pass for a filed one.
template <class R, class Index>
DataRecordTable<R, Index>::DataRecordTable(uint32_t buckets, int32_t size, Index missingIndex)
    // The tables hold whatever the data folder and the mods bring: they grow.
    : table(buckets, NullKey(), missingIndex, HvHashtable<Index>::Growth::WithContents), records(size),
      missing(missingIndex)
{
}

template <class R, class Index>
DataRecordTable<R, Index>::~DataRecordTable()
{
    Clear();
}

// The 64-bit parameter holds a uint16_t or an int32_t index unchanged, so a negative or too large
// value fails the range test instead of wrapping into it. With three records, 0 to 2 give a
// record, while -1 and 3 give null.
template <class R, class Index>
R* DataRecordTable<R, Index>::At(int64_t index) const
{
    return index >= 0 && index < records.Count() ? records[static_cast<int32_t>(index)] : nullptr;
}

template <class R, class Index>
Index DataRecordTable<R, Index>::Find(const HvString& name) const
{
    return table.Get(name);
}

// The table owns its records, so every pointer obtained through At is dead after this, and indices
// handed out earlier no longer mean anything.
template <class R, class Index>
void DataRecordTable<R, Index>::Clear()
{
    table.Clear();
    for (R* r : records) delete r;
    records.SetSize(0);
}

namespace {

// Both forms of File: name is copied or moved into the table's new node.
template <class R, class Index, class Name>
Index FileRecord(DataRecordTable<R, Index>& t, Name&& name, R* record)
{
    // Ownership of record passes in here on every path: it is either stored or deleted, so the
    // caller must not touch it after a refusal.
    const Index at = t.table.Get(name);
    if (at != t.missing && t.At(at)) {
        // A name already filed keeps its index and only the record behind it changes. Stored
        // indices, such as the platoon lists, stay valid, while pointers to the old record do not.
        delete t.records[at];
        t.records[at] = record;
        return at;
    }
    // A new name takes the next free index: with three records filed, the fourth gets index 3. At
    // the limit nothing is appended and -1 leads to the refusal below.
    const int32_t index = t.records.Count() < t.kLimit ? t.records.Append(record) : -1;
    const bool fits = index >= 0 && index < t.kLimit;
    if (!fits) {
        // Takes the appended slot back before the record is deleted, so the array never keeps a
        // dangling pointer.
        if (index >= 0) t.records.SetSize(index);
        delete record;
        return t.missing;
    }
    // The name goes in only after its record has a slot, so a refused record leaves no name
    // behind. This is also the last use of name, which may be moved from here.
    t.table.Add(std::forward<Name>(name), static_cast<Index>(index));
    return static_cast<Index>(index);
}

} // namespace

template <class R, class Index>
Index DataRecordTable<R, Index>::File(const HvString& name, R* record)
{
    return FileRecord(*this, name, record);
}

// Inside the function name is an lvalue again, so std::move is needed for FileRecord to move the
// string into the node rather than copy it.
template <class R, class Index>
Index DataRecordTable<R, Index>::File(HvString&& name, R* record)
{
    return FileRecord(*this, std::move(name), record);
}

// The tables the manager keeps, instantiated here for the inline look-ups of
// the header.
template struct DataRecordTable<HandHeldItemFile, uint16_t>;
template struct DataRecordTable<ProjectileFile, uint16_t>;
template struct DataRecordTable<GunFile, uint16_t>;
template struct DataRecordTable<ActorFile, uint16_t>;
template struct DataRecordTable<VehicleFile, uint16_t>;
template struct DataRecordTable<GameTypeFile, uint16_t>;
template struct DataRecordTable<MissionFile, uint16_t>;
template struct DataRecordTable<CampaignStateFile, int32_t>;
template struct DataRecordTable<KitRestriction, int32_t>;
template struct DataRecordTable<OutfitFile, int32_t>;

// The first call creates the manager. The destructor clears s_instance, so a call after deletion
// builds a new one rather than returning a dead pointer.
OrlDataMgr* OrlDataMgr::GetInstance()
{
    if (!s_instance) s_instance = new OrlDataMgr();
    return s_instance;
}

// The default SoundVolEntry is what GetSoundVolume answers for a name that has no entry.
OrlDataMgr::OrlDataMgr() : soundVolumeTable_(1000, NullKey(), SoundVolEntry())
{
    for (HvArray<uint16_t>& p : platoonActors_) {
        p = HvArray<uint16_t>(10);
        // The twenty slots exist before any actor is loaded, so a list's Count() is not its number
        // of actors; platoonActorCount_ holds that.
        p.SetSize(20);
    }
    SetBlastPresets();
}

OrlDataMgr::~OrlDataMgr()
{
    // The handlers carry this object's pointer, so they go before anything is torn down.
    UnregisterHandlers();
    delete ownDirectories_;
    if (s_instance == this) s_instance = nullptr;
}

int32_t OrlDataMgr::RegisterHandlers() { return RegisterManagerHooks(); }

int32_t OrlDataMgr::PostInitialize()
{
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing())
        router->RegisterProcessor(
            kMsgConnectionsReset,
            new HvGameMessageHandler<OrlDataMgr>(this, &OrlDataMgr::HandleConnectionsReset), 0, true);
    RegisterSynchHandlers();
    return 0;
}

void OrlDataMgr::UnregisterHandlers()
{
    // PostInitialize keeps no pointer to the handler it registers, so the router is given this
    // object's address to tell which processor to remove.
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing())
        router->UnregisterProcessor(kMsgConnectionsReset, static_cast<const void*>(this));
    UnregisterSynchHandlers();
    UnregisterManagerHooks();
}

// Ties each type id to a function that creates an object of that class, so code that knows only
// the id can ask HvClassUtils for one.
int32_t OrlDataMgr::CreatePools()
{
    HvClassUtils* classes = HvClassUtils::GetInstance();
    classes->Register(GunFile::kTypeId, &GunFile::Create);
    classes->Register(HandHeldItemFile::kTypeId, &HandHeldItemFile::Create);
    classes->Register(ActorFile::kTypeId, &ActorFile::Create);
    classes->Register(ProjectileFile::kTypeId, &ProjectileFile::Create);
    classes->Register(VehicleFile::kTypeId, &VehicleFile::Create);
    classes->Register(CombatModelFile::kTypeId, &CombatModelFile::Create);
    classes->Register(MissionFile::kTypeId, &MissionFile::Create);
    classes->Register(GameTypeFile::kTypeId, &GameTypeFile::Create);
    // ShooterData gets a captureless lambda as its creator; the cast gives it the HvObject* return
    // type.
    classes->Register(ShooterData::kTypeId, [] { return static_cast<HvObject*>(new ShooterData()); });
    // The item classes live beside their catalogue records, which the simulation
    // code below us cannot see, so their creators are registered here.
    RegisterInventoryItemCreators(*classes);
    return 0;
}

// Prefers the game state's directories and otherwise builds one private set from the working
// folder, kept until the destructor. The reference is writable: LoadNewCampaign changes the save
// folders through it, and later callers see the change.
HvGameDirectories& OrlDataMgr::Directories()
{
    if (HvGameStateMgr* state = HvGameStateMgr::Existing())
        if (HvGameDirectories* d = state->GetDirectories()) return *d;
    if (!ownDirectories_) {
        ownDirectories_ = new HvGameDirectories();
        ownDirectories_->InitFromWorkingFolder();
    }
    return *ownDirectories_;
}

// Without a state manager or constants the answer is false, so loading then takes the game's path.
// The tool reads every actor file up front, while the game reads the platoon folders and fetches
// other actors when FindActorIndex is asked for them.
bool OrlDataMgr::IsTool() const
{
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    HvConstants* constants = state ? state->GetConstants() : nullptr;
    return constants && constants->title == "Vask";
}

int32_t OrlDataMgr::Initialize()
{
    // The load resolves thousands of names: one batch, so the path mapper
    // looks for changes made behind the program's back once, not at every
    // name it misses (the finder asks for each bare name as given first).
    core::ResolveBatch batch;
    // If the base class fails, no loader runs and its result is returned unchanged.
    int32_t result = HvManager::Initialize();
    if (result == 0) {
        // The first refused file ends the whole sequence. If a gun file fails, items and
        // projectiles stay loaded, vehicles and everything after them are not read, and the result
        // is -1.
        try {
            if (IsTool()) LoadActors();
            MemoryLine("Start");
            LoadHandHeldItems();
            MemoryLine("Handheld items done");
            LoadProjectiles();
            MemoryLine("Projectiles loaded");
            LoadGuns();
            MemoryLine("Guns loaded");
            LoadVehicles();
            MemoryLine("Vehicles loaded");
            LoadSoundVolumes();
            MemoryLine("Sound vol entries loaded");
            LoadCombatModel(kCombatModelName);
            MemoryLine("Combat model loaded");
            LoadCharacterFiles();
            MemoryLine("Characters list loaded");
            LoadJournalFiles();
            MemoryLine("Journals list loaded");
            LoadCampaignStates();
            MemoryLine("Campaign state files loaded");
            LoadBestTimes();
            MemoryLine("Best times loaded");
            LoadGameTypes();
            MemoryLine("Game types loaded");
            LoadMissions();
            MemoryLine("Mission lobbies loaded");
            LoadKitRestrictions();
            MemoryLine("Kit restrictions");
            LoadOutfits();
            MemoryLine("Outfits loaded");
            LoadUnlockedMissions();
            MemoryLine("Unlocked missions loaded");
            LoadUnlockedOutfits();
            MemoryLine("Unlocked outfits loaded");
            LoadMultiplayerActors();
            MemoryLine("Multiplayer Actors loaded");
            LoadLoadingTextFiles();
            MemoryLine("Loading text files loaded");
        } catch (const HvFileException&) {
            result = -1;
        }
        LogLoadedCounts();
    }
    // Runs after a failed load too; it visits only the platoon actors that were counted, so a
    // partly filled list does no harm. initialized_ likewise says that Initialize has run, while
    // the result says whether it worked.
    LocalisePlatoonActors();
    initialized_ = true;
    return result;
}

void OrlDataMgr::LogLoadedCounts() const
{
    HvLog::Line("OrlDataMgr: loaded ", items_.Count(), " hand held items, ", projectiles_.Count(), " projectiles, ",
                guns_.Count(), " guns, ", actors_.Count(), " actors, ", vehicles_.Count(), " vehicles, ",
                soundVolumeCount_, " sound volume entries, ", combatModel_.loaded ? 1 : 0, " combat model, ",
                gameTypes_.Count(), " game types, ", missions_.Count(), " missions, ", kitRestrictions_.Count(),
                " kit restrictions, ", outfits_.Count(), " outfits, ", loadingTextFiles_.Count(),
                " loading texts, ", campaignStatesLoaded_, " campaign states");
}

// One loader of the family: every file of the pattern in the folder of every
// source (data folder first, then the active mods), read from the copy that the
// finder resolves for its name, filed under its on-disk name. A re-read of a
// name already filed replaces the record only when the new read succeeds.
template <class R, class Index, class ReadFn>
void OrlDataMgr::LoadFamily(DataRecordTable<R, Index>& t, const HvString& folder, const char* pattern,
                            const char* error, ReadFn&& readRecord)
{
    HvFileName search;
    search.SetPath(folder + pattern);
    bool found = search.FindFirstHere();
    while (found) {
        HvString name = FoundName(search);
        R* record = new R();
        // The reader gets the bare name, not the path of the hit. If two sources hold the same
        // file name, the search meets it twice, both reads go through the finder, and the second
        // filing replaces the first record at the same index.
        const bool read = readRecord(*record, name);
        if (read) record->name.SetPath(name);
        if (!read) delete record;
        // File is called only after a good read, as the record has been deleted otherwise. From
        // here the record belongs to the table, which deletes it on refusal, so there is no delete
        // below.
        const bool filed = read && t.File(std::move(name), record) != t.missing;
        if (!filed) {
            // The path is copied before the search is closed, and the search is closed before the
            // throw, which would skip the FindClose at the end. The log uses the path because name
            // may have been moved away.
            const HvFileName path = search;
            search.FindClose();
            if (!read) Refuse(error, path);
            RefuseFull(error, path, t);
        }
        found = search.FindNext();
    }
    search.FindClose();
}

namespace {

// Gives LoadFamily its reader for record types that are read in full through LoadFromFile;
// LoadMissions passes its own lambda instead.
template <class R>
bool LoadWhole(R& r, const HvString& name)
{
    return ReadRecord(r, name);
}

} // namespace

void OrlDataMgr::LoadHandHeldItems()
{
    LoadFamily(items_, Directories().root + kEquipmentFolder, "\\*.itm",
               "OrlDataMgr: Could not load hand held item file ", LoadWhole<HandHeldItemFile>);
}

void OrlDataMgr::LoadProjectiles()
{
    LoadFamily(projectiles_, Directories().root + kEquipmentFolder, "\\*.prj",
               "OrlDataMgr: Could not load projectile file ", LoadWhole<ProjectileFile>);
}

void OrlDataMgr::LoadGuns()
{
    LoadFamily(guns_, Directories().root + kEquipmentFolder, "\\*.gun", "OrlDataMgr: Could not load gun file ",
               LoadWhole<GunFile>);
    // Reached only when no gun file was refused, because LoadFamily leaves by exception otherwise.
    gunsLoaded_ = 1;
}

void OrlDataMgr::LoadActors()
{
    LoadFamily(actors_, Directories().actorFolder, "\\*.atr", "OrlDataMgr: Could not load Actor file ",
               LoadWhole<ActorFile>);
}

void OrlDataMgr::LoadVehicles()
{
    LoadFamily(vehicles_, Directories().actorFolder, "\\*.vcl", "OrlDataMgr: Could not load vehicle file ",
               LoadWhole<VehicleFile>);
}

void OrlDataMgr::LoadGameTypes()
{
    LoadFamily(gameTypes_, Directories().missionFolder, "\\*.gtf", "OrlDataMgr: Could not load game type file ",
               LoadWhole<GameTypeFile>);
}

void OrlDataMgr::LoadMissions()
{
    // Missions are read through LoadHeader rather than LoadFromFile, so the records in this table
    // hold what the header read supplies. The mission being played is kept apart in
    // currentMission_.
    LoadFamily(missions_, Directories().missionFolder, "\\*.mis", "OrlDataMgr: Could not load mission lobby file ",
               [](MissionFile& m, const HvString& name) {
                   HvFileData* finder = HvFileData::Get();
                   return finder && m.LoadHeader(finder->Open(name));
               });
}

void OrlDataMgr::LoadKitRestrictions()
{
    LoadFamily(kitRestrictions_, Directories().root + kKitsFolder, "\\*.kil",
               "OrlDataMgr: Could not load KitRestriction file ", LoadWhole<KitRestriction>);
}

void OrlDataMgr::LoadOutfits()
{
    LoadFamily(outfits_, Directories().root + kOutfitsFolder, "\\*.off", "OrlDataMgr: Could not load outfits file ",
               LoadWhole<OutfitFile>);
}

// Files the platoon actors in the shared actors_ table and notes their indices per platoon.
// Without a mods system there is nothing to collect and the platoons stay empty.
void OrlDataMgr::LoadMultiplayerActors()
{
    HvModsSystem* mods = GetModsSystem();
    if (!mods) return;
    for (int32_t p = 1; p <= 4; ++p) {
        HvArray<HvFileName> files(10);
        mods->CollectFiles(files, HvString(kPlatoonFolders[p - 1]), HvString("atr"));
        for (const HvFileName& file : files) {
            const HvString name = file.GetFileName();
            ActorFile* record = new ActorFile();
            const bool read = ReadRecord(*record, name);
            if (read) record->name.SetPath(name);
            // Deleted before Refuse, which throws and would otherwise leak the record.
            if (!read) delete record;
            if (!read) Refuse("OrlDataMgr: Could not load Actor file ", name);
            // A file name found under two platoons is read twice but has one index, which then
            // stands in both lists. The lists hold indices, not pointers, so the replaced record
            // does not leave them dangling.
            const uint16_t index = actors_.File(name, record);
            if (index == kNoIndex) RefuseFull("OrlDataMgr: Could not load Actor file ", name, actors_);
            // The two arrays are offset by one: platoon 1 uses platoonActors_[1] but
            // platoonActorCount_[0].
            HvArray<uint16_t>& list = platoonActors_[p];
            int32_t& count = platoonActorCount_[p - 1];
            // The list grows only past its preset slots: the twenty-first actor finds count 20 and
            // size 20, so the size becomes 21 and the index goes into slot 20.
            if (count >= list.Count()) list.SetSize(count + 1);
            list[count++] = index;
        }
    }
}

// Collects paths only; no text file is opened here.
void OrlDataMgr::LoadLoadingTextFiles()
{
    HvFileName search;
    search.SetPath(Directories().root + kShellFolder + "\\loading*.txt");
    for (bool found = search.FindFirstHere(); found; found = search.FindNext()) {
        HvFileName path;
        path.SetPath(search);
        loadingTextFiles_.Append(path);
    }
    search.FindClose();
}

void OrlDataMgr::LoadSoundVolumes()
{
    // Count and table restart together, since the count is also the next sound number. ReloadAll
    // can therefore call this without clearing anything first.
    soundVolumeCount_ = 0;
    soundVolumeTable_.Clear();
    const HvString folder = Directories().root + kSoundFolder;
    HvFileData* finder = HvFileData::Get();
    for (int32_t set = 0; set < SoundVol::kSoundSetCount; ++set) {
        HvFileName search;
        search.SetPath(folder + "\\" + SoundVol::GetSoundSetFileName(set));
        for (bool found = search.FindFirstHere(); found && finder; found = search.FindNext()) {
            HvFileName path;
            path.SetPath(search);
            SoundVol file;
            // A file that does not load is skipped and the rest are still read; sound volumes
            // never refuse the start.
            if (!file.Load(finder->OpenResolved(path))) continue;
            for (SoundVolEntry& e : file.entries) {
                // A later file overrides the values of a name already known, but the entry keeps
                // the number and set it was first given. If set 0 brings "a" and "b" as 0 and 1,
                // and set 1 brings "a" again, "a" takes the new values with number 0 and set 0,
                // and the next new name gets 2.
                if (auto* node = soundVolumeTable_.FindNode(e.fileName)) {
                    SoundVolEntry& kept = node->value;
                    const uint32_t number = kept.soundNumber, category = kept.soundSet;
                    kept = e;
                    kept.soundNumber = number;
                    kept.soundSet = category;
                } else {
                    e.soundNumber = static_cast<uint32_t>(soundVolumeCount_++);
                    e.soundSet = static_cast<uint32_t>(set);
                    soundVolumeTable_.Add(e.fileName, e);
                }
            }
        }
        search.FindClose();
    }
}

// The reference points into the table or to its default entry, so it must not be kept across
// LoadSoundVolumes, which clears the table.
const SoundVolEntry& OrlDataMgr::GetSoundVolume(const HvString& name) const
{
    return soundVolumeTable_.Get(name);
}

void OrlDataMgr::LoadCombatModel(const HvString& name)
{
    // The combat model is one record, not a table, and a missing finder counts as a failed read.
    // The name is set only after the load succeeds.
    HvFileData* finder = HvFileData::Get();
    if (!finder || !combatModel_.LoadFromFile(finder->Open(name)))
        Refuse("OrlDataMgr: Could not load combat model file ", name);
    combatModel_.name.SetPath(name);
}

void OrlDataMgr::LoadCharacterFiles()
{
    HvFileName search;
    search.SetPath(Directories().actorFolder + "\\*.atr");
    for (bool found = search.FindFirstHere(); found; found = search.FindNext()) {
        HvFileName file;
        // Keeps the bare on-disk name, where the journal list keeps the path of the hit.
        file.SetPath(FoundName(search));
        characterFiles_.Append(file);
    }
    search.FindClose();
}

void OrlDataMgr::LoadJournalFiles()
{
    HvFileName search;
    search.SetPath(Directories().replayFolder + "\\*.rpf");
    for (bool found = search.FindFirstHere(); found; found = search.FindNext()) {
        HvFileName path;
        path.SetPath(search);
        journalFiles_.Append(path);
    }
    search.FindClose();
}

void OrlDataMgr::RefreshCharacterFiles()
{
    // The loader only appends, so without this every refresh would list the files again.
    characterFiles_.SetSize(0);
    LoadCharacterFiles();
}

void OrlDataMgr::RefreshJournalFiles()
{
    journalFiles_.SetSize(0);
    LoadJournalFiles();
}

namespace {

// An existing file is only read. A missing one is written from the freshly reset state, so the
// next start finds a file to read.
template <class F>
void LoadOrCreate(F& file, const char* name)
{
    HvFileData* finder = HvFileData::Get();
    if (!finder) return;
    if (HvFileName(name).Exists()) {
        file.LoadFromFile(finder->Open(name));
    } else {
        file.Reset();
        file.SaveToFile(finder->Open(name));
    }
}

} // namespace

void OrlDataMgr::LoadUnlockedMissions() { LoadOrCreate(unlockedMissions_, "unlocked_missions.xml"); }

void OrlDataMgr::LoadUnlockedOutfits() { LoadOrCreate(unlockedOutfits_, "unlocked_outfits.xml"); }

void OrlDataMgr::LoadBestTimes()
{
    // Unlike the unlock files, nothing is written here when no file exists; SaveBestTimes writes
    // it under the same name.
    if (HvFileData* finder = HvFileData::Get()) bestTimes_.LoadFromFile(finder->Open("best_times.xml"));
}

void OrlDataMgr::SaveBestTimes()
{
    if (HvFileData* finder = HvFileData::Get()) bestTimes_.SaveToFile(finder->Open("best_times.xml"));
}

// Answers from the table when it can, otherwise reads the file and files it. The call can
// therefore grow actors_. A failure is logged and returned as kNoIndex rather than thrown, because
// look-ups also happen outside the loaders that are ready to catch.
uint16_t OrlDataMgr::FindActorIndex(const HvString& name)
{
    const uint16_t filed = actors_.table.Get(name);
    if (filed != kNoIndex) return filed;
    HvFileName file;
    file.SetFileNameAndResolve(name);
    HvFileDataEntry* entry = file.GetEntry();
    if (!entry || !entry->found) return kNoIndex;
    const HvString fileName = file.GetFileName();
    ActorFile* record = new ActorFile();
    if (!ReadRecord(*record, fileName)) {
        delete record;
        HvLog::Line("OrlDataMgr: Could not load Actor file ", fileName);
        return kNoIndex;
    }
    record->name.SetPath(name);
    // Filed under the name as it was asked for, so the same request hits the table next time. When
    // the table is full, File deletes the record and returns its missing mark.
    return actors_.File(name, record);
}

void OrlDataMgr::LocalisePlatoonActors()
{
    for (int32_t p = 1; p <= 4; ++p)
        for (int32_t i = 0; i < platoonActorCount_[p - 1] && i < platoonActors_[p].Count(); ++i)
            if (ActorFile* a = actors_.At(platoonActors_[p][i])) a->LocalizeName();
}

// The platoon lists hold indices into actors_, so they must be emptied with it. Zero is itself a
// valid index; the zeroed counts are what mark the lists empty, and their sizes stay as they are.
void OrlDataMgr::ClearActors()
{
    actors_.Clear();
    for (HvArray<uint16_t>& p : platoonActors_)
        for (uint16_t& v : p) v = 0;
    for (int32_t& c : platoonActorCount_) c = 0;
}

// True means the caller must stop before touching a table: a mission may hold pointers that a
// Clear would leave dangling.
bool OrlDataMgr::RefuseInMission(const char* operation) const
{
    if (!IsInMissionUse()) return false;
    HvLog::Line("OrlDataMgr::", operation, ": refused while a mission holds the records");
    return true;
}

// The result tells whether the reload was allowed and tried, not whether every file was read. If
// the third of five files is refused, the two filed before it remain and the answer is still true.
template <class F>
bool OrlDataMgr::Reload(const char* operation, F&& f)
{
    if (RefuseInMission(operation)) return false;
    try {
        f();
    } catch (const HvFileException&) {
        // The loader has logged the file.
    }
    return true;
}

bool OrlDataMgr::ReloadGuns()
{
    return Reload("ReloadGuns", [this] {
        // Clearing first lets records whose files have gone disappear. Indices are handed out
        // anew, so one kept from before may name another record afterwards.
        guns_.Clear();
        LoadGuns();
    });
}

bool OrlDataMgr::ReloadHandHeldItems()
{
    return Reload("ReloadHandHeldItems", [this] {
        items_.Clear();
        LoadHandHeldItems();
    });
}

bool OrlDataMgr::ReloadProjectiles()
{
    return Reload("ReloadProjectiles", [this] {
        projectiles_.Clear();
        LoadProjectiles();
    });
}

bool OrlDataMgr::ReloadVehicles()
{
    return Reload("ReloadVehicles", [this] {
        vehicles_.Clear();
        LoadVehicles();
    });
}

bool OrlDataMgr::ReloadGameTypes()
{
    return Reload("ReloadGameTypes", [this] {
        // This is an index into the table being cleared; left alone, it could point at a different
        // game type after the reload.
        currentGameType_ = kNoIndex;
        gameTypes_.Clear();
        LoadGameTypes();
    });
}

bool OrlDataMgr::ReloadMissions()
{
    return Reload("ReloadMissions", [this] {
        missions_.Clear();
        LoadMissions();
    });
}

bool OrlDataMgr::ReloadKitRestrictions()
{
    return Reload("ReloadKitRestrictions", [this] {
        kitRestrictions_.Clear();
        LoadKitRestrictions();
    });
}

bool OrlDataMgr::ReloadMultiplayerActors()
{
    return Reload("ReloadMultiplayerActors", [this] {
        // Also drops the actors that FindActorIndex read on demand; they are read again when next
        // asked for by name. Localising comes last because it works on the freshly loaded records.
        ClearActors();
        LoadMultiplayerActors();
        LocalisePlatoonActors();
    });
}

bool OrlDataMgr::ReloadCombatModel()
{
    return Reload("ReloadCombatModel", [this] {
        combatModel_.Reset();
        LoadCombatModel(kCombatModelName);
    });
}

bool OrlDataMgr::ReloadAll()
{
    // Checked once up front, so that a refusal leaves every table alone instead of changing those
    // parts that make no check of their own, such as the sound volumes.
    if (RefuseInMission("ReloadAll")) return false;
    core::RefreshListings(); // a reload asked for reads the files as they are now
    if (IsTool()) {
        Reload("ReloadAll", [this] {
            ClearActors();
            LoadActors();
        });
    } else {
        // The mod settings are read before the platoon actors, since those are collected through
        // the mods system.
        if (HvModsSystem* mods = GetModsSystem()) mods->LoadSettings(nullptr);
        ReloadMultiplayerActors();
    }
    if (IOrlUIMgr* ui = IOrlUIMgr::Existing()) {
        ui->ReloadUIData();
        ui->ReloadKeyTexts();
    }
    // Each of these catches its own loader's exception, so a bad file costs only the rest of its
    // own table and the other reloads still run.
    ReloadGuns();
    ReloadHandHeldItems();
    ReloadProjectiles();
    ReloadVehicles();
    ReloadCombatModel();
    ReloadGameTypes();
    ReloadMissions();
    ReloadKitRestrictions();
    LoadSoundVolumes();
    Reload("ReloadAll", [this] { RefreshCharacterFiles(); });
    ReloadCampaignStates();
    currentMission_.Reset();
    LogLoadedCounts();
    return true;
}

void OrlDataMgr::BuildSoundEnvironment()
{
    // With no mission loaded the environment is dropped; otherwise an existing object is kept and
    // built again from the current setup.
    if (!currentMission_.loaded) {
        soundEnvironment_.reset();
        return;
    }
    if (!soundEnvironment_) soundEnvironment_ = std::make_unique<OrlSoundEnvironment>();
    soundEnvironment_->Build(currentMission_.GetSetup());
}

void OrlDataMgr::HandleConnectionsReset(HvGameMessage*)
{
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    // Acts only in second-level state 3, the joining state named in OnStateChanged. ReloadAll may
    // still refuse if a mission holds the records.
    if (state && HvGameStateMgr::Level2(state->GetCurrentState()) == 3) ReloadAll();
}

void OrlDataMgr::OnStateChanged(HvGameMessage* message)
{
    if (!message) return;
    // A mission's state (level 3 state 6) holds the records. Held by a flag,
    // not by the old state, so one begin meets one end however the states
    // arrive; released before and taken after the reloads below, so a change
    // that leaves a mission and a game at once still reloads.
    constexpr uint8_t kMissionState = 6;
    const bool inMission = HvGameStateMgr::Level3(message->GetParamU32(0)) == kMissionState;
    if (!inMission && missionStateHeld_) {
        missionStateHeld_ = 0;
        EndMissionUse();
    }
    // Parameter 0 carries the new state and parameter 1 the old one, each packing several levels
    // into one number.
    const uint8_t newLevel2 = HvGameStateMgr::Level2(message->GetParamU32(0));
    const uint8_t oldLevel2 = HvGameStateMgr::Level2(message->GetParamU32(1));
    // Only 1 to 2 and 3 to 1 reload the actors; 1 to 3 and 2 to 1 do not. The mission hold has
    // been released by now if this change leaves a mission, otherwise the reload would be refused.
    if ((oldLevel2 == 1 && newLevel2 == 2) || (oldLevel2 == 3 && newLevel2 == 1)) ReloadMultiplayerActors();
    // Hosting (2) plays with our own data; joining (3) waits for the server's.
    if (newLevel2 != oldLevel2 && newLevel2 == 3) synchDataReceived_ = 0;
    if (newLevel2 != oldLevel2 && newLevel2 == 2) synchDataReceived_ = 1;
    if (inMission && !missionStateHeld_) {
        missionStateHeld_ = 1;
        BeginMissionUse();
    }
}

// The look-ups by name feed Find's answer straight into At, which turns an index without a record
// into null. The pointer stays the table's: clearing the table, or filing the same name again,
// deletes the record.
HandHeldItemFile* OrlDataMgr::GetHandHeldItem(int64_t index) const { return items_.At(index); }
HandHeldItemFile* OrlDataMgr::GetHandHeldItem(const HvString& name) const { return items_.At(items_.Find(name)); }
ProjectileFile* OrlDataMgr::GetProjectile(int64_t index) const { return projectiles_.At(index); }
ProjectileFile* OrlDataMgr::GetProjectile(const HvString& name) const
{
    return projectiles_.At(projectiles_.Find(name));
}
GunFile* OrlDataMgr::GetGun(int64_t index) const { return guns_.At(index); }
GunFile* OrlDataMgr::GetGun(const HvString& name) const { return guns_.At(guns_.Find(name)); }
ActorFile* OrlDataMgr::GetActor(int64_t index) const { return actors_.At(index); }
// Not const, unlike the other look-ups, because an unknown actor may be read from disk and filed
// on the way.
ActorFile* OrlDataMgr::GetActor(const HvString& name) { return actors_.At(FindActorIndex(name)); }
VehicleFile* OrlDataMgr::GetVehicle(int64_t index) const { return vehicles_.At(index); }
VehicleFile* OrlDataMgr::GetVehicle(const HvString& name) const { return vehicles_.At(vehicles_.Find(name)); }
GameTypeFile* OrlDataMgr::GetCurrentGameType() const { return gameTypes_.At(currentGameType_); }
GameTypeFile* OrlDataMgr::GetGameType(int64_t index) const { return gameTypes_.At(index); }
GameTypeFile* OrlDataMgr::GetGameType(const HvString& name) const { return gameTypes_.At(gameTypes_.Find(name)); }
MissionFile* OrlDataMgr::GetMission(int64_t index) const { return missions_.At(index); }
MissionFile* OrlDataMgr::GetMission(const HvFileName& path) const
{
    // Only the file name counts; the folder part of path is ignored.
    return missions_.At(missions_.Find(path.GetFileName()));
}
KitRestriction* OrlDataMgr::GetKitRestriction(int64_t index) const { return kitRestrictions_.At(index); }
KitRestriction* OrlDataMgr::GetKitRestriction(const HvString& name) const
{
    return kitRestrictions_.At(kitRestrictions_.Find(name));
}
OutfitFile* OrlDataMgr::GetOutfit(int64_t index) const { return outfits_.At(index); }
OutfitFile* OrlDataMgr::GetOutfit(const HvString& name) const { return outfits_.At(outfits_.Find(name)); }

// i counts through the unlocked names, not through outfits_. A name without a loaded outfit gives
// null, just as an i out of range does.
OutfitFile* OrlDataMgr::GetUnlockedOutfit(int32_t i) const
{
    const HvArray<HvString>& names = unlockedOutfits_.GetNames();
    return i >= 0 && i < names.Count() ? GetOutfit(names[i]) : nullptr;
}

// The record is new and is not filed in kitRestrictions_, so the caller owns it and must delete
// it.
KitRestriction* OrlDataMgr::LoadKitRestriction(int32_t fileIndex) const
{
    KitRestriction* k = new KitRestriction();
    k->LoadFromFile(fileIndex);
    return k;
}

int32_t OrlDataMgr::GetPlatoonActorCount(int32_t platoon) const
{
    return platoon >= 1 && platoon <= 4 ? platoonActorCount_[platoon - 1] : 0;
}

const HvArray<uint16_t>* OrlDataMgr::GetPlatoonActors(int32_t platoon) const
{
    // The list may be longer than the platoon, so read only the first
    // GetPlatoonActorCount(platoon) entries. Platoons are numbered 1 to 4; other numbers give null
    // here and 0 there.
    return platoon >= 1 && platoon <= 4 ? &platoonActors_[platoon] : nullptr;
}

namespace {

const HvFileName* Entry(const HvArray<HvFileName>& list, int32_t i)
{
    return i >= 0 && i < list.Count() ? &list[i] : nullptr;
}

} // namespace

// Mission file names come from the records themselves, so the pointer dies with its record when
// missions are reloaded.
const HvFileName* OrlDataMgr::GetMissionFileName(int32_t index) const
{
    const MissionFile* m = missions_.At(index);
    return m ? &m->name : nullptr;
}
const HvFileName* OrlDataMgr::GetCharacterFileName(int32_t i) const { return Entry(characterFiles_, i); }
const HvFileName* OrlDataMgr::GetJournalFileName(int32_t i) const { return Entry(journalFiles_, i); }
const HvFileName* OrlDataMgr::GetSpareFileName(int32_t i) const { return Entry(spareFileList_, i); }
const HvFileName* OrlDataMgr::GetLoadingTextFile(int32_t i) const { return Entry(loadingTextFiles_, i); }

ActorFile* OrlDataMgr::CreateActor() const { return new ActorFile(); }

// Meant for actors from CreateActor. A record of actors_ must not be passed, because the table
// would delete it a second time.
void OrlDataMgr::DestroyActor(ActorFile* actor) const { delete actor; }

// ---- campaign states ----

void OrlDataMgr::LoadCampaignStates()
{
    campaignStatesLoaded_ = 0;
    HvFileData* finder = HvFileData::Get();
    if (!finder) return;
    // A campaign of a mod saves into that mod's "save\game" (LoadNewCampaign
    // moves the current save folder there): those folders are read after the
    // default one, so its campaigns are listed and found again after a reload.
    std::vector<HvString> folders{Directories().saveFolder};
    if (const HvModsSystem* mods = GetModsSystem())
        for (int32_t i = 1; i < mods->GetModCount(); ++i) {
            // A mod with an empty path is passed over, since it would otherwise add the save
            // folder directly under the game root.
            const HvString mod = mods->GetModPath(i, true);
            if (mod.Length() > 0) folders.push_back(Directories().root + mod + "\\save\\game");
        }
    for (const HvString& folder : folders) {
        HvFileName search;
        search.SetPath(folder + "\\*.csf");
        for (bool found = search.FindFirstHere(); found; found = search.FindNext()) {
            const HvString fileName = FoundName(search);
            HvFileName path;
            path.SetPath(search);
            auto* record = new CampaignStateFile();
            if (!record->LoadFromFile(finder->Open(path))) {
                // One damaged save must not keep the game from starting.
                HvLog::Line("OrlDataMgr: Could not load CampaignState file ", path);
                delete record;
                continue;
            }
            record->name = path;
            // Counts successful filings, not distinct saves: the same file name in two folders
            // adds two to the count but leaves one record, the one from the later folder. If the
            // table refuses a record, File deletes it and the loop goes on.
            if (campaignStates_.File(fileName, record) != campaignStates_.missing) ++campaignStatesLoaded_;
        }
        search.FindClose();
    }
}

void OrlDataMgr::ReloadCampaignStates()
{
    const bool hadCurrent = currentCampaignState_ != nullptr;
    // The base name is copied now because Clear deletes the record it comes from. The current
    // pointer is set to null before that for the same reason.
    const HvString base = hadCurrent ? currentCampaignState_->name.GetBaseName() : HvString();
    currentCampaignState_ = nullptr;
    campaignStates_.Clear();
    LoadCampaignStates();
    if (!hadCurrent) return;
    // Walks the records because the match is on the base name, while the table's keys are whole
    // file names. The first match becomes current again.
    for (int32_t i = 0; i < campaignStates_.Count(); ++i) {
        CampaignStateFile* s = campaignStates_.At(i);
        if (s && s->name.GetBaseName() == base) {
            currentCampaignState_ = s;
            return;
        }
    }
    HvLog::Line("OrlDataMgr::ReloadCampaignStates: no campaign state matches ", base, "; none is current");
}

bool OrlDataMgr::SaveCurrentCampaignState(const HvFileName& name)
{
    HvFileData* finder = HvFileData::Get();
    if (!currentCampaignState_ || !finder) return false;
    const bool ok = currentCampaignState_->SaveToFile(finder->OpenResolved(name));
    // The state takes the new name, and SaveCurrentCampaignStateBinary later builds its own target
    // from it.
    currentCampaignState_->name = name;
    return ok;
}

bool OrlDataMgr::SaveCurrentCampaignStateBinary()
{
    HvFileData* finder = HvFileData::Get();
    if (!currentCampaignState_ || !finder) return false;
    // Works on a copy, so the state's own name stays as it was. A state named "a\\one.xml" is
    // written as "one.csf" in the current save folder, with the extension that LoadCampaignStates
    // searches for.
    HvFileName name = currentCampaignState_->name;
    name.SetDirectory(Directories().currentSaveFolder);
    name.SetExtension("csf");
    return currentCampaignState_->SaveToFile(finder->OpenResolved(name));
}

CampaignStateFile* OrlDataMgr::NewCampaignState()
{
    auto* record = new CampaignStateFile();
    // Goes into the record array without a name, so the state is reached by index or pointer but
    // not through Find. The table owns it, and ReloadCampaignStates deletes it along with the
    // rest.
    if (campaignStates_.records.Append(record) < 0) {
        delete record;
        return nullptr;
    }
    return record;
}

void OrlDataMgr::ResetCurrentCampaignState()
{
    if (currentCampaignState_) currentCampaignState_->Reset(true);
}

// This and the replay folder below are references to the live directory strings, so they show the
// new folders once LoadNewCampaign has changed them.
const HvString& OrlDataMgr::GetCurrentSaveFolder() { return Directories().currentSaveFolder; }

const HvString& OrlDataMgr::GetCurrentReplayFolder() { return Directories().currentReplayFolder; }

void OrlDataMgr::LoadNewCampaign(const HvFileName& file)
{
    if (HvFileData* finder = HvFileData::Get()) campaign_.LoadFromFile(finder->OpenResolved(file));
    HvString modFolder;
    // A file whose mod folder cannot be worked out leaves the save and replay folders as they
    // were, although the campaign itself has already been read.
    if (!HvModsSystem::GetModPathFromFilename(file, modFolder)) {
        HvLog::Line("OrlDataMgr::LoadNewCampaign: Could not set save path");
        return;
    }
    // From now on the campaign's saves and journals go into its own mod.
    HvGameDirectories& dirs = Directories();
    // Set on the shared directories object, so the next save already uses the new folders. A mod
    // folder "mods\\one" gives "mods\\one\\save\\replay" and "mods\\one\\save\\game".
    dirs.currentReplayFolder = modFolder + "\\save\\replay";
    CreateDirectoryPath(dirs.currentReplayFolder + "\\");
    dirs.currentSaveFolder = modFolder + "\\save\\game";
    CreateDirectoryPath(dirs.currentSaveFolder + "\\");
}
