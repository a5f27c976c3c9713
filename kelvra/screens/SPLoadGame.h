// SPLoadGame (type 47, "SAVED_GAMES"): the saved-games page. It lists the
// saves of the current context (the current campaign's in campaign mode,
// those made outside a campaign otherwise), newest first, shows the chosen
// save's name and its mission's map shot, deletes a save after
// "DIALOG_YESNO_SM" asks, and loads the chosen one (383, the difficulty,
// "LOADING", 60, 37 to the playing phase). FillSaveList is also the save
// dialog's list.
//
// Decisions:
// - The list reads the current save folder and the default one, merged by
//   full path, so a mod campaign's saves show; load and delete act on the
//   path an entry was found at, never on a name rebuilt in another folder.
// - The sort is stable, newest first, equal times by file name and then by
//   path (a comparison that never answers "equal" is no ordering).
// - A save whose header does not read is not listed, with a log line.
// - The saved difficulty is held to 0-2.
// - "*.sav" matches the extension in any case; only the exact name
//   "checkpoint.sav" is left out.
// Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "multiplayer/OrlSaveGameHeader.h"
#include "screens/HvScreen.h"

class HvPager;
class HvPicture;

struct SaveListEntry {
    std::string path; // host path, as the folder walk found it
    OrlSaveGameHeader header;
    std::filesystem::file_time_type written{};
};

class SPLoadGame : public HvScreen {
public:
    static constexpr uint16_t kMsgAssignMission = 383;
    static constexpr uint16_t kMsgLoad = 60;
    static constexpr uint16_t kMsgStateRequest = 37;
    static constexpr uint32_t kDeleteText = 0x0260005Bu;
    static constexpr const char* kCheckpoint = "checkpoint.sav";

    void Activate() override;
    void SetVisible(bool visible) override;
    void HandleGameMessage(HvGameMessage* message) override;
    void Accept() override;
    void Back() override;

    void RefreshList();
    const std::vector<SaveListEntry>& GetSaves() const { return saves_; }

    // The saves of the current context into the array and the pager (rows
    // "SAVE0" on, the header names upper-cased).
    static void FillSaveList(std::vector<SaveListEntry>& saves, HvPager* pager);
    // The entry on the pager's selected line, or null.
    static const SaveListEntry* Selected(const std::vector<SaveListEntry>& saves, const HvPager* pager);
    // Deletes exactly that file, the finder's open copy closed first; false
    // when it is still there.
    static bool DeleteSave(const std::string& path);

private:
    HvComponent* text_ = nullptr;
    HvPicture* mapShot_ = nullptr;
    HvComponent* chosen_ = nullptr;
    HvPager* list_ = nullptr;
    std::vector<SaveListEntry> saves_;
};
