// SPServices: what the single-player pages (quick mission, campaign select,
// new campaign, campaign mission, replays, briefing) ask of the game's
// managers, in plain records, so their tests put a fake in front of the
// managers. The base class answers through the real managers (neutral
// answers while a manager is missing); the pages take the installed one
// (Install; the base one when none is).
//
// Paths are the engine's (Windows form, "\" separators); folders carry no
// trailing backslash.
//
// Decisions:
// - Saves and replays are written to the current folders (a campaign's or a
//   mod mission's own) while the lists read the default ones, so a mod
//   campaign's saves would never show: ListFiles of a save or replay list
//   reads both folders, merged by full path (case-insensitively), and every
//   delete acts on exactly the path an entry was found at.
// - DeleteFile closes the data-file finder's streams of the file first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/HvWString.h"

class CampaignFile;
class CampaignStateFile;
class ActorFile;

struct SPMission {
    std::string file; // the name the data manager files it by
    HvWString missionName, mapName, briefing;
    std::string mapShot;
    bool singlePlayer = false, gameTypes = false, points = false, bases = false, centralArea = false, recon = false;
    bool requiresUnlocking = false;
    std::vector<std::string> outfits; // outfit files the mission offers
};

struct SPGameType {
    std::string file;
    HvWString name;
    int32_t lobbyCfg = 0;
    bool hasScript = false, points = false, bases = false, centralArea = false, recon = false;
};

// A "campaign.xml" found below a mod folder.
struct SPCampaignChoice {
    std::string path;
    int32_t mod = -1;
    HvWString title;
};

// One item of a kit: 0 gun, 1 handheld item, 2 projectile.
struct SPKitItem {
    int32_t kind = 0;
    std::string recordFile; // the file the item's record was read from
    HvWString name, description;
    std::string model;
    int32_t count = 0;         // magazines for a gun
    int32_t magazineSize = 0;  // a gun's magazine capacity
};

struct SPOutfit {
    std::string file;
    HvWString name, description;
    std::vector<std::string> kits;
};

struct SPActor {
    HvWString name;
    std::string characterFile;
};

class SPServices {
public:
    static constexpr float kJournalVersion = 1.06f;

    virtual ~SPServices() = default;
    static SPServices& Get();
    // Not owned; null puts the base ones back.
    static void Install(SPServices* services);

    // --- Missions and game types (data-manager order) ---
    virtual std::vector<SPMission> GetMissions() const;
    virtual bool FindMission(const std::string& file, SPMission& out) const;
    virtual bool IsMissionUnlocked(const std::string& file) const;
    virtual std::vector<SPGameType> GetGameTypes() const;
    // The mission being set up (the data manager's current mission record).
    virtual bool GetCurrentMission(SPMission& out) const;

    // --- Folders and files ---
    virtual std::string GameFolder() const;
    virtual std::string DefaultSaveFolder() const;
    virtual std::string CurrentSaveFolder() const;
    virtual std::string DefaultReplayFolder() const;
    virtual std::string CurrentReplayFolder() const;
    virtual void SetCurrentSaveFolder(const std::string& folder);
    virtual void SetCurrentReplayFolder(const std::string& folder);
    // Creates the folder and its parents; false when it cannot be.
    virtual bool CreateFolder(const std::string& folder);
    // The full paths of the files matching the pattern ("*.sav") in the
    // folder, in the order the file search gives them.
    virtual std::vector<std::string> ListFiles(const std::string& folder, const char* pattern) const;
    virtual bool FileExists(const std::string& path) const;
    virtual bool DeleteFile(const std::string& path);
    // The campaign field of a save's header; false when the header does not read.
    virtual bool ReadSaveCampaign(const std::string& path, std::string& campaign) const;
    // A file name resolved in the data and mod folders ("" when none holds it).
    virtual std::string Resolve(const std::string& name) const;

    // --- Mods ---
    // The mod folder holding a path ("" for none; the mods system logs).
    virtual std::string ModFolderOf(const std::string& path) const;
    virtual int32_t GetModCount() const;
    // The mod's path below the game folder ("\mods\<name>").
    virtual std::string GetModPath(int32_t mod) const;
    // Every "campaign.xml" the data-file finder has (data and mod folders).
    virtual std::vector<std::string> FindCampaignFiles() const;
    virtual int32_t FindMod(const std::string& key) const;
    virtual HvWString GetModTitle(int32_t mod) const;
    // The team-member actor files ("actor\team members\*.atr") of the active
    // mods' content, full paths, in the mods system's order.
    virtual std::vector<std::string> GetTeamMemberFiles() const;

    // --- Campaigns (the data manager's) ---
    virtual void SetCampaignMode(bool on);
    virtual bool IsCampaignMode() const;
    virtual CampaignFile* GetCampaign();
    virtual void LoadNewCampaign(const std::string& file);
    // Saved campaigns: the states read from ".csf" files.
    virtual int32_t GetSavedCampaignCount() const;
    virtual int32_t GetCampaignStateListCount() const;
    virtual CampaignStateFile* GetCampaignStateByIndex(int32_t i);
    virtual void AddCampaignState();
    virtual CampaignStateFile* GetCampaignState();
    virtual void SetCampaignState(CampaignStateFile* state);
    virtual void ResetCampaignState();
    virtual void ReloadCampaignStates();
    // Writes the current state to the path (it becomes its file); false when
    // it cannot be written.
    virtual bool WriteCampaignState(const std::string& path);

    // --- Rules and state ---
    virtual void SetDifficulty(int32_t difficulty);
    virtual int32_t GetDifficulty() const;
    virtual bool GetUseDefaultPlan() const;
    virtual int32_t GetObjectiveCount() const;
    virtual HvWString GetObjectiveName(int32_t i) const;
    virtual HvWString GetObjectiveText(int32_t i) const;
    virtual int32_t GetLocalPlayerIndex() const;
    virtual void ResetSaveLoadCount();
    virtual void SetReplayFile(const std::string& name);
    virtual float ReadJournalVersion(const std::string& path);
    virtual HvWString GetText(uint32_t id) const;
    virtual HvWString GetTextByKey(const std::string& key) const;

    // --- Briefing records ---
    virtual std::vector<std::string> GetUnlockedOutfits() const;
    virtual bool FindOutfit(const std::string& file, SPOutfit& out) const;
    // The items of a kit file, in kit order; false when it does not read.
    virtual bool ReadKit(const std::string& file, std::vector<SPKitItem>& items) const;
    // The data manager's actor index of a file (-1 when it has none).
    virtual int32_t FindActorIndex(const std::string& file);
    virtual bool GetActorByIndex(int32_t index, SPActor& out) const;
    // The data manager's actor record of an index (null when it has none).
    virtual const ActorFile* GetActorRecord(int32_t index) const;
    // An actor record's name and character file.
    virtual SPActor DescribeActor(const ActorFile* actor) const;
    // Writes the squad's organisation file: the company "_Company", platoon
    // "_Platoon", team "_Alpha" and one actor entry per soldier; false when
    // it cannot be written.
    struct TeamMember {
        HvWString name;
        std::string characterFile, kit;
        int32_t owner = -1;
    };
    virtual bool WriteTeamFile(const std::vector<TeamMember>& members, bool campaign);
    virtual void PlaySound(const char* wave, float volume);
    virtual void StopMusic();
};
