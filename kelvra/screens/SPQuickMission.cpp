/*
 * Links shown rows to the services' data through two index lists: gameTypeEntries_ for the filter
 * rows and missionEntries_ for the mission rows. A filter change rebuilds the mission list and
 * returns the choice to its first row, and a click on a mission updates the text and picture.
 * Missions are fetched anew at each use, so stored indexes are tested against the fresh vector.
 * Accept sets the mod's folders before it asks for the lock and opens the briefing.
 */
#include "screens/SPQuickMission.h"

#include <string>

#include "foundation/HvLog.h"
#include "framework/HvGameMessage.h"
#include "screens/OrlScreenServices.h"
#include "screens/SPCommon.h"
#include "screens/SPLists.h"
#include "screens/SPServices.h"
#include "screens/ScreenText.h"
#include "ui/components/HvRootContainer.h"
#include "ui/components/HvTextComponent.h"
#include "ui/widgets/HvPager.h"
#include "ui/widgets/HvPicture.h"

void SPQuickMission::Activate()
{
    HvScreen::Activate();
    if (!ControlsDue()) return;
    text_ = FindNestedChild("BOX", "TEXT");
    mapShot_ = dynamic_cast<HvPicture*>(FindNestedChild("BOX", "MAP_SHOTS"));
    missionList_ = dynamic_cast<HvPager*>(FindNestedChild("BOX", "MISSION_LIST"));
    gameTypeList_ = dynamic_cast<HvPager*>(FindNestedChild("GTFBOX", "GAME_TYPE_LIST"));
}

void SPQuickMission::SetVisible(bool visible)
{
    if (visible == IsVisible()) return;
    HvScreen::SetVisible(visible);
    ScreenText::Set(text_, HvWString(""));
    if (mapShot_) mapShot_->SetImage("");
    if (!visible) return;
    OrlScreenServices::Get().PlayShellMusic();
    // Difficulty 2 looks for DIFF2. difficulty_ is set directly here, so the button is selected
    // through its group and no click is needed; without such a button it is null and Accept uses
    // 0.
    const std::string diff = "DIFF" + std::to_string(SPServices::Get().GetDifficulty());
    difficulty_ = FindNestedChild("DIFFBOX", diff.c_str());
    if (auto* button = dynamic_cast<HvTextComponent*>(difficulty_))
        if (button->group) button->group->Select(button);
    FillGameTypeList();
    UpdateSavedGamesButton();
}

void SPQuickMission::FillGameTypeList()
{
    const std::vector<SPGameType> types = SPServices::Get().GetGameTypes();
    gameTypeEntries_ = SPLists::GameTypeEntries(types);
    if (gameTypeList_) {
        gameTypeList_->firstVisible = 0;
        gameTypeList_->selectedRow = 0;
        gameTypeList_->firstRowName = HvWString("GTF_0");
        gameTypeList_->SetItemCount(int32_t(gameTypeEntries_.size()));
        // Row 0 is the unfiltered entry and has a text of its own, so the loop that reads names
        // from types starts at 1.
        gameTypeList_->SetItem(0, SPServices::Get().GetText(kUnfilteredText));
        for (size_t i = 1; i < gameTypeEntries_.size(); ++i)
            gameTypeList_->SetItem(int32_t(i), SPLists::Upper(types[size_t(gameTypeEntries_[i])].name));
        gameTypeList_->Fill();
        gameTypeList_->UpdateButtons();
    }
    // Reset before FillMissionList, which filters by it.
    chosenGameType_ = 0;
    FillMissionList();
}

void SPQuickMission::FillMissionList()
{
    const SPServices& services = SPServices::Get();
    const std::vector<SPMission> missions = services.GetMissions();
    const std::vector<SPGameType> types = services.GetGameTypes();
    std::vector<bool> unlocked;
    // Filled in the order of missions, so both share an index. A mission that requires no
    // unlocking counts as unlocked without a lookup.
    for (const SPMission& m : missions) unlocked.push_back(!m.requiresUnlocking || services.IsMissionUnlocked(m.file));
    // A choice outside the entries falls back to types.size(), one past the last type: with three
    // types, 3 matches none of them, and Accept treats it as no game type.
    const int32_t entry = chosenGameType_ >= 0 && size_t(chosenGameType_) < gameTypeEntries_.size()
                              ? gameTypeEntries_[size_t(chosenGameType_)]
                              : int32_t(types.size());
    const auto listed = SPLists::FilterMissions(missions, types, entry, unlocked);
    missionEntries_.clear();
    // The second member is the mission's index, kept because the rows are in name order: row 0 may
    // stand for mission 5.
    for (const auto& item : listed) missionEntries_.push_back(item.second);
    if (missionList_) {
        missionList_->firstVisible = 0;
        missionList_->selectedRow = 0;
        missionList_->firstRowName = HvWString("MISSION_0");
        missionList_->SetItemCount(int32_t(listed.size()));
        for (size_t i = 0; i < listed.size(); ++i) missionList_->SetItem(int32_t(i), listed[i].first);
        missionList_->Fill();
        missionList_->UpdateButtons();
    }
    // The first row counts as chosen without a click, so Accept can go ahead as soon as the list
    // is not empty.
    chosenMission_ = 0;
    SPCommon::Enable(this, "ACCEPT", !missionEntries_.empty());
}

void SPQuickMission::UpdateSavedGamesButton()
{
    // A header that does not read counts as one of no campaign.
    const auto plain = [](const std::string& campaign, const void*) { return campaign.empty(); };
    SPCommon::Enable(this, "SAVED_GAMES", SPCommon::AnySave(plain, nullptr, true));
}

void SPQuickMission::HandleGameMessage(HvGameMessage* message)
{
    HvComponent* child = nullptr;
    HvWString name;
    if (!TakeClick(message, child, name, kMsgFocus)) return;
    if (child && name.StartsWith(u"MISSION")) {
        if (missionList_) {
            missionList_->selectedRow = int32_t(child->frameIndex);
            missionList_->UpdateButtons();
            // Page row plus scroll position: row 3 with firstVisible 10 is entry 13. It is stored
            // at the click, so later scrolling does not change the choice.
            chosenMission_ = missionList_->firstVisible + missionList_->selectedRow;
        }
        ScreenText::Set(text_, ScreenText::Get(child));
        SPMission m;
        const std::vector<SPMission> missions = SPServices::Get().GetMissions();
        if (mapShot_ && chosenMission_ >= 0 && size_t(chosenMission_) < missionEntries_.size()) {
            const size_t index = size_t(missionEntries_[size_t(chosenMission_)]);
            if (index < missions.size()) mapShot_->SetImage(missions[index].mapShot.c_str());
        }
    } else if (child && name.StartsWith(u"DIFF")) {
        difficulty_ = child;
    } else if (child && name.StartsWith(u"GTF_")) {
        if (gameTypeList_) {
            gameTypeList_->selectedRow = int32_t(child->frameIndex);
            gameTypeList_->UpdateButtons();
            chosenGameType_ = gameTypeList_->firstVisible + gameTypeList_->selectedRow;
        }
        // Also drops the mission choice, which was a position in the old list.
        FillMissionList();
    } else if (name == HvWString("BACK")) {
        Back();
    } else if (name == HvWString("ACCEPT")) {
        Accept();
    } else if (name == HvWString("SAVED_GAMES")) {
        Close();
        OpenScreen("SAVED_GAMES", true);
    }
}

void SPQuickMission::Accept()
{
    SPServices& services = SPServices::Get();
    if (chosenMission_ < 0 || size_t(chosenMission_) >= missionEntries_.size()) return;
    const std::vector<SPMission> missions = services.GetMissions();
    const size_t index = size_t(missionEntries_[size_t(chosenMission_)]);
    if (index >= missions.size()) return;
    std::string path = services.Resolve(missions[index].file);
    // An unresolved file is used under its listed name, and the mod folder is then sought from
    // that.
    if (path.empty()) path = missions[index].file;
    const std::string mod = services.ModFolderOf(path);
    if (!mod.empty()) {
        services.SetCurrentReplayFolder(mod + "\\save\\replay");
        services.CreateFolder(mod + "\\save\\replay");
        services.SetCurrentSaveFolder(mod + "\\save\\game");
        services.CreateFolder(mod + "\\save\\game");
    } else {
        // The save and replay folders stay as they were, and the lock is still requested.
        HvLog::Line("SPQuickMission::Accept: Could not set save path");
    }
    const std::vector<SPGameType> types = services.GetGameTypes();
    // A negative choice becomes a huge size_t, so this one comparison rejects it as well.
    const int32_t entry = size_t(chosenGameType_) < gameTypeEntries_.size() ? gameTypeEntries_[size_t(chosenGameType_)]
                                                                            : int32_t(types.size());
    // The pointer passed leads into the local types vector, which lives until Accept returns.
    if (entry >= 0 && size_t(entry) < types.size())
        SPCommon::PostLockMission(path, &types[size_t(entry)].file);
    else
        SPCommon::PostLockMission(path, nullptr);
    services.SetDifficulty(difficulty_ ? int32_t(difficulty_->frameIndex) : 0);
    Close();
    OpenScreen("SINGLE_BRIEFING", true);
}

void SPQuickMission::Back()
{
    Close();
    PostToLocal(HvGameMessage::Create(kMsgLeave));
}
