// OrlScreenServices: what the shell's screens ask of the game's managers, in
// one place, so a screen's test puts a fake in front of the managers it does
// not make. The base class answers through the real managers (each call does
// nothing, or answers the neutral value, while its manager is missing); the
// screens take the installed one (Install; the base one when none is).
//
// Decisions:
// - The campaign mode is the data manager's flag.
// - The program's date is the last-write time of /proc/self/exe (stat,
//   localtime_r); no date when it cannot be read.
// - "data\temp" is the host folder the game maps it to (the per-user data
//   folder's "temp"); the finder's record of "avatar.toe" is pointed at the
//   written file, so the mission load reads that one.
// - A loading hint is read in text mode, at most the caller's cap.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "foundation/HvString.h"
#include "foundation/HvWString.h"

class HvMediaPlayer;
class CampaignStateFile;
class KeyMapping;
class OrlOptions;
struct OrlSaveGameHeader;
struct UIOptionsDisplayMode;

// What the loading screen shows of the mission being loaded.
struct OrlMissionFacts {
    HvWString missionName, mapName;
    std::string mapShot;
    HvWString location, date, time;
    int32_t weather = 0;
    bool hasGameType = false;
    HvWString gameTypeName;
    bool multiplayer = false;
    int32_t sessionMode = 0;
    int32_t difficulty = 0;
    std::vector<HvWString> objectives;
};

class OrlScreenServices {
public:
    virtual ~OrlScreenServices() = default;

    // The installed services (never null: the base ones when none is).
    static OrlScreenServices& Get();
    // Not owned; null puts the base ones back.
    static void Install(OrlScreenServices* services);

    // --- The game ---
    virtual uint32_t GetVersion() const;
    // False when the program file's time cannot be read.
    virtual bool GetProgramTime(std::tm& local) const;
    virtual uint32_t GetState() const;
    virtual void PushState();
    virtual void SetCampaignMode(bool on);
    virtual void SetTrainingMission(bool on);
    virtual bool IsTrainingMission() const;
    // Asks for the single-player front-end state, closes every screen and
    // opens "MAIN" (the game manager's return).
    virtual void ReturnToMainMenu();
    // A mission being played (state phase 6).
    virtual bool IsPlaying() const;
    // 0 a game, 6 a replay from the list, 27 the after-action replay; kept
    // here for the game root (its hooks).
    virtual int32_t GetPlayMode() const;
    virtual void SetPlayMode(int32_t mode);
    virtual void GetDisplaySize(int32_t& width, int32_t& height) const;

    // --- Missions ---
    virtual void GetMissionFacts(OrlMissionFacts& facts) const;
    // The display name and the map shot of a mission file the data manager
    // lists (the neutral record's for one it does not).
    virtual HvWString GetMissionName(const std::string& file) const;
    virtual std::string GetMapShot(const std::string& file) const;
    // Loads "training.toe" into the organisation document and saves it as
    // the host file target; false when it cannot be written.
    virtual bool SaveTrainingOrganisation(const std::string& target);
    // The loading-text files ("loading*.txt") the data manager listed.
    virtual int32_t GetLoadingHintCount() const;
    // Up to maxBytes of hint file i; false when it cannot be opened.
    virtual bool ReadLoadingHint(int32_t index, size_t maxBytes, std::string& bytes) const;

    // --- Files ---
    // Whether the default replay folder holds a "*.rpf".
    virtual bool HasReplays() const;
    // A file name resolved in the data and mod folders (the name as given
    // when none holds it).
    virtual std::string ResolveFile(const std::string& name) const;
    virtual bool FileExists(const std::string& path) const;
    // The host folder "data\temp" maps to.
    virtual std::string TempFolder() const;

    // --- Sound ---
    // Opens the sound device when it is closed.
    virtual void StartSound();
    virtual void StopSound();
    virtual void PlayShellMusic();
    virtual void PlayMusic(const char* wave, int32_t loops, bool fadeIn);

    // --- Network ---
    virtual void UpdateNetworkSettings();

    // --- Video ---
    virtual HvMediaPlayer* CreateMediaPlayer();
    virtual void DestroyMediaPlayer(HvMediaPlayer* player);
    // Posts a typed character to the game window.
    virtual void PostCharacter(uint32_t character, uint32_t keyData);

    // --- The options screen ---
    // The live options record (the state manager's; null without one).
    virtual OrlOptions* GetOptions();
    // A record with the default values.
    virtual std::unique_ptr<OrlOptions> CreateDefaultOptions();
    virtual bool IsCampaignMode() const;
    // The current campaign's state record (null outside a campaign), and
    // its save.
    virtual CampaignStateFile* GetCampaignState();
    virtual void SaveCampaignState();
    // The rules manager's difficulty (0 without one).
    virtual int32_t GetDifficulty() const;
    virtual bool IsMultiplayer() const;
    // This game is the server of a multiplayer game.
    virtual bool IsHosting() const;
    // The local player's id and name before a change; false outside a
    // multiplayer game or without the record.
    virtual bool GetLocalPlayer(int8_t& id, HvString& name) const;
    virtual void SetGamma(float gamma);
    virtual void SetDisplayMode(int32_t width, int32_t height);
    // The render device's display modes (width, height, colour bits), in the
    // device's order.
    virtual std::vector<UIOptionsDisplayMode> GetDeviceModes() const;
    virtual bool IsDepthSupported(const UIOptionsDisplayMode& mode, int32_t depthBits) const;
    virtual void SetDefaultMipMapping(bool on);
    // Reloads the textures of a category (0 level, 1 character, 2 effect, 3
    // interface) at a detail.
    virtual void ReloadTextures(int32_t category, int32_t detail);
    virtual void SetTextureCompression(bool on);
    virtual void StartVolumePreview();
    virtual void StopVolumePreview();
    // A volume step heard: channel 0 effects, 1 music, 2 voice, 3 master, at
    // level x master level.
    virtual void PreviewVolume(int32_t channel, float level, float master);
    // Menu use: game input off and the menu bindings; else the reverse.
    virtual void SetMenuInput(bool menu);
    virtual void SetHudShown(bool shown);
    // The input manager's key capture (message 194 for each new press).
    virtual void SetKeyCapture(bool on);
    // Resumes the managers the in-game menu paused.
    virtual void ResumeGame();
    virtual KeyMapping* GetKeyMapping();
    virtual KeyMapping* GetDefaultKeyMapping();
    // The input manager loads a key-map file into its current mapping.
    virtual void LoadKeyMap(const std::string& path);
    // The default save folder's host path (no campaign moves it).
    virtual std::string DefaultSaveFolder() const;
    // Reloads the game data through the mod set just saved.
    virtual void ReloadData();
    // The machine's local IPv4 addresses, as texts.
    virtual std::vector<std::string> GetLocalAddresses() const;
    // --- The in-game panels and the saved games ---
    // The current save folder's host path (a campaign's mod moves it).
    virtual std::string CurrentSaveFolder() const;
    // The header of a save file (host path); false when it does not read.
    virtual bool ReadSaveHeader(const std::string& path, OrlSaveGameHeader& header) const;
    // The file-name part of the current campaign state's file; "" outside a
    // campaign.
    virtual std::string CampaignStateName() const;
    // The current campaign forbids saving.
    virtual bool CampaignForbidsSaving() const;
    // The data-file finder lets go of a file it holds open (host path).
    virtual void CloseOpenFile(const std::string& path);
    // The game manager pauses its managers (ResumeGame resumes them).
    virtual void PauseGame();
    virtual bool IsClient() const;
    virtual bool IsPlayingJournal() const;
    virtual bool IsRecordingJournal() const;
    virtual int32_t GetObjectiveCount() const;
    virtual HvWString GetObjectiveText(int32_t index) const;
    virtual int32_t GetObjectiveState(int32_t index) const;
    // The current mission's file and game-type file ("" for none).
    virtual std::string GetCurrentMissionFile() const;
    virtual std::string GetGameTypeFile() const;
    virtual void CaptureMissionStats();
    virtual void ShareState();
    // The title the next save's header carries.
    virtual void SetSaveName(const HvWString& name);
    virtual void SetDifficulty(int32_t difficulty);
    virtual void SetCursorPosition(int32_t x, int32_t y);
    // The player's soldier is down and nobody took over.
    virtual bool IsPlayerOut() const;
    // The local player's fire team (company, platoon, team) and whether his
    // soldier is dead; false without a soldier.
    virtual bool GetLocalSoldier(int32_t& company, int32_t& platoon, int32_t& team, bool& dead) const;
    // The rules of the local player's fire team "_Alpha"; false without an
    // AI controller for it.
    virtual bool GetFireTeamRules(int32_t& formation, int32_t& movement, int32_t& combat) const;
    virtual bool IsLocalPlatoonLeader(int32_t company, int32_t platoon) const;
    // The object the player looks at within range; -1 for none.
    virtual int32_t LookedAtObject(float range) const;
    virtual uint64_t GetCompanyMask(int32_t company, int32_t relation) const;
};
