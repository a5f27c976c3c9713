// A fake of the single-player pages' services: missions, game types, files by
// folder, save headers, campaigns and the briefing's records set by the test;
// deletes, writes and other calls noted in order.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/CampaignFile.h"
#include "data/CampaignStateFile.h"
#include "screens/SPLists.h"
#include "screens/SPServices.h"

namespace screentest {

// Answers the pages from memory: a test fills the public fields, runs a page, then reads the
// fields and the calls list back. Files, campaign states and the saved count are linked, as a
// written state adds a file and a reload drops the states whose file has gone. Mission, outfit and
// mod lookups compare through SPLists::SameName, whereas direct lookups in files and kits need the
// exact key. Failed lookups leave their out parameter untouched, so the result has to be checked
// first.
class FakeSP : public SPServices {
public:
    // The destructor installs null and not an earlier fake, so a test should keep only one alive
    // at a time.
    FakeSP() { Install(this); }
    ~FakeSP() override { Install(nullptr); }

    std::vector<SPMission> GetMissions() const override { return missions; }
    bool FindMission(const std::string& file, SPMission& out) const override
    {
        for (const SPMission& m : missions)
            if (SPLists::SameName(m.file, file)) {
                out = m;
                return true;
            }
        return false;
    }
    // Exact comparison, unlike FindMission: the entry in unlocked must be spelled just as the page
    // asks for it.
    bool IsMissionUnlocked(const std::string& file) const override
    {
        for (const std::string& f : unlocked)
            if (f == file) return true;
        return false;
    }
    std::vector<SPGameType> GetGameTypes() const override { return types; }
    bool GetCurrentMission(SPMission& out) const override
    {
        out = current;
        return true;
    }

    std::string GameFolder() const override { return "C:\\game"; }
    std::string DefaultSaveFolder() const override { return "C:\\game\\data\\save\\game"; }
    std::string CurrentSaveFolder() const override { return currentSave; }
    std::string DefaultReplayFolder() const override { return "C:\\game\\data\\save\\replay"; }
    std::string CurrentReplayFolder() const override { return currentReplay; }
    void SetCurrentSaveFolder(const std::string& f) override { currentSave = f; }
    void SetCurrentReplayFolder(const std::string& f) override { currentReplay = f; }
    bool CreateFolder(const std::string& f) override
    {
        calls.push_back("mkdir " + f);
        return true;
    }
    std::vector<std::string> ListFiles(const std::string& folder, const char* pattern) const override
    {
        // Drops the pattern's leading star: "*.sav" leaves ".sav", and a lone "*" leaves no ending
        // to check, so the whole folder matches. The pattern needs at least one character, since
        // substr(1) throws on an empty string.
        const std::string ext = std::string(pattern).substr(1);
        std::vector<std::string> out;
        // The length test comes before the substr, because a path shorter than the ending would
        // make the subtraction wrap round. Matches are full paths in the map's sorted order, not
        // the order of adding.
        for (const auto& [path, header] : files)
            if (SPLists::SameName(SPLists::FolderPart(path), folder) && path.size() >= ext.size() &&
                SPLists::SameName(path.substr(path.size() - ext.size()), ext))
                out.push_back(path);
        return out;
    }
    bool FileExists(const std::string& path) const override { return files.count(path) != 0; }
    bool DeleteFile(const std::string& path) override
    {
        // Noted before the erase, so deleting a path that isn't in files still shows up in calls,
        // though it returns false.
        calls.push_back("delete " + path);
        return files.erase(path) != 0;
    }
    // A file's text: a save's campaign field ("?" an unreadable header), a
    // replay's version.
    bool ReadSaveCampaign(const std::string& path, std::string& campaign) const override
    {
        auto it = files.find(path);
        if (it == files.end() || it->second == "?") return false;
        campaign = it->second;
        return true;
    }
    std::string Resolve(const std::string& name) const override
    {
        for (const std::string& r : resolvable)
            if (SPLists::SameName(SPLists::FilePart(r), SPLists::FilePart(name))) return r;
        return "";
    }
    std::string ModFolderOf(const std::string& path) const override
    {
        const size_t at = path.find("\\mods\\");
        if (at == std::string::npos) return "";
        // Six is the length of "\mods\", so the search starts at the mod's own name. For
        // "\mods\one\a.mis" at is 0 and the next backslash is at 9, which gives "\mods\one", the
        // form FindMod can match. With no further backslash end is npos and the whole path comes
        // back.
        const size_t end = path.find('\\', at + 6);
        return path.substr(0, end);
    }
    int32_t GetModCount() const override { return int32_t(mods.size()); }
    std::string GetModPath(int32_t mod) const override
    {
        return mod >= 0 && size_t(mod) < mods.size() ? mods[size_t(mod)] : "";
    }
    std::vector<std::string> FindCampaignFiles() const override { return campaignFiles; }
    int32_t FindMod(const std::string& key) const override
    {
        for (size_t i = 0; i < mods.size(); ++i)
            if (SPLists::SameName(mods[i], key)) return int32_t(i);
        return -1;
    }
    HvWString GetModTitle(int32_t mod) const override
    {
        return SPLists::Widen("Mod " + std::to_string(mod));
    }
    std::vector<std::string> GetTeamMemberFiles() const override { return teamMembers; }

    void SetCampaignMode(bool on) override
    {
        campaignMode = on;
        calls.push_back(on ? "campaign on" : "campaign off");
    }
    bool IsCampaignMode() const override { return campaignMode; }
    CampaignFile* GetCampaign() override { return &campaign; }
    void LoadNewCampaign(const std::string& file) override { calls.push_back("load campaign " + file); }
    // Kept apart from the length of states: AddCampaignState makes the list longer but leaves this
    // count, which ReloadCampaignStates brings back in step.
    int32_t GetSavedCampaignCount() const override { return saved; }
    int32_t GetCampaignStateListCount() const override { return int32_t(states.size()); }
    CampaignStateFile* GetCampaignStateByIndex(int32_t i) override
    {
        // The fake keeps ownership. The pointer survives additions to states, as only the
        // unique_ptr moves, but ends with a reload that drops the state.
        return i >= 0 && size_t(i) < states.size() ? states[size_t(i)].get() : nullptr;
    }
    void AddCampaignState() override { states.push_back(std::make_unique<CampaignStateFile>()); }
    CampaignStateFile* GetCampaignState() override { return currentState; }
    void SetCampaignState(CampaignStateFile* s) override { currentState = s; }
    void ResetCampaignState() override
    {
        if (currentState) currentState->Reset(true);
    }
    // The states the files hold: those whose file is still there stay.
    void ReloadCampaignStates() override
    {
        calls.push_back("reload states");
        // Survivors move over in their old order and the indexes close up: if the second of three
        // states has lost its file, the third becomes index 1 and saved becomes 2. The dropped
        // ones are destroyed when states is replaced.
        std::vector<std::unique_ptr<CampaignStateFile>> kept;
        for (auto& s : states) {
            bool there = false;
            // The name is matched against the whole key in files, which is why WriteCampaignState
            // puts the path in both places.
            for (const auto& f : files) there = there || SPLists::SameName(f.first, s->name.CStr());
            if (there) kept.push_back(std::move(s));
        }
        states = std::move(kept);
        saved = int32_t(states.size());
    }
    bool WriteCampaignState(const std::string& path) override
    {
        calls.push_back("write state " + path);
        // The attempt is already noted, so a test with writeState off still sees it; neither files
        // nor the state's name changes then.
        if (!writeState) return false;
        files[path] = "";
        // Ties the current state to its new file, so that the next reload keeps it if it is in
        // states.
        if (currentState) currentState->name = HvFileName(path.c_str());
        return true;
    }

    void SetDifficulty(int32_t d) override
    {
        difficulty = d;
        calls.push_back("difficulty " + std::to_string(d));
    }
    int32_t GetDifficulty() const override { return difficulty; }
    bool GetUseDefaultPlan() const override { return false; }
    int32_t GetObjectiveCount() const override { return int32_t(objectives.size()); }
    HvWString GetObjectiveName(int32_t i) const override
    {
        return i >= 0 && size_t(i) < objectives.size() ? SPLists::Widen(objectives[size_t(i)]) : HvWString("");
    }
    HvWString GetObjectiveText(int32_t i) const override
    {
        return i >= 0 && size_t(i) < objectives.size() ? SPLists::Widen("Text of " + objectives[size_t(i)])
                                                        : HvWString("");
    }
    int32_t GetLocalPlayerIndex() const override { return 2; }
    void ResetSaveLoadCount() override {}
    void SetReplayFile(const std::string& name) override { calls.push_back("replay file " + name); }
    float ReadJournalVersion(const std::string& path) override
    {
        auto it = files.find(path);
        // strtof reads the number at the start of the file's text, "1.5" as 1.5. Text that doesn't
        // begin with a number gives 0, the same as a missing file.
        return it == files.end() ? 0.0f : std::strtof(it->second.c_str(), nullptr);
    }
    HvWString GetText(uint32_t id) const override
    {
        char text[32];
        // Uppercase hex without padding: id 0x1a2b gives "T1A2B".
        std::snprintf(text, sizeof text, "T%X", id);
        return SPLists::Widen(text);
    }
    HvWString GetTextByKey(const std::string& key) const override { return SPLists::Widen("K:" + key); }

    std::vector<std::string> GetUnlockedOutfits() const override { return unlockedOutfits; }
    bool FindOutfit(const std::string& file, SPOutfit& out) const override
    {
        for (const SPOutfit& o : outfits)
            if (SPLists::SameName(o.file, file)) {
                out = o;
                return true;
            }
        return false;
    }
    bool ReadKit(const std::string& file, std::vector<SPKitItem>& items) const override
    {
        auto it = kits.find(file);
        if (it == kits.end()) return false;
        items = it->second;
        return true;
    }
    // The index is the place in teamMembers, compared exactly, and is the one GetActorByIndex and
    // GetActorRecord take.
    int32_t FindActorIndex(const std::string& file) override
    {
        for (size_t i = 0; i < teamMembers.size(); ++i)
            if (teamMembers[i] == file) return int32_t(i);
        return -1;
    }
    bool GetActorByIndex(int32_t index, SPActor& out) const override
    {
        if (index < 0 || size_t(index) >= teamMembers.size()) return false;
        out.name = SPLists::Widen("Actor " + SPLists::BaseName(teamMembers[size_t(index)]));
        out.characterFile = SPLists::FilePart(teamMembers[size_t(index)]);
        return true;
    }
    const ActorFile* GetActorRecord(int32_t index) const override
    {
        return index >= 0 && size_t(index) < actorRecords.size() ? actorRecords[size_t(index)] : nullptr;
    }
    SPActor DescribeActor(const ActorFile* actor) const override
    {
        SPActor out;
        if (actor) out.name = HvWString("campaign actor");
        return out;
    }
    bool WriteTeamFile(const std::vector<TeamMember>& members, bool inCampaign) override
    {
        // The team is stored before the result is decided, so a test can look at it even when
        // writeTeam makes the write fail.
        team = members;
        teamInCampaign = inCampaign;
        calls.push_back("write team");
        return writeTeam;
    }
    void PlaySound(const char* wave, float volume) override
    {
        // to_string gives six decimals and the first four characters are kept: 0.75 becomes
        // "0.750000" and then "0.75". The rest is cut, not rounded.
        calls.push_back(std::string("sound ") + wave + " " + std::to_string(volume).substr(0, 4));
    }
    void StopMusic() override {}

    std::vector<SPMission> missions;
    SPMission current;
    std::vector<std::string> unlocked;
    std::vector<SPGameType> types;
    std::string currentSave = "C:\\game\\data\\save\\game";
    std::string currentReplay = "C:\\game\\data\\save\\replay";
    std::map<std::string, std::string> files;
    std::vector<std::string> resolvable;
    std::vector<std::string> mods{"", "\\mods\\one", "\\mods\\two"};
    std::vector<std::string> campaignFiles;
    std::vector<std::string> teamMembers;
    // The actor records of the team members, by index (none: no menu soldier).
    std::vector<const ActorFile*> actorRecords;
    bool campaignMode = false;
    CampaignFile campaign;
    int32_t saved = 0;
    std::vector<std::unique_ptr<CampaignStateFile>> states;
    // Not owned: whoever calls SetCampaignState keeps the object alive while it is current.
    CampaignStateFile* currentState = nullptr;
    bool writeState = true;
    int32_t difficulty = 0;
    std::vector<std::string> objectives;
    std::vector<std::string> unlockedOutfits;
    std::vector<SPOutfit> outfits;
    std::map<std::string, std::vector<SPKitItem>> kits;
    std::vector<TeamMember> team;
    bool teamInCampaign = false;
    bool writeTeam = true;
    std::vector<std::string> calls;
};

} // namespace screentest
