// OrlScreenServices: what the shell's screens ask of the game's managers, in
// one place, so a screen's test puts a fake in front of the managers it does
// not make. The base class answers through the real managers (each call does
// nothing, or answers the neutral value, while its manager is missing); the
// screens take the installed one (Install; the base one when none is).
//
// Decisions:
// - The managers keep no campaign mode yet: SetCampaignMode does nothing.
// - The program's date is the last-write time of /proc/self/exe (stat,
//   localtime_r); no date when it cannot be read.
// - "data\temp" is the per-user data folder's "temp" (core::UserDataFolder),
//   where the mission load looks for "avatar.toe" first.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "foundation/HvString.h"
#include "foundation/HvWString.h"

class HvMediaPlayer;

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
    virtual void SetCampaignMode(bool) {}
    virtual void SetTrainingMission(bool on);
    virtual bool IsTrainingMission() const;
    // Closes every screen and opens "MAIN" (the game manager's return).
    virtual void ReturnToMainMenu();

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
};
