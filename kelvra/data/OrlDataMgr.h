// OrlDataMgr: the game's data manager (manager id 26, "Data Manager"). At
// start-up it reads every equipment, actor, vehicle, sound-volume, combat-model,
// game-type, mission, kit-restriction and outfit file of the data folder and the
// active mods into records it owns, files them in tables keyed by file name, and
// answers look-ups from the rest of the game.
//
// Rules:
// - Table keys are the file names with extension as they are on disk and compare
//   case-sensitively; files are found and opened through the data-file finder,
//   which matches names without regard to case and reads a name from the highest
//   active mod that has it, else from the data folder.
// - Look-ups never index with a missing id: by-index getters answer null outside
//   0 to count-1 (so 0xFFFF and -1 give null), by-name getters null for a name
//   not filed.
// - A file that cannot be read stops its loader with a log line naming it and an
//   HvFileException; the refused record is not kept, so the tables hold only
//   whole records. At start-up this ends Initialize with -1; the reload
//   operations swallow it after the line.
// - Records belong to the manager; callers must not keep them across a reload.
//   While a running mission holds them (BeginMissionUse .. EndMissionUse) every
//   operation that would free records is refused with a log line.
// - Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "data/BestTimes.h"
#include "data/CampaignFile.h"
#include "data/CampaignStateFile.h"
#include "data/CombatModelFile.h"
#include "data/EnvironmentFile.h"
#include "data/ExplosionData.h"
#include "data/MissionFile.h"
#include "data/ShooterRecord.h"
#include "data/OrlSoundEnvironment.h"
#include "data/SoundEnvironmentTable.h"
#include "data/SoundVol.h"
#include "data/TOEFile.h"
#include "data/UnlockedMissions.h"
#include "data/UnlockedOutfits.h"
#include "foundation/HvArray.h"
#include "foundation/HvFileName.h"
#include "foundation/HvHashtable.h"
#include "framework/HvManager.h"

class ActorFile;
class GameTypeFile;
class GunFile;
class HandHeldItemFile;
class HvGameDirectories;
class KitRestriction;
class OutfitFile;
class ProjectileFile;
class VehicleFile;

// Records of one kind with their table by name. Index is u16 (missing 0xFFFF)
// or i32 (missing -1).
template <class R, class Index>
struct DataRecordTable {
    DataRecordTable(uint32_t buckets, int32_t size, Index missing);
    ~DataRecordTable();
    DataRecordTable(const DataRecordTable&) = delete;
    DataRecordTable& operator=(const DataRecordTable&) = delete;

    // Null outside 0 to count-1.
    R* At(int64_t index) const;
    Index Find(const HvString& name) const;
    // Deletes every record and table node.
    void Clear();
    // Files a record read for name: it replaces the record filed under that
    // name, else it is appended and filed. The index, or missing (the record
    // deleted) when the table is full (kLimit) or the array cannot grow.
    Index File(const HvString& name, R* record);
    // As File, the table keeping the name's text when it files a new record.
    Index File(HvString&& name, R* record);
    // The most records a table holds: a 16-bit index stops below its missing
    // value 0xFFFF.
    static constexpr int64_t kLimit = std::is_unsigned_v<Index> ? 0xFFFF : 0x7FFFFFFF;
    int32_t Count() const { return records.Count(); }

    HvHashtable<Index> table;
    HvArray<R*> records;
    Index missing;
};

class OrlDataMgr : public HvManager {
public:
    static constexpr uint16_t kTypeId = 26;
    static constexpr uint16_t kNoIndex = 0xFFFF;
    static constexpr uint16_t kMsgConnectionsReset = 230;
    static constexpr const char* kCombatModelName = "CmbtModl.xml";

    // The single instance, made on the first call.
    static OrlDataMgr* GetInstance();
    // The instance, or null.
    static OrlDataMgr* Existing() { return s_instance; }

    ~OrlDataMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Data Manager"; }
    HvRunnable* GetRunnable() override { return this; }
    int32_t RegisterHandlers() override;
    int32_t PostInitialize() override;
    int32_t CreatePools() override;
    void UnregisterHandlers() override;
    void OnStateChanged(HvGameMessage* message) override;
    // Loads every table; 0 on success, -1 when a file could not be read.
    virtual int32_t Initialize();
    // Clears and reloads the tables (mods changed, connections reset). False,
    // with nothing freed, while a mission holds the records.
    bool ReloadAll();

    // A running mission holds the records from begin to end (nested). The
    // manager holds them itself while the game state is a mission's (level 3
    // state 6), so a synchronisation from the server arriving mid-mission frees
    // nothing the simulation reads.
    void BeginMissionUse() { ++missionUse_; }
    void EndMissionUse() { missionUse_ = missionUse_ > 0 ? missionUse_ - 1 : 0; }
    bool IsInMissionUse() const { return missionUse_ > 0; }

    // Look-ups.
    HandHeldItemFile* GetHandHeldItem(int64_t index) const;
    HandHeldItemFile* GetHandHeldItem(const HvString& name) const;
    ProjectileFile* GetProjectile(int64_t index) const;
    ProjectileFile* GetProjectile(const HvString& name) const;
    GunFile* GetGun(int64_t index) const;
    GunFile* GetGun(const HvString& name) const;
    ActorFile* GetActor(int64_t index) const;
    // Reads the file on demand when it is not filed yet (FindActorIndex).
    ActorFile* GetActor(const HvString& name);
    VehicleFile* GetVehicle(int64_t index) const;
    VehicleFile* GetVehicle(const HvString& name) const;
    const SoundVolEntry& GetSoundVolume(const HvString& name) const;
    int32_t GetSoundVolumeCount() const { return soundVolumeCount_; }
    GameTypeFile* GetCurrentGameType() const;
    GameTypeFile* GetGameType(int64_t index) const;
    GameTypeFile* GetGameType(const HvString& name) const;
    MissionFile* GetMission(int64_t index) const;
    // Looks up the file-name part of the path.
    MissionFile* GetMission(const HvFileName& path) const;
    KitRestriction* GetKitRestriction(int64_t index) const;
    KitRestriction* GetKitRestriction(const HvString& name) const;
    OutfitFile* GetOutfit(int64_t index) const;
    OutfitFile* GetOutfit(const HvString& name) const;
    OutfitFile* GetUnlockedOutfit(int32_t i) const;
    // A new kit restriction read from the file (whatever the read gave); the
    // caller owns it.
    KitRestriction* LoadKitRestriction(int32_t fileIndex) const;
    void LocalisePlatoonActors();

    uint16_t FindHandHeldItemIndex(const HvString& name) const { return items_.Find(name); }
    uint16_t FindProjectileIndex(const HvString& name) const { return projectiles_.Find(name); }
    uint16_t FindGunIndex(const HvString& name) const { return guns_.Find(name); }
    // Reads the actor file on demand; 0xFFFF for a name no source has and for a
    // file that cannot be read (logged). Never throws: it is called during play.
    uint16_t FindActorIndex(const HvString& name);
    uint16_t FindVehicleIndex(const HvString& name) const { return vehicles_.Find(name); }
    uint16_t FindGameTypeIndex(const HvString& name) const { return gameTypes_.Find(name); }
    uint16_t FindMissionIndex(const HvString& name) const { return missions_.Find(name); }
    int32_t FindKitRestrictionIndex(const HvString& name) const { return kitRestrictions_.Find(name); }
    int32_t FindOutfitIndex(const HvString& name) const { return outfits_.Find(name); }

    int32_t GetHandHeldItemCount() const { return items_.Count(); }
    int32_t GetProjectileCount() const { return projectiles_.Count(); }
    int32_t GetGunCount() const { return guns_.Count(); }
    int32_t GetActorCount() const { return actors_.Count(); }
    int32_t GetVehicleCount() const { return vehicles_.Count(); }
    int32_t GetGameTypeCount() const { return gameTypes_.Count(); }
    int32_t GetMissionCount() const { return missions_.Count(); }
    int32_t GetKitRestrictionCount() const { return kitRestrictions_.Count(); }
    int32_t GetOutfitCount() const { return outfits_.Count(); }
    int32_t GetUnlockedOutfitCount() const { return unlockedOutfits_.GetNames().Count(); }
    // 0 for a platoon outside 1 to 4.
    int32_t GetPlatoonActorCount(int32_t platoon) const;
    // Element 0 unused; null outside 1 to 4.
    const HvArray<uint16_t>* GetPlatoonActors(int32_t platoon) const;

    CombatModelFile* GetCombatModel() { return &combatModel_; }

    // Blast records (OrlDataMgrBlasts.cpp): built in at construction, read by
    // no file and sent by no synchronisation, so they stay where they are for
    // the manager's life. Four through-wall records by surface material and
    // the launcher's back blast (the five preset records), and the explosion
    // kinds that scheduled and general explosions name by index (the preset
    // list).
    static constexpr int32_t kPresetRecordCount = 5;
    static constexpr int32_t kPresetListCount = 3;
    // The back blast behind a launcher.
    const ExplosionData& GetPresetRecord0() const { return blastRecords_[kBackBlastSlot]; }
    // The through-wall record of a wall without a known material.
    const ExplosionData& GetPresetRecord1() const { return blastRecords_[kDefaultWallSlot]; }
    // The through-wall record for a surface material id: one for 1, 3, 11 and
    // 26, one for 2, 5, 20 and 24, one for 4 and 12 to 16, the default for any
    // other id.
    const ExplosionData& GetPresetRecordFor(int32_t material) const;
    int32_t GetPresetListCount() const { return kPresetListCount; }
    // Null outside 0 to count-1.
    const ExplosionData* GetPresetListRecord(int32_t i) const;
    // The same kinds under the names the simulation uses.
    int32_t GetExplosionKindCount() const { return GetPresetListCount(); }
    const ExplosionData* GetExplosionDescription(int32_t i) const { return GetPresetListRecord(i); }
    const ExplosionData* GetExplosionKinds() const { return explosionKinds_; }
    // The four through-wall records in the simulation's material-group order:
    // 1, 3, 11, 26; 2, 5, 20, 24; 4, 12 to 16; the default.
    const ExplosionData* GetThroughWallRecords() const { return blastRecords_; }
    CampaignFile* GetCampaign() { return &campaign_; }
    TOEFile* GetTOE() { return &toe_; }

    // Campaign states: one record per ".csf" file of the save folder, filed by
    // its file name (with extension); a record's name is its full path. A file
    // that cannot be read is left out with a log line and never stops start-up.
    void LoadCampaignStates();
    // Reloads them and makes current again the one whose base name matches the
    // one current before; none when no record matches, so progress is never
    // saved into another campaign.
    void ReloadCampaignStates();
    // Saves the current record to that file, which becomes its name; false when
    // there is none or it cannot be written.
    bool SaveCurrentCampaignState(const HvFileName& name);
    // Saves the current record into the current save folder as "<base>.csf".
    bool SaveCurrentCampaignStateBinary();
    // Appends a new empty record (not filed, not current) and returns it.
    CampaignStateFile* NewCampaignState();
    void ResetCurrentCampaignState();
    // Reads the campaign file into the campaign, then moves the current save and
    // replay folders into the mod that holds the file ("<mod>\save\game",
    // "<mod>\save\replay"), creating them. A file outside every mod folder
    // keeps the folders as they were, with a log line.
    void LoadNewCampaign(const HvFileName& file);
    // Whether the game being set up or played is a campaign's.
    void SetCampaignMode(bool on) { campaignMode_ = on; }
    bool IsCampaignMode() const { return campaignMode_; }
    const HvString& GetCurrentSaveFolder();
    const HvString& GetCurrentReplayFolder();
    void SetCurrentCampaignState(CampaignStateFile* state) { currentCampaignState_ = state; }
    CampaignStateFile* GetCurrentCampaignState() const { return currentCampaignState_; }
    int32_t GetCampaignStateCount() const { return campaignStates_.Count(); }
    CampaignStateFile* GetCampaignState(int64_t index) const { return campaignStates_.At(index); }
    CampaignStateFile* GetCampaignState(const HvString& fileName) const
    {
        return campaignStates_.At(campaignStates_.Find(fileName));
    }
    int32_t GetCampaignStatesLoaded() const { return campaignStatesLoaded_; }
    MissionFile* GetCurrentMission() { return &currentMission_; }
    EnvironmentFile* GetEnvironment() { return &environment_; }
    SoundEnvironmentTable& GetSoundEnvironments() { return soundEnvironments_; }
    // The current mission's sound surroundings (ambience, room and zone
    // environments), built from its setup by BuildSoundEnvironment when the
    // mission loads; null before the first build or without a loaded mission.
    const OrlSoundEnvironment* GetSoundEnvironment() const { return soundEnvironment_.get(); }
    void BuildSoundEnvironment();
    // Null when the index is outside the list.
    const HvFileName* GetMissionFileName(int32_t index) const;
    int32_t GetCharacterFileCount() const { return characterFiles_.Count(); }
    const HvFileName* GetCharacterFileName(int32_t i) const;
    int32_t GetJournalFileCount() const { return journalFiles_.Count(); }
    const HvFileName* GetJournalFileName(int32_t i) const;
    int32_t GetSpareFileCount() const { return spareFileList_.Count(); }
    const HvFileName* GetSpareFileName(int32_t i) const;
    int32_t GetLoadingTextCount() const { return loadingTextFiles_.Count(); }
    const HvFileName* GetLoadingTextFile(int32_t i) const;
    bool WereGunsLoaded() const { return gunsLoaded_ != 0; }

    bool UnlockMission(const HvFileName& name) { return unlockedMissions_.Unlock(name); }
    bool IsMissionUnlocked(const HvFileName& name) const { return unlockedMissions_.IsUnlocked(name); }
    bool UnlockOutfit(const HvFileName& name) { return unlockedOutfits_.Unlock(name); }
    bool IsOutfitUnlocked(const HvFileName& name) const { return unlockedOutfits_.IsUnlocked(name); }
    void RecordBestTime(const HvString& mission, const HvString& player, float time)
    {
        bestTimes_.RecordTime(mission, player, time);
    }
    bool FindBestTime(const HvString& mission, BestTimeRecord& out) const { return bestTimes_.FindTime(mission, out); }
    void SaveBestTimes();
    void SetFlagA(uint8_t on) { flagA_ = on; }
    uint8_t GetFlagA() const { return flagA_; }
    // A new empty actor record the caller owns; DestroyActor deletes one (null allowed).
    ActorFile* CreateActor() const;
    void DestroyActor(ActorFile* actor) const;

    // The loaders; each throws HvFileException after its log line.
    void LoadHandHeldItems();
    void LoadProjectiles();
    void LoadGuns();
    void LoadActors();
    void LoadVehicles();
    void LoadGameTypes();
    void LoadMissions();
    void LoadKitRestrictions();
    void LoadOutfits();
    void LoadMultiplayerActors();
    void LoadLoadingTextFiles();
    void LoadSoundVolumes();
    void LoadCombatModel(const HvString& name);
    void LoadCharacterFiles();
    void LoadJournalFiles();
    void LoadUnlockedMissions();
    void LoadUnlockedOutfits();
    void LoadBestTimes();
    void RefreshCharacterFiles();
    void RefreshJournalFiles();

    // Each clears its table and records and runs its loader, swallowing
    // HvFileException. False, with nothing freed, while a mission holds the records.
    bool ReloadGuns();
    bool ReloadHandHeldItems();
    bool ReloadProjectiles();
    bool ReloadVehicles();
    bool ReloadGameTypes();
    bool ReloadMissions();
    bool ReloadKitRestrictions();
    bool ReloadMultiplayerActors();
    bool ReloadCombatModel();

    // Data synchronisation (OrlDataMgrSynch.cpp): the server sends a joined
    // client its tables, mods and current mission; the client throws its own
    // tables away at the start (361) and files what it receives until the end
    // (363). Rules:
    // - Only the server (local player 0) answers a request (101); elsewhere it
    //   is logged as a possible cheat and nothing is sent.
    // - The client takes data only as it arrives from the network (routed),
    //   which the origin table lets through only from the server, and records
    //   only of the kind the message names, read whole, with a plain file name
    //   (and, for guns, fire modes, as the file reader wants).
    // - While a mission holds the records nothing is freed or changed: the
    //   transfer is refused with a log line and what arrives is ignored.
    static constexpr uint32_t kSynchMessageBudget = 1000;
    static constexpr uint32_t kCurrentMissionLimit = 16384;
    void HandleSynchData(HvGameMessage* message);
    void BeginSynch(HvGameMessage* message);
    void EndSynch(HvGameMessage* message);
    void ReceiveGuns(HvGameMessage* message);
    void ReceiveHandHeldItems(HvGameMessage* message);
    void ReceiveActors(HvGameMessage* message);
    void ReceiveProjectiles(HvGameMessage* message);
    void ReceiveVehicles(HvGameMessage* message);
    void ReceiveCombatModel(HvGameMessage* message);
    void ReceiveCurrentMission(HvGameMessage* message);
    void ReceiveCharacterFiles(HvGameMessage* message);
    void ReceiveGameTypes(HvGameMessage* message);
    void ReceiveMissions(HvGameMessage* message);
    void ReceiveMod(HvGameMessage* message);
    void SendGuns(uint8_t player);
    void SendHandHeldItems(uint8_t player);
    void SendActors(uint8_t player);
    void SendVehicles(uint8_t player);
    void SendProjectiles(uint8_t player);
    void SendCombatModel(uint8_t player);
    void SendGameTypes(uint8_t player);
    void SendMissions(uint8_t player);
    void SendCharacterFiles(uint8_t player);
    void SendMods(uint8_t player);
    void SendCurrentMission(uint8_t player);
    // The current mission to every other peer (370), under the same size limit.
    void BroadcastCurrentMission();
    // The shooter table to every other peer (369), when it is not empty.
    void SendShooterTable();
    // 383 [mission file][with game type][game-type file]: the mission's setup
    // becomes the current mission's, the game type (or none) is chosen, and the
    // server tells every peer (370, then 382).
    void SelectMission(HvGameMessage* message);
    // 369: the sender's shooter table replaces ours.
    void ReceiveShooterTable(HvGameMessage* message);
    ShooterTable& GetShooterTable() { return shooterTable_; }
    uint16_t GetCurrentGameTypeIndex() const { return currentGameType_; }
    bool IsAcceptingSynchData() const { return acceptSynchData_ != 0; }
    bool WasSynchDataReceived() const { return synchDataReceived_ != 0; }
    // The server's mods this client lacks (name, author, support text); ""
    // outside the list.
    int32_t GetMissingModCount() const { return missingMods_.Count(); }
    const HvString& GetMissingModEntry(int32_t i) const;
    const HvString& GetMissingModAuthor(int32_t i) const;
    const HvString& GetMissingModSupport(int32_t i) const;

private:
    struct MissingMod {
        HvString name;
        HvString author;
        HvString support;
    };
    void RegisterSynchHandlers();
    void UnregisterSynchHandlers();
    // Whether a client handler takes the message: from the network, on a
    // client, while no mission holds the records, and (accepting) inside a
    // transfer.
    bool TakesSynch(const HvGameMessage* message, bool needsTransfer, const char* operation) const;
    void PostMissionChanged() const;
    template <class R, class Index>
    void ReceiveRecords(HvGameMessage* message, DataRecordTable<R, Index>& t, const char* operation);
    template <class R, class Index>
    void SendRecords(uint8_t player, const DataRecordTable<R, Index>& t, uint16_t target);

    OrlDataMgr();

    // The game folder's directories (the state manager's, else our own from the
    // working folder).
    HvGameDirectories& Directories();
    bool IsTool() const;
    bool RefuseInMission(const char* operation) const;
    void ClearActors();
    void HandleConnectionsReset(HvGameMessage* message);
    void LogLoadedCounts() const;
    template <class R, class Index, class ReadFn>
    void LoadFamily(DataRecordTable<R, Index>& t, const HvString& folder, const char* pattern, const char* error,
                    ReadFn&& read);
    template <class F>
    bool Reload(const char* operation, F&& f);

    DataRecordTable<HandHeldItemFile, uint16_t> items_{100, 10, kNoIndex};
    DataRecordTable<ProjectileFile, uint16_t> projectiles_{100, 10, kNoIndex};
    DataRecordTable<GunFile, uint16_t> guns_{100, 100, kNoIndex};
    DataRecordTable<ActorFile, uint16_t> actors_{1000, 10, kNoIndex};
    DataRecordTable<VehicleFile, uint16_t> vehicles_{100, 10, kNoIndex};
    DataRecordTable<GameTypeFile, uint16_t> gameTypes_{20, 10, kNoIndex};
    DataRecordTable<MissionFile, uint16_t> missions_{100, 50, kNoIndex};
    DataRecordTable<KitRestriction, int32_t> kitRestrictions_{20, 10, -1};
    DataRecordTable<OutfitFile, int32_t> outfits_{100, 100, -1};
    HvArray<uint16_t> platoonActors_[5];
    int32_t platoonActorCount_[4] = {};
    HvHashtable<SoundVolEntry> soundVolumeTable_;
    uint8_t gunsLoaded_ = 0;
    HvArray<HvFileName> characterFiles_{50};
    HvArray<HvFileName> journalFiles_{20};
    HvArray<HvFileName> spareFileList_{20};
    HvArray<HvFileName> loadingTextFiles_{20};
    CombatModelFile combatModel_;
    MissionFile currentMission_;
    EnvironmentFile environment_;
    uint16_t currentGameType_ = kNoIndex;
    ShooterTable shooterTable_;
    UnlockedMissions unlockedMissions_;
    UnlockedOutfits unlockedOutfits_;
    BestTimes bestTimes_;
    CampaignFile campaign_;
    TOEFile toe_;
    DataRecordTable<CampaignStateFile, int32_t> campaignStates_{32, 10, -1};
    CampaignStateFile* currentCampaignState_ = nullptr;
    bool campaignMode_ = false;
    int32_t campaignStatesLoaded_ = 0;
    uint8_t flagA_ = 0;
    int32_t soundVolumeCount_ = 0;
    SoundEnvironmentTable soundEnvironments_;
    std::unique_ptr<OrlSoundEnvironment> soundEnvironment_;
    uint8_t missionStateHeld_ = 0;
    int32_t missionUse_ = 0;
    uint8_t acceptSynchData_ = 0;
    uint8_t synchDataReceived_ = 0;
    HvArray<MissingMod> missingMods_{4};
    HvGameDirectories* ownDirectories_ = nullptr;
    // Through-wall records by group, then the default, then the back blast.
    static constexpr int32_t kDefaultWallSlot = 3;
    static constexpr int32_t kBackBlastSlot = 4;
    ExplosionData blastRecords_[kPresetRecordCount];
    ExplosionData explosionKinds_[kPresetListCount];
    void SetBlastPresets();

    static inline OrlDataMgr* s_instance = nullptr;
};
