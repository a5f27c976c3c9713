// A fake of the screens' services: answers set by the test, every call
// noted in order.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "multiplayer/OrlOptions.h"
#include "screens/OrlScreenServices.h"
#include "screens/UIOptions.h"
#include "sound/video/HvMediaPlayer.h"

namespace screentest {

// Answers what the screens ask of the game from plain public fields, and writes most commands down
// as short strings in calls, so a test can set the situation first and compare the sequence
// afterwards. Queries mostly leave no entry; a few commands only change a field, and gamma and
// volume previews go to lists of their own. Constructing the object installs it as the services
// and destroying it removes them, so it must be declared before the screens are opened and outlive
// them. Pointers handed in through the fields stay owned by the test.
class FakeServices : public OrlScreenServices {
public:
    FakeServices() { Install(this); }
    // Installs null, not whatever was installed before, so two fakes must not overlap: when the
    // inner one ends, the outer one is no longer installed.
    ~FakeServices() override { Install(nullptr); }

    uint32_t GetVersion() const override { return version; }
    // When dated is false the caller's tm is left untouched. The fields follow std::tm, with years
    // from 1900 and months from 0, so tm_year 103 with tm_mon 10 is November 2003.
    bool GetProgramTime(std::tm& local) const override
    {
        if (!dated) return false;
        local = when;
        return true;
    }
    uint32_t GetState() const override { return state; }
    void PushState() override { calls.push_back("push state"); }
    void SetCampaignMode(bool on) override { calls.push_back(on ? "campaign on" : "campaign off"); }
    // Stored as well as noted, so a later IsTrainingMission answers with what the screen set.
    void SetTrainingMission(bool on) override
    {
        training = on;
        calls.push_back(on ? "training on" : "training off");
    }
    bool IsTrainingMission() const override { return training; }
    void ReturnToMainMenu() override { calls.push_back("main menu"); }
    bool IsPlaying() const override { return playing; }
    int32_t GetPlayMode() const override { return playMode; }
    // Leaves no entry in calls; a test checks playMode itself.
    void SetPlayMode(int32_t mode) override { playMode = mode; }
    // Independent of the size the picture is drawn at: a test drawing at 800 x 600 has to set
    // displayWidth and displayHeight too if the screen should be told the same.
    void GetDisplaySize(int32_t& w, int32_t& h) const override
    {
        w = displayWidth;
        h = displayHeight;
    }
    void GetMissionFacts(OrlMissionFacts& f) const override { f = facts; }
    // The file name is woven into the answer, so a test can tell which file was asked for:
    // "m01.mis" gives "Name of m01.mis".
    HvWString GetMissionName(const std::string& file) const override { return HvWString(("Name of " + file).c_str()); }
    std::string GetMapShot(const std::string& file) const override { return "shot_" + file; }
    bool SaveTrainingOrganisation(const std::string& target) override
    {
        calls.push_back("save " + target);
        // The hook runs after the call is noted and before saved is read, so it can look at the
        // state in the middle of a save and still change the result.
        if (onSave) onSave();
        return saved;
    }
    int32_t GetLoadingHintCount() const override { return int32_t(hints.size()); }
    bool ReadLoadingHint(int32_t i, size_t maxBytes, std::string& bytes) const override
    {
        // The negative check comes first because the cast to size_t would turn -1 into a huge
        // index. It also means the default unreadable of -1 matches no valid hint. On failure
        // bytes keeps its old content.
        if (i < 0 || size_t(i) >= hints.size() || i == unreadable) return false;
        // The limit counts bytes, not characters: with maxBytes 5, "Check your corners" comes back
        // as "Check".
        bytes = hints[size_t(i)].substr(0, maxBytes);
        return true;
    }
    bool HasReplays() const override { return replays; }
    std::string ResolveFile(const std::string& name) const override { return folder + name; }
    bool FileExists(const std::string& path) const override
    {
        // The whole resolved path is compared, case included. With folder "/game/" and "intro.avi"
        // in files, "/game/intro.avi" exists but the bare "intro.avi" does not, so callers must go
        // through ResolveFile first.
        for (const std::string& f : files)
            if (folder + f == path) return true;
        return false;
    }
    std::string TempFolder() const override { return temp; }
    void StartSound() override { calls.push_back("sound on"); }
    void StopSound() override { calls.push_back("sound off"); }
    void PlayShellMusic() override { calls.push_back("shell music"); }
    void PlayMusic(const char* wave, int32_t loops, bool fadeIn) override
    {
        // Builds, for example, "music theme.wav 0 fade". The wave must not be null, since it is
        // turned into a std::string.
        calls.push_back(std::string("music ") + wave + " " + std::to_string(loops) + (fadeIn ? " fade" : ""));
    }
    void UpdateNetworkSettings() override { calls.push_back("network settings"); }
    HvMediaPlayer* CreateMediaPlayer() override
    {
        // Noted even when no maker is set and the screen gets null, so a test can see the attempt.
        calls.push_back("create player");
        return makePlayer ? makePlayer() : nullptr;
    }
    void DestroyMediaPlayer(HvMediaPlayer* player) override
    {
        calls.push_back("destroy player");
        // The player is freed here, so makePlayer has to return one allocated with new and nothing
        // else may delete it. A null player is noted and otherwise harmless.
        delete player;
    }
    // The code is written in decimal and the second argument is dropped: 'A' is noted as "char
    // 65".
    void PostCharacter(uint32_t character, uint32_t) override { calls.push_back("char " + std::to_string(character)); }

    // --- the options screen ---
    OrlOptions* GetOptions() override { return options; }
    std::unique_ptr<OrlOptions> CreateDefaultOptions() override
    {
        auto o = std::make_unique<OrlOptions>();
        // Only the file name is carried over from the current options; everything else keeps the
        // values OrlOptions is constructed with, whatever the test changed in options.
        if (options) o->fileName = options->fileName;
        return o;
    }
    bool IsCampaignMode() const override { return campaign; }
    CampaignStateFile* GetCampaignState() override { return campaignState; }
    void SaveCampaignState() override { calls.push_back("save campaign"); }
    int32_t GetDifficulty() const override { return difficulty; }
    bool IsMultiplayer() const override { return multiplayer; }
    bool IsHosting() const override { return hosting; }
    bool GetLocalPlayer(int8_t& id, HvString& name) const override
    {
        // Outside multiplayer the caller's id and name stay as they were, so playerId and
        // playerName matter only once multiplayer is set.
        if (!multiplayer) return false;
        id = playerId;
        name = playerName;
        return true;
    }
    // Kept apart from calls as numbers, so the order between a gamma change and the other commands
    // is not recorded.
    void SetGamma(float g) override { gammas.push_back(g); }
    void SetDisplayMode(int32_t w, int32_t h) override
    {
        calls.push_back("display mode " + std::to_string(w) + "x" + std::to_string(h));
    }
    std::vector<UIOptionsDisplayMode> GetDeviceModes() const override { return deviceModes; }
    bool IsDepthSupported(const UIOptionsDisplayMode& m, int32_t bits) const override
    {
        // With no depthOf set, every mode supports every depth; a test sets it only to rule some
        // out.
        return depthOf ? depthOf(m, bits) : true;
    }
    void SetDefaultMipMapping(bool on) override { calls.push_back(on ? "mipmap on" : "mipmap off"); }
    void ReloadTextures(int32_t category, int32_t detail) override
    {
        calls.push_back("reload " + std::to_string(category) + " at " + std::to_string(detail));
    }
    void SetTextureCompression(bool on) override { calls.push_back(on ? "compress on" : "compress off"); }
    void StartVolumePreview() override
    {
        calls.push_back("preview start");
        // The base class is reached only when previewSound is set; otherwise the call is recorded
        // and no sound is started. Stopping and changing the volume follow the same switch.
        if (previewSound) OrlScreenServices::StartVolumePreview();
    }
    void StopVolumePreview() override
    {
        calls.push_back("preview stop");
        if (previewSound) OrlScreenServices::StopVolumePreview();
    }
    // "channel level master".
    void PreviewVolume(int32_t channel, float level, float master) override
    {
        char text[64];
        // One decimal keeps the text stable against float noise: channel 2 at 0.5 with master 1
        // gives "2 0.5 1.0". Levels closer than a tenth can therefore look the same. snprintf cuts
        // an overlong text instead of running past the buffer.
        std::snprintf(text, sizeof text, "%d %.1f %.1f", channel, double(level), double(master));
        previews.push_back(text);
        if (previewSound) OrlScreenServices::PreviewVolume(channel, level, master);
    }
    void SetMenuInput(bool menu) override
    {
        menuInput = menu;
        calls.push_back(menu ? "menu input" : "game input");
    }
    void SetHudShown(bool shown) override { calls.push_back(shown ? "hud on" : "hud off"); }
    void ResumeGame() override
    {
        paused = false;
        calls.push_back("resume");
    }
    void SetKeyCapture(bool on) override { calls.push_back(on ? "capture on" : "capture off"); }
    KeyMapping* GetKeyMapping() override { return keyMapping; }
    KeyMapping* GetDefaultKeyMapping() override { return defaultKeyMapping; }
    void LoadKeyMap(const std::string& path) override { calls.push_back("load keys " + path); }
    std::string DefaultSaveFolder() const override { return saveFolder; }
    std::vector<std::string> GetLocalAddresses() const override { return addresses; }
    void ReloadData() override { calls.push_back("reload data"); }

    // --- the in-game panels and the saved games ---
    std::string CurrentSaveFolder() const override { return currentSaveFolder; }
    std::string CampaignStateName() const override { return campaignName; }
    bool CampaignForbidsSaving() const override { return noSaving; }
    void CloseOpenFile(const std::string& path) override { calls.push_back("close " + path); }
    void PauseGame() override
    {
        paused = true;
        calls.push_back("pause");
    }
    // Derived, not set: multiplayer without hosting makes a client, while hosting alone does not
    // make a multiplayer game.
    bool IsClient() const override { return multiplayer && !hosting; }
    bool IsPlayingJournal() const override { return playingJournal; }
    bool IsRecordingJournal() const override { return recordingJournal; }
    int32_t GetObjectiveCount() const override { return int32_t(objectives.size()); }
    // The index is not checked, so it must lie below GetObjectiveCount. The count comes from
    // objectives alone, so objectiveStates needs at least as many entries.
    HvWString GetObjectiveText(int32_t i) const override { return HvWString(objectives[size_t(i)].c_str()); }
    int32_t GetObjectiveState(int32_t i) const override { return objectiveStates[size_t(i)]; }
    std::string GetCurrentMissionFile() const override { return missionFile; }
    std::string GetGameTypeFile() const override { return gameTypeFile; }
    void CaptureMissionStats() override { calls.push_back("capture stats"); }
    void ShareState() override { calls.push_back("share state"); }
    void SetSaveName(const HvWString& name) override
    {
        std::string n;
        // Each UTF-16 unit is cut down to one char, so only ASCII names are recorded faithfully. A
        // null buffer gives an empty name.
        for (const char16_t* c = name.GetBuffer(); c && *c; ++c) n += char(*c);
        calls.push_back("save name " + n);
    }
    void SetDifficulty(int32_t d) override { calls.push_back("difficulty " + std::to_string(d)); }
    void SetCursorPosition(int32_t x, int32_t y) override
    {
        calls.push_back("cursor " + std::to_string(x) + "," + std::to_string(y));
    }
    bool IsPlayerOut() const override { return playerOut; }
    bool GetLocalSoldier(int32_t& c, int32_t& p, int32_t& t, bool& dead) const override
    {
        if (!hasSoldier) return false;
        c = company;
        p = platoon;
        t = fireTeam;
        dead = soldierDead;
        return true;
    }
    bool GetFireTeamRules(int32_t& f, int32_t& m, int32_t& c) const override
    {
        // Counted before the controller check, so failed reads count too. The counter is mutable
        // because this method is const.
        ++rulesReads;
        if (!hasController) return false;
        f = formation;
        m = movement;
        c = combat;
        return true;
    }
    bool IsLocalPlatoonLeader(int32_t, int32_t) const override { return leader; }
    // The distance itself is in reach: with the default 5.0 a range of 5 finds the object and 4.9
    // gives -1.
    int32_t LookedAtObject(float range) const override { return range >= lookedAtDistance ? lookedAt : -1; }
    // Encodes both arguments in one number, not a real set of bits, so a test can see what was
    // asked: company 1 with relation 2 gives 18. Relations from 0 to 15 keep the results distinct.
    uint64_t GetCompanyMask(int32_t c, int32_t relation) const override { return uint64_t(c * 16 + relation); }

    std::string currentSaveFolder;
    std::string campaignName;
    bool noSaving = false;
    bool paused = false, menuInput = false;
    bool playingJournal = false, recordingJournal = false;
    std::vector<std::string> objectives;
    std::vector<int32_t> objectiveStates;
    std::string missionFile = "mission/m01.mis", gameTypeFile;
    bool playerOut = false, hasSoldier = true, soldierDead = false;
    int32_t company = 1, platoon = 0, fireTeam = 0;
    bool hasController = true;
    int32_t formation = 0, movement = 1, combat = 1;
    mutable int32_t rulesReads = 0;
    bool leader = true;
    int32_t lookedAt = -1;
    float lookedAtDistance = 5.0f;

    uint32_t version = 0;
    bool dated = false;
    std::tm when{};
    uint32_t state = 0x03010000u;
    bool training = false;
    bool replays = false;
    // Joined to names without a separator, so it must end in a slash.
    std::string folder = "/game/";
    std::vector<std::string> files;
    std::string temp = "/tmp/none";
    // A plain function pointer, so only a lambda without captures can be assigned.
    HvMediaPlayer* (*makePlayer)() = nullptr;
    bool playing = false;
    int32_t playMode = 0;
    int32_t displayWidth = 640, displayHeight = 480;
    OrlMissionFacts facts;
    bool saved = true;
    std::function<void()> onSave;
    std::vector<std::string> hints;
    int32_t unreadable = -1;
    std::vector<std::string> calls;
    // Not owned: the test keeps the object alive while the fake is in use. Null means the screens
    // are told there are no options.
    OrlOptions* options = nullptr;
    bool campaign = false, multiplayer = false, hosting = false;
    int32_t difficulty = 0;
    int8_t playerId = 3;
    HvString playerName{"defPlayr"};
    std::vector<float> gammas;
    std::vector<UIOptionsDisplayMode> deviceModes;
    std::function<bool(const UIOptionsDisplayMode&, int32_t)> depthOf;
    std::vector<std::string> previews;
    bool previewSound = false; // the preview calls go on to the game's sound manager
    CampaignStateFile* campaignState = nullptr;
    KeyMapping* keyMapping = nullptr;
    KeyMapping* defaultKeyMapping = nullptr;
    std::string saveFolder;
    std::vector<std::string> addresses;
};

} // namespace screentest
