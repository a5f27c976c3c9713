/*
 * Lets the player pick one of the campaign missions reached so far and start its briefing. Showing
 * the screen works out the reached count, chooses the page with the next mission and fills the
 * rows; the fill then clicks the selected row itself. That click and the player's own go through
 * HandleGameMessage, which sets the chosen row, the text and the map picture. Accept turns the
 * chosen row into the campaign's mission index before it opens the briefing.
 */
#include "screens/SPCampaignMission.h"

#include "data/CampaignFile.h"
#include "data/CampaignStateFile.h"
#include "foundation/HvLog.h"
#include "screens/SPCommon.h"
#include "screens/SPServices.h"
#include "screens/ScreenText.h"
#include "ui/components/HvTextComponent.h"
#include "ui/widgets/HvPicture.h"

namespace {
// The reached count: the history, bounded by the campaign's list.
int32_t ReachedMissions(const CampaignStateFile* state, const CampaignFile* campaign)
{
    // The smaller count wins, so a reached index is valid in both arrays: a history of 5 against 3
    // listed missions gives 3.
    if (!state || !campaign) return 0;
    const int32_t history = state->teams.Count();
    const int32_t listed = campaign->missions.Count();
    return history < listed ? history : listed;
}
} // namespace

void SPCampaignMission::Activate()
{
    HvScreen::Activate();
    if (!ControlsDue()) return;
    text_ = FindNestedChild("BOX", "TEXT");
    mapShot_ = dynamic_cast<HvPicture*>(FindNestedChild("BOX", "MAP_SHOTS"));
    HvComponent* box = FindChild("BOX");
    box_ = box ? box->AsContainer() : nullptr;
    firstRow_ = box_ ? box_->IndexOfComponent(HvWString("MISSION_0")) : -1;
}

void SPCampaignMission::SetVisible(bool visible)
{
    if (visible == IsVisible()) return;
    HvScreen::SetVisible(visible);
    // Cleared on hiding as well as on showing, so the last preview does not appear again.
    ScreenText::Set(text_, HvWString(""));
    if (mapShot_) mapShot_->SetImage("");
    if (!visible) return;
    // Until a row is clicked, Accept finds no choice and does nothing.
    chosen_ = nullptr;
    list_.count = 0;
    SPServices& services = SPServices::Get();
    const CampaignStateFile* state = services.GetCampaignState();
    // The next mission, bounded by what was reached (a ".csf" may claim more).
    const int32_t reached = ReachedMissions(state, services.GetCampaign());
    int32_t next = state ? state->highestMission + 1 : 0;
    // With highestMission 1 and 2 missions reached, next is 2 and drops to 1. With none reached it
    // becomes -1, which the next line turns into 0.
    if (next >= reached) next = reached - 1;
    list_.StartAt(next < 0 ? 0 : next);
    UpdateSavedGamesButton();
    ShowMissions();
    UpdateButtons();
}

void SPCampaignMission::ShowMissions()
{
    SPServices& services = SPServices::Get();
    const CampaignFile* campaign = services.GetCampaign();
    list_.count = ReachedMissions(services.GetCampaignState(), campaign);
    const int32_t n = list_.Shown();
    for (int32_t r = 0; r < n; ++r) {
        HvComponent* row = SPCommon::Row(box_, firstRow_, r);
        const int32_t m = list_.first + r;
        if (!row || m >= list_.count) continue;
        const std::string file = campaign->missions[m].file.CStr();
        SPMission mission;
        const bool known = services.FindMission(file, mission);
        if (!known) HvLog::Line("SPCampaignMission::ShowMissions: no mission record for ", file.c_str());
        SPCommon::SetRow(row, known ? mission.missionName : SPLists::Widen(file), m, known);
        // Keeps the mission file with the row, since the visible text is the mission's name; the
        // click handler looks the mission up by it.
        if (auto* t = dynamic_cast<HvTextComponent*>(row)) t->valueText = SPLists::Widen(file);
        // A row without a mission record is not clicked, so it does not become the choice here.
        if (r == list_.selected && known && box_) box_->SendClick(row);
    }
    for (int32_t r = n; r < kRows; ++r) SPCommon::SetRow(SPCommon::Row(box_, firstRow_, r), HvWString(""), -1, false);
}

void SPCampaignMission::UpdateButtons()
{
    SPCommon::Enable(box_, "NEXT", list_.NextEnabled());
    SPCommon::Enable(box_, "PREV", list_.PrevEnabled());
}

void SPCampaignMission::UpdateSavedGamesButton()
{
    const CampaignStateFile* state = SPServices::Get().GetCampaignState();
    const std::string own = state ? SPLists::FilePart(state->name.CStr()) : std::string();
    // A plain function with the name passed as a pointer; own outlives the AnySave call. Without a
    // campaign state the name is empty and no save matches.
    const auto ours = [](const std::string& campaign, const void* with) {
        const std::string& name = *static_cast<const std::string*>(with);
        return !name.empty() && SPLists::SameName(SPLists::FilePart(campaign), name);
    };
    SPCommon::Enable(this, "SAVED_GAMES", SPCommon::AnySave(ours, &own, false));
}

void SPCampaignMission::HandleGameMessage(HvGameMessage* message)
{
    HvComponent* child = nullptr;
    HvWString name;
    if (!TakeClick(message, child, name, kMsgFocus)) return;
    if (child && name.StartsWith(u"MISSION")) {
        chosen_ = child;
        ScreenText::Set(text_, ScreenText::Get(child));
        if (auto* t = dynamic_cast<HvTextComponent*>(child)) {
            SPMission mission;
            if (mapShot_ && SPServices::Get().FindMission(SPLists::Narrow(t->valueText), mission))
                mapShot_->SetImage(mission.mapShot.c_str());
        }
        // The row's frameIndex is the mission's index in the campaign: 7 on a page starting at 5
        // selects row 2.
        list_.selected = int32_t(child->frameIndex) - list_.first;
        UpdateButtons();
    } else if (name == HvWString("PREV")) {
        list_.Prev();
        ShowMissions();
    } else if (name == HvWString("NEXT")) {
        list_.Next();
        ShowMissions();
    } else if (name == HvWString("BACK")) {
        Back();
    } else if (name == HvWString("ACCEPT")) {
        Accept();
    } else if (name == HvWString("SAVED_GAMES")) {
        Close();
        OpenScreen("SAVED_GAMES", true);
    } else {
        HvScreen::HandleGameMessage(message);
    }
}

void SPCampaignMission::Accept()
{
    SPServices& services = SPServices::Get();
    CampaignStateFile* state = services.GetCampaignState();
    const CampaignFile* campaign = services.GetCampaign();
    if (!chosen_ || !state || !campaign) return;
    const int32_t m = int32_t(chosen_->frameIndex);
    if (m < 0 || m >= campaign->missions.Count()) return;
    // Set before the briefing opens, because SPBriefing::CurrentEntry picks the team entry by this
    // index.
    state->missionIndex = m;
    SPCommon::PostLockMission(campaign->missions[m].file.CStr(), nullptr);
    Close();
    OpenScreen("SINGLE_BRIEFING", true);
}

void SPCampaignMission::Back()
{
    Close();
    OpenScreen("SINGLE_SETUP", true);
}
